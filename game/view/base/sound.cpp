// The game's sound manager: registry, throttled and positioned effects, looping sounds that
// follow the listener, music with priorities and fades, sound events, voice lines.
#include "game/view/base/sound.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/alloc.h"
#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/core/utils.h"
#include "engine/files/file.h"
#include "engine/platform/clock.h"
#include "game/session/menus/main_menu.h"
#include "game/rules/stream/chunk_tags.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_utils.h"
#include "game/rules/stream/sync_buffer.h"

t_gameSound gameSound;
t_soundSettings soundSettings;
t_soundListener soundListener;
t_soundSyncPlayer soundSyncPlayer;

namespace {
uint32_t defaultMsNow() { return platformMilliseconds(); }
float defaultFrameDt() { return gameDt; }
}  // namespace
uint32_t (*soundMsNow)() = defaultMsNow;
float (*soundFrameDt)() = defaultFrameDt;

const t_builtinSound BUILTIN_SOUNDS[BUILTIN_SOUND_COUNT] = {
    {"bottle_open", 0, -1},  // 1
    {"quest_laught", 1, -1},  // 2
    {"hit_mace", 2, -1},  // 3
    {"fiu_mace", 3, -1},  // 4
    {"monster_lenguaSerpiente", 4, -1},  // 5
    {"fx_waterChof", 6, -1},  // 6
    {"fx_waterJump", 5, -1},  // 7
    {"fx_waterWalk", 7, -1},  // 8
    {"spell_arcaneWave", 8, -1},  // 9
    {"fx_bed", 12, -1},  // 10
    {"fx_cortina", 13, -1},  // 11
    {"fx_wooh", 14, -1},  // 12
    {"fx_thunder.wav", 11, -1},  // 13
    {"fx_iceBreak.wav", 15, -1},  // 14
    {"fx_froze.wav", 16, -1},  // 15
    {"fx_tensar_arco.wav", 19, -1},  // 16
    {"fx_blow.wav", 20, -1},  // 17
    {"fx_alert.wav", 21, -1},  // 18
    {"fx_buzz.wav", 22, -1},  // 19
    {"monster_acido.wav", 23, -1},  // 20
    {"fx_charge.wav", 24, -1},  // 21
    {"spell_raise", 25, -1},  // 22
    {"spell_gain", 26, -1},  // 23
    {"menu_moveOption", 31, -1},  // 24
    {"menu_optionSelected", 32, -1},  // 25
    {"menu_show", 34, -1},  // 26
    {"menu_openDialog", 35, -1},  // 27
    {"habla1b", 36, -1},  // 28
    {"habla2b", 37, -1},  // 29
    {"menu_hint", 39, -1},  // 30
    {"menu_skullLaught", 40, -1},  // 31
    {"menu_group_joined", 33, -1},  // 32
    {"prota_jump", 41, -1},  // 33
    {"prota_levelUp", 42, -1},  // 34
    {"prota_critical.wav", 44, -1},  // 35
    {"prota_kerching.wav", 47, -1},  // 36
    {"prota_openPasadizo.wav", 48, -1},  // 37
    {"prota_entrarPasadizo.wav", 49, -1},  // 38
    {"prota_readScroll.wav", 54, -1},  // 39
    {"prota_grito1.wav", 57, -1},  // 40
    {"prota_grito2.wav", 58, -1},  // 41
    {"prota_cuerda.wav", 59, -1},  // 42
    {"prota_critico.wav", 60, -1},  // 43
    {"step_stone_1.wav", 63, -1},  // 44
    {"step_stone_2.wav", 64, -1},  // 45
    {"step_stone_3.wav", 65, -1},  // 46
    {"step_stone_fall.wav", 66, -1},  // 47
    {"step_wood_1.wav", 67, -1},  // 48
    {"step_wood_2.wav", 68, -1},  // 49
    {"step_wood_3.wav", 69, -1},  // 50
    {"step_wood_fall.wav", 70, -1},  // 51
    {"step_dirt_1.wav", 71, -1},  // 52
    {"step_dirt_2.wav", 72, -1},  // 53
    {"step_dirt_3.wav", 73, -1},  // 54
    {"step_dirt_fall.wav", 74, -1},  // 55
    {"step_swamp_1.wav", 75, -1},  // 56
    {"step_swamp_2.wav", 76, -1},  // 57
    {"step_swamp_3.wav", 77, -1},  // 58
    {"step_swamp_fall.wav", 78, -1},  // 59
    {"stair_1.wav", 79, -1},  // 60
    {"stair_2.wav", 80, -1},  // 61
    {"stair_3.wav", 81, -1},  // 62
    {"stair_4.wav", 82, -1},  // 63
    {"mp_chat.wav", 124, -1},  // 64
    {"laught1.wav", 125, -1},  // 65
    {"laught2.wav", 126, -1},  // 66
    {"laught3.wav", 127, -1},  // 67
    {"laught4.wav", 128, -1},  // 68
    {"laught5.wav", 129, -1},  // 69
    {"cast_fire_1.wav", 87, -1},  // 70
    {"cast_fire_2.wav", 88, -1},  // 71
    {"cast_fire_3.wav", 89, -1},  // 72
    {"cast_fire_4.wav", 90, -1},  // 73
    {"cast_ice_1.wav", 91, -1},  // 74
    {"cast_ice_2.wav", 92, -1},  // 75
    {"cast_ice_3.wav", 93, -1},  // 76
    {"cast_ice_4.wav", 94, -1},  // 77
    {"cast_arcane_1.wav", 95, -1},  // 78
    {"cast_arcane_2.wav", 96, -1},  // 79
    {"cast_arcane_3.wav", 97, -1},  // 80
    {"cast_arcane_4.wav", 98, -1},  // 81
    {"cast_heal_1.wav", 99, -1},  // 82
    {"cast_heal_2.wav", 100, -1},  // 83
    {"cast_heal_3.wav", 101, -1},  // 84
    {"cast_heal_4.wav", 102, -1},  // 85
    {"cast_alter_1.wav", 103, -1},  // 86
    {"cast_alter_2.wav", 104, -1},  // 87
    {"cast_alter_3.wav", 105, -1},  // 88
    {"cast_alter_4.wav", 106, -1},  // 89
    {"cast_mental_1.wav", 107, -1},  // 90
    {"cast_mental_2.wav", 108, -1},  // 91
    {"cast_mental_3.wav", 109, -1},  // 92
    {"cast_mental_4.wav", 110, -1},  // 93
    {"cast_prot_1.wav", 111, -1},  // 94
    {"cast_prot_2.wav", 112, -1},  // 95
    {"cast_prot_3.wav", 113, -1},  // 96
    {"cast_prot_4.wav", 114, -1},  // 97
    {"cast_light_1.wav", 115, -1},  // 98
    {"cast_light_2.wav", 116, -1},  // 99
    {"cast_light_3.wav", 117, -1},  // 100
    {"cast_light_4.wav", 118, -1},  // 101
    {"spell_builder.wav", 123, -1},  // 102
    {"fx_lift_stop.wav", 28, -1},  // 103
    {"fx_lift_move.wav", 27, -1},  // 104
    {"fx_posesion.wav", 10, -1},  // 105
    {"prota_writing.wav", 52, -1},  // 106
    {"prota_pickLock.wav", 46, -1},  // 107
    {"prota_questDone.wav", 43, -1},  // 108
    {"fx_parry.wav", 29, -1},  // 109
    {"fx_help.wav", 30, -1},  // 110
    {"prota_allLightsOn.ogg", 51, -1},  // 111
    {"prota_eat.ogg", 55, -1},  // 112
    {"prota_yeeha.ogg", 56, -1},  // 113
    {"prota_newSpell.ogg", 45, -1},  // 114
    {"prota_logro_step2.ogg", 53, -1},  // 115
    {"prota_invocarBoss.ogg", 50, -1},  // 116
    {"dialog1.ogg", 61, -1},  // 117
    {"dialog2.ogg", 62, -1},  // 118
    {"menu_title.ogg", 38, -1},  // 119
    {"open_sectorDoor.ogg", 9, -1},  // 120
    {"music_intro.ogg", 130, -1},  // 121
    {"music_logro.ogg", 137, -1},  // 122
    {"music_inthejungle.ogg", 138, -1},  // 123
    {"music_you_win.ogg", 163, -1},  // 124
    {"music_you_lose.ogg", 164, -1},  // 125
    {"music_dungeon_completed.ogg", 165, -1},  // 126
    {"music_castle.ogg", 139, -1},  // 127
    {"music_background_mine.ogg", 140, -1},  // 128
    {"music_background_box.ogg", 141, -1},  // 129
    {"music_laud.ogg", 142, -1},  // 130
    {"music_background_sewers.ogg", 143, -1},  // 131
    {"music_background_gardens.ogg", 144, -1},  // 132
    {"music_background_lab.ogg", 145, -1},  // 133
    {"music_background_catacombs.ogg", 146, -1},  // 134
    {"music_background_wind.ogg", 147, -1},  // 135
    {"music_background_halls.ogg", 148, -1},  // 136
    {"ruzidur_world.ogg", 149, -1},  // 137
    {"music_background_magetower.ogg", 150, -1},  // 138
    {"music_tictac.ogg", 151, -1},  // 139
    {"music_background_beyond.ogg", 152, -1},  // 140
    {"music_background_backstage.ogg", 153, -1},  // 141
    {"music_background_elfs.ogg", 154, -1},  // 142
    {"music_intro_jazz.ogg", 155, -1},  // 143
    {"music_background_huntedtower.ogg", 156, -1},  // 144
    {"music_background_battle.ogg", 133, 157},  // 145
    {"music_background_library.ogg", 158, -1},  // 146
    {"music_boss.ogg", 131, -1},  // 147
    {"music_boss_2.ogg", 132, -1},  // 148
    {"music_boss_defeated.ogg", 134, -1},  // 149
    {"music_gameover.ogg", 136, -1},  // 150
    {"music_alert.ogg", 166, -1},  // 151
    {"music_flagCaptured.ogg", 167, -1},  // 152
    {"music_flagLost.ogg", 168, -1},  // 153
};

