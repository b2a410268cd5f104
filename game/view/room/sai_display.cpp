// The sais of the room display: chunk 14's reader, the lights and loops of each frame, the
// three drawing passes and the boss gates' music. Everything read here may come from another
// machine: counts, indices and types are checked against their tables first.
#include "game/view/room/sai_display.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/files/file.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/font.h"
#include "game/rules/base/editor_state.h"
#include "game/view/room/view_frame.h"
#include "game/view/effects/magic_effects.h"
#include "game/view/effects/effect_manager.h"
#include "game/rules/characters/mp_records.h"
#include "game/view/presentation/bicho_client.h"
#include "game/rules/base/config_record.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/shared_images.h"
#include "game/view/base/fonts.h"
#include "game/view/base/sound.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/view/room/emitters.h"
#include "game/view/room/lighting.h"
#include "game/view/room/lit_sprites.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"
#include "game/rules/world/sai_types.h"

// Non-zero lets drawSai spawn glints on sais that carry SAI_FLAG_GLINT_OFF and are in state 0.
uint32_t saiGlintWanted = 0;

namespace {

// A null database or an index outside it gives false, so callers can skip the picture instead of
// indexing past the table.
bool hasImage(const t_idb* db, int index) { return db && index >= 0 && index < db->imgs.count; }

// With MORVAK_VIEW_LOG set, a line whenever a displayed sai changes.
void logSai(int index, const saiDisplay& r) {
  // The environment is read once, at the first call; a later change of the variable has no effect.
  static const bool wanted = std::getenv("MORVAK_VIEW_LOG") != nullptr;
  if (!wanted || !r.type) return;
  logMisc.writeLinef("log_view.txt", USER_FOLDER, "sai %d %s state %d at %d %d", index, r.type->name, int(r.state),
                     int(r.x), int(r.y));
}

}  // namespace

// All fields are read into locals first, in stream order. The record is written after the end and
// type checks pass, so a refused record keeps its old content.
bool readRoomSai(syncBuffer* b, saiDisplay& record) {
  int type = int16_t(syncGetShort(b));
  int x = int32_t(syncGetInt(b));
  int y = int32_t(syncGetInt(b));
  // The byte is signed: 0xFF arrives as state -1, which updateBossGateMusic tests for.
  int state = int8_t(syncGetByte(b));
  int serial = int32_t(syncGetInt(b));
  if (!syncExpectEnd(b)) return false;
  if (type < 0 || type >= saiTypes.count) return syncStreamError(b, "bad sai type");
  const saiType* t = &saiTypes.records[type];
  // This must be worked out before the record is overwritten. The use sound needs a sai seen going
  // from 0 to 1 on the same spot, so a slot taken over by a sai elsewhere, as after a room change,
  // stays silent.
  const bool samePlace = record.type && record.x == x && record.y == y;
  if (samePlace && record.state == 0 && state == 1 && t->useSound > 0) playSound(t->useSound, 1.0f, 0, 0, 0);
  record.type = t;
  record.x = x;
  record.y = y;
  record.state = state;
  record.serial = serial;
  return true;
}

// The chunk gives the number of slots in use, then the number of records that follow, each led by
// its slot index. The two may differ, since slots not named keep their content. On a failure
// midway the slots already read stay changed, while sais.count keeps its old value.
bool readRoomSais(syncBuffer* b, saiDisplayList& sais) {
  int count = int8_t(syncGetByte(b));
  int n = syncGetByte(b);
  if (syncFailed(b)) return false;
  if (count < 0 || count > SAI_DISPLAY_MAX) return syncStreamError(b, "bad sai count");
  if (n > SAI_DISPLAY_MAX) return syncStreamError(b, "bad sai record count");
  for (int k = 0; k < n; k++) {
    int index = syncGetByte(b);
    if (syncFailed(b)) return false;
    if (index >= SAI_DISPLAY_MAX) return syncStreamError(b, "bad sai index");
    // A copy, because readRoomSai overwrites the slot in place and the comparison for the log
    // needs the old values.
    saiDisplay before = sais.records[index];
    if (!readRoomSai(b, sais.records[index])) return false;
    const saiDisplay& after = sais.records[index];
    if (before.type != after.type || before.state != after.state || before.x != after.x || before.y != after.y)
      logSai(index, after);
  }
  sais.count = count;
  return true;
}

