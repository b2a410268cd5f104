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
#include "game/rules/base/game_words.h"
#include "game/rules/stream/chunk_tags.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_utils.h"
#include "game/rules/stream/sync_buffer.h"

t_soundSettings soundSettings;
// Where positionalVolume measures from. Its regionAt and surfaceAt callbacks may be null, so they
// are tested before use.
t_soundListener soundListener;

namespace {
uint32_t defaultMsNow() { return platformMilliseconds(); }
float defaultFrameDt() { return gameDt; }
}  // namespace
// The clock and the frame time are reached through pointers, so both can be replaced without
// touching the sound code.
uint32_t (*soundMsNow)() = defaultMsNow;
float (*soundFrameDt)() = defaultFrameDt;

namespace {

// Positions in the built-in table, counted from 1, after which loadProgress goes up by one. They
// must stay in rising order, because registerSounds compares against just the next entry.
const int PROGRESS_AFTER[] = {5, 11, 21, 23, 32, 43, 47, 51, 59, 69, 77, 85, 93, 101, 118, 126, 136, 146};
// Field numbers, not sound ids. registerSounds turns them into ids once entry 101 is registered.
const int CAST_LOOP_FIELDS[] = {90, 94, 98, 102, 106, 110, 114, 118, 59};
// Breadcrumbs written before registering these ids, so a sound that stops the loading is found.
const struct {
  int id;
  const char* step;
} REGISTER_STEPS[] = {{1, "52"}, {6, "53"}, {22, "54"}, {48, "55"}, {70, "56"}, {94, "57"}, {102, "58"}, {137, "59"}};

// Turns a field number into the sound id registerSounds stored for it; 0 means nothing was
// registered there.
int field(int n) { return gameSound.named[n]; }
// Works because the ids of neighbouring fields are expected to rise in registration order. Id 0 is
// refused, since empty fields also hold 0.
bool inFieldRange(int id, int first, int last) { return id != 0 && id >= field(first) && id <= field(last); }
// Both settings are percentages and multiply: effects at 50 and overall volume at 80 give 0.4.
float fxVolume() { return soundSettings.volumeFx / 100.0f * (soundSettings.volume / 100.0f); }
float musicVolume() { return soundSettings.volumeMusic / 100.0f * (soundSettings.volume / 100.0f); }

}  // namespace

