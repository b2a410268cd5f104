// config: the one configuration object ("config.cfg" in the per-user folder), its key and pad
// bindings, and the setters the menus call, each of which saves the whole file.
#pragma once

#include <cstdint>

#include "engine/platform/input.h"
#include "game/rules/base/config_record.h"

// Common dictionary lines of the message shown when "config.cfg" cannot be written.
constexpr int TEXT_CONFIG_SAVE_TITLE = 294;
constexpr int TEXT_CONFIG_SAVE_FAILED = 296;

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
// Slot 0..8 becomes the configuration's "lastGame" and the configuration is saved; false for
// other values.
bool selectSaveSlot(int slot);

void setPadBinding(padBinding* binding, int id, int flag);
bool padBindingHeld(const padBinding* binding);
bool padBindingPressed(const padBinding* binding);
int virtualKeyToKeyNameIndex(int vk);
// The upper-case key letter n (1..8) of the current language's row of the key-letters table.
int keyLetter(int n);

// The file holding the key that protects the stored passwords (per-user folder, owner-only).
constexpr const char* CONFIG_KEY_FILE = "config.key";
