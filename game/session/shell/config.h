// config: the one configuration object ("config.cfg" in the per-user folder), its key and pad
// bindings, and the setters the menus call, each of which saves the whole file.
#pragma once

#include <cstdint>

#include "engine/platform/input.h"

constexpr int CONFIG_VERSION = 4;
constexpr int KEY_BINDING_COUNT = 23;
constexpr int IP_LIST_MAX = 8;
constexpr int SCREEN_MODE_COUNT = 6;
constexpr int DUBBING_FLAG_COUNT = 17;
constexpr int GRUPO_BOOL_COUNT = 48;
constexpr int LANGUAGE_COUNT = 20;
constexpr int PAD_LOGICAL_MAX = 25;
// Room for a protected password: marker, nonce, authentication tag and 31 characters, in hex.
constexpr int PROTECTED_TEXT_SIZE = 160;
// Common dictionary lines of the message shown when "config.cfg" cannot be written.
constexpr int TEXT_CONFIG_SAVE_TITLE = 294;
constexpr int TEXT_CONFIG_SAVE_FAILED = 296;

// A logical pad button and the padMap byte it uses (null when none).
struct padBinding {
  int32_t id;
  uint8_t* entry;
};

struct t_ipEntry {
  char url[16];
  char name[16];
};

// A stored secret: the text as the file holds it and the plain value it was made from, so that
// a value is encrypted again only when it changes.
struct t_protectedText {
  char text[PROTECTED_TEXT_SIZE];
  char plainOf[32];
};

struct t_config {
  int32_t gamma;
  int32_t screenMode;
  uint32_t fitRatio;
  uint32_t screenModeFlags[SCREEN_MODE_COUNT];
  int32_t ipCount;
  t_ipEntry ipList[IP_LIST_MAX];
  int32_t panelRatio;
  float panelScale;
  uint32_t mute;
  int32_t volume, volumeFx, volumeMusic;
  char voices[64];
  uint32_t dubbingFlags[DUBBING_FLAG_COUNT];
  uint32_t doblajeCastellanoAvisado;
  uint32_t dialogVoice;
  int32_t mouse, tips, lastGame, backF1, bagDivided2X, bagDivided2Y, autosave, children;
  int32_t keys[KEY_BINDING_COUNT];  // binding n is keys[n - 1]: Windows virtual-key codes
  padBinding pads[KEY_BINDING_COUNT];
  char padName[64];
  uint32_t padChanged;
  uint32_t padEnabled;
  const char* systemPadName;
  int32_t languageGame, languageChat, languageChatTodas;
  char email[128];
  char password[32];
  int32_t challenges, useHamachi, mp_modeRequest, debug, uniqueId;
  char serverIp[32], serverPwd[32];
  uint32_t edit_lockGrid;
  uint32_t grupoBool[GRUPO_BOOL_COUNT];
  int32_t languageGroup;
  uint32_t explainBottomIcon, grupoLocked;
  t_protectedText passwordStored, serverPwdStored;
  // The web service: base address (scheme, host, optional port), an extra PEM file of trusted
  // certificates, the provider domain of the public address detection, the installation's
  // serial (not a secret).
  char webAddress[256];
  char webCertificates[256];
  char ipProviderDomain[128];
  char serial[64];
};

extern t_config config;
// The logical pad buttons of the bindings, stored with the configuration.
extern padMap configPadMap;

void setConfigDefaults(t_config* cfg);
// The build's defaults of the web service's base address and provider domain (empty unless set).
extern const char* const defaultWebAddress;
extern const char* const defaultIpProviderDomain;
// Copies the volumes and the mute switch into the sound manager's settings; every load and every
// save (which every change makes) calls it, so the two cannot drift.
void applySoundSettings(const t_config* cfg);
void loadConfig(t_config* cfg);
// Writes "config.cfg" whole (owner-only); 1 when it was stored.
int saveConfig(t_config* cfg, int unused);
void setDefaultKeyBindings(t_config* cfg);
void setGameLanguage(t_config* cfg, int index);
void setChatLanguage(t_config* cfg, int index);
void setGroupLanguage(t_config* cfg, int index);
void setScreenMode(t_config* cfg, int mode);
void selectDubbing(t_config* cfg, const char* name);
void removeIpListEntry(t_config* cfg, int index);

void setPadBinding(padBinding* binding, int id, int flag);
bool padBindingHeld(const padBinding* binding);
bool padBindingPressed(const padBinding* binding);
int virtualKeyToKeyNameIndex(int vk);
// The upper-case key letter n (1..8) of the current language's row of the key-letters table.
int keyLetter(int n);

// The file holding the key that protects the stored passwords (per-user folder, owner-only).
constexpr const char* CONFIG_KEY_FILE = "config.key";
