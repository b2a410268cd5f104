// The one configuration record ("config.cfg" in the per-user folder) as the game reads it; its
// loading, saving and pad map are the shell's (session/shell/config.h).
#pragma once

#include <cstdint>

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
