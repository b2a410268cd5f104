# Build helpers: one static library per source folder, found by globbing, so that adding a
# file to a subsystem needs no edit of the build files.

macro(morvak_find_dependencies)
  find_package(PkgConfig REQUIRED)
  find_package(Threads REQUIRED)
  find_package(ZLIB REQUIRED)
  find_package(OpenGL REQUIRED)
  pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
  pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
  pkg_check_modules(ENET REQUIRED IMPORTED_TARGET libenet)
  pkg_check_modules(GLEW REQUIRED IMPORTED_TARGET glew)
  pkg_check_modules(GLU REQUIRED IMPORTED_TARGET glu)
  pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
  pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbisfile vorbisenc vorbis ogg)
  pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
  pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
  find_path(TINYXML_INCLUDE_DIR tinyxml.h REQUIRED)
  find_library(TINYXML_LIBRARY tinyxml REQUIRED)
  add_library(morvak_tinyxml INTERFACE)
  target_include_directories(morvak_tinyxml INTERFACE ${TINYXML_INCLUDE_DIR})
  target_link_libraries(morvak_tinyxml INTERFACE ${TINYXML_LIBRARY})
  target_compile_definitions(morvak_tinyxml INTERFACE TIXML_USE_STL)
endmacro()

set(MORVAK_GAME_LIBRARIES "" CACHE INTERNAL "")

# morvak_add_library(<target> <folder>): every .cpp below the folder.
function(morvak_add_library target folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  if(target STREQUAL "morvak_engine")
    target_link_libraries(${target} PUBLIC
      PkgConfig::SDL2 PkgConfig::OPENAL PkgConfig::ENET PkgConfig::GLEW PkgConfig::GLU
      PkgConfig::CURL PkgConfig::VORBIS PkgConfig::SODIUM morvak_tinyxml
      ZLIB::ZLIB OpenGL::GL Threads::Threads)
  else()
    set(MORVAK_GAME_LIBRARIES ${MORVAK_GAME_LIBRARIES} ${target} CACHE INTERNAL "")
  endif()
endfunction()

# The game subsystems call each other, so their static libraries form one link group.
function(morvak_link_game_libraries)
  add_library(morvak_all INTERFACE)
  foreach(lib ${MORVAK_GAME_LIBRARIES})
    target_link_libraries(${lib} PUBLIC morvak_engine)
    foreach(other ${MORVAK_GAME_LIBRARIES})
      if(NOT other STREQUAL lib)
        target_link_libraries(${lib} PUBLIC ${other})
      endif()
    endforeach()
    set_property(TARGET ${lib} PROPERTY LINK_INTERFACE_MULTIPLICITY 4)
  endforeach()
  target_link_libraries(morvak_all INTERFACE ${MORVAK_GAME_LIBRARIES} morvak_engine)
endfunction()

# morvak_add_test_suite(<folder below tests/>): one gtest executable per folder.
function(morvak_add_test_suite folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target test_${folder})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE morvak_test_support morvak_all GTest::gtest GTest::gmock)
  if(TARGET morvak_tools_common)
    target_link_libraries(${target} PRIVATE morvak_tools_common)
  endif()
  target_compile_definitions(${target} PRIVATE
    MORVAK_CONTENT_DIR="${MORVAK_CONTENT_DIR}"
    MORVAK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    MORVAK_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${target} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "MORVAK_HEADLESS=1")
endfunction()