namespace {

constexpr int SERIAL_MAX = 32767;
const int PROGRESS_AFTER[] = {5, 11, 21, 23, 32, 43, 47, 51, 59, 69, 77, 85, 93, 101, 118, 126, 136, 146};
const int CAST_LOOP_FIELDS[] = {90, 94, 98, 102, 106, 110, 114, 118, 59};
// Breadcrumbs written before registering these ids, so a sound that stops the loading is found.
const struct {
  int id;
  const char* step;
} REGISTER_STEPS[] = {{1, "52"}, {6, "53"}, {22, "54"}, {48, "55"}, {70, "56"}, {94, "57"}, {102, "58"}, {137, "59"}};

int field(int n) { return gameSound.named[n]; }
bool inFieldRange(int id, int first, int last) { return id != 0 && id >= field(first) && id <= field(last); }
float fxVolume() { return soundSettings.volumeFx / 100.0f * (soundSettings.volume / 100.0f); }
float musicVolume() { return soundSettings.volumeMusic / 100.0f * (soundSettings.volume / 100.0f); }

}  // namespace

int registerSound(const char* name, bool streamed) {
  if (!name || !name[0]) return 0;
  for (int id = 1; id < gameSound.soundCount; id++)
    if (strcasecmp(gameSound.names[id], name) == 0) return id;
  if (gameSound.soundCount >= SOUND_ID_MAX) appError("el archivo de sonido %s no es valido", name);
  char path[256];
  size_t len = std::strlen(name);
  bool hasExtension = len >= 4 && name[len - 4] == '.';
  std::snprintf(path, sizeof path, "sound/%s%s", name, hasExtension ? "" : ".wav");
  int id = gameSound.soundCount;
  // Without a device the game runs silent: the names and ids are still recorded, so the data
  // files that store ids mean the same.
  if (qbrAudio.enabled && !qbrAudio.loadSound(id, path, streamed, 1)) appError("el archivo de sonido %s no es valido", name);
  std::snprintf(gameSound.names[id], SOUND_NAME_SIZE, "%s", name);
  gameSound.streamed[id] = streamed ? 1 : 0;
  gameSound.soundCount++;
  return id;
}

