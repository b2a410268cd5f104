# Fails when the program (-DPROGRAM=...) loads a library of the window, GL, sound, the network
# or HTTP: the rules run on the headless engine alone.
execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE libraries RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ldd ${PROGRAM} failed (${status})")
endif()
string(REGEX MATCHALL "lib(GL|GLEW|GLU|SDL2|openal|vorbis|enet|curl)[^ \t\n]*" found "${libraries}")
if(found)
  list(REMOVE_DUPLICATES found)
  message(FATAL_ERROR "the rules-only program loads ${found}")
endif()
message(STATUS "no window, GL, sound or network library")
