# Read by CTest after the discovered tests: the window tests that follow a walk by its timing
# run with nothing beside them (in a full parallel run their pictures come too late).
set_tests_properties(
  StartRoomOnScreen.TheJointedPlayerStandsWalksJumpsAndClimbs
  MapScreenOnScreen.MOpensTheMapWithItsHintAndMAgainBringsTheRoomBack
  MapScreenOnScreen.TheStartRoomsTileShowsWithAnArrowTowardTheMiddleRoom
  VaultOnScreen.ThroughThePoolAndUpTheLadderOntoTheStep
  VaultOnScreen.OntoThePlatformAtItsFootUpWithItAndOffOntoTheShelf
  TrainingRoomOnScreen.TheBodyWalksToTheDummyStrikesItDownAndTakesItsGold
  HudOnTheRealProgram.TheDummysDeathLengthensTheExperienceFillAndTheGuardsStrikeShortensTheLife
  NestRoomOnScreen.TheNestGrowsThreeRatsBesideItAndNoFourth
  PROPERTIES RUN_SERIAL TRUE)