void registerSounds() {
  std::memset(static_cast<void*>(&gameSound), 0, sizeof gameSound);
  gameSound.soundCount = 1;
  qbrAudio.setMasterVolume(1.0f, false);
  size_t progress = 0, step = 0;
  for (int i = 0; i < BUILTIN_SOUND_COUNT; i++) {
    const t_builtinSound& s = BUILTIN_SOUNDS[i];
    if (step < std::size(REGISTER_STEPS) && REGISTER_STEPS[step].id == i + 1) debugLastStep(REGISTER_STEPS[step++].step);
    int id = registerSound(s.name, i + 1 > 110);
    gameSound.named[s.field] = id;
    if (s.field2 >= 0) gameSound.named[s.field2] = id;
    if (progress < std::size(PROGRESS_AFTER) && PROGRESS_AFTER[progress] == i + 1) {
      loadProgress++;
      progress++;
    }
    if (i + 1 == 101)
      for (int f : CAST_LOOP_FIELDS) addLoopingSound(field(f));
  }
  debugLastStep("60");
  loadProgress++;
  gameSound.currentTrack = -1;
}

void loadSoundList() {
  std::vector<uint8_t> image;
  {
    qv_file file;
    if (!file.openRead("data/sound.bin")) return;
    image.assign(file.data(), file.data() + file.size());
    file.close();
  }
  if (!crcFileCheck(image.data(), int(image.size()))) appError("Sound file is damaged");
  size_t end = image.size() - CRC_FOOTER_SIZE, at = 0;
  auto u32 = [&]() {
    if (end - at < 4) appError("Sound file is damaged");
    uint32_t v = uint32_t(image[at]) | uint32_t(image[at + 1]) << 8 | uint32_t(image[at + 2]) << 16 | uint32_t(image[at + 3]) << 24;
    at += 4;
    return v;
  };
  uint32_t n = u32();
  for (uint32_t i = 0; i < n; i++) {
    if (end - at < SOUND_NAME_SIZE) appError("Sound file is damaged");
    char name[SOUND_NAME_SIZE];
    std::memcpy(name, image.data() + at, SOUND_NAME_SIZE);
    at += SOUND_NAME_SIZE;
    if (!std::memchr(name, 0, SOUND_NAME_SIZE)) appError("Sound file is damaged");
    uint32_t streamed = u32();
    registerSound(name, streamed != 0);
  }
  uint32_t m = u32();
  if (m > LOOPING_SOUND_MAX || (end - at) / 4 < m) appError("Sound file is damaged");
  for (uint32_t i = 0; i < m; i++) gameSound.looping[i] = int32_t(u32());
  gameSound.loopingCount = int32_t(m);
}