// Returns the id of a sound, loading it at first sight. A name already known, whatever its letter
// case, gives back its old id, and the streamed argument is then ignored. An empty or null name
// gives 0, the id that playSound and playSoundAt skip.
int registerSound(const char* name, bool streamed) {
  if (!name || !name[0]) return 0;
  for (int id = 1; id < gameSound.soundCount; id++)
    if (strcasecmp(gameSound.names[id], name) == 0) return id;
  if (gameSound.soundCount >= SOUND_ID_MAX) appError("el archivo de sonido %s no es valido", name);
  char path[256];
  size_t len = std::strlen(name);
  // A dot four characters from the end counts as an extension: "song.ogg" stays as it is, while
  // "step" becomes "sound/step.wav".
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

// Clears the whole sound state and registers the built-in table in order. It has to run before
// loadSoundList, whose ids follow the built-in ones and would be wiped by the memset.
void registerSounds() {
  std::memset(static_cast<void*>(&gameSound), 0, sizeof gameSound);
  // Ids start at 1, which leaves 0 free to mean no sound.
  gameSound.soundCount = 1;
  qbrAudio.setMasterVolume(1.0f, false);
  size_t progress = 0, step = 0;
  for (int i = 0; i < BUILTIN_SOUND_COUNT; i++) {
    const t_builtinSound& s = BUILTIN_SOUNDS[i];
    if (step < std::size(REGISTER_STEPS) && REGISTER_STEPS[step].id == i + 1) debugLastStep(REGISTER_STEPS[step++].step);
    // Table entries from the 111th on are loaded as streams.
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

// Adds the sounds of the data file after the built-in ones: a count, then a fixed-size name and a
// streamed flag per sound, then a count and the ids of the looping sounds. Without the file the
// built-in registry stands alone.
void loadSoundList() {
  std::vector<uint8_t> image;
  {
    qv_file file;
    if (!file.openRead("data/sound.bin")) return;
    image.assign(file.data(), file.data() + file.size());
    file.close();
  }
  if (!crcFileCheck(image.data(), int(image.size()))) appError("Sound file is damaged");
  // The checksum footer is not data, so reading ends before it. Each read first compares its size
  // with end - at, which keeps that unsigned difference from wrapping.
  size_t end = image.size() - CRC_FOOTER_SIZE, at = 0;
  auto u32 = [&]() {
    if (end - at < 4) appError("Sound file is damaged");
    uint32_t v = uint32_t(image[at]) | uint32_t(image[at + 1]) << 8 | uint32_t(image[at + 2]) << 16 | uint32_t(image[at + 3]) << 24;
    at += 4;
    return v;
  };
  uint32_t n = u32();
  // The count itself has no limit here; one that is too large runs out of bytes and ends in the
  // error.
  for (uint32_t i = 0; i < n; i++) {
    if (end - at < SOUND_NAME_SIZE) appError("Sound file is damaged");
    char name[SOUND_NAME_SIZE];
    std::memcpy(name, image.data() + at, SOUND_NAME_SIZE);
    at += SOUND_NAME_SIZE;
    // registerSound measures the name with strlen, so a terminator must lie inside the field.
    if (!std::memchr(name, 0, SOUND_NAME_SIZE)) appError("Sound file is damaged");
    uint32_t streamed = u32();
    registerSound(name, streamed != 0);
  }
  uint32_t m = u32();
  // Dividing the remaining bytes by 4, rather than multiplying m, keeps a huge count from
  // overflowing the test.
  if (m > LOOPING_SOUND_MAX || (end - at) / 4 < m) appError("Sound file is damaged");
  // Replaces the looping list that registerSounds built from CAST_LOOP_FIELDS, so the file has to
  // carry the complete list.
  for (uint32_t i = 0; i < m; i++) gameSound.looping[i] = int32_t(u32());
  gameSound.loopingCount = int32_t(m);
}

// Plays a sound at factor times the effects volume. Some fields are throttled by a minimum
// interval in milliseconds, so that many equal sounds at once do not pile up.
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
    // Keeping 31 bits lets the difference survive a clock wrap: last 0x7FFFFFF0 and now 0x10 give
    // 32 ms. A stored 0 means not played yet. A refused call leaves the stored time alone, so
    // steady requests still get through once per interval.
    if (((now - gameSound.lastPlayTime[soundId]) & 0x7FFFFFFF) < interval && gameSound.lastPlayTime[soundId] != 0) return;
    gameSound.lastPlayTime[soundId] = now;
  }
  float volume = factor * fxVolume();
  int handle = qbrAudio.play(soundId, loop, volume, tag);
  qbrAudio.setPanHandle(handle, pan);
}

// Computes volume and pan for a spot as heard by the listener and returns 0 when it is inaudible.
// Either output may be null. Without a volume pointer the distance is not tested, and a spot in
// the listener's region counts as audible.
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
    // With D at 1000, a sound is at full volume up to 200 away, at 0.5 from 700, and silent from
    // 1100 on.
    float v = 1.2f - d / float(D);
    if (v < 0.1f) v = 0.1f;
    if (v > 1.0f) v = 1.0f;
    // The exact comparison holds because the clamp above assigned this very constant.
    if (v == 0.1f) return silent();
    *volume = v;
  }
  // Pan grows with the horizontal offset: 500 to the side with D at 1000 gives 25, negative toward
  // smaller x. An x of 0 counts as no position and stays centred.
  if (pan) *pan = x == 0 ? 0 : int(x - l.x) * 50 / D;
  return 1;
}

// Optional observer, called with the raw arguments before mute and the other checks, so it also
// sees requests that play nothing. A call that passes through playSoundAt into playSound or
// playMusic is reported by both.
void (*soundCallHook)(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) = nullptr;