constexpr int QUEST_MARK_IMAGE = 46;

// The local character's done quests, as its state message brought them.
static bool questDoneOnView(int32_t id) {
  const playerController& c = shownFrame->controller;
  for (int i = 0; i < c.doneQuestCount && i < QUEST_DONE_MAX; i++)
    if (c.doneQuests[i] == id) return true;
  return false;
}

// What link means depends on the kind: a quest id here, the flicker of a lamp's light in
// updateSaiDisplayOne, a team in drawSaiNames.
static bool hiddenByItsQuest(const saiType& t) {
  return (t.flags & SAI_FLAG_HIDDEN_WHEN_QUEST_DONE) && questDoneOnView(t.link);
}

// ---- the update pass ----

static void addSaiLight(const saiDisplay& r, const saiType& t, float x, float y, int kind, float radius,
                        uint32_t colour, int flicker) {
  // Without a light set nothing is added; a null result from addLight is passed over as well.
  if (!roomLight) return;
  if (light* l = addLight(roomLight, x, y, kind, radius, float(t.lightRadius2), colour, 1, flicker))
    if (t.flags & SAI_FLAG_NO_SHADOW) l->noShadow = 1;
  (void)r;
}

static void updateSaiDisplayOne(saiDisplay& r) {
  const saiType& t = *r.type;
  const float x = float(r.x), y = float(r.y - 20);
  const uint32_t colour = uint32_t(t.colour);
  switch (t.kind) {
    case SAI_LAMP:
      // A lamp lights in state 1 only, and reaches 100 px beyond its type's radius: 50 gives 150.
      if (r.state == 1) addSaiLight(r, t, x, y, 2, float(t.lightRadius + 100), colour, t.link);
      break;
    case SAI_TEAM_FLAG:
      if (t.lightRadius > 0) {
        const uint32_t c = r.state == 1 ? 0x8080FF : r.state == 2 ? 0xFF8080 : 0x4040FF;
        addSaiLight(r, t, x, float(r.y - 60), 2, float(t.lightRadius), c, 0);
      }
      break;
    case 5:
    case 6:
      // Two lights of different kinds share one centre. drawSai shows these two sai kinds in the
      // editor only, so in play the light is what can be seen of them.
      addSaiLight(r, t, x, y, 0, float(t.lightRadius), colour, t.link);
      addSaiLight(r, t, x, y, 2, float(t.lightRadius), colour, t.link);
      break;
    case SAI_FOUNTAIN:
      addSaiLight(r, t, x, y, 2, float(t.lightRadius), colour, 0);
      break;
    case SAI_QUEST_GIVER:
      // The break leaves the switch, not the method: a hidden quest giver loses its light, but its
      // loop sound below still runs.
      if (hiddenByItsQuest(t)) break;
      [[fallthrough]];
    case SAI_MESSAGE:
    case SAI_COUNTED_MESSAGE:
    case SAI_READY_SWITCH:
      // A type without a colour shines white; one without a radius adds no light.
      if (t.lightRadius > 0) addSaiLight(r, t, x, y, 2, float(t.lightRadius), colour ? colour : 0xFFFFFF, 0);
      break;
    case SAI_SHADOW_LAMP:
      addSaiLight(r, t, x, y, 2, float(t.lightRadius), 0x0000FF, 0);
      break;
    case SAI_BELL:
    case SAI_BOSS_GATE:
      if (r.state == 0 || gEditor.running) addSaiLight(r, t, x, y, 2, 150.0f, colour, 0);
      break;
    default: break;
  }
  // The serial identifies each sai's loop, and asking hasLoopSound first keeps a loop from being
  // started again on every update. loopSound plays whatever the state and takes precedence;
  // loopSoundOn runs in state 1 and is stopped in any other.
  if (t.loopSound > 0) {
    if (!hasLoopSound(r.serial)) playSoundAt(t.loopSound, r.x, r.y - 30, -750, r.serial);
  } else if (t.loopSoundOn > 0) {
    if (r.state == 1) {
      if (!hasLoopSound(r.serial)) playSoundAt(t.loopSoundOn, r.x, r.y - 30, -750, r.serial);
    } else if (hasLoopSound(r.serial)) {
      stopLoopSound(r.serial);
    }
  }
}