void addLoopingSound(int soundId) {
  if (soundId == 0 || gameSound.loopingCount >= LOOPING_SOUND_MAX) return;
  for (int i = 0; i < gameSound.loopingCount; i++)
    if (gameSound.looping[i] == soundId) return;
  gameSound.looping[gameSound.loopingCount++] = soundId;
}

int isLoopingSound(int soundId) {
  if (soundId != 0 && soundId == field(27)) return 1;
  for (int i = 0; i < gameSound.loopingCount; i++)
    if (gameSound.looping[i] == soundId) return 1;
  return 0;
}

void playSound(int soundId, float factor, int pan, int tag, int loop) {
  if (soundCallHook) soundCallHook(SOUND_CALL_PLAY, soundId, int(factor * 100), pan, tag, loop);
  if (soundId == 0 || soundSettings.mute) return;
  if (soundId < 0 || soundId >= SOUND_ID_MAX) return;
  uint32_t interval = 0;
  if (inFieldRange(soundId, 63, 78)) interval = 50;
  if (inFieldRange(soundId, 79, 82)) interval = 50;
  if (soundId == field(23)) interval = 500;
  if (soundId == field(7)) interval = 100;
  if (soundId == field(60)) interval = 50;
  if (interval) {
    uint32_t now = soundMsNow() & 0x7FFFFFFF;
    if (((now - gameSound.lastPlayTime[soundId]) & 0x7FFFFFFF) < interval && gameSound.lastPlayTime[soundId] != 0) return;
    gameSound.lastPlayTime[soundId] = now;
  }
  float volume = factor * fxVolume();
  int handle = qbrAudio.play(soundId, loop, volume, tag);
  qbrAudio.setPanHandle(handle, pan);
}

