// The configuration: defaults, "config.cfg" reading and writing, passwords kept encrypted, the
// key and pad bindings and the setters.
#include "game/session/shell/config.h"

#include <fcntl.h>
#include <sodium.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/utils.h"
#include "engine/files/file.h"
#include "engine/text/xml.h"
#include "game/rules/characters/save_slots.h"
#include "game/session/menus/popups.h"
#include "game/rules/base/game_state.h"
#include "game/session/shell/app_state.h"
#include "game/session/shell/resources.h"
#include "game/view/base/sound.h"

// Builds the configuration in layers: the defaults come first, then the values read from
// config.cfg, or from config_default.cfg when the first cannot be opened. Saving goes the other
// way and writes the whole record through xmlWriter, and setters such as setScreenMode change the
// record and save it at once. Passwords are plain text in memory and pass through protectSecret
// and unprotectSecret on their way to and from the file. Pad bindings hold pointers into the
// shared configPadMap, and the volumes are copied to soundSettings at each load and save.
padMap configPadMap;

// The column is keyLetter's n minus 1, so the order of letters in a row must agree with letterOf
// in setDefaultKeyBindings.
static const char* const KEY_LETTERS[LANGUAGE_COUNT] = {
    "icmpqrsa", "ismcqrna", "ecmkzpna", "iscpqrsa", "iskcarna", "ismcqrna", "ismcqrna",
    "ismcqrna", "ismcqrna", "ismcqrna", "ismcqrna", "ismcqrna", "ismcqrna", "ismcqrna",
    "ismcqrna", "ismcqrna", "ismcqrna", "ismcqrna", "ismcqrna", "ismcqrna"};

int keyLetter(int n) {
  // Without a chosen language (or with a stored index outside the table) the English row.
  int row = languageIndex >= 0 && languageIndex < LANGUAGE_COUNT ? languageIndex : 1;
  // Lower-case ASCII letters lie 32 above the upper-case ones: in row 1, n = 3 picks 'm' (109) and
  // gives 77, 'M'.
  return KEY_LETTERS[row][clampInt(n, 1, 8) - 1] - 32;
}

// ---- pad bindings ----

static int padMapIndexOfId(int id, int flag) {
  // Maps a pad id to its place in configPadMap.entry. Ids start at 1, so place 0 is a filler: id 5
  // gives 12 and id 13 gives 0.
  static const int8_t TABLE[PAD_LOGICAL_MAX + 1] = {-1, 10, 11, 9,  8,  12, 13, 15, 14, 16, 17, 19, 18, 0,
                                                    1,  2,  3,  4,  5,  6,  7,  22, 23, 24, 20, 21};
  if (id < 1 || id > PAD_LOGICAL_MAX) return -1;
  // A non-zero flag makes ids 21 to 23 count as unbound; both callers here pass 0 and keep them.
  if (id >= 21 && id <= 23 && flag != 0) return -1;
  return TABLE[id];
}

// The id is kept even when it has no place in the map, because saveConfig writes it back. The
// entry points at the live map value instead of copying it, so a later change of the map takes
// effect without binding again.
void setPadBinding(padBinding* binding, int id, int flag) {
  binding->id = id;
  int index = padMapIndexOfId(id, flag);
  binding->entry = index >= 0 ? &configPadMap.entry[index] : nullptr;
}

static bool padEntryOn(const t_pad& pad, const padBinding* binding) {
  // A null binding, an unbound one and a map value outside the pad record all read as off, which
  // also keeps the index into active in range.
  if (!binding || !binding->entry || *binding->entry >= MAX_PAD_BUTTONS) return false;
  return pad.active[*binding->entry] != 0;
}
bool padBindingHeld(const padBinding* binding) { return padEntryOn(inputState.padHeld, binding); }
bool padBindingPressed(const padBinding* binding) { return padEntryOn(inputState.padPressed, binding); }

