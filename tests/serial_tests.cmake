# Read by CTest after the discovered tests: the window tests that follow a walk by its timing
# run with nothing beside them (in a full parallel run their pictures come too late).
set_tests_properties(
  StartRoomOnScreen.TheJointedPlayerStandsWalksJumpsAndClimbs
  MapScreenOnScreen.MOpensTheMapWithItsHintAndMAgainBringsTheRoomBack
  MapScreenOnScreen.TheStartRoomsTileShowsWithAnArrowTowardTheMiddleRoom
  VaultOnScreen.ThroughThePoolAndUpTheLadderOntoTheStep
  VaultOnScreen.OntoThePlatformAtItsFootUpWithItAndOffOntoTheShelf
  TrainingRoomOnScreen.TheBodyWalksToTheDummyStrikesItDownAndTakesItsGold
  SavedGameOnScreen.LeftThroughTheMenuAndLoadedTheHeroComesBackWithItsGoldAndNoBanner
  HudOnTheRealProgram.TheDummysDeathLengthensTheExperienceFillAndTheGuardsStrikeShortensTheLife
  PlateRoomOnScreen.TheShirtShowsAtSlotOneAndThePlatesDialogStopsTheBodyUntilEnterClosesIt
  PlateRoomOnScreen.AsANewUserGoesThePotionsAreDrunkAndThePlateBeyondTheVaultSpeaks
  GroupsOnScreen.TwoProgramsMeetInAGroupAndChat
  GroupsOnScreen.TheHostStartsItsGameAndTheMemberJoinsIt
  LanOnScreen.TheHostAndTheClientJoinThroughTheMenusAndSeeEachOtherWalk
  ValleyLanOnScreen.TheClientReceivesTheValleyWalksSavesLeavesAndComesBack
  BossEditorOnScreen.TheWardensStepAndGreenSkinShowAfterTheBellAndTheSaveKeepsThemWithTheSnailsHp
  PROPERTIES RUN_SERIAL TRUE)

# Each real-program test runs a whole game (sanitizers, the software renderer, an X server of its
# own): counted as three processors, so that a full parallel run keeps only a few of them beside
# each other and the quick tests fill the other cores. The list of test_shell's tests is the one
# its discovery left in test_shell_TESTS.
foreach(test IN LISTS test_shell_TESTS)
  if(test MATCHES "OnScreen\\.|OnTheRealProgram\\.|^RealProgram\\.|^RealLoading\\.|^SavesOfTheProgram\\.")
    set_tests_properties("${test}" PROPERTIES PROCESSORS 3)
  endif()
endforeach()