int positionalVolume(int x, int y, int range, float* volume, int* pan) {
  const t_soundListener& l = soundListener;
  auto silent = [&] {
    if (volume) *volume = 0;
    if (pan) *pan = 0;
    return 0;
  };
  if (!l.hasCreature) return silent();
  if (l.regionAt && l.regionAt(x, y) != l.region) return silent();
  int D = HEARING_DISTANCE;
  if (volume) {
    float d = std::sqrt((x - l.x) * (x - l.x) + (y - l.y) * (y - l.y));
    D = range + HEARING_DISTANCE;
    if (D < 10) D = 10;
    if (D > 9999) D = 9999;
    float v = 1.2f - d / float(D);
    if (v < 0.1f) v = 0.1f;
    if (v > 1.0f) v = 1.0f;
    if (v == 0.1f) return silent();
    *volume = v;
  }
  if (pan) *pan = x == 0 ? 0 : int(x - l.x) * 50 / D;
  return 1;
}

void (*soundCallHook)(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) = nullptr;

void playSoundAt(int soundId, int x, int y, int range, int tag) {
  if (soundCallHook) soundCallHook(SOUND_CALL_PLAY_AT, soundId, x, y, range, tag);
  if (soundId == 0 || soundSettings.mute || soundListener.editorRunning) return;
  if (inFieldRange(soundId, 139, 155)) return playMusic(soundId, 1, 1, 3);
  int boss = soundListener.bossMusic >= 0 && soundListener.bossMusic <= 2 ? field(131 + soundListener.bossMusic) : 0;
  if ((boss && soundId == boss) || soundId == field(130)) return playMusic(soundId, 1, 0, 6);
  if (soundId == field(134) || soundId == field(136) || soundId == field(50)) return playMusic(soundId, 0, 0, 6);
  if (soundId == field(138)) return playMusic(soundId, 0, 0, 9);
  if (soundId == field(167) || soundId == field(168)) return playMusic(soundId, 0, 0, 5);
  if (x == 0 && y == 0) return playSound(soundId, 1.0f, 0, 0, 0);
  float volume = 0;
  int pan = 0;
  int audible = positionalVolume(x, y, range, &volume, &pan);
  if (!isLoopingSound(soundId)) {
    if (audible) playSound(soundId, volume, pan, tag, 0);
    return;
  }
  if (tag == 0) return;
  if (!audible) return stopLoopSound(tag);
  for (int i = 0; i < gameSound.trackedCount; i++) {
    t_trackedSound& t = gameSound.tracked[i];
    if (t.tag == tag || (t.x == x && t.y == y)) {
      t.x = x;
      t.y = y;
      return;
    }
  }
  if (gameSound.trackedCount >= LOOP_TRACK_MAX) stopLoopSound(gameSound.tracked[0].tag);
  // A first entry under tag 0 cannot be stopped by tag; make room all the same.
  if (gameSound.trackedCount >= LOOP_TRACK_MAX) {
    std::memmove(gameSound.tracked, gameSound.tracked + 1, sizeof(t_trackedSound) * (LOOP_TRACK_MAX - 1));
    gameSound.trackedCount--;
  }
  gameSound.tracked[gameSound.trackedCount++] = t_trackedSound{soundId, tag, x, y, range, 0};
}

void stopLoopSound(int tag) {
  if (soundCallHook) soundCallHook(SOUND_CALL_STOP_LOOP, tag, 0, 0, 0, 0);
  // The music plays under tag 0, so tag 0 never stops anything.
  if (tag == 0) return;
  qbrAudio.stopTag(tag);
  for (int i = 0; i < gameSound.trackedCount; i++)
    if (gameSound.tracked[i].tag == tag) {
      std::memmove(gameSound.tracked + i, gameSound.tracked + i + 1, sizeof(t_trackedSound) * size_t(gameSound.trackedCount - i - 1));
      gameSound.trackedCount--;
      return;
    }
}

