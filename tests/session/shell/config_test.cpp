// The configuration file: round trip, clamps and missing keys, key letters, protected passwords.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/files/file.h"
#include "engine/platform/input.h"
#include "game/session/menus/popups.h"
#include "game/session/shell/config.h"
#include "game/session/shell/resources.h"
#include "game/session/loop/startup.h"
#include "tests/common/test_support.h"

namespace {
// Runs the configuration code on real files in a temporary folder, with the input cleared and the
// language index set to 1 before each test. Settings travel from a record through saveConfig into
// config.cfg and back through loadConfig, while passwords also depend on the separate key file.
// The pad map, language index, dubbing list and popups are globals outside the record, so saving,
// loading and the setters can read or change them too. Tests either save a record or write a small
// XML file by hand.
struct ConfigTest : testing::Test {
  TempWorkDir dir;
  void SetUp() override {
    std::memset(&inputState, 0, sizeof inputState);
    languageIndex = 1;
  }
  // Version 4 is the default because the settings in a version 3 file are not taken over, as the
  // "version 3" case below shows.
  static std::string file(const std::string& body, int version = 4) {
    return "<?xml version=\"1.0\" ?>\n<config><version>" + std::to_string(version) + "</version>" + body +
           "</config>\n";
  }
  // Returns only the permission bits, or -1 for a path that does not exist, so a missing file
  // cannot pass as mode 0.
  static int mode(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 ? int(st.st_mode & 0777) : -1;
  }
};
}  // namespace

// The temporary file renamed over "config.cfg" is owner-only while it is written, so the sealed
// passwords never stand in a file others may read, not even for a moment: under a umask that
// leaves new files open to all, over an old file and a leftover temporary file open to all.
TEST_F(ConfigTest, TheConfigFileIsPrivateFromItsFirstByte) {
  // Static, so that the hook's lambda can reach it without a capture; it is cleared because it
  // would keep its entries if the test were repeated.
  static std::vector<std::pair<std::string, int>> seen;
  seen.clear();
  writeFileBytes("config.cfg", file(""));
  writeFileBytes("config.cfg.tmp", "left over");
  chmod("config.cfg", 0666);
  chmod("config.cfg.tmp", 0666);
  // With no mask, the bits seen are exactly those the save asks for. The mask belongs to the whole
  // process, so it must be put back.
  mode_t oldMask = umask(0);
  qv_fileHard::writeWholeFileHook = [](const char* temp) { seen.push_back({temp, mode(temp)}); };
  t_config a;
  setConfigDefaults(&a);
  std::strcpy(a.password, "hunter2-secret");
  // The result is kept and asserted only after the hook and mask are restored, because a failing
  // ASSERT leaves the test at once.
  int saved = saveConfig(&a, 0);
  qv_fileHard::writeWholeFileHook = nullptr;
  umask(oldMask);
  ASSERT_EQ(saved, 1);
  int temps = 0;
  for (const auto& [path, bits] : seen) {
    // Other files may pass through the hook as well, so only paths ending in the 14 characters of
    // "config.cfg.tmp" count. The length test must come first, since the subtraction would wrap
    // around on a shorter path.
    if (path.size() < 14 || path.compare(path.size() - 14, 14, "config.cfg.tmp") != 0) continue;
    temps++;
    EXPECT_EQ(bits, 0600) << path;
  }
  // Without this count the loop above would pass even if the hook had never seen the file.
  EXPECT_EQ(temps, 1);
  EXPECT_EQ(mode("config.cfg"), 0600);
  EXPECT_EQ(mode(CONFIG_KEY_FILE), 0600);
  EXPECT_FALSE(fileExists("config.cfg.tmp"));
  t_config b;
  loadConfig(&b);
  EXPECT_STREQ(b.password, "hunter2-secret");
}

