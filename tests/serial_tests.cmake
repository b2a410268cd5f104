# Read by CTest after the discovered tests: the window tests that run with nothing beside them.
set_tests_properties(
  StartRoomOnScreen.TheJointedPlayerStandsWalksJumpsAndClimbs
  MapScreenOnScreen.MOpensTheMapWithItsHintAndMAgainBringsTheRoomBack
  MapScreenOnScreen.TheStartRoomsTileShowsWithAnArrowTowardTheMiddleRoom
  PROPERTIES RUN_SERIAL TRUE)