void stopLoopSounds() {
  for (int i = 0; i < gameSound.trackedCount; i++)
    if (gameSound.tracked[i].tag != 0) qbrAudio.stopTag(gameSound.tracked[i].tag);
  gameSound.trackedCount = 0;
}

int hasLoopSound(int tag) {
  for (int i = 0; i < gameSound.trackedCount; i++)
    if (gameSound.tracked[i].tag == tag) return 1;
  return 0;
}

void updateLoopSounds() {
  for (int i = 0; i < gameSound.trackedCount; i++) {
    t_trackedSound& t = gameSound.tracked[i];
    float volume = 0;
    int pan = 0;
    positionalVolume(t.x, t.y, t.range, &volume, &pan);
    volume *= fxVolume();
    if (t.playing) {
      if (volume < 0.1f) {
        qbrAudio.stopTag(t.tag);
        t.playing = 0;
      } else {
        qbrAudio.setChannelVolume(t.tag, volume);
        qbrAudio.setPan(t.tag, pan);
      }
    } else if (volume > 0.15f) {
      qbrAudio.play(t.soundId, -1, volume, t.tag);
      qbrAudio.setPan(t.tag, pan);
      t.playing = 1;
    }
  }
}

// With MORVAK_VIEW_LOG set, "log_sound.txt" gets a line whenever another track starts (not when
// a looping track starts over): what tests hear in the wave output follows it.
static void logMusicStart(int track) {
  static const bool wanted = std::getenv("MORVAK_VIEW_LOG") != nullptr;
  static int lastLogged = 0;
  if (!wanted || track <= 0 || track >= SOUND_ID_MAX || track == lastLogged) return;
  lastLogged = track;
  logMisc.writeLinef("log_sound.txt", USER_FOLDER, "music %s", gameSound.names[track]);
}

void playMusic(int track, int loops, int fade, int priority) {
  if (soundCallHook) soundCallHook(SOUND_CALL_MUSIC, track, loops, fade, priority, 0);
  t_gameSound& g = gameSound;
  if (soundSettings.mute) return;
  if (track < 0) {
    priority = 0;
    g.currentPriority = 0;
  }
  if (g.pendingTrack != 0) {
    if (track == g.pendingTrack) return;
    if ((g.pendingTrack == -1 || g.pendingTrack == -2) && track == g.currentTrack) return;
    if (priority < g.pendingPriority) return;
  } else {
    if (track == g.currentTrack) return;
    if (g.currentTrack != 0 && priority < g.currentPriority) return;
  }
  bool playing = g.currentTrack > 0 && qbrAudio.isPlaying(g.currentTrack);
  if (!playing) fade = 0;
  g.pendingTrack = 0;
  g.pendingLoops = 0;
  if (track == g.currentTrack) {
    g.fadeTimer = 0;
    qbrAudio.setVolume(g.currentTrack, musicVolume());
    return;
  }
  if (fade > 0) {
    g.pendingTrack = track;
    g.pendingLoops = loops;
    g.pendingPriority = priority;
    if (g.fadeTimer == 0) g.fadeDuration = g.fadeTimer = float(fade);
    return;
  }
  g.fadeTimer = 0;
  if (playing) qbrAudio.stop(g.currentTrack);
  g.currentTrack = track;
  g.currentPriority = priority;
  g.currentLoops = 0;
  if (track > 0) {
    g.currentLoops = loops;
    qbrAudio.play(track, loops, musicVolume(), 0);
    logMusicStart(track);
  }
}

void updateGameSounds() {
  t_gameSound& g = gameSound;
  if (soundSettings.mute || g.currentTrack <= 0) return;
  if (g.fadeTimer != 0) {
    g.fadeTimer -= soundFrameDt();
    if (g.fadeTimer > 0) {
      if (g.fadeDuration == 0) g.fadeDuration = 1.0f;
      qbrAudio.setVolume(g.currentTrack, g.fadeTimer / g.fadeDuration * musicVolume());
      return;
    }
    if (qbrAudio.isPlaying(g.currentTrack)) {
      qbrAudio.stop(g.currentTrack);
      g.currentPriority = 0;
    }
    g.fadeTimer = 0;
    int track = g.pendingTrack, loops = g.pendingLoops, priority = g.pendingPriority;
    g.pendingTrack = 0;
    playMusic(track, loops, 0, priority);
    return;
  }
  if (qbrAudio.isPlaying(g.currentTrack)) return;
  if (g.currentLoops != 0) {
    int track = g.currentTrack;
    g.currentTrack = 0;
    playMusic(track, 1, 0, g.currentPriority);
    return;
  }
  g.currentPriority = 0;
  int track = g.currentTrack;
  if (track == field(50)) {
    int boss = soundListener.bossMusic >= 0 && soundListener.bossMusic <= 2 ? soundListener.bossMusic : 0;
    playMusic(field(131 + boss), 1, 0, 6);
  } else if (track == field(134) || track == field(136)) {
    g.currentTrack = -2;
  } else if (track == field(137)) {
    g.currentTrack = -1;
  }
}