// The letters follow languageIndex at the time of the call; setGameLanguage does not renew them,
// so the bindings stay as they are when the language changes.
void setDefaultKeyBindings(t_config* cfg) {
  std::memset(cfg->keys, 0, sizeof cfg->keys);
  std::memset(cfg->pads, 0, sizeof cfg->pads);
  // The zeros at bindings 9 to 15 and 18 are filled from the letters below; only binding 20 ends
  // at 0.
  const int fixed[KEY_BINDING_COUNT] = {38, 40, 39, 37, 38, 9, 32, 13, 0, 0, 0, 0,
                                        0,  0,  0,  122, 84, 0, 90, 0, 27, 70, 71};
  for (int i = 0; i < KEY_BINDING_COUNT; i++) cfg->keys[i] = fixed[i];
  // Bindings 9..15 and 18 take the language's letters.
  const int letterOf[][2] = {{9, 3}, {10, 1}, {11, 2}, {12, 6}, {13, 4}, {14, 5}, {15, 7}, {18, 8}};
  // Both numbers of a pair count from 1: {9, 3} puts letter 3 into keys[8], which is 'M' for row
  // 1.
  for (const auto& l : letterOf) cfg->keys[l[0] - 1] = keyLetter(l[1]);
  const int padDefaults[][2] = {{1, 5},   {2, 6},   {3, 7},   {4, 8},   {5, 13},  {6, 20},  {7, 15},
                                {8, 14},  {9, 16},  {16, 21}, {19, 18}, {21, 22}, {22, 1},  {23, 2}};
  // The second number is a pad id, not a place in the map: {5, 13} binds pads[4] to id 13, which
  // leads to entry[0]. Bindings not listed keep id 0 and no entry.
  for (const auto& p : padDefaults) setPadBinding(&cfg->pads[p[0] - 1], p[1], 0);
}

int virtualKeyToKeyNameIndex(int vk) {
  switch (vk) {
    case 13: return 1;
    case 32: return 2;
    case 37: return 3;
    case 39: return 4;
    case 38: return 5;
    case 40: return 6;
    case 45: return 7;
    case 46: return 8;
    case 106: return 9;
    case 107: return 10;
    case 109: return 11;
    case 111: return 12;
    case 9: return 15;
    case 122: return 16;
    case 27: return 17;
    default: break;
  }
  // Digits take 20 to 29 and letters 30 to 55, clear of the fixed values up to 17 above.
  if (vk >= '0' && vk <= '9') return vk - '0' + 20;
  // The keypad digits share the indices of the digit row: '7' (55) and keypad 7 (103) both give
  // 27.
  if (vk >= 96 && vk <= 105) return vk - 96 + 20;
  if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 30;
  return 0;
}

// ---- protected secrets ----
// A secret is stored as "sbx1:" and the hex of nonce + authenticated ciphertext, under a random
// key kept in an owner-only file of the per-user folder.

static const char PROTECTED_MARK[] = "sbx1:";

static void keyFilePath(char* out, int size) { qv_fileHard::getAppDataFilename(CONFIG_KEY_FILE, USER_FOLDER, out, size); }

// Reads the key; with create set, makes a new one when there is none. 1 when key holds a key.
static int secretKey(uint8_t key[crypto_secretbox_KEYBYTES], bool create) {
  // Repeated calls are fine, since sodium_init returns 1 when the library is already set up; only
  // a negative result is a failure.
  if (sodium_init() < 0) return 0;
  char path[FILE_NAME_MAX];
  keyFilePath(path, sizeof path);
  int fd = open(path, O_RDONLY | O_NOFOLLOW);
  if (fd >= 0) {
    ssize_t n = read(fd, key, crypto_secretbox_KEYBYTES);
    close(fd);
    // A short read counts as no key: a loader then gives up, while a saver goes on to make a new
    // one.
    if (n == ssize_t(crypto_secretbox_KEYBYTES)) return 1;
  }
  // Decrypting must not make a key, as a fresh one could not open text sealed under an earlier
  // one.
  if (!create) return 0;
  randombytes_buf(key, crypto_secretbox_KEYBYTES);
  // An existing file has to go first, because O_EXCL refuses a name already in use. Text sealed
  // under the replaced key can no longer be opened.
  unlink(path);
  fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  if (fd < 0) return 0;
  bool ok = write(fd, key, crypto_secretbox_KEYBYTES) == ssize_t(crypto_secretbox_KEYBYTES);
  // The file is closed even after a short write, and a failing close counts as failure too, since
  // a write error may surface only there.
  ok = close(fd) == 0 && ok;
  return ok;
}

