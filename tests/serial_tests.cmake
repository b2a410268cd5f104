# Read by CTest after the discovered tests. No window test runs alone any more: each waits for
# what the program reports, so that a busy machine makes it slower, never wrong.

# Each real-program test runs a whole game (sanitizers, the software renderer, an X server of its
# own): counted as three processors, so that a full parallel run keeps only a few of them beside
# each other and the quick tests fill the other cores. The lists of test_program's and
# test_shell's tests are those their discovery left in test_program_TESTS and test_shell_TESTS.
foreach(test IN LISTS test_program_TESTS test_shell_TESTS)
  if(test MATCHES "OnScreen\\.|OnTheRealProgram\\.|^RealProgram\\.|^RealLoading\\.|^SavesOfTheProgram\\.")
    set_tests_properties("${test}" PROPERTIES PROCESSORS 3)
  endif()
endforeach()
# The new player's runs: five game processes at once, each minutes of play under the sanitizers.
foreach(test IN LISTS test_program_TESTS test_shell_TESTS)
  if(test MATCHES "^NewPlayer\\.")
    set_tests_properties("${test}" PROPERTIES PROCESSORS 5 TIMEOUT 900)
  endif()
endforeach()
# The map made on screen is then hosted and joined: three programs one after the other, each
# walked through a whole stage; a loaded machine plays them slower than the clock.
foreach(test IN LISTS test_program_TESTS test_shell_TESTS)
  if(test MATCHES "^MapMakerOnScreen\\.AMapMadeOnScreen")
    set_tests_properties("${test}" PROPERTIES PROCESSORS 4 TIMEOUT 900)
  endif()
endforeach()