int takeSoundSerial() {
  gameSound.nextSoundSerial = gameSound.nextSoundSerial >= SERIAL_MAX ? 1 : gameSound.nextSoundSerial + 1;
  return int(gameSound.nextSoundSerial);
}

int queueSoundEvent(soundEventQueue* queue, int soundId, int x, int y, int range) {
  if (soundId < 1 || soundId >= gameSound.soundCount || queue->count >= SOUND_EVENT_MAX) return 0;
  int serial = takeSoundSerial();
  queue->events[queue->count++] = soundEvent{int16_t(soundId), int16_t(x), int16_t(y), int16_t(range), int16_t(serial), 0};
  return serial;
}

void queueSoundStop(soundEventQueue* queue, int serial) {
  if (serial == 0) return;
  if (queue->count >= SOUND_EVENT_MAX) {
    int i = 0;
    while (i < queue->count && queue->events[i].kind != 0) i++;
    if (i == queue->count) return;
    std::memmove(queue->events + i, queue->events + i + 1, sizeof(soundEvent) * size_t(queue->count - i - 1));
    queue->count--;
  }
  queue->events[queue->count++] = soundEvent{0, 0, 0, 0, int16_t(serial), 1};
}

namespace {
bool sentTo(const soundEvent& e) {
  const t_soundSyncPlayer& p = soundSyncPlayer;
  if (e.kind != 0 || e.x == 0 || !p.hasCreature) return true;
  return !p.regionAt || p.regionAt(e.x, e.y) == p.creatureRegion;
}
}  // namespace

int writeSoundEvents(soundEventQueue* queue) {
  if (!queue || queue->count == 0 || !soundSyncPlayer.hasRoom) return 0;
  syncBuffer* b = currentSyncBuffer;
  int counted = 0;
  for (int i = 0; i < queue->count; i++) counted += sentTo(queue->events[i]);
  syncPutByte(b, CHUNK_SOUND_EVENTS);
  syncPutByte(b, uint8_t(counted));
  int written = 0;
  for (int i = 0; i < queue->count; i++) {
    const soundEvent& e = queue->events[i];
    if (!sentTo(e)) continue;
    syncPutByte(b, e.kind);
    if (e.kind == 0) {
      syncPutShort(b, e.soundId);
      syncPutShort(b, e.x);
      syncPutShort(b, e.y);
      syncPutShort(b, e.range);
      syncPutShort(b, e.serial);
    } else {
      syncPutShort(b, e.serial);
    }
    written++;
  }
  if (written != counted) appError("uploaded sound != soundNear");
  return 1;
}

void readSoundEvents() {
  syncBuffer* b = currentSyncBuffer;
  int count = syncGetByte(b);
  for (int i = 0; i < count && !syncFailed(b); i++) {
    int kind = syncGetByte(b);
    if (kind == 0) {
      int v[5];
      for (int& k : v) k = int16_t(syncGetShort(b));
      if (syncFailed(b)) return;
      // Ids come from the host: only the audio manager's slots are sounds.
      if (v[0] < 0 || v[0] >= SOUND_ID_MAX) continue;
      playSoundAt(v[0], v[1], v[2], v[3], v[4]);
    } else if (kind == 1) {
      int serial = int16_t(syncGetShort(b));
      if (!syncFailed(b)) stopLoopSound(serial);
    }
  }
}