TEST_F(ConfigTest, SaveLoadKeepsTheRecordAndResavesTheSameBytes) {
  t_config a;
  setConfigDefaults(&a);
  a.gamma = 70;
  a.volumeMusic = 12;
  a.keys[4] = 'W';
  setPadBinding(&a.pads[2], 9, 0);
  // The pad map is a global and not part of the record, yet it is stored in the same file.
  configPadMap.entry[5] = 30;
  std::strcpy(a.email, "player@example.org");
  std::strcpy(a.password, "hunter2-secret");
  std::strcpy(a.serverPwd, "lanparty");
  std::strcpy(a.serverIp, "10.1.2.3");
  a.ipCount = 2;
  std::strcpy(a.ipList[0].url, "1.2.3.4");
  std::strcpy(a.ipList[0].name, "home");
  std::strcpy(a.ipList[1].url, "5.6.7.8");
  std::strcpy(a.ipList[1].name, "club");
  a.grupoBool[1] = 0;
  a.grupoBool[40] = 1;
  a.languageGame = 3;
  ASSERT_EQ(saveConfig(&a, 0), 1);
  std::string first = readFileBytes("config.cfg");
  // Neither password may be readable in the file, so a distinctive piece of each is searched for.
  EXPECT_EQ(first.find("hunter2"), std::string::npos);
  EXPECT_EQ(first.find("lanparty"), std::string::npos);
  EXPECT_EQ(mode("config.cfg"), 0600);
  EXPECT_EQ(mode(CONFIG_KEY_FILE), 0600);

  t_config b;
  loadConfig(&b);
  EXPECT_EQ(b.gamma, 70);
  EXPECT_EQ(b.volumeMusic, 12);
  EXPECT_EQ(b.keys[4], 'W');
  EXPECT_EQ(b.pads[2].id, 9);
  // The binding holds a pointer into the global pad map, which cannot come from a file; after
  // loading it must again point at the entry for id 9, which is index 16.
  EXPECT_EQ(b.pads[2].entry, &configPadMap.entry[16]);
  EXPECT_EQ(configPadMap.entry[5], 30);
  EXPECT_STREQ(b.email, "player@example.org");
  EXPECT_STREQ(b.password, "hunter2-secret");
  EXPECT_STREQ(b.serverPwd, "lanparty");
  EXPECT_STREQ(b.serverIp, "10.1.2.3");
  ASSERT_EQ(b.ipCount, 2);
  EXPECT_STREQ(b.ipList[1].name, "club");
  EXPECT_EQ(b.grupoBool[1], 0u);
  EXPECT_EQ(b.grupoBool[40], 1u);
  // The stored language counts from 1 and the index from 0, so languageGame 3 loads as index 2.
  EXPECT_EQ(languageIndex, 2);
  ASSERT_EQ(saveConfig(&b, 0), 1);
  // Identical bytes mean that an unchanged password keeps its sealed text from one save to the
  // next.
  EXPECT_EQ(readFileBytes("config.cfg"), first);

  // A changed password is encrypted anew and still never appears.
  std::strcpy(b.password, "another");
  ASSERT_EQ(saveConfig(&b, 0), 1);
  std::string changed = readFileBytes("config.cfg");
  EXPECT_NE(changed, first);
  EXPECT_EQ(changed.find("another"), std::string::npos);
  t_config c;
  loadConfig(&c);
  EXPECT_STREQ(c.password, "another");
}

