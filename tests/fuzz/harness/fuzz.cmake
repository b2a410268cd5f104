# The libFuzzer harnesses, one per entry named in the entry files (FUZZ_ENTRY(name, ...) or
# FUZZ_PEER_ENTRY(name, ...)).
# Built only with MORVAK_FUZZ, by clang with the fuzzer, address and undefined-behaviour
# sanitizers; scripts/fuzz.sh builds and runs them.
file(GLOB fuzz_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*.cpp)
list(FILTER fuzz_sources EXCLUDE REGEX "_test\\.cpp$")
add_library(morvak_fuzz_entries OBJECT ${fuzz_sources})
target_link_libraries(morvak_fuzz_entries PUBLIC morvak_all)
target_include_directories(morvak_fuzz_entries PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(morvak_fuzz_entries PRIVATE MORVAK_CONTENT_DIR="${MORVAK_CONTENT_DIR}")

set(fuzz_names "")
foreach(source ${fuzz_sources})
  file(STRINGS ${source} lines REGEX "^FUZZ_(PEER_)?ENTRY(_READY)?\\(")
  foreach(line ${lines})
    string(REGEX REPLACE "^FUZZ_(PEER_)?ENTRY(_READY)?\\(([a-z0-9_]+),.*" "\\3" name "${line}")
    list(APPEND fuzz_names ${name})
  endforeach()
endforeach()

foreach(name ${fuzz_names})
  add_executable(fuzz_${name} ${CMAKE_SOURCE_DIR}/tests/fuzz/harness/main.cpp $<TARGET_OBJECTS:morvak_fuzz_entries>)
  target_compile_definitions(fuzz_${name} PRIVATE MORVAK_FUZZ_ENTRY="${name}")
  target_link_libraries(fuzz_${name} PRIVATE morvak_all)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(fuzz_${name} content)
endforeach()
string(REPLACE ";" " " fuzz_list "${fuzz_names}")
file(WRITE ${CMAKE_BINARY_DIR}/fuzz/harnesses.txt "${fuzz_list}\n")