// Sorts a request by its sound: music fields go to playMusic with their own priority, single
// effects play at once if audible, and looping sounds are just recorded in the tracked list.
// updateLoopSounds starts and stops those later.
void playSoundAt(int soundId, int x, int y, int range, int tag) {
  if (soundCallHook) soundCallHook(SOUND_CALL_PLAY_AT, soundId, x, y, range, tag);
  if (soundId == 0 || soundSettings.mute || soundListener.editorRunning) return;
  if (inFieldRange(soundId, 139, 155)) return playMusic(soundId, 1, 1, 3);
  // bossMusic 0 to 2 selects field 131 to 133. Other values give 0, which the test below ignores.
  int boss = soundListener.bossMusic >= 0 && soundListener.bossMusic <= 2 ? field(131 + soundListener.bossMusic) : 0;
  if ((boss && soundId == boss) || soundId == field(130)) return playMusic(soundId, 1, 0, 6);
  if (soundId == field(134) || soundId == field(136) || soundId == field(50)) return playMusic(soundId, 0, 0, 6);
  if (soundId == field(138)) return playMusic(soundId, 0, 0, 9);
  if (soundId == field(167) || soundId == field(168)) return playMusic(soundId, 0, 0, 5);
  // (0, 0) stands for a sound without a place: full volume, centred, and played without loop
  // tracking even if the sound is a looping one.
  if (x == 0 && y == 0) return playSound(soundId, 1.0f, 0, 0, 0);
  float volume = 0;
  int pan = 0;
  int audible = positionalVolume(x, y, range, &volume, &pan);
  if (!isLoopingSound(soundId)) {
    if (audible) playSound(soundId, volume, pan, tag, 0);
    return;
  }
  // A tracked loop is stopped and adjusted through its tag, so one without a tag is not accepted.
  if (tag == 0) return;
  // Out of hearing the entry is dropped as well, so the loop returns only when it is requested
  // again within range.
  if (!audible) return stopLoopSound(tag);
  for (int i = 0; i < gameSound.trackedCount; i++) {
    t_trackedSound& t = gameSound.tracked[i];
    // A repeated request moves the known entry instead of adding a second one. The channel keeps
    // running, and the next updateLoopSounds sets volume and pan from the new spot.
    if (t.tag == tag || (t.x == x && t.y == y)) {
      t.x = x;
      t.y = y;
      return;
    }
  }
  // Entries are appended at the end, so index 0 is the oldest and gives way when the list is full.
  if (gameSound.trackedCount >= LOOP_TRACK_MAX) stopLoopSound(gameSound.tracked[0].tag);
  // A first entry under tag 0 cannot be stopped by tag; make room all the same.
  if (gameSound.trackedCount >= LOOP_TRACK_MAX) {
    std::memmove(gameSound.tracked, gameSound.tracked + 1, sizeof(t_trackedSound) * (LOOP_TRACK_MAX - 1));
    gameSound.trackedCount--;
  }
  // Recorded as not playing; the sound starts in updateLoopSounds once it is loud enough.
  gameSound.tracked[gameSound.trackedCount++] = t_trackedSound{soundId, tag, x, y, range, 0};
}

// Stops the channel of a tag and forgets its tracked entry.
void stopLoopSound(int tag) {
  if (soundCallHook) soundCallHook(SOUND_CALL_STOP_LOOP, tag, 0, 0, 0, 0);
  // The music plays under tag 0, so tag 0 never stops anything.
  if (tag == 0) return;
  qbrAudio.stopTag(tag);
  for (int i = 0; i < gameSound.trackedCount; i++)
    if (gameSound.tracked[i].tag == tag) {
      // Closing the gap keeps the list in order of age, which playSoundAt relies on when it drops
      // the first entry.
      std::memmove(gameSound.tracked + i, gameSound.tracked + i + 1, sizeof(t_trackedSound) * size_t(gameSound.trackedCount - i - 1));
      gameSound.trackedCount--;
      return;
    }
}

void stopLoopSounds() {
  // Tag 0 is skipped because stopping it would also stop the music.
  for (int i = 0; i < gameSound.trackedCount; i++)
    if (gameSound.tracked[i].tag != 0) qbrAudio.stopTag(gameSound.tracked[i].tag);
  gameSound.trackedCount = 0;
}

// Tells whether a loop is tracked, which includes one that is currently too quiet to be playing.
int hasLoopSound(int tag) {
  for (int i = 0; i < gameSound.trackedCount; i++)
    if (gameSound.tracked[i].tag == tag) return 1;
  return 0;
}

