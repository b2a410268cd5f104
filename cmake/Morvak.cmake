# Build helpers: the engine's two libraries and one static library per tier of game/, found by
# globbing, so that adding a file to a subsystem needs no edit of the build files.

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

# morvak_add_engine(): the engine as two libraries over three object sets, so that no file is
# compiled twice:
#   morvak_engine            every file of engine/ (the game, the tools, the tests);
#   morvak_engine_headless   core, text, files, the platform's clock and directory, and render's
#                            image databases, textures as pixels, sprite geometry and view state:
#                            no window, GL, sound, network or HTTP (a program of the rules alone).
# No program links both.
function(morvak_add_engine)
  set(e ${CMAKE_SOURCE_DIR}/engine)
  file(GLOB base CONFIGURE_DEPENDS ${e}/core/*.cpp ${e}/text/*.cpp ${e}/files/*.cpp)
  list(APPEND base ${e}/platform/clock.cpp ${e}/platform/directory.cpp)
  set(image ${e}/render/idb.cpp ${e}/render/texture.cpp ${e}/render/sprite.cpp ${e}/render/view_state.cpp)
  file(GLOB_RECURSE gl CONFIGURE_DEPENDS ${e}/*.cpp)
  list(REMOVE_ITEM gl ${base} ${image})

  add_library(morvak_engine_base_objects OBJECT ${base})
  target_link_libraries(morvak_engine_base_objects PUBLIC ZLIB::ZLIB morvak_tinyxml Threads::Threads)
  add_library(morvak_engine_image_objects OBJECT ${image})
  target_link_libraries(morvak_engine_image_objects PUBLIC ZLIB::ZLIB Threads::Threads)
  add_library(morvak_engine_gl_objects OBJECT ${gl})
  target_link_libraries(morvak_engine_gl_objects PUBLIC
    PkgConfig::SDL2 PkgConfig::OPENAL PkgConfig::ENET PkgConfig::GLEW PkgConfig::GLU
    PkgConfig::CURL PkgConfig::VORBIS PkgConfig::SODIUM morvak_tinyxml
    ZLIB::ZLIB OpenGL::GL Threads::Threads)
  foreach(objects base image gl)
    target_include_directories(morvak_engine_${objects}_objects PUBLIC ${CMAKE_SOURCE_DIR})
  endforeach()

  add_library(morvak_engine STATIC
    $<TARGET_OBJECTS:morvak_engine_base_objects> $<TARGET_OBJECTS:morvak_engine_image_objects>
    $<TARGET_OBJECTS:morvak_engine_gl_objects>)
  target_include_directories(morvak_engine PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(morvak_engine PUBLIC
    PkgConfig::SDL2 PkgConfig::OPENAL PkgConfig::ENET PkgConfig::GLEW PkgConfig::GLU
    PkgConfig::CURL PkgConfig::VORBIS PkgConfig::SODIUM morvak_tinyxml
    ZLIB::ZLIB OpenGL::GL Threads::Threads)

  add_library(morvak_engine_headless STATIC
    $<TARGET_OBJECTS:morvak_engine_base_objects> $<TARGET_OBJECTS:morvak_engine_image_objects>)
  target_include_directories(morvak_engine_headless PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(morvak_engine_headless PUBLIC ZLIB::ZLIB morvak_tinyxml Threads::Threads)
endfunction()

# morvak_add_library(<target> <folder>): every .cpp below the folder.
function(morvak_add_library target folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# morvak_add_test_suite(<folder below tests/>): one gtest executable per folder, named after the
# folder's last part (tests/rules/creatures is test_creatures).
function(morvak_add_test_suite folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  get_filename_component(name ${folder} NAME)
  set(target test_${name})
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