void updateSaiDisplay(saiDisplayList& sais) {
  for (int i = 0; i < sais.count && i < SAI_DISPLAY_MAX; i++)
    if (sais.records[i].type) updateSaiDisplayOne(sais.records[i]);
}

// ---- drawing ----

// The picture of "image/sais.idb" the record shows now.
static int saiImageOf(const saiDisplay& r) {
  const saiType& t = *r.type;
  const bool editor = gEditor.running != 0;
  // Pictures come in pairs, off at 2 * n and on at 2 * n + 1: image 5 uses 10 and 11.
  int image = 2 * (editor ? t.editorImage : t.image);
  const bool useOn = t.noOnImage != 1;
  // Any non-zero state counts as on, -1 included.
  if (r.state != 0 && useOn) image += 1;
  else if (t.kind == SAI_QUEST_GIVER && useOn && questDoneOnView(t.link)) image += 1;
  // Takes back the step above, so in the editor a bell shows its off picture in every state.
  if (t.kind == SAI_BELL && editor) image = 2 * t.editorImage;
  // This adds to the step above: a team flag with image 5 shows 10 in state 0, 11 in state 1 and
  // 12 in state 2. A team selector starts one picture further on, at 11 in state 0.
  if ((t.kind == SAI_TEAM_FLAG && r.state == 2) || t.kind == SAI_TEAM_SELECTOR) image += 1;
  // Swaps the two pictures of the pair: 94 becomes 95 and 95 becomes 94.
  if (config.children && t.image == 47) image = (image & 1) ? image - 1 : image + 1;
  return image;
}

// Sets up picture, place and facing without drawing. On false the sprite has not been initialised
// and must not be drawn.
bool poseSaiSprite(const saiDisplay& r, t_sprite& sprite) {
  const saiType& t = *r.type;
  const int image = saiImageOf(r);
  if (!hasImage(saisImages, image)) return false;
  sprite.init();
  sprite.setImage(saisImages, image);
  sprite.setAlign(2, 1);
  float y = float(r.y);
  if (t.flags & SAI_FLAG_BOBBING) y += 4.0f * std::sin(float(engineClock.total));
  sprite.setPos(float(r.x), y);
  // The sai turns when the local player is to its right and the tile types just above both feet
  // match, so a player in a different region does not turn it.
  if (t.faceLocalPlayer && localReplica && localReplica->x > float(r.x)) {
    const roomTerrain& terrain = theRoomDisplay.terrain;
    if (tileTypeAtPixel(terrain, int(localReplica->x), int(localReplica->y) - 1) ==
        tileTypeAtPixel(terrain, r.x, r.y - 1))
      sprite.setFlipX(1);
  }
  return true;
}

// The transparency runs from 0, opaque, to 1, invisible; a picture the database lacks is skipped.
static void drawFxImage(int image, float x, float y, uint32_t colour, float transparency, float angle, float scale) {
  if (!hasImage(fxImages, image)) return;
  t_sprite s;
  s.init();
  s.setImage(fxImages, image);
  s.setAlign(2, 2);
  s.setPos(x, y);
  s.setColor(colour);
  s.setAlpha(transparency);
  s.setAngle(angle);
  s.setScale(scale);
  drawSpriteLit(roomLight, s, LIT_NONE);
}

