// The dialog box: speaker tags and the letter rule, key-name tags, line remapping and voice
// numbers, and scripted runs of the box frame by frame.
#include <string>

#include "engine/render/idb.h"
#include "engine/text/wtext.h"
#include "game/rules/characters/item_types.h"
#include "game/session/hud/dialog_box.h"
#include "game/session/menus/main_menu.h"
#include "game/rules/world/dialog_sets.h"
#include "game/rules/world/world_map.h"
#include "tests/session/hud/hud_fixture.h"

namespace {

// Runs the dialog box against the fixture's HUD state in two ways. The text helpers for speaker
// tags, key tags, line numbers and voice paths are called directly, and whole conversations are
// played by calling showDialogLine once for a simulated frame of 0.02 s. A scripted run begins
// with start, is stepped by framesUntil and clicked by advance; its results are read back from the
// hud fields, the recorded sounds and theGameView.command. Keys, mouse and configuration are
// globals, so a key pressed for one frame has to be released by hand before the next.
std::string narrowText(const wchar* w) {
  char out[2048];
  narrow(out, sizeof out, w);
  return out;
}

struct DialogTest : HudTest {
  // The base set-up must run first: it clears the controls and sets gameDt to 0.04, which the last
  // line here replaces by the 0.02 that the frame counts below are worked out from. Changes to
  // config need no undoing here, since the base class restores its saved copy.
  void SetUp() override {
    HudTest::SetUp();
    loadResources();
    mainMenu.gameKind = 0;
    config.children = 0;
    config.mouse = 1;
    config.voices[0] = 0;
    config.mute = 0;
    config.dialogVoice = 1;
    config.volume = config.volumeMusic = 100;
    setDefaultKeyBindings(&config);
    gameDt = 0.02f;
  }
  // The base class puts config back but leaves the game kind and the input globals alone, so a key
  // left pressed by a failed test is cleared here.
  void TearDown() override {
    mainMenu.gameKind = 0;
    gameControls = {};
    std::memset(&inputState, 0, sizeof inputState);
    HudTest::TearDown();
  }
  // Returns only the text; the speaker, colour and end mark that copyDialogLine finds are left in
  // hud for the caller to check.
  std::string tagged(const char16_t* source) {
    wchar out[DIALOG_TEXT_SIZE];
    copyDialogLine(hud, source, out, DIALOG_TEXT_SIZE);
    return narrowText(out);
  }
  // The buffer keeps its full size whatever capacity is passed, so a test can give replaceKeyTags
  // a small limit and still read the result. The replacement is done in place.
  std::string keyTags(const char16_t* source, const itemType* type = nullptr, int capacity = DIALOG_TEXT_SIZE) {
    wchar text[DIALOG_TEXT_SIZE];
    wcopy(text, DIALOG_TEXT_SIZE, source);
    replaceKeyTags(hud, text, capacity, type);
    return narrowText(text);
  }
  // Source 2 reads the dialog dictionary in story play. State 1 is the opening; the runs below
  // then see 4 while the line shows, 5 while the box closes and 0 once it is gone.
  void start(int line, int source = 2) {
    hud->dialogLine = line;
    hud->dialogSource = source;
    hud->dialogState = 1;
  }
  // Frames until the state changes to want, at most limit; the frames taken.
  int framesUntil(int want, int limit = 400) {
    // The state is looked at after the frame has run, so the smallest answer is 1, even for a box
    // already in the wanted state. A state not reached gives -1 instead of a hang.
    for (int f = 1; f <= limit; f++) {
      showDialogLine(hud);
      if (hud->dialogState == want) return f;
    }
    return -1;
  }
  // Accept is down for exactly one frame. Left set, it would count as another click on the next
  // frame and skip a step.
  void advance() {
    gameControls.menuAccept = 1;
    showDialogLine(hud);
    gameControls.menuAccept = 0;
  }
};

// The <PROTA> rows show that the speaker comes from the head's avatar: 48 gives 2, 47 gives 18, 74
// gives 52 and 0 gives 1. Unknown tags vanish without effect, and the long name is shortened with
// its capital kept.
TEST_F(DialogTest, SpeakerTagsSetThePortraitAndColourAndLeaveTheText) {
  struct row {
    const char16_t* source;
    int32_t avatar;
    const char* text;
    int32_t speaker;
    uint32_t colour;
    int endAfter;
  } rows[] = {
      {u"<FEDORA>word", 0, "word", 3, 0, 0},
      {u"<PURO-ROJO>Burn", 0, "Burn", 6, 0xFF0000, 0},
      {u"<PROTA>Me", 48, "Me", 2, 0, 0},
      {u"<PROTA>Me", 47, "Me", 18, 0, 0},
      {u"<PROTA>Me", 74, "Me", 52, 0, 0},
      {u"<PROTA>Me", 0, "Me", 1, 0, 0},
      {u"<RETO>Try", 0, "Try", 0, 0, 0},
      {u"Bye<END>", 0, "Bye", 0, 0, 1},
      {u"a<WHATEVER>b", 0, "ab", 0, 0, 0},
      {u"keep <FEDORA", 0, "keep ", 3, 0, 0},  // the tag ends at the end of the text
      {u"Zeratul and zeratul stay zera", 0, "Zera and zera stay zera", 0, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(narrowText(r.source));
    protaHead head{};
    head.avatar = r.avatar;
    setHead(head);
    // Only the speaker is reset between rows. The colour and the end mark are not, so the row
    // after the red one, which expects 0, also proves that copyDialogLine clears the colour
    // itself.
    hud->speaker = 0;
    hudSounds().clear();
    EXPECT_EQ(tagged(r.source), r.text);
    EXPECT_EQ(hud->speaker, r.speaker);
    EXPECT_EQ(hud->portraitColor, r.colour);
    EXPECT_EQ(hud->endAfterLine, r.endAfter);
    if (wcompare(r.source, u"<RETO>Try") == 0) EXPECT_EQ(soundsOf(SOUND_CALL_PLAY, gameSound.named[39]), 1);
  }
}

// Pins the sample data that the other tests lean on, so that a change of content fails here with a
// clear message rather than as an odd text or portrait elsewhere.
TEST_F(DialogTest, TheSampleContentNamesTheKeysAndHoldsThePortraitsAndMarkers) {
  struct { int vk; const char* name; } keys[] = {{13, "Enter"}, {32, "Space"}, {37, "Left"}, {39, "Right"}, {38, "Up"},
                                                 {40, "Down"}, {9, "Tab"}, {122, "F11"}, {27, "Escape"}, {'7', "7"}, {'Q', "Q"}};
  for (auto& k : keys) EXPECT_EQ(narrowText(gameText(DICTIO_COMMON, 340 + virtualKeyToKeyNameIndex(k.vk))), k.name);
  ASSERT_NE(dictioPad.getText(21), nullptr);
  // A missing picture or database becomes "none", which fails the comparison instead of
  // dereferencing null.
  auto size = [](t_idb* db, int i) {
    t_img* img = db ? db->getImage(i) : nullptr;
    return img ? std::to_string(img->right - img->left) + "x" + std::to_string(img->bottom - img->top) : "none";
  };
  for (int speaker : {1, 3, 25, 28, 34, 39, 41, 48, 52}) EXPECT_EQ(size(portraitsImages, speaker), "144x192") << speaker;
  EXPECT_EQ(size(miscImages, 30), "20x20");
  EXPECT_EQ(size(marcadorImages, 6), "450x190");
  EXPECT_EQ(narrowText(gameText(DICTIO_DIALOG, 101)), "<PROTA>I had better look around.<END>");
}

TEST_F(DialogTest, ALongLineIsCopiedWithinTheLinesCapacity) {
  // The loop stops at 908 characters, the eight of the tag and 900 letters, so the text is still
  // too long once the tag is taken out.
  std::u16string source = u"<FEDORA>";
  while (source.size() < 900) source += u"abcdefghij";
  wchar out[DIALOG_TEXT_SIZE];
  // Filling the buffer with a visible character keeps a stray zero from passing for the terminator
  // that copyDialogLine has to write.
  for (wchar& c : out) c = u'#';
  copyDialogLine(hud, source.c_str(), out, DIALOG_TEXT_SIZE);
  EXPECT_EQ(wlen(out), DIALOG_TEXT_SIZE - 1);
  EXPECT_EQ(hud->speaker, 3);
}

TEST_F(DialogTest, KeyTagsNameTheBindingsAndItemNumbers) {
  itemType potion{};
  potion.effectParam1 = 25;
  potion.effectParam2 = 30;
  config.keys[4] = 38;  // Up
  config.pads[4].id = 0;
  EXPECT_EQ(keyTags(u"Press [JUMP] now"), "Press ( Up ) now");
  // Pad ids are one above their line in the pad dictionary, which leaves 0 free to mean unbound.
  config.pads[4].id = 13;  // the A button, pad line 12
  EXPECT_EQ(keyTags(u"Press [JUMP]"), "Press ( Up / A )");
  config.keys[4] = 0;
  EXPECT_EQ(keyTags(u"Press [JUMP]"), "Press ( A )");
  config.pads[4].id = 0;
  // With neither a key nor a button bound, the brackets go too and nothing is left of the tag.
  EXPECT_EQ(keyTags(u"Press [JUMP]!"), "Press !");
  // An unknown tag is dropped, and one that isn't closed swallows the rest of the text.
  EXPECT_EQ(keyTags(u"a[NOPE]b[JUMP"), "ab");
  // [DURATION] takes effectParam2 and [DAMAGE] effectParam1. Without a type, as in the last check
  // below, [DURATION] leaves nothing behind.
  EXPECT_EQ(keyTags(u"[DURATION] s, [DAMAGE] hp", &potion), "30 s, 25 hp");
  config.keys[7] = 13;  // Enter
  config.pads[7].id = 0;
  EXPECT_EQ(keyTags(u"[DURATION][ENTER]"), "( Enter )");
}

// The sample's pad names follow the logical pad buttons the bindings store: the default jump
// is the A button, not a direction of the pad.
TEST_F(DialogTest, TheDefaultBindingsNameTheirOwnKeysAndPadButtons) {
  // Up is the default key for both [JUMP] and [UP], so the pad half is what tells the two bindings
  // apart.
  const struct {
    const char16_t* tag;
    const char* shown;
  } rows[] = {{u"[JUMP]", "( Up / A )"},        {u"[ENTER]", "( Enter / B )"}, {u"[UP]", "( Up / Stick up )"},
              {u"[DOWN]", "( Down / Stick down )"}, {u"[LEFT]", "( Left / Stick left )"},
              {u"[RIGHT]", "( Right / Stick right )"}, {u"[MENU]", "( Escape / Start )"}};
  for (const auto& r : rows) EXPECT_EQ(keyTags(r.tag), r.shown) << narrowText(r.tag);
}

TEST_F(DialogTest, KeyTagsStayWithinTheCallersCapacity) {
  config.keys[4] = 38;
  config.pads[4].id = 13;
  std::u16string text;
  // Each six-character tag grows to the ten of "( Up / A )". Twenty of them add 80 characters, so
  // a text of 500 would become 580 and has to be cut.
  for (int i = 0; i < 20; i++) text += u"[JUMP]";
  while (text.size() < 500) text += u'x';
  wchar buffer[DIALOG_TEXT_SIZE];
  for (int i = 0; i < DIALOG_TEXT_SIZE; i++) buffer[i] = u'#';
  wcopy(buffer, DIALOG_TEXT_SIZE, text.c_str());
  replaceKeyTags(hud, buffer, DIALOG_TEXT_SIZE, nullptr);
  EXPECT_EQ(wlen(buffer), DIALOG_TEXT_SIZE - 1);
  EXPECT_EQ(buffer[DIALOG_TEXT_SIZE - 1], 0);
  EXPECT_EQ(narrowText(buffer).substr(0, 12), "( Up / A )( ");
  // A small capacity cuts too.
  EXPECT_EQ(keyTags(u"ab[JUMP]", nullptr, 6), "ab( U");
}

TEST_F(DialogTest, LinesAreRemappedAndVoicedByTheirTables) {
  EXPECT_EQ(remapDialogLine(22, 0), 0);
  EXPECT_EQ(remapDialogLine(1405, 0), 0);
  EXPECT_EQ(remapDialogLine(539, 0), 539);
  EXPECT_EQ(remapDialogLine(77, 1), 77);
  // The same numbers are asked again with the children setting on: 539 now becomes 541 and 1405
  // becomes 2896 instead of 0, while 100 is in no table and comes back unchanged.
  config.children = 1;
  EXPECT_EQ(remapDialogLine(539, 0), 541);
  EXPECT_EQ(remapDialogLine(77, 1), 680);
  EXPECT_EQ(remapDialogLine(240, 1), 2);
  EXPECT_EQ(remapDialogLine(680, 0), 0);
  EXPECT_EQ(remapDialogLine(1405, 0), 2896);
  EXPECT_EQ(remapDialogLine(23, 0), 0);
  EXPECT_EQ(remapDialogLine(100, 0), 100);
  EXPECT_EQ(voiceNumberForLanguage0(2803, 0), 17);
  // The second argument selects the table: 712 becomes 606 with 1 and stays 712 with 0.
  EXPECT_EQ(voiceNumberForLanguage0(712, 1), 606);
  EXPECT_EQ(voiceNumberForLanguage0(712, 0), 712);
  char path[256];
  // The path is made of the voice folder's name, a letter for the source (d for 2, q for 4) and
  // the shown line.
  std::strcpy(config.voices, "test");
  hud->shownLine = 100;
  hud->dialogSource = 2;
  languageIndex = 1;
  ASSERT_TRUE(dialogVoicePath(hud, path, sizeof path));
  EXPECT_STREQ(path, "voices/test/d100.ogg");
  hud->dialogSource = 4;
  ASSERT_TRUE(dialogVoicePath(hud, path, sizeof path));
  EXPECT_STREQ(path, "voices/test/q100.ogg");
  hud->dialogSource = 2;
  hud->shownLine = 2803;
  dialogVoicePath(hud, path, sizeof path);
  EXPECT_STREQ(path, "voices/test/d2803.ogg");  // language 1 keeps the number
  // Mute, game kind 2 and a missing voice folder each refuse a path. The first two are put back
  // before the next is tried, so one cause alone is responsible for each refusal.
  config.mute = 1;
  EXPECT_FALSE(dialogVoicePath(hud, path, sizeof path));
  config.mute = 0;
  mainMenu.gameKind = 2;
  EXPECT_FALSE(dialogVoicePath(hud, path, sizeof path));
  mainMenu.gameKind = 0;
  config.voices[0] = 0;
  EXPECT_FALSE(dialogVoicePath(hud, path, sizeof path));
}

TEST_F(DialogTest, ALineOpensTypesAndMovesOnWithClicks) {
  start(100);
  showDialogLine(hud);
  EXPECT_EQ(soundsOf(SOUND_CALL_PLAY, gameSound.named[35]), 1);
  // A third of a second opening: 3 x 0.02 a frame passes 1 on the 17th frame.
  EXPECT_EQ(framesUntil(4), 16);
  EXPECT_EQ(hud->speaker, 3);
  const std::string line = narrowText(hud->lineText);
  EXPECT_EQ(line, "A plate clicks under your feet.\\nPress ( Up / A ) to jump.");
  EXPECT_EQ(hud->lineComplete, 0);
  // 40 characters a second, "\n" counting one.
  const int length = int(line.size()) - 1;
  int frames = 1;  // the fetch frame typed 0.8 already
  while (!hud->lineComplete && frames < 200) {
    showDialogLine(hud);
    frames++;
  }
  // At 0.8 characters a frame the count is length / 0.8 rounded up, done in integers: 57
  // characters give (2850 + 39) / 40 = 72. The tolerance of one frame absorbs float rounding.
  EXPECT_NEAR(frames, (length * 50 + 39) / 40, 1);
  // A click while typing shows the line whole; the next moves on.
  start(100);
  framesUntil(4);
  showDialogLine(hud);
  advance();
  EXPECT_EQ(hud->dialogState, 4);
  showDialogLine(hud);
  EXPECT_EQ(hud->lineComplete, 1);
  advance();
  EXPECT_EQ(hud->dialogState, 4);
  EXPECT_EQ(hud->shownLine, 101);
  EXPECT_EQ(narrowText(hud->lineText), "I had better look around.");
  EXPECT_EQ(hud->speaker, 1);
  EXPECT_EQ(hud->endAfterLine, 1);
  // "<END>": the next advance closes, once.
  showDialogLine(hud);
  // The first click completes the text still being typed; the second acts on the end mark and
  // starts the closing.
  advance();
  advance();
  EXPECT_EQ(hud->dialogState, 5);
  // Cleared once the fade is under way, so that the command and the music call counted below can
  // only come from its end.
  theGameView.command = {};
  hudSounds().clear();
  EXPECT_EQ(framesUntil(0), 16);  // the advance's own frame began the fade
  EXPECT_EQ(theGameView.command.command, 5);
  EXPECT_EQ(soundsOf(SOUND_CALL_MUSIC_VOLUME, 1000), 1);  // the music back at its full volume
  theGameView.command = {};
  EXPECT_EQ(showDialogLine(hud), 0);
  EXPECT_EQ(theGameView.command.command, 0);
}

TEST_F(DialogTest, SkipAndDashLinesCloseAndLinesWithoutPortraitShowWhole) {
  // Skipping must work both before the text is shown and while it is being typed.
  for (int state : {2, 4}) {
    start(100);
    framesUntil(state);
    gameControls.skipKey = 1;
    showDialogLine(hud);
    gameControls.skipKey = 0;
    EXPECT_EQ(hud->dialogState, 5);
    framesUntil(0);
  }
  // Line 0 of the dialog dictionary is "-".
  start(0);
  // A positive count means that the box reached its closing state by itself, with no key pressed.
  EXPECT_GT(framesUntil(5), 0);
  framesUntil(0);
  // A right click skips with the mouse on.
  start(100);
  framesUntil(4);
  inputState.mouse.rightPressed = 1;
  showDialogLine(hud);
  inputState.mouse.rightPressed = 0;
  EXPECT_EQ(hud->dialogState, 5);
  framesUntil(0);
  // Line 1443 has no speaker: whole at once.
  start(1443);
  framesUntil(4);
  EXPECT_EQ(hud->speaker, 0);
  EXPECT_EQ(hud->lineComplete, 1);
}

TEST_F(DialogTest, AVoiceMovesOnWithOneClickOrItsEndButLine1722Waits) {
  start(100);
  framesUntil(4);
  showDialogLine(hud);
  // Set by hand, as no voice folder is configured. With a voice playing, a single click moves on
  // although the text is still being typed; without one it takes two.
  gameSound.voicePlaying = 1;
  advance();
  EXPECT_EQ(hud->shownLine, 101);
  EXPECT_GE(soundsOf(SOUND_CALL_STOP_VOICES, 0), 1);
  gameSound.voicePlaying = 0;
  gameControls.skipKey = 1;
  showDialogLine(hud);
  gameControls.skipKey = 0;
  framesUntil(0);
  // The voice's end moves on as a click would; the story map only.
  for (int line : {100, 1722}) {
    SCOPED_TRACE(line);
    start(line);
    framesUntil(4);
    gameSound.voicePlaying = 1;
    gameSound.voiceElapsed = 0;
    const int before = hud->shownLine;
    // Not playing in the audio manager: the voice has ended.
    showDialogLine(hud);
    EXPECT_EQ(hud->shownLine != before, line != 1722);
    gameSound.voicePlaying = 0;
    gameControls.skipKey = 1;
    showDialogLine(hud);
    gameControls.skipKey = 0;
    framesUntil(0);
  }
}

TEST_F(DialogTest, DialogSetsTakeTheRoomsOrTheMapsSet) {
  mainMenu.gameKind = 2;
  theRoomDisplay.x = 3, theRoomDisplay.y = 4, theRoomDisplay.z = 0;
  dialogSet& room = theWorldMap.dialogs.edit(roomIndex(3, 4, 0));
  dialogSet& own = theWorldMap.mapDialogs;
  clearDialogSet(room);
  clearDialogSet(own);
  setDialogParagraph(room.dialogs[0], u"Room line", 1);
  // The flag byte serves as the speaker when the paragraph has no speaker tag.
  room.dialogs[0].flag = 3;
  setDialogParagraph(own.dialogs[1], u"First", 1);
  own.dialogs[1].flag = -5;  // no portrait: nothing drawn, no crash
  setDialogParagraph(own.dialogs[3], u"<FEDORA>Second", 1);
  own.dialogs[3].flag = 120;
  hud->dialogPicture = 999;  // beyond "image/marcador.idb": no picture
  start(1);
  framesUntil(4);
  EXPECT_EQ(hud->activeDialogSet, &room);
  EXPECT_EQ(narrowText(hud->lineText), "Room line");
  EXPECT_EQ(hud->speaker, 3);
  advance();
  advance();
  EXPECT_EQ(hud->dialogState, 5);  // the end of the set
  framesUntil(0);
  start(7);
  framesUntil(4);
  EXPECT_EQ(hud->activeDialogSet, &own);
  EXPECT_EQ(hud->dialogLine, 1);  // the empty dialog 0 skipped
  EXPECT_EQ(hud->speaker, -5);
  // Ten frames type eight characters, enough for "First", so the single click that follows moves
  // on. It passes over the empty dialog 2 and lands on 3.
  for (int i = 0; i < 10; i++) showDialogLine(hud);
  EXPECT_EQ(hud->lineComplete, 1);
  advance();
  EXPECT_EQ(hud->dialogLine, 3);
  EXPECT_EQ(hud->speaker, 3);  // its tag wins over the byte
  EXPECT_EQ(narrowText(hud->lineText), "Second");
  for (int i = 0; i < 80; i++) showDialogLine(hud);
  advance();
  EXPECT_EQ(hud->dialogState, 5);
  framesUntil(0);
  hud->dialogPicture = 0;
  // theWorldMap outlives the test, so the paragraphs put into it are released here.
  freeDialogSet(room);
  freeDialogSet(own);
}

TEST_F(DialogTest, TheBannerWaitsWhileALineShows) {
  hud->bannerQueue[0] = 3;
  hud->bannerCount = 1;
  hud->bannerState = 1;
  start(100);
  for (int i = 0; i < 30; i++) drawHud(hud);
  EXPECT_EQ(hud->bannerState, 1);
  gameControls.skipKey = 1;
  drawHud(hud);
  gameControls.skipKey = 0;
  // The fade needs 16 more frames after the skip, so 30 leave enough for the waiting banner to
  // start.
  for (int i = 0; i < 30; i++) drawHud(hud);
  EXPECT_EQ(hud->dialogState, 0);
  EXPECT_EQ(hud->bannerState, 2);
}

}  // namespace