int playStepSound(int variant, int x, int y) {
  int surface = soundListener.surfaceAt ? soundListener.surfaceAt(x / 48, y / 80 - 1) : 0;
  if (surface < 0 || surface > 3) surface = 0;
  static const int FIRST[] = {63, 67, 71, 75};
  if (variant >= 0 && variant <= 3) playSoundAt(field(FIRST[surface] + variant), x, y - 2, 0, 0);
  return surface;
}

void loadVoiceLengths(const char* folder) {
  for (int n = 0; n < 2; n++) {
    if (gameSound.voiceLengths[n]) pfree2(gameSound.voiceLengths[n], 0);
    if (gameSound.voiceFileName[n]) pfree2(gameSound.voiceFileName[n], 0);
    gameSound.voiceLengths[n] = nullptr;
    gameSound.voiceFileName[n] = nullptr;
    gameSound.voiceCapacity[n] = 0;
  }
  if (!folder) return;
  for (int n = 0; n < 2; n++) {
    char name[512];
    std::snprintf(name, sizeof name, "voices/%s/voicesLength_%d.bin", folder, n);
    gameSound.voiceFileName[n] = cloneString(name, "voice filename");
    int capacity = n == 0 ? VOICE_LENGTH_MAX_0 : VOICE_LENGTH_MAX_1;
    gameSound.voiceLengths[n] = pallocArray<float>(capacity, "lista params voces", true);
    gameSound.voiceCapacity[n] = capacity;
    qv_file file;
    if (!file.openRead(name)) continue;
    while (file.bytesLeft() >= 8) {
      uint32_t line = file.readU32();
      float seconds = file.readF32();
      if (line < uint32_t(capacity)) gameSound.voiceLengths[n][line] = seconds;
    }
    file.close();
  }
}

float voiceLength(int table, int line) {
  if (table < 0 || table > 1 || !gameSound.voiceLengths[table]) return 0;
  if (line < 0 || line >= gameSound.voiceCapacity[table]) return 0;
  return gameSound.voiceLengths[table][line];
}

int playVoice(const char* path, int line, int table) {
  if (soundCallHook) soundCallHook(SOUND_CALL_VOICE, line, table, 0, 0, 0);
  gameSound.voicePlaying = 0;
  int slot = gameSound.voiceSlot == field(62) ? field(61) : field(62);
  qbrAudio.unloadSound(slot);
  size_t len = std::strlen(path);
  bool streamed = len >= 4 && std::strcmp(path + len - 4, ".ogg") == 0;
  if (!qbrAudio.loadSound(slot, path, streamed, 1)) return 0;
  qbrAudio.play(slot, 0, fxVolume(), 0);
  gameSound.voiceElapsed = 0;
  gameSound.voiceSlot = slot;
  gameSound.voiceLine = line;
  gameSound.voiceTable = table;
  gameSound.voicePlaying = 1;
  return 1;
}

int updateVoice() {
  // Only the story game (the menu's game kind 0) waits for the end of a voice line.
  if (!gameSound.voicePlaying || soundSettings.mute || mainMenu.gameKind != 0) return 0;
  gameSound.voiceElapsed += soundFrameDt();
  float length = voiceLength(gameSound.voiceTable, gameSound.voiceLine);
  if ((length != 0 && length <= gameSound.voiceElapsed) || !qbrAudio.isPlaying(gameSound.voiceSlot)) {
    gameSound.voicePlaying = 0;
    return 1;
  }
  return 0;
}

void stopVoices() {
  if (soundCallHook) soundCallHook(SOUND_CALL_STOP_VOICES, 0, 0, 0, 0, 0);
  for (int n : {61, 62})
    if (field(n) > 0) qbrAudio.stop(field(n));
  gameSound.voicePlaying = 0;
}

void setMusicVolume(float volume) {
  if (soundCallHook) soundCallHook(SOUND_CALL_MUSIC_VOLUME, int32_t(volume * 1000 + 0.5f), 0, 0, 0, 0);
  if (gameSound.currentTrack > 0) qbrAudio.setVolume(gameSound.currentTrack, volume);
}

int currentMusicTrack() { return gameSound.currentTrack; }

int roomMusicTrack(int music) { return music >= 0 && music <= 16 ? gameSound.named[139 + music] : 0; }