// Kind 27: the players whose character claims the statue (its state holds the low byte of the
// id as the stream carries it); kind 29: the players of its team, stacked upwards.
static void drawSaiNames(const saiDisplay& r, const saiType& t) {
  const int n = mpPlayerRecords.seatCount < MP_SEAT_MAX ? mpPlayerRecords.seatCount : MP_SEAT_MAX;
  int listed = 0;
  for (int i = 0; i < n; i++) listed += mpPlayerRecords.seats[i].team == t.link;
  // Each listed name raises the start by 4 px and each drawn one moves 10 px down. Three names
  // start 32 px above the foot and follow at 22 and 12, which keeps the block roughly centred.
  float y = t.kind == SAI_START_STATUE ? float(r.y - 30) : float(r.y - 4 * listed - 20);
  for (int i = 0; i < n; i++) {
    const mpPlayerRecord& record = mpPlayerRecords.seats[i];
    // Both sides are masked because the state was read as a signed byte: id 0x12B4 arrives as -76,
    // and -76 & 0xFF is 0xB4 again. Id 0 is ruled out first, or a seat without a character would
    // match a statue in state 0.
    const bool named = t.kind == SAI_START_STATUE ? (record.protaId != 0 && (record.protaId & 0xFF) == (r.state & 0xFF))
                                                  : record.team == t.link;
    if (!named) continue;
    // The name came from another machine: it is drawn only up to its last unit.
    wchar name[MP_NAME_UNITS + 1];
    for (int k = 0; k < MP_NAME_UNITS; k++) name[k] = record.name[k];
    name[MP_NAME_UNITS] = 0;
    mainFont.reset();
    mainFont.setAlignX(2);
    mainFont.setScale(0.4f, 0.4f);
    mainFont.drawText(name, float(r.x), y);
    if (t.kind == SAI_TEAM_SELECTOR) y += 10;
  }
}

// A shadow lamp fades out near the lights of its region and shows its lit picture instead:
// fully lit within 50 px of the nearest, unlit one radius beyond.
static void drawShadowLamp(const saiDisplay& r, t_sprite& sprite) {
  const int lit = saiImageOf(r) + 1;
  float factor = 1;
  if (roomLight) {
    const uint32_t region = tileTypeAtPixel(theRoomDisplay.terrain, r.x, r.y - 1);
    float nearest = -1, radius = 0;
    for (const lightList* list : {&roomLight->staticLights, &roomLight->dynamicLights})
      for (int i = 0; i < list->count && i < LIGHT_RECORDS_MAX; i++) {
        const light& l = list->records[i];
        // A light counts when its region matches or either region is 0. Dropping radii below 1
        // also keeps the division below from dividing by zero.
        if (l.radius < 1 || (l.region && region && l.region != region)) continue;
        const float d = std::hypot(l.x - float(r.x), l.y - float(r.y - 20));
        if (nearest < 0 || d < nearest) nearest = d, radius = float(l.radius);
      }
    // With a radius of 200 the factor is 0 up to 50 px, 0.5 at 150 and 1 from 250 on. Only the
    // nearest light decides, even if a farther one is larger; with no light the factor stays 1.
    if (nearest >= 0) factor = std::clamp((nearest - 50) / radius, 0.0f, 1.0f);
  }
  // Alpha is a transparency, so factor 1 shows the plain picture in full and factor 0 hides it.
  // The sprite is the caller's: drawSai later hands it to drawEmitterParticles with this alpha.
  sprite.setAlpha(1 - factor);
  drawSpriteLit(roomLight, sprite, LIT_CORNERS);
  if (factor < 1 && hasImage(saisImages, lit)) {
    t_sprite over = sprite;
    over.setImage(saisImages, lit);
    over.setAlpha(factor);
    drawSpriteLit(roomLight, over, LIT_CORNERS);
  }
}

// A quest giver's pulsing mark in its colour and its effect light.
static void drawQuestGiverMarks(const saiDisplay& r, const saiType& t, float time) {
  const uint32_t colour = t.colour ? uint32_t(t.colour) : 0xFFFFFF;
  if ((t.flags & SAI_FLAG_PULSING_MARK) && hasImage(miscImages, QUEST_MARK_IMAGE)) {
    t_sprite mark;
    mark.init();
    mark.setImage(miscImages, QUEST_MARK_IMAGE);
    mark.setAlign(2, 1);
    mark.setPos(float(r.x), float(r.y - 60));
    mark.setColor(colour);
    // Swings between 0, opaque, and 1, invisible.
    mark.setAlpha(0.5f - 0.5f * std::sin(4 * time));
    drawSpriteLit(roomLight, mark, LIT_NONE);
  }
  if (t.flags & SAI_FLAG_EFFECT_LIGHT) addEffectLight(curEffectManager, r.x, r.y - 20, colour, 0);
}

