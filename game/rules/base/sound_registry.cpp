// The sound registry's tables, the looping-sound list and the sound events a room queues for
// its players and writes into their streams.
#include "game/rules/base/sound_registry.h"

#include <cstring>

#include "engine/core/error.h"
#include "game/rules/stream/sync_buffer.h"

t_gameSound gameSound;
t_soundSyncPlayer soundSyncPlayer;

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
int field(int n) { return gameSound.named[n]; }
}  // namespace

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

int currentMusicTrack() { return gameSound.currentTrack; }

int roomMusicTrack(int music) { return music >= 0 && music <= 16 ? gameSound.named[139 + music] : 0; }

namespace {
void noSoundAt(int, int, int, int, int) {}
int noStep(int, int, int) { return 0; }
void noMusic(int, int, int, int) {}
}  // namespace

t_soundPlayback soundPlayback = {noSoundAt, noStep, noMusic};