// Follows the listener: recomputes each tracked loop and starts, adjusts or stops its channel. An
// entry whose channel stops stays in the list, so the loop resumes when the listener comes back.
void updateLoopSounds() {
  for (int i = 0; i < gameSound.trackedCount; i++) {
    t_trackedSound& t = gameSound.tracked[i];
    float volume = 0;
    int pan = 0;
    positionalVolume(t.x, t.y, t.range, &volume, &pan);
    // The effects setting is applied before the thresholds. Starting needs more than 0.15 and
    // stopping less than 0.1, so a loop at the edge of hearing does not flicker: at 0.12 a playing
    // one goes on and a silent one stays silent.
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

// Requests a track, or silence with a negative one. A request of equal or higher priority than the
// pending track, or else the current one, wins; a lower one is dropped. With a fade, the winner
// waits as the pending track while updateGameSounds lowers the current one; otherwise it starts at
// once.
void playMusic(int track, int loops, int fade, int priority) {
  if (soundCallHook) soundCallHook(SOUND_CALL_MUSIC, track, loops, fade, priority, 0);
  t_gameSound& g = gameSound;
  if (soundSettings.mute) return;
  // Priority 0 on both sides lets a request for silence pass the comparison with the current
  // track. A pending track of higher priority still holds it off.
  if (track < 0) {
    priority = 0;
    g.currentPriority = 0;
  }
  if (g.pendingTrack != 0) {
    if (track == g.pendingTrack) return;
    // While the current track is fading to silence, asking for that same track does not rescue it.
    if ((g.pendingTrack == -1 || g.pendingTrack == -2) && track == g.currentTrack) return;
    if (priority < g.pendingPriority) return;
  } else {
    if (track == g.currentTrack) return;
    if (g.currentTrack != 0 && priority < g.currentPriority) return;
  }
  bool playing = g.currentTrack > 0 && qbrAudio.isPlaying(g.currentTrack);
  // With nothing audible there is nothing to fade out, so the new track starts immediately.
  if (!playing) fade = 0;
  g.pendingTrack = 0;
  g.pendingLoops = 0;
  // Reached only when another track was pending: the current one is wanted again, so the fade is
  // cancelled and full music volume restored.
  if (track == g.currentTrack) {
    g.fadeTimer = 0;
    qbrAudio.setVolume(g.currentTrack, musicVolume());
    return;
  }
  if (fade > 0) {
    g.pendingTrack = track;
    g.pendingLoops = loops;
    g.pendingPriority = priority;
    // A further request during a fade changes the pending track but not the timer, so repeated
    // requests cannot prolong the fade.
    if (g.fadeTimer == 0) g.fadeDuration = g.fadeTimer = float(fade);
    return;
  }
  g.fadeTimer = 0;
  if (playing) qbrAudio.stop(g.currentTrack);
  g.currentTrack = track;
  g.currentPriority = priority;
  g.currentLoops = 0;
  // A negative track is kept in currentTrack as a state without sound.
  if (track > 0) {
    g.currentLoops = loops;
    qbrAudio.play(track, loops, musicVolume(), 0);
    logMusicStart(track);
  }
}

// Per-frame music step: advances a fade and then hands over to the pending track, restarts a
// looping track that has ended, or picks what follows certain finished tracks.
void updateGameSounds() {
  t_gameSound& g = gameSound;
  if (soundSettings.mute || g.currentTrack <= 0) return;
  if (g.fadeTimer != 0) {
    g.fadeTimer -= soundFrameDt();
    if (g.fadeTimer > 0) {
      if (g.fadeDuration == 0) g.fadeDuration = 1.0f;
      // Volume falls in a straight line: 1 left of a fade of 4 gives a quarter of the music
      // volume.
      qbrAudio.setVolume(g.currentTrack, g.fadeTimer / g.fadeDuration * musicVolume());
      return;
    }
    if (qbrAudio.isPlaying(g.currentTrack)) {
      qbrAudio.stop(g.currentTrack);
      // Drops the old track's claim, so its priority cannot turn the pending one away.
      g.currentPriority = 0;
    }
    g.fadeTimer = 0;
    int track = g.pendingTrack, loops = g.pendingLoops, priority = g.pendingPriority;
    // Must be cleared before the call, because playMusic returns at once for a track that is
    // already pending. The values are copied first for the same reason.
    g.pendingTrack = 0;
    playMusic(track, loops, 0, priority);
    return;
  }
  if (qbrAudio.isPlaying(g.currentTrack)) return;
  if (g.currentLoops != 0) {
    int track = g.currentTrack;
    // playMusic ignores a request for the current track, so it is forgotten before being started
    // over. The loop value of 1 makes it restart again at its next end.
    g.currentTrack = 0;
    playMusic(track, 1, 0, g.currentPriority);
    return;
  }
  // A finished track no longer holds off others, whatever its priority was.
  g.currentPriority = 0;
  int track = g.currentTrack;
  // The track of field 50 leads into the looping boss track; an unknown boss number falls back to
  // field 131.
  if (track == field(50)) {
    int boss = soundListener.bossMusic >= 0 && soundListener.bossMusic <= 2 ? soundListener.bossMusic : 0;
    playMusic(field(131 + boss), 1, 0, 6);
  } else if (track == field(134) || track == field(136)) {
    // A negative state ends the checks on the finished track and allows the same track to be
    // requested again. Finished tracks without such a case stay current, and requests for them are
    // ignored.
    g.currentTrack = -2;
  } else if (track == field(137)) {
    g.currentTrack = -1;
  }
}

// Plays the sound events at the cursor of the current sync buffer: a count byte, then per event a
// kind byte with five shorts to play a sound or one short to stop a loop. A failed buffer reads as
// zeros, so failure is checked before acting on values.
void readSoundEvents() {
  syncBuffer* b = currentSyncBuffer;
  int count = syncGetByte(b);
  for (int i = 0; i < count && !syncFailed(b); i++) {
    int kind = syncGetByte(b);
    if (kind == 0) {
      // All five values are read before the id is judged, so a skipped event still leaves the
      // cursor at the next one.
      int v[5];
      // syncGetShort zero-extends, so the cast brings back the sign: 65535 becomes -1.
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

// Plays a footstep for the surface underfoot and returns that surface, even when the variant is
// out of range and nothing plays. Unknown surfaces count as 0.
int playStepSound(int variant, int x, int y) {
  // Cells are 48 by 80, and the row looked up is one less than the division gives: x 100, y 200
  // asks for column 2, row 1.
  int surface = soundListener.surfaceAt ? soundListener.surfaceAt(x / 48, y / 80 - 1) : 0;
  if (surface < 0 || surface > 3) surface = 0;
  static const int FIRST[] = {63, 67, 71, 75};
  // Four variants follow each surface's first field: surface 2 with variant 1 plays field 72.
  if (variant >= 0 && variant <= 3) playSoundAt(field(FIRST[surface] + variant), x, y - 2, 0, 0);
  return surface;
}

// Frees both tables before loading the folder's own, so it can be called again on a change of
// voices; a null folder just frees. A missing file leaves its table allocated.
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
      // Records are a line number and its seconds, 8 bytes together. Line numbers beyond the table
      // are skipped, as is an incomplete record at the end.
      if (line < uint32_t(capacity)) gameSound.voiceLengths[n][line] = seconds;
    }
    file.close();
  }
}

// Returns 0 for lines or tables out of range, which updateVoice takes as an unknown length.
float voiceLength(int table, int line) {
  if (table < 0 || table > 1 || !gameSound.voiceLengths[table]) return 0;
  if (line < 0 || line >= gameSound.voiceCapacity[table]) return 0;
  return gameSound.voiceLengths[table][line];
}

// Loads a voice line and plays it, returning 0 if loading fails. Fields 61 and 62 are used in
// turn, so the new line goes into the slot the previous one did not use. After a failure voiceSlot
// is unchanged, and the next call tries the same slot again.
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

// Returns 1 on the one frame when the line ends: its listed length has passed or its channel has
// stopped. With a length of 0 the channel alone decides.
int updateVoice() {
  // Only the story game (the menu's game kind 0) waits for the end of a voice line.
  if (!gameSound.voicePlaying || soundSettings.mute || gameWords->gameKind != 0) return 0;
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
  // Both slots are stopped, since the line before the latest may still be sounding in the other
  // one.
  for (int n : {61, 62})
    if (field(n) > 0) qbrAudio.stop(field(n));
  gameSound.voicePlaying = 0;
}

// Sets the playing track's volume directly, without the volume settings. Nothing is stored, so the
// next fade step or track start overrides it. The hook receives rounded thousandths: 0.25 is
// reported as 250.
void setMusicVolume(float volume) {
  if (soundCallHook) soundCallHook(SOUND_CALL_MUSIC_VOLUME, int32_t(volume * 1000 + 0.5f), 0, 0, 0, 0);
  if (gameSound.currentTrack > 0) qbrAudio.setVolume(gameSound.currentTrack, volume);
}