// Pass -1 draws the silhouette: it ends before marks, portal layers, names and emitters, though a
// challenge in state 0 still draws its two effect pictures. r.type must not be null; drawSais
// skips empty slots.
void drawSai(saiDisplay& r, int pass) {
  const saiType& t = *r.type;
  const bool editor = gEditor.running != 0;
  const bool silhouette = pass == -1;
  if ((t.kind == 5 || t.kind == 6) && !editor) return;
  if ((t.kind == SAI_SHADOW_LAMP || t.kind == SAI_FOUNTAIN) && silhouette) return;
  if (hiddenByItsQuest(t)) return;
  const float time = float(engineClock.total);
  // In this state two effect pictures, one of them turning, replace the sai's own; the return also
  // skips its emitters.
  if (t.kind == SAI_CHALLENGE && r.state == 0) {
    drawFxImage(90, float(r.x), float(r.y - 31), 0x822EFF, 0.5f, 0, 1);
    drawFxImage(91, float(r.x), float(r.y - 31), 0x822EFF, 0.5f, 20.0f * time, 1);
    return;
  }
  t_sprite sprite;
  if (!poseSaiSprite(r, sprite)) return;
  // Hiding leaves out the sprite alone. Outside the silhouette pass the marks, names and emitters
  // below still appear, which is why the sprite is posed even when it is not drawn.
  const bool hidden = (silhouette && (t.flags & SAI_FLAG_NO_SILHOUETTE)) || (!editor && (t.flags & SAI_FLAG_EDITOR_ONLY));
  if (!hidden) {
    if (t.kind == SAI_SHADOW_LAMP) drawShadowLamp(r, sprite);
    else drawSpriteLit(roomLight, sprite, LIT_CORNERS);
  }
  // The cycle100ms test spaces the glints out, so that they do not spawn on every frame.
  if ((t.flags & SAI_FLAG_GLINT_OFF) && r.state == 0 && saiGlintWanted && cycle100ms == 0 && curEffectManager)
    spawnFxGlint(curEffectManager, r.x, r.y);
  if (silhouette) return;
  if (t.kind == SAI_QUEST_GIVER) drawQuestGiverMarks(r, t, time);
  // Three opaque layers turn in the same direction, each at twice the speed of the one before; the
  // last also pulses between scale 1.0 and 1.2.
  if (t.kind == SAI_PORTAL && r.state == 0) {
    drawFxImage(87, float(r.x), float(r.y - 40), 0xFFFFFF, 0, -16.0f * time, 1);
    drawFxImage(86, float(r.x), float(r.y - 40), 0xFFFFFF, 0, -32.0f * time, 1);
    drawFxImage(85, float(r.x), float(r.y - 40), 0xFFFFFF, 0, -64.0f * time, 1.1f + 0.1f * std::sin(time));
  }
  if (t.kind == SAI_READY_SWITCH && hasImage(miscImages, 223)) {
    t_sprite mark;
    mark.init();
    mark.setImage(miscImages, 223);
    mark.setAlign(2, 2);
    mark.setPos(float(r.x), float(r.y - 86));
    // Blinks between half transparent and opaque as secondParity changes.
    mark.setAlpha(secondParity ? 0.5f : 0.0f);
    drawSpriteLit(roomLight, mark, LIT_NONE);
  }
  if (t.kind == SAI_START_STATUE || t.kind == SAI_TEAM_SELECTOR) drawSaiNames(r, t);
  drawEmitterParticles(r.state, sprite, uint32_t(t.colour), 0);
}