TEST_F(ConfigTest, ClampsAndMissingKeys) {
  // Each case overwrites config.cfg and loads it into a new record, so the checks do not depend on
  // the previous record.
  struct Case {
    const char* what;
    std::string text;
    std::function<void(const t_config&)> check;
  } cases[] = {
      {"gamma", file("<gamma>150</gamma>"), [](const t_config& c) { EXPECT_EQ(c.gamma, 100); }},
      {"lastGame", file("<lastGame>12</lastGame>"), [](const t_config& c) { EXPECT_EQ(c.lastGame, 8); }},
      {"screenMode", file("<screenMode>-1</screenMode>"),
       [](const t_config& c) {
         EXPECT_EQ(c.screenMode, 0);
         EXPECT_EQ(c.screenModeFlags[0], 1u);
       }},
      {"missing panel ratio", file(""),
       [](const t_config& c) {
         // A missing ratio counts as 50, not as 0, which would give the scale 0.75 of the next
         // case.
         EXPECT_EQ(c.panelRatio, 50);
         EXPECT_NEAR(c.panelScale, 1.0833f, 1e-4);
       }},
      {"panel ratio 0", file("<panelRatio>0</panelRatio>"),
       [](const t_config& c) { EXPECT_FLOAT_EQ(c.panelScale, 0.75f); }},
      {"missing autosave and volume", file(""),
       [](const t_config& c) {
         // In a version 4 file missing keys do not share one rule: autosave becomes 1 and the
         // bindings get their usual keys, but volume becomes 0.
         EXPECT_EQ(c.autosave, 1);
         EXPECT_EQ(c.volume, 0);
         EXPECT_EQ(c.grupoBool[1], 0u);
         EXPECT_EQ(c.keys[4], 38);
         EXPECT_EQ(c.pads[0].id, 5);
       }},
      {"autosave 0", file("<autosave>0</autosave>"), [](const t_config& c) { EXPECT_EQ(c.autosave, 0); }},
      {"tecla 65", file("<tecla_5>65</tecla_5>"), [](const t_config& c) { EXPECT_EQ(c.keys[4], 65); }},
      {"tecla 0", file("<tecla_5>0</tecla_5>"), [](const t_config& c) { EXPECT_EQ(c.keys[4], 38); }},
      {"tecla 5000 and -3", file("<tecla_5>5000</tecla_5><tecla_6>-3</tecla_6>"),
       [](const t_config& c) {
         // An impossible key code is not clamped to the nearest limit; the binding gets its own
         // default, 38 here, as it does for 0 or a missing key.
         EXPECT_EQ(c.keys[4], 38);
         EXPECT_EQ(c.keys[5], 9);
       }},
      {"padMap 4 and 99", file("<padMap_1>4</padMap_1><padMap_2>99</padMap_2><padMap_3>-1</padMap_3>"),
       [](const t_config& c) {
         // The file counts pad entries from 1, so 4 is stored as 3. The out-of-range 99 and -1
         // give 15 and 16, not the ends of the range.
         EXPECT_EQ(configPadMap.entry[0], 3);
         EXPECT_EQ(configPadMap.entry[1], 15);
         EXPECT_EQ(configPadMap.entry[2], 16);
       }},
      {"version 3", file("<gamma>10</gamma><tecla_5>65</tecla_5><volume>3</volume>", 3),
       [](const t_config& c) {
         // Nothing from the older file is used: gamma is 50 instead of 10 and volume 100 instead
         // of 3. That also differs from a version 4 file without a volume, which gives 0.
         EXPECT_EQ(c.gamma, 50);
         EXPECT_EQ(c.keys[4], 38);
         EXPECT_EQ(c.volume, 100);
         EXPECT_EQ(c.grupoBool[1], 1u);
       }},
      {"not XML", "<config><version>4", [](const t_config& c) { EXPECT_EQ(c.volume, 100); }},
      {"too many servers", file(std::string("<ipList>") + [] {
                                  // Builds ten servers, u0 to u9, more than the list holds. The
                                  // first ones are kept, and each name is cut to 15 characters.
                                  std::string s;
                                  for (int i = 0; i < 10; i++)
                                    s += "<ip><url>u" + std::to_string(i) + "</url><name>a-name-far-too-long</name></ip>";
                                  return s;
                                }() + "</ipList>"),
       [](const t_config& c) {
         EXPECT_EQ(c.ipCount, IP_LIST_MAX);
         EXPECT_STREQ(c.ipList[7].url, "u7");
         EXPECT_STREQ(c.ipList[7].name, "a-name-far-too-");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFileBytes("config.cfg", c.text);
    t_config cfg;
    loadConfig(&cfg);
    c.check(cfg);
  }
}

TEST_F(ConfigTest, DefaultFileIsTheFallbackAndDefaultsStandWithoutEither) {
  t_config cfg;
  // Neither file exists yet, so these values are the built-in defaults.
  loadConfig(&cfg);
  EXPECT_EQ(cfg.grupoBool[1], 1u);
  EXPECT_EQ(cfg.grupoBool[7], 0u);
  EXPECT_EQ(cfg.mp_modeRequest, -1);
  EXPECT_STREQ(cfg.serverIp, "127.0.0.1");
  // There is still no config.cfg, so the second load falls through to this file.
  writeFileBytes("config_default.cfg", file("<gamma>20</gamma>"));
  loadConfig(&cfg);
  EXPECT_EQ(cfg.gamma, 20);
}

TEST_F(ConfigTest, KeyLettersFollowTheLanguage) {
  // Bindings are numbered from 1 and keys from 0: for language 2, binding 10 is keys[9] and must
  // be 'E'. The indexes -1 and 25 get the same letters as language 1.
  struct Case {
    int language;
    const char* letters;  // bindings 9, 10, 11, 12, 13, 14, 15, 18
  } cases[] = {{2, "MECPKZNA"}, {0, "MICRPQSA"}, {1, "MISRCQNA"}, {-1, "MISRCQNA"}, {25, "MISRCQNA"}};
  const int bindings[8] = {9, 10, 11, 12, 13, 14, 15, 18};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    // The language has to be set before the defaults are filled in, since the letters are chosen
    // at that moment.
    languageIndex = c.language;
    t_config cfg;
    setConfigDefaults(&cfg);
    for (int i = 0; i < 8; i++) EXPECT_EQ(cfg.keys[bindings[i] - 1], c.letters[i]) << bindings[i];
  }
}

TEST_F(ConfigTest, PlainPasswordOfAnOldFileIsReadAndWrittenBackProtected) {
  // Text without the protection marker is taken as a plain password. The server password has 34
  // digits and is cut to the 31 characters checked below.
  writeFileBytes("config.cfg", file("<password>oldplain</password><serverPwd>0123456789012345678901234567890123</serverPwd>"));
  t_config cfg;
  loadConfig(&cfg);
  EXPECT_STREQ(cfg.password, "oldplain");
  EXPECT_EQ(std::strlen(cfg.serverPwd), 31u);
  ASSERT_EQ(saveConfig(&cfg, 0), 1);
  std::string text = readFileBytes("config.cfg");
  EXPECT_EQ(text.find("oldplain"), std::string::npos);
  EXPECT_EQ(text.find("0123456789"), std::string::npos);
  t_config again;
  loadConfig(&again);
  EXPECT_STREQ(again.password, "oldplain");
  EXPECT_STREQ(again.serverPwd, cfg.serverPwd);

  // Tampered protected text or a lost key gives an empty password, never garbage.
  std::string tampered = text;
  // Counts from the start of the five-character marker, so the changed character lies 15 places
  // into the protected text. The swap always yields a different character, whatever stood there.
  size_t at = tampered.find("sbx1:") + 20;
  tampered[at] = tampered[at] == '0' ? '1' : '0';
  writeFileBytes("config.cfg", tampered);
  loadConfig(&again);
  EXPECT_STREQ(again.password, "");
  // The intact text goes back before the key is removed, so the second failure comes from the lost
  // key alone.
  writeFileBytes("config.cfg", text);
  std::remove(CONFIG_KEY_FILE);
  loadConfig(&again);
  EXPECT_STREQ(again.password, "");
}

TEST_F(ConfigTest, SettersSaveAndTheCurrentLanguageDoesNot) {
  t_config cfg;
  loadConfig(&cfg);
  // languageGame 2 stands for index 1, so the next call asks for the language already set and must
  // write no file. It also shows that loading by itself does not create one.
  cfg.languageGame = 2;
  setGameLanguage(&cfg, 1);
  EXPECT_FALSE(std::ifstream("config.cfg").good());
  setGameLanguage(&cfg, 4);
  EXPECT_EQ(languageIndex, 4);
  EXPECT_EQ(cfg.languageGame, 5);
  EXPECT_NE(readFileBytes("config.cfg").find("<languageGame>5</languageGame>"), std::string::npos);
  setScreenMode(&cfg, 2);
  t_config back;
  loadConfig(&back);
  // Reading the mode back from disk proves that the setter saved it; the flags then mark the
  // chosen mode and no longer mode 0.
  EXPECT_EQ(back.screenMode, 2);
  EXPECT_EQ(back.screenModeFlags[2], 1u);
  EXPECT_EQ(back.screenModeFlags[0], 0u);
}

TEST_F(ConfigTest, AFailedSaveTellsThePlayerAndKeepsTheSettings) {
  // Common lines 0..299 each read "line N", so a wrong line number shows in the popup.
  std::string lines;
  for (int i = 0; i < 300; i++) lines += "k" + std::to_string(i) + " line " + std::to_string(i) + "\n";
  writeFileBytes("common.txt", lines);
  ASSERT_EQ(languageDictios[DICTIO_COMMON].init("common.txt", 0), 1);
  // Popups are global, so any left by earlier tests must go before the count of 1 below means
  // something.
  closeAllPopups(&popupManager);
  ASSERT_EQ(mkdir("config.cfg", 0700), 0);  // a folder in its place cannot be written

  t_config cfg;
  setConfigDefaults(&cfg);
  cfg.gamma = 33;
  EXPECT_EQ(saveConfig(&cfg, 0), 0);
  EXPECT_EQ(cfg.gamma, 33);
  ASSERT_EQ(popupManager.count, 1);
  char text[64];
  narrow(text, sizeof text, popupManager.records[0].text);
  EXPECT_STREQ(text, "line 296");
  EXPECT_EQ(popupManager.records[0].action, 0);
  EXPECT_EQ(popupManager.records[0].button[0], 27);

  rmdir("config.cfg");
  EXPECT_EQ(saveConfig(&cfg, 0), 1);
  // The count stays at 1 because a successful save opens no popup; the one still there belongs to
  // the failure.
  EXPECT_EQ(popupManager.count, 1);
  closeAllPopups(&popupManager);
  languageDictios[DICTIO_COMMON].free();
}

TEST_F(ConfigTest, PadBindingsAndKeyNames) {
  t_config cfg;
  setConfigDefaults(&cfg);
  // Ids 1 to 25 name a button, and 0 and 26 fall outside and give a null entry, written here as
  // -1. Id 21 has an entry only while the flag is 0.
  struct Case {
    int id, flag, mapIndex;
  } pads[] = {{1, 0, 10}, {13, 0, 0}, {25, 0, 21}, {21, 0, 22}, {21, 1, -1}, {0, 0, -1}, {26, 0, -1}};
  for (const Case& p : pads) {
    padBinding b;
    setPadBinding(&b, p.id, p.flag);
    EXPECT_EQ(b.entry, p.mapIndex < 0 ? nullptr : &configPadMap.entry[p.mapIndex]) << p.id;
  }
  padBinding b;
  setPadBinding(&b, 1, 0);  // padMap entry 10 names pad entry 3 by default
  inputState.padHeld.active[3] = 1;
  EXPECT_TRUE(padBindingHeld(&b));
  EXPECT_FALSE(padBindingPressed(&b));
  setPadBinding(&b, 0, 0);
  // Id 0 leaves the entry null, so the held test must answer false without reading through it.
  EXPECT_FALSE(padBindingHeld(&b));
  // Letters run in order, 'A' (65) to 30 and 'Z' (90) to 55. Keys without a name, including codes
  // beyond the table such as 300, give 0.
  struct Name {
    int vk, index;
  } names[] = {{13, 1}, {39, 4}, {106, 9}, {27, 17}, {'0', 20}, {105, 29}, {'A', 30}, {'Z', 55}, {112, 0}, {300, 0}};
  for (const Name& n : names) EXPECT_EQ(virtualKeyToKeyNameIndex(n.vk), n.index) << n.vk;
}

TEST_F(ConfigTest, DubbingChoiceAndTheKnownFolders) {
  // The list of found folders is global, so it is copied here and put back at the end.
  t_dubbingList keep = dubbingList;
  dubbingList = {};
  std::strcpy(dubbingList.names[0], "english");
  std::strcpy(dubbingList.names[1], "Castellano");
  dubbingList.count = 2;
  t_config cfg;
  setConfigDefaults(&cfg);
  selectDubbing(&cfg, "Castellano");
  EXPECT_STREQ(cfg.voices, "Castellano");
  // Flag 0 stands for no dubbing and folder i uses flag i + 1, so "Castellano" at index 1 sets
  // flag 2.
  EXPECT_EQ(cfg.dubbingFlags[2], 1u);
  EXPECT_EQ(cfg.dubbingFlags[0], 0u);
  selectDubbing(&cfg, "castellano");  // the folder name must match exactly
  // An unknown name is not an error: the choice falls back to no dubbing, with an empty name and
  // flag 0.
  EXPECT_STREQ(cfg.voices, "");
  EXPECT_EQ(cfg.dubbingFlags[0], 1u);
  EXPECT_EQ(cfg.dubbingFlags[2], 0u);
  selectDubbing(&cfg, nullptr);
  EXPECT_EQ(cfg.dubbingFlags[0], 1u);

  // With every folder slot taken, leaving the last folder clears its flag too.
  for (int i = 2; i < DUBBING_MAX; i++) std::snprintf(dubbingList.names[i], DUBBING_NAME_SIZE, "voices%d", i);
  dubbingList.count = DUBBING_MAX;
  selectDubbing(&cfg, dubbingList.names[DUBBING_MAX - 1]);
  EXPECT_EQ(cfg.dubbingFlags[DUBBING_MAX], 1u);
  selectDubbing(&cfg, "english");
  // "english" is folder 0, so flag 1 must be the only one set, the last flag included.
  for (int i = 0; i < DUBBING_FLAG_COUNT; i++) EXPECT_EQ(cfg.dubbingFlags[i], i == 1 ? 1u : 0u) << i;
  dubbingList.count = 2;

  // The saved list names every found folder; a file naming one of them marks only it known.
  ASSERT_EQ(saveConfig(&cfg, 0), 1);
  EXPECT_NE(readFileBytes("config.cfg").find("<filename>Castellano</filename>"), std::string::npos);
  // Unlike the choice above, matching a saved name against the folders ignores case.
  writeFileBytes("config.cfg", file("<voiceList><voice><filename>ENGLISH</filename></voice></voiceList>"));
  // Marked known beforehand, to show that loading clears marks for folders the file does not name.
  dubbingList.known[1] = 1;
  loadConfig(&cfg);
  EXPECT_EQ(dubbingList.known[0], 1);
  EXPECT_EQ(dubbingList.known[1], 0);
  selectDubbing(&cfg, nullptr);
  dubbingList = keep;
}