// Encrypts plain into stored.text, unless stored already holds plain's encryption.
static void protectSecret(t_protectedText* stored, const char* plain) {
  // Returning before the key is asked for means that an empty password never causes a key file to
  // be made.
  if (plain[0] == 0) {
    stored->text[0] = stored->plainOf[0] = 0;
    return;
  }
  // A new nonce would change the text at every save, so the earlier text is kept while the
  // password is the same; this also spares reading the key.
  if (stored->text[0] && std::strcmp(stored->plainOf, plain) == 0) return;
  // Cleared before the key is fetched, so a failure below leaves empty text and not the previous
  // password's.
  stored->text[0] = stored->plainOf[0] = 0;
  uint8_t key[crypto_secretbox_KEYBYTES];
  if (!secretKey(key, true)) {
    logInitGame.writeLine("config: the password key could not be made; the password is not saved", "log_initGame.txt",
                          USER_FOLDER);
    return;
  }
  size_t length = std::strlen(plain);
  // Laid out as nonce, tag, ciphertext. The 32 bytes for the password match opened in
  // unprotectSecret, so a longer password field means enlarging both.
  uint8_t sealed[crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + 32];
  // Each encryption needs its own nonce, as using one twice under the same key would reveal
  // relations between the texts. It is stored in front because decryption needs it.
  randombytes_buf(sealed, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(sealed + crypto_secretbox_NONCEBYTES, reinterpret_cast<const uint8_t*>(plain), length, sealed,
                        key);
  sodium_memzero(key, sizeof key);
  std::strcpy(stored->text, PROTECTED_MARK);
  // For a 10-character password this is 24 + 16 + 10 = 50 bytes, so 100 hex digits follow the 5
  // characters of the mark.
  size_t total = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + length;
  sodium_bin2hex(stored->text + sizeof PROTECTED_MARK - 1, sizeof stored->text - (sizeof PROTECTED_MARK - 1), sealed,
                 total);
  copyString(stored->plainOf, sizeof stored->plainOf, plain);
}

// The plain value of a stored text: decrypted, or taken as it stands from an old file that held
// it in the clear (it is written back protected at the next save).
static void unprotectSecret(t_protectedText* stored, const char* text, char* plain, int plainSize) {
  // The pair is filled again only after a successful decryption, which is why a password read in
  // the clear gets encrypted at the next save.
  stored->text[0] = stored->plainOf[0] = 0;
  if (std::strncmp(text, PROTECTED_MARK, sizeof PROTECTED_MARK - 1) != 0) {
    copyString(plain, plainSize, text);
    return;
  }
  // From here on, each early return leaves the password empty.
  plain[0] = 0;
  uint8_t sealed[crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + 32];
  size_t total = 0;
  const char* hex = text + sizeof PROTECTED_MARK - 1;
  // Without an end pointer, a stray character makes the conversion fail, as does text too long for
  // sealed, so damaged hex is dropped whole.
  if (sodium_hex2bin(sealed, sizeof sealed, hex, std::strlen(hex), nullptr, &total, nullptr) != 0) return;
  // Nonce and tag alone hold no password, and this check keeps the subtraction below from wrapping
  // around.
  if (total <= crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return;
  size_t length = total - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES;
  // Equal is already too long, because the terminator needs a byte: a 32-byte buffer takes 31
  // characters.
  if (length >= size_t(plainSize)) return;
  uint8_t key[crypto_secretbox_KEYBYTES];
  if (!secretKey(key, false)) return;
  uint8_t opened[32];
  // The tag is verified as part of opening, so altered text or another key gives a non-zero
  // result.
  int bad = crypto_secretbox_open_easy(opened, sealed + crypto_secretbox_NONCEBYTES, total - crypto_secretbox_NONCEBYTES,
                                       sealed, key);
  sodium_memzero(key, sizeof key);
  if (bad) return;
  std::memcpy(plain, opened, length);
  plain[length] = 0;
  // A secret holding a terminator inside was not made by us.
  if (std::strlen(plain) != length) {
    plain[0] = 0;
    return;
  }
  // With the text and its password remembered, the next save can write the same text back without
  // encrypting again.
  copyString(stored->text, sizeof stored->text, text);
  copyString(stored->plainOf, sizeof stored->plainOf, plain);
}

// ---- defaults, loading, saving ----

static void setScreenModeFlags(t_config* cfg) {
  // Exactly one flag is on while screenMode is in range; call this after every change of
  // screenMode.
  for (int i = 0; i < SCREEN_MODE_COUNT; i++) cfg->screenModeFlags[i] = i == cfg->screenMode;
}

// The name is handed back uncopied: systemPadName keeps this pointer, while padName takes a copy.
static const char* connectedPadName() { return inputState.padHeld.present ? inputState.padHeld.name : nullptr; }

#ifndef MORVAK_WEB_ADDRESS
#define MORVAK_WEB_ADDRESS ""
#endif
#ifndef MORVAK_IP_PROVIDER_DOMAIN
#define MORVAK_IP_PROVIDER_DOMAIN ""
#endif
// saveConfig writes the address and the domain only when they differ from these, so a new build
// default reaches configurations that never set their own.
const char* const defaultWebAddress = MORVAK_WEB_ADDRESS;
const char* const defaultIpProviderDomain = MORVAK_IP_PROVIDER_DOMAIN;

void setConfigDefaults(t_config* cfg) {
  std::memset(cfg, 0, sizeof *cfg);
  // The map lies outside cfg, so setting the defaults of any t_config resets it as well.
  configPadMap.setDefaults();
  cfg->gamma = 50;
  cfg->screenMode = 0;
  cfg->fitRatio = 1;
  setScreenModeFlags(cfg);
  cfg->panelRatio = 50;
  // Scales linearly from 0.75 at ratio 0 to about 1.417 at 100; 50 gives about 1.083.
  // readConfigKeys repeats the formula, so change both together.
  cfg->panelScale = float(cfg->panelRatio) / 150.0f + 0.75f;
  cfg->volume = 100;
  cfg->volumeFx = 100;
  cfg->volumeMusic = 85;
  cfg->dialogVoice = 1;
  cfg->tips = 1;
  cfg->autosave = 1;
  cfg->mp_modeRequest = -1;
  copyString(cfg->serverIp, sizeof cfg->serverIp, "127.0.0.1");
  // n is the number in the file's grupoBool_ keys, counted from 1: n = 21 sets grupoBool[20].
  for (int n = 1; n <= GRUPO_BOOL_COUNT; n++)
    cfg->grupoBool[n - 1] = n <= 7 || n == 21 || n == 22 || (n >= 31 && n <= 39);
  cfg->systemPadName = connectedPadName();
  copyString(cfg->padName, sizeof cfg->padName, cfg->systemPadName);
  setDefaultKeyBindings(cfg);
  cfg->padEnabled = 1;
  copyString(cfg->webAddress, sizeof cfg->webAddress, defaultWebAddress);
  copyString(cfg->ipProviderDomain, sizeof cfg->ipProviderDomain, defaultIpProviderDomain);
}

static void readTextInto(xmlIn& x, const char* name, char* buffer, int size) {
  // The first call only asks whether the key is there, so a missing one leaves the default in the
  // buffer.
  if (x.readText(name)) x.readText(name, buffer, size);
}

static void readIpList(t_config* cfg, xmlIn& x) {
  if (!x.openTag("ipList", 0)) return;
  int count = x.countTags("ip");
  if (count > IP_LIST_MAX) count = IP_LIST_MAX;
  // The count restarts here and grows only with an opened entry, so it stays right when the loop
  // breaks early. Without an ipList tag it is left alone.
  cfg->ipCount = 0;
  for (int i = 0; i < count; i++) {
    if (!x.openTag("ip", i)) break;
    t_ipEntry& e = cfg->ipList[cfg->ipCount++];
    std::memset(&e, 0, sizeof e);
    x.readText("url", e.url, sizeof e.url);
    x.readText("name", e.name, sizeof e.name);
    x.closeTag();
  }
  x.closeTag();
}

static void readVoiceList(xmlIn& x) {
  if (!x.openTag("voiceList", 0)) return;
  int found = clampInt(dubbingList.count, 0, DUBBING_MAX);
  // The folders must already be in dubbingList; names in the file that match none are ignored. A
  // folder left at 0 is one that takeFreeSlot can hand out.
  for (int i = 0; i < found; i++) dubbingList.known[i] = 0;
  int voices = x.countTags("voice");
  for (int v = 0; v < voices; v++) {
    if (!x.openTag("voice", v)) break;
    const char* file = x.readText("filename");
    for (int i = 0; file && i < found; i++)
      if (strcasecmp(file, dubbingList.names[i]) == 0) dubbingList.known[i] = 1;
    x.closeTag();
  }
  x.closeTag();
}

static void readConfigKeys(t_config* cfg, xmlIn& x) {
  char name[32];
  char secret[PROTECTED_TEXT_SIZE];
  cfg->gamma = clampInt(x.readInt("gamma"), 0, 100);
  // Presence is asked for first, so that a file without the key keeps the default instead of
  // taking 0; padEnabled and autosave are treated likewise.
  if (x.readText("panelRatio")) {
    cfg->panelRatio = clampInt(x.readInt("panelRatio"), 0, 100);
    cfg->panelScale = float(cfg->panelRatio) / 150.0f + 0.75f;
  }
  cfg->mouse = clampInt(x.readInt("mouse"), 0, 1);
  cfg->backF1 = clampInt(x.readInt("backF1"), 0, 1);
  cfg->mute = uint32_t(clampInt(x.readInt("mute"), 0, 1));
  cfg->volume = clampInt(x.readInt("volume"), 0, 100);
  cfg->volumeFx = clampInt(x.readInt("volumeFx"), 0, 100);
  cfg->volumeMusic = clampInt(x.readInt("volumeMusic"), 0, 100);
  cfg->lastGame = clampInt(x.readInt("lastGame"), 0, 8);
  cfg->tips = clampInt(x.readInt("tips"), 0, 1);
  cfg->bagDivided2X = clampInt(x.readInt("bagDivided2X"), 0, 1);
  cfg->bagDivided2Y = clampInt(x.readInt("bagDivided2Y"), 0, 1);
  cfg->screenMode = clampInt(x.readInt("screenMode"), 0, SCREEN_MODE_COUNT - 1);
  readTextInto(x, "email", cfg->email, sizeof cfg->email);
  if (x.readText("password", secret, sizeof secret))
    unprotectSecret(&cfg->passwordStored, secret, cfg->password, sizeof cfg->password);
  cfg->debug = x.readInt("debug");
  // The file can switch debugMode on but not off, so a mode set elsewhere survives a 0 here.
  if (cfg->debug) debugMode = 1;
  cfg->challenges = x.readInt("challenges");
  cfg->fitRatio = uint32_t(x.readInt("fitRatio"));
  cfg->uniqueId = x.readInt("uniqueId");
  readTextInto(x, "serverIp", cfg->serverIp, sizeof cfg->serverIp);
  if (x.readText("serverPwd", secret, sizeof secret))
    unprotectSecret(&cfg->serverPwdStored, secret, cfg->serverPwd, sizeof cfg->serverPwd);
  cfg->mp_modeRequest = x.readInt("mp_modeRequest");
  cfg->useHamachi = x.readInt("useHamachi");
  cfg->explainBottomIcon = uint32_t(x.readInt("explainBottomIcon"));
  if (x.readText("padEnabled")) cfg->padEnabled = uint32_t(x.readInt("padEnabled"));
  cfg->doblajeCastellanoAvisado = uint32_t(x.readInt("doblajeCastellanoAvisado"));
  cfg->grupoLocked = uint32_t(x.readInt("grupoLocked"));
  cfg->children = x.readInt("children");
  cfg->edit_lockGrid = uint32_t(x.readInt("edit_lockGrid"));
  readTextInto(x, "webAddress", cfg->webAddress, sizeof cfg->webAddress);
  readTextInto(x, "webCertificates", cfg->webCertificates, sizeof cfg->webCertificates);
  readTextInto(x, "ipProviderDomain", cfg->ipProviderDomain, sizeof cfg->ipProviderDomain);
  readTextInto(x, "serial", cfg->serial, sizeof cfg->serial);
  readIpList(cfg, x);
  readTextInto(x, "voices", cfg->voices, sizeof cfg->voices);
  readVoiceList(x);
  cfg->autosave = x.readText("autosave") ? clampInt(x.readInt("autosave"), 0, 1) : 1;
  // The flags still show the default mode until they are rebuilt from the value just read.
  setScreenModeFlags(cfg);
  cfg->languageGame = x.readInt("languageGame");
  // The stored language counts from 1 and the index from 0: 2 gives index 1, while 0, no language
  // chosen, gives -1.
  languageIndex = cfg->languageGame - 1;
  cfg->languageChat = x.readInt("languageChat");
  cfg->languageChatTodas = x.readInt("languageChatTodas");
  cfg->languageGroup = x.readInt("languageGroup");
  for (int n = 1; n <= GRUPO_BOOL_COUNT; n++) {
    std::snprintf(name, sizeof name, "grupoBool_%d", n);
    // saveConfig writes only the flags that are set, so a missing key has to clear the default
    // here.
    cfg->grupoBool[n - 1] = uint32_t(x.readInt(name));
  }
  // Codes outside the snapshot's key range keep the default, as 0 does.
  for (int n = 1; n <= KEY_BINDING_COUNT; n++) {
    std::snprintf(name, sizeof name, "tecla_%d", n);
    int v = x.readInt(name);
    if (v >= 1 && v <= 255) cfg->keys[n - 1] = v;
  }
  for (int n = 1; n <= KEY_BINDING_COUNT; n++) {
    std::snprintf(name, sizeof name, "pad_%d", n);
    int v = x.readInt(name);
    if (v != 0) setPadBinding(&cfg->pads[n - 1], v, 0);
  }
  // Entries are stored as their value + 1; anything outside the pad record keeps the default.
  for (int n = 1; n <= MAX_PAD_BUTTONS; n++) {
    std::snprintf(name, sizeof name, "padMap_%d", n);
    int v = x.readInt(name);
    // The added 1 tells a stored entry 0 from a missing key. Bindings made above see the new
    // value, as they point into the map.
    if (v >= 1 && v <= MAX_PAD_BUTTONS) configPadMap.entry[n - 1] = uint8_t(v - 1);
  }
  // Ends as 1 when the connected pad's name differs from the stored one, or when a pad is
  // connected and no name was stored. With no pad connected it stays 0 and a stored name is kept.
  cfg->padChanged = 0;
  const char* system = connectedPadName();
  const char* stored = x.readText("padName");
  if (!stored) {
    copyString(cfg->padName, sizeof cfg->padName, system);
    cfg->padChanged = system != nullptr;
  } else if (!system) {
    copyString(cfg->padName, sizeof cfg->padName, stored);
  } else {
    cfg->padChanged = strcasecmp(stored, system) != 0;
    copyString(cfg->padName, sizeof cfg->padName, system);
  }
}

// Gives 0 only when the file cannot be opened. A damaged file or one of another version still
// gives 1, so loadConfig stays with the defaults and does not turn to config_default.cfg.
static int readConfigFile(const char* fileName, t_config* cfg) {
  qv_file file;
  file.setFolder(USER_FOLDER);
  if (!file.openRead(fileName)) return 0;
  xmlIn x;
  int parsed = x.readFromBuffer(reinterpret_cast<const char*>(file.data()), file.size());
  file.close();
  if (!parsed) {
    x.close();
    return 1;
  }
  if (x.readInt("version") == CONFIG_VERSION) readConfigKeys(cfg, x);
  x.close();
  return 1;
}

void applySoundSettings(const t_config* cfg) {
  soundSettings.volume = cfg->volume;
  soundSettings.volumeFx = cfg->volumeFx;
  soundSettings.volumeMusic = cfg->volumeMusic;
  soundSettings.mute = int32_t(cfg->mute);
}

void loadConfig(t_config* cfg) {
  // Must come first, because missing keys can leave fields untouched and a failed read changes
  // nothing.
  setConfigDefaults(cfg);
  if (!readConfigFile("config.cfg", cfg)) readConfigFile("config_default.cfg", cfg);
  applySoundSettings(cfg);
}

// The menus' message: a one-button popup that shows the text only (its title would be
// TEXT_CONFIG_SAVE_TITLE).
static void showConfigSaveFailed() {
  showPopup(&popupManager, gameText(DICTIO_COMMON, TEXT_CONFIG_SAVE_FAILED), 0, 27, 0);
}

int saveConfig(t_config* cfg, int unused) {
  char name[32];
  // Done before writing, so a new volume applies even when the save fails.
  applySoundSettings(cfg);
  xmlOut& x = xmlWriter;
  x.init("config", 16);
  // readConfigFile skips the keys of any other version, so raising CONFIG_VERSION discards the
  // settings of existing files.
  x.insertInt("version", CONFIG_VERSION);
  x.insertInt("gamma", cfg->gamma);
  x.insertInt("panelRatio", cfg->panelRatio);
  x.insertInt("mouse", cfg->mouse);
  x.insertInt("tips", cfg->tips);
  x.insertInt("backF1", cfg->backF1);
  x.insertInt("mute", int(cfg->mute));
  x.insertInt("volume", cfg->volume);
  x.insertInt("volumeFx", cfg->volumeFx);
  x.insertInt("volumeMusic", cfg->volumeMusic);
  x.insertInt("lastGame", cfg->lastGame);
  x.insertInt("languageGame", cfg->languageGame);
  x.insertInt("languageChat", cfg->languageChat);
  x.insertInt("languageChatTodas", cfg->languageChatTodas);
  x.insertInt("bagDivided2X", cfg->bagDivided2X);
  x.insertInt("bagDivided2Y", cfg->bagDivided2Y);
  x.insertInt("screenMode", cfg->screenMode);
  x.insertInt("autosave", cfg->autosave);
  x.insertInt("fitRatio", int(cfg->fitRatio));
  x.insertText("email", cfg->email);
  // Has to precede the insert, which writes its result. If no key can be made, the text is empty
  // and the password is not written in the clear.
  protectSecret(&cfg->passwordStored, cfg->password);
  x.insertText("password", cfg->passwordStored.text);
  x.insertInt("debug", cfg->debug);
  x.insertInt("challenges", cfg->challenges);
  x.insertText("voices", cfg->voices);
  x.insertInt("mp_modeRequest", cfg->mp_modeRequest);
  x.insertInt("useHamachi", cfg->useHamachi);
  x.insertInt("explainBottomIcon", int(cfg->explainBottomIcon));
  x.insertInt("padEnabled", int(cfg->padEnabled));
  x.insertInt("doblajeCastellanoAvisado", int(cfg->doblajeCastellanoAvisado));
  x.insertInt("grupoLocked", int(cfg->grupoLocked));
  x.insertInt("children", cfg->children);
  x.insertInt("edit_lockGrid", int(cfg->edit_lockGrid));
  for (int n = 1; n <= KEY_BINDING_COUNT; n++) {
    std::snprintf(name, sizeof name, "tecla_%d", n);
    x.insertInt(name, cfg->keys[n - 1]);
  }
  for (int n = 1; n <= KEY_BINDING_COUNT; n++) {
    std::snprintf(name, sizeof name, "pad_%d", n);
    // Only the id is stored; setPadBinding finds the entry again on reading.
    x.insertInt(name, cfg->pads[n - 1].id);
  }
  x.insertInt("languageGroup", cfg->languageGroup);
  for (int n = 1; n <= GRUPO_BOOL_COUNT; n++) {
    if (!cfg->grupoBool[n - 1]) continue;
    std::snprintf(name, sizeof name, "grupoBool_%d", n);
    x.insertInt(name, 1);
  }
  for (int n = 1; n <= MAX_PAD_BUTTONS; n++) {
    std::snprintf(name, sizeof name, "padMap_%d", n);
    x.insertInt(name, configPadMap.entry[n - 1] + 1);
  }
  const char* system = connectedPadName();
  // Without a connected pad the last known name is written again, so saving while it is unplugged
  // does not lose it.
  if (system)
    x.insertText("padName", system);
  else if (cfg->padName[0])
    x.insertText("padName", cfg->padName);
  x.insertInt("uniqueId", cfg->uniqueId);
  x.insertText("serverIp", cfg->serverIp);
  protectSecret(&cfg->serverPwdStored, cfg->serverPwd);
  x.insertText("serverPwd", cfg->serverPwdStored.text);
  if (cfg->ipCount > 0) {
    x.openTag("ipList");
    for (int i = 0; i < cfg->ipCount && i < IP_LIST_MAX; i++) {
      x.openTag("ip");
      x.insertText("url", cfg->ipList[i].url);
      x.insertText("name", cfg->ipList[i].name);
      x.closeTag();
    }
    x.closeTag();
  }
  int found = clampInt(dubbingList.count, 0, DUBBING_MAX);
  if (found > 0) {
    x.openTag("voiceList");
    // Each found folder is written whatever its known flag, so after the next load takeFreeSlot
    // offers only folders that were added since.
    for (int i = 0; i < found; i++) {
      x.openTag("voice");
      x.insertText("filename", dubbingList.names[i]);
      x.closeTag();
    }
    x.closeTag();
  }
  // Written only when set, so that a default file keeps its bytes.
  if (cfg->serial[0]) x.insertText("serial", cfg->serial);
  if (cfg->webCertificates[0]) x.insertText("webCertificates", cfg->webCertificates);
  if (std::strcmp(cfg->webAddress, defaultWebAddress) != 0) x.insertText("webAddress", cfg->webAddress);
  if (std::strcmp(cfg->ipProviderDomain, defaultIpProviderDomain) != 0)
    x.insertText("ipProviderDomain", cfg->ipProviderDomain);
  // The file holds the sealed passwords: owner-only from its first byte.
  bool ok = x.save("config.cfg", USER_FOLDER, true);
  x.close();
  if (!ok) {
    // The settings in memory stay as set; the player is told they will not last.
    logInitGame.writeLine("config: config.cfg could not be saved", "log_initGame.txt", USER_FOLDER);
    showConfigSaveFailed();
  }
  return ok;
}

// ---- setters ----

void setGameLanguage(t_config* cfg, int index) {
  // Set even when the record already holds this language, since the early return below would
  // otherwise leave the index stale.
  languageIndex = index;
  if (cfg->languageGame == index + 1) return;
  cfg->languageGame = index + 1;
  freeDictionaries();
  loadDictionaries(1);
  selectFontForLanguage();
  // Saving last means a failed-save message takes its text from the newly loaded dictionaries.
  saveConfig(cfg, 0);
}

void setChatLanguage(t_config* cfg, int index) {
  cfg->languageChat = index + 1;
  saveConfig(cfg, 0);
}

void setGroupLanguage(t_config* cfg, int index) {
  cfg->languageGroup = index + 1;
  saveConfig(cfg, 0);
}

void setScreenMode(t_config* cfg, int mode) {
  cfg->screenMode = clampInt(mode, 0, SCREEN_MODE_COUNT - 1);
  setScreenModeFlags(cfg);
  saveConfig(cfg, 0);
}

// Changes the record without saving it, so the choice reaches the file only with a later
// saveConfig.
void selectDubbing(t_config* cfg, const char* name) {
  if (!name) return;
  // One flag for no dubbing, then one per folder: all of them, the last folder's too.
  for (uint32_t& flag : cfg->dubbingFlags) flag = 0;
  loadVoiceLengths(nullptr);
  int found = clampInt(dubbingList.count, 0, DUBBING_MAX);
  for (int i = 0; i < found; i++) {
    if (std::strcmp(dubbingList.names[i], name) != 0) continue;
    copyString(cfg->voices, sizeof cfg->voices, name);
    // Flag 0 stands for no dubbing, which shifts the folders by one: i = 2 sets dubbingFlags[3].
    cfg->dubbingFlags[i + 1] = 1;
    loadVoiceLengths(name);
    return;
  }
  cfg->dubbingFlags[0] = 1;
  cfg->voices[0] = 0;
}

void removeIpListEntry(t_config* cfg, int index) {
  if (index < 0 || index >= cfg->ipCount || index >= IP_LIST_MAX) return;
  // Later entries move down to keep the list without gaps: removing index 1 of 4 moves 2 to 1 and
  // 3 to 2, then entry 3 is cleared.
  for (int i = index; i + 1 < cfg->ipCount && i + 1 < IP_LIST_MAX; i++) cfg->ipList[i] = cfg->ipList[i + 1];
  cfg->ipCount--;
  std::memset(&cfg->ipList[cfg->ipCount], 0, sizeof cfg->ipList[0]);
}

bool selectSaveSlot(int slot) {
  if (slot < 0 || slot >= SAVE_SLOT_COUNT) return false;
  config.lastGame = slot;
  // The result is not passed on: true means the slot was valid, even if the save failed.
  saveConfig(&config, 0);
  return true;
}