void drawSais(saiDisplayList& sais, int pass) {
  theRoomDisplay.effects.drawPass = 3;
  for (int i = 0; i < sais.count && i < SAI_DISPLAY_MAX; i++) {
    saiDisplay& r = sais.records[i];
    if (!r.type) continue;
    // Level doors and ready switches belong to pass 0 and all other kinds to pass 1, so the two
    // passes together draw each sai once, with these two kinds behind. Pass -1 takes both groups.
    const bool behind = r.type->kind == SAI_LEVEL_DOOR || r.type->kind == SAI_READY_SWITCH;
    if (pass == 0 && !behind) continue;
    if (pass == 1 && behind) continue;
    drawSai(r, pass);
  }
}

// ---- music and loops ----

static int bossTrack(int choice) {
  // A choice outside 0..2 falls back to the first track: 2 gives entry 133, 5 gives entry 131.
  const int c = choice >= 0 && choice <= 2 ? choice : 0;
  return gameSound.named[131 + c];
}

// Stops the music if one of the three boss tracks plays and leaves any other track alone. Entry
// 133 is also the battle track of updateSurvivalMusic, so that one is stopped here too.
void stopBossMusic() {
  const int track = gameSound.currentTrack;
  if (track <= 0) return;
  for (int c = 0; c < 3; c++)
    if (track == gameSound.named[131 + c]) {
      playMusic(-1, 0, 0, 0);
      return;
    }
}

static bool roomTrackPlays() {
  const int track = gameSound.currentTrack;
  if (track <= 0) return false;
  // Entry 156 is left out: while its track plays, a boss gate does not start the boss music.
  for (int f = 139; f <= 155; f++)
    if (track == gameSound.named[f]) return true;
  return track == gameSound.named[157];
}

void updateBossGateMusic(const saiDisplayList& sais) {
  if (gameMode == 0) return;
  const int boss = bossTrack(soundListener.bossMusic);
  for (int i = 0; i < sais.count && i < SAI_DISPLAY_MAX; i++) {
    const saiDisplay& r = sais.records[i];
    if (!r.type || r.type->kind != SAI_BOSS_GATE) continue;
    // State 0 or -1 silences the boss track if it is the one playing. State 1 starts it looping
    // only in place of a room track; once it plays, roomTrackPlays no longer holds, so later calls
    // do not restart it.
    if ((r.state == 0 || r.state == -1) && boss > 0 && gameSound.currentTrack == boss) playMusic(-1, 0, 0, 0);
    else if (r.state == 1 && roomTrackPlays()) playMusic(boss, 1, 0, 6);
  }
}

// The host's survival waves ask for the battle track from its world pass; a client knows a wave
// only by the survival switch of its room, which the host holds on while a wave runs.
void updateSurvivalMusic(const saiDisplayList& sais) {
  constexpr int MUSIC_BATTLE = 133, MP_MODE_SURVIVAL = 5;
  if (gameMode != 2 || mp_mode != MP_MODE_SURVIVAL) return;
  for (int i = 0; i < sais.count && i < SAI_DISPLAY_MAX; i++) {
    const saiDisplay& r = sais.records[i];
    if (r.type && r.type->kind == SAI_SURVIVAL_SWITCH && r.state == 1) {
      // The battle loops: a track played once would, each time it ended, hand the room its own
      // track until the next stream asked for the battle again.
      playMusic(gameSound.named[MUSIC_BATTLE], 1, 0, 5);
      // Leaving at the first running switch keeps the code after the loop from stopping the battle
      // just asked for.
      return;
    }
  }
  // No wave runs here: a battle still looping ends, should the won wave's news not have come.
  const int battle = gameSound.named[MUSIC_BATTLE];
  // Compared with the current track first, so the room's own music is not cut off while no wave
  // runs.
  if (battle > 0 && gameSound.currentTrack == battle) playMusic(-1, 0, 0, 0);
}

// Goes through the whole type table, not the sais on display, so the loops of every type are
// registered whatever room is shown. A type with both sounds registers both, though
// updateSaiDisplayOne plays just its loopSound.
void addSaiLoopingSounds() {
  for (int i = 0; i < saiTypes.count; i++) {
    if (saiTypes.records[i].loopSound > 0) addLoopingSound(saiTypes.records[i].loopSound);
    if (saiTypes.records[i].loopSoundOn > 0) addLoopingSound(saiTypes.records[i].loopSoundOn);
  }
}
