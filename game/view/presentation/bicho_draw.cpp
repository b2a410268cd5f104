// The creature draw loop: per replica its pass and layer test, slowed delta, effect timers,
// transparency and the renderer of its body class.
#include "game/view/presentation/bicho_draw.h"

#include "engine/audio/audio.h"
#include "engine/render/font.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/base/editor_state.h"
#include "game/view/effects/effect_manager.h"
#include "game/view/effects/hit_effects.h"
#include "game/view/presentation/bicho_client.h"
#include "game/view/presentation/bicho_lights.h"
#include "game/view/presentation/bicho_overlays.h"
#include "game/view/presentation/body_replicas.h"
#include "game/view/presentation/boss_replicas.h"
#include "game/view/presentation/humanoid_draw.h"
#include "game/rules/characters/mp_records.h"
#include "game/view/room/view_frame.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/shared_images.h"
#include "game/view/base/fonts.h"
#include "game/view/base/sound.h"
#include "game/view/room/lighting.h"
#include "game/rules/world/world_map.h"
#include "game/view/room/lit_sprites.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"

// Walks the room's creature replicas once per render pass, decides for each whether it shows, how
// transparent it is and how far its clock is slowed, then hands it to the renderer its body class
// selects. The pass globals steer the work: the update pass counts effect timers down, adds lights
// and runs the hunt's music, while the main pass also logs what it drew. gameDt and two roomLight
// fields are changed around a replica and put back before the next one. Name tags are a separate
// walk over the same list, joined to the player records by playerId.
constexpr uint32_t DISPLAY_NO_SHADOW = 1u << 9;
constexpr uint32_t DISPLAY_LAYER_2 = 1u << 20;
constexpr uint32_t DISPLAY_TRAIL_BLUE = 1u << 28;
constexpr uint32_t DISPLAY_TRAIL_VIOLET = 1u << 31;
constexpr uint32_t TYPE_TRAIL_YELLOW = 1u << 7;
constexpr uint32_t TRAIL_VIOLET = 0x8A60D7;
constexpr float TRAIL_FADE_IN = 0.05f;

// Status-effect slots the loop reads.
enum {
  FX_SLOWED_A = 41, FX_SLOWED_B = 42, FX_SENSES = 49, FX_INVISIBLE = 51, FX_REGENERATES = 53,
  FX_SEES_INVISIBLE = 54, FX_HALF_SEEN = 55, FX_DISGUISED = 65, FX_SLOWED = 73, FX_ANONYMOUS = 93,
};

constexpr float NAME_TAG_SCALE = 0.4f;
constexpr float NAME_TAG_RISE = 58;
constexpr float TYPING_MARK_RISE = 40;
constexpr int TYPING_MARK_IMAGE = 186;
constexpr uint32_t NAME_TAG_TEAM_2 = 0xFF8686;
constexpr uint32_t NAME_TAG_OTHER = 0x8697FF;

drawnCreatures drawnCreatureLog;

// Once the log is full, further creatures are dropped. The count only grows here, so whoever takes
// the entries has to reset it. The name is stored as the type's own pointer, not as a copy.
static void noteDrawn(const bichoClient* c) {
  drawnCreatures& d = drawnCreatureLog;
  if (d.count >= DRAWN_CREATURE_MAX) return;
  d.names[d.count] = c->type->name;
  d.x[d.count] = int32_t(c->x);
  d.y[d.count] = int32_t(c->y);
  d.count++;
}

int bichoLayer(const bichoClient* c) {
  return c->type && (c->type->displayFlags & DISPLAY_LAYER_2) ? 2 : 0;
}

static bool localHas(int slot) { return localReplica && clientEffectActive(localReplica, slot); }

static bool isMainPass() { return !roomUpdatePass && !silhouettePass && !highlightPass; }

float bichoTransparency(const bichoClient* c) {
  float t = 0;
  if (c->type->invisible != 0 || clientEffectActive(c, FX_INVISIBLE)) {
    t = 1;
    if (c == localReplica) t = 0.75f;
    else if (difficulty == 0) t = 0.8f;
    if (localHas(FX_SEES_INVISIBLE) && t > 0.5f) t = 0.5f;
    if (gEditor.running) t = 0.5f;
  }
  if (clientEffectActive(c, FX_HALF_SEEN) && t < 0.5f) t = 0.5f;
  return t;
}

// The delta a replica lives by: its slowing effects applied.
static float slowedDelta(const bichoClient* c, float dt) {
  // This slowing weakens as its timer runs out: power 60 with the timer at 2 of a duration of 4
  // gives s = 30, so dt keeps 70 percent. The duration test guards the division, and the cap of 80
  // leaves at least a fifth of the delta.
  if (clientEffectActive(c, FX_SLOWED) && c->effectDuration[FX_SLOWED] != 0) {
    float s = c->effectTimer[FX_SLOWED] / c->effectDuration[FX_SLOWED] * float(c->effectPower[FX_SLOWED]);
    if (s > 80) s = 80;
    // 112 is the pool's casting state (casting and attacking with an item), 101 walking.
    bool moving = c->state == BICHO_IDLE || c->state == BICHO_WALKING || c->state == BICHO_ON_LADDER ||
                  c->state == BICHO_CASTING || c->aimKind != 0;
    if (moving) dt -= dt * s / 100.0f;
  }
  // For these two slots the power is the percentage of the delta that remains, not the part lost:
  // 50 halves dt. They multiply with each other and with the slowing above.
  if (clientEffectActive(c, FX_SLOWED_A)) dt *= float(c->effectPower[FX_SLOWED_A]) / 100.0f;
  if (clientEffectActive(c, FX_SLOWED_B)) dt *= float(c->effectPower[FX_SLOWED_B]) / 100.0f;
  return dt;
}

static void countEffectsDown(bichoClient* c, float dt) {
  c->moodTime += dt;
  bool regenerates = clientEffectActive(c, FX_REGENERATES);
  for (int slot = 0; slot < BICHO_EFFECT_SLOTS; slot++) {
    float& t = c->effectTimer[slot];
    // Zero marks an idle slot, and a timer at or above EFFECT_TIMER_PERMANENT must not run down,
    // or the effect would end.
    if (t == 0 || t >= EFFECT_TIMER_PERMANENT) continue;
    t -= dt;
    // Regeneration gives half the delta back to slots 1 to 4, so at dt 0.02 their timers fall by
    // only 0.01.
    if (regenerates && slot >= 1 && slot <= 4) t += dt * 0.5f;
    if (t <= 0) t = 0;
  }
}

static void renderReplica(bichoClient* c) {
  // Nothing is drawn for class 4, for class 1 with a moveType other than 0 or 30, or for a class
  // outside 1 to 15.
  switch (c->type->bodyClass) {
    case 1:
      if (c->type->moveType == 0) drawHumanoid(c);
      else if (c->type->moveType == 30) drawHumanoidKind30(c);
      break;
    case 2: drawBodyClass2(c); break;
    case 3: drawBodyClass3(c); break;
    case 4: break;
    default:
      if (c->type->bodyClass >= 5 && c->type->bodyClass <= 15) drawBossReplica(c);
      break;
  }
}

// The puffs a trailing creature leaves between its trail point and its feet; a creature at rest
// keeps a short trail, its point moved 4 px back on the quarter-second pulse.
static void spawnTrails(bichoClient* c) {
  const bichoType* t = c->type;
  bool blue = t->displayFlags & DISPLAY_TRAIL_BLUE, violet = t->displayFlags & DISPLAY_TRAIL_VIOLET;
  bool yellow = t->typeFlags & TYPE_TRAIL_YELLOW;
  if (!blue && !yellow && !violet) return;
  int32_t px = int32_t(c->trailX), py = int32_t(c->trailY);
  int32_t x = int32_t(c->x), y = int32_t(c->y);
  // The products are taken in 64 bits so that distant points cannot overflow. With the trail point
  // at 100 and the feet at 103 on the same row, the squared distance 9 is within 16, so on the
  // pulse px becomes 96.
  int64_t dx = int64_t(x) - px, dy = int64_t(y) - py;
  if (cycle250ms == 0 && dx * dx + dy * dy <= 16) px -= 4;
  // Each call takes the point by address and may move it, so a second colour starts from wherever
  // the first left it. The final point is kept on the replica for the next call.
  if (blue) spawnFxTrailBlue(curEffectManager, &px, &py, x, y, TRAIL_FADE_IN);
  if (yellow) spawnFxTrailYellow(curEffectManager, &px, &py, x, y, TRAIL_FADE_IN);
  if (violet) spawnFxTrail(curEffectManager, &px, &py, x, y, TRAIL_FADE_IN, TRAIL_VIOLET);
  c->trailX = float(px);
  c->trailY = float(py);
}

// A hunting creature brings in the hunt's music with its sting, unless music that matters more
// (the map's boss, the dungeon's jingle, the death music) plays or waits.
static void startChaseMusic() {
  const int32_t* named = gameSound.named;
  const int chase = named[SOUND_FIELD_CHASE_MUSIC], sting = named[SOUND_FIELD_CHASE_STING];
  // A bossMusic outside 0 to 2 falls back to entry 131; a value of 2 reads entry 133.
  const int boss = named[131 + (theWorldMap.bossMusic >= 0 && theWorldMap.bossMusic <= 2 ? theWorldMap.bossMusic : 0)];
  const int current = gameSound.currentTrack, pending = gameSound.pendingTrack;
  const int jingle = named[165], death = named[136];
  const bool held = current == chase || pending == chase || (boss > 0 && current == boss) ||
                    (jingle > 0 && current == jingle) || (death > 0 && (current == death || pending == death));
  // held and the isPlaying test gate only the sting, which therefore does not start again for each
  // chasing creature while the chase track is current or pending.
  if (!held && !(sting > 0 && qbrAudio.isPlaying(sting))) playSound(sting, 1.0f, 0, 0, 0);
  playMusic(chase, 1, 0, 4);
}

void drawRoomBichos(roomDisplay& display, int layer) {
  bichoClientList* list = &display.bichos;
  if (curEffectManager) curEffectManager->drawPass = 1;
  bool chaseSeen = false;
  for (int i = 0; list->records && i < list->count; i++) {
    bichoClient* c = &list->records[i];
    if (!c->type) continue;
    // Tested before the layer and visibility checks, so a chasing creature keeps the music even
    // when it is not drawn.
    if (roomUpdatePass && c->chase) {
      startChaseMusic();
      chaseSeen = true;
    }
    bool mainPass = isMainPass();
    // Only the main and highlight passes are split by layer; the update and silhouette passes take
    // replicas of both. Skipping here is harmless to gameDt, which has not been changed yet.
    if ((mainPass || highlightPass) && bichoLayer(c) != layer) continue;
    float savedDt = gameDt;
    bool visible = true;
    if (silhouettePass && (c->type->displayFlags & DISPLAY_NO_SHADOW)) visible = false;
    // 121 is the pool's asleep-until-woken state: such a creature is hidden, not just still.
    if (c->state == BICHO_ASLEEP) visible = false;
    // The slowed delta stands in the global until the end of this turn, auras included. Without
    // the restore from savedDt, one slowed creature would slow those after it in the list. The
    // timers count down by the same delta, so effects on a slowed creature last longer.
    gameDt = slowedDelta(c, gameDt);
    if (roomUpdatePass) countEffectsDown(c, gameDt);
    if (highlightPass && !c->type->seenWithInfravision) visible = false;
    // The highlight pass accepts just the creatures this test removes from the main pass, so a
    // viewer with FX_SENSES does not get the same body in both.
    if (mainPass && localHas(FX_SENSES) && c->type->seenWithInfravision) visible = false;
    float t = bichoTransparency(c);
    // Even a partly transparent creature casts no silhouette.
    if (t > 0 && silhouettePass) visible = false;
    if (roomLight) {
      roomLight->creatureTransparency = t;
      roomLight->secondShadow = c->type->invisible == 2;
    }
    if (visible) {
      renderReplica(c);
      if (roomUpdatePass) addBichoLight(c);
      if (mainPass || highlightPass) drawBichoOverlays(c);
      spawnTrails(c);
      if (mainPass) noteDrawn(c);
    }
    if (roomLight) {
      roomLight->creatureTransparency = 0;
      roomLight->secondShadow = 0;
    }
    // After the transparency is back: an invisible creature keeps its halo and sparkles.
    if (mainPass) drawBichoEffectAuras(c);
    gameDt = savedDt;
  }
  // The hunt is over: back to the room's track, which the room drawing asks for.
  const int chase = gameSound.named[SOUND_FIELD_CHASE_MUSIC];
  // An update pass ends the hunt only if the whole list held no chasing creature, which includes
  // an empty list. A different current track is left alone.
  if (roomUpdatePass && !chaseSeen && chase > 0 && gameSound.currentTrack == chase) playMusic(-1, 0, 4, 10);
}

void drawReplicaLeastBody(bichoClient* c) {
  if (roomUpdatePass || !c->type) return;
  int set = c->type->imageSet;
  // The set index is checked before it is used on the array, and the image before the sprite is
  // built; either failure draws nothing.
  if (set < 0 || set >= IDB_BICHO_MAX) return;
  t_idb* images = &bichoImageSets.sets[set];
  if (!images->getImage(c->type->imageIndex)) return;
  t_sprite& s = c->sprite;
  s.init();
  s.setImage(images, c->type->imageIndex);
  s.setAlign(2, 1);
  s.setScale(c->type->scale != 0 ? c->type->scale : 1.0f);
  s.setFlipX(c->facing < 0);
  s.setPos(c->x, c->y);
  if (c->type->bodyColor != 0 && c->type->bodyClass != 1) s.setColor(uint32_t(c->type->bodyColor));
  drawSpriteLit(roomLight, s, 0);
}

// A disguised player passes for the last other-side player in record order that is not the
// viewer.
static const mpPlayerRecord* disguiseOf(const mpPlayerRecord* own, const mpPlayerRecord* viewer) {
  const mpPlayerRecord* look = nullptr;
  int n = mpPlayerRecords.seatCount < MP_SEAT_MAX ? mpPlayerRecords.seatCount : MP_SEAT_MAX;
  for (int i = 0; i < n; i++) {
    const mpPlayerRecord* r = &mpPlayerRecords.seats[i];
    // Later matches overwrite earlier ones. With no match look stays null, and the caller falls
    // back to the player's own record.
    if (r->team != 0 && r->team != own->team && r != viewer) look = r;
  }
  return look;
}

void drawPlayerNameTags(roomDisplay& display) {
  bichoClientList* list = &display.bichos;
  if (!list->records) return;
  int32_t viewerId = shownFrame->controller.protaId;
  const mpPlayerRecord* viewer = findMpPlayerRecord(mpPlayerRecords, viewerId);
  // A viewer without a record counts as team 0, so disguised players of any other team appear
  // disguised to them.
  int32_t viewerTeam = viewer ? viewer->team : 0;
  for (int i = 0; i < list->count; i++) {
    const bichoClient* c = &list->records[i];
    if (c->playerId == 0) continue;
    const mpPlayerRecord* record = findMpPlayerRecord(mpPlayerRecords, c->playerId);
    if (!record) continue;
    // This effect is read from the viewer, not from the tagged player: it hides all tags but the
    // viewer's own.
    if (localHas(FX_ANONYMOUS) && c->playerId != viewerId) continue;
    if (clientEffectActive(c, FX_INVISIBLE) && !localHas(FX_SEES_INVISIBLE)) continue;
    const mpPlayerRecord* shown = record;
    if (clientEffectActive(c, FX_DISGUISED) && record->team != viewerTeam) {
      const mpPlayerRecord* look = disguiseOf(record, viewer);
      if (look) shown = look;
    }
    // The name came from another machine: it is drawn only up to its last unit.
    wchar name[MP_NAME_UNITS + 1];
    for (int k = 0; k < MP_NAME_UNITS; k++) name[k] = shown->name[k];
    name[MP_NAME_UNITS] = 0;
    mainFont.reset();
    mainFont.setAlignX(2);
    mainFont.setScale(NAME_TAG_SCALE, NAME_TAG_SCALE);
    mainFont.setColor(shown->team == 2 ? NAME_TAG_TEAM_2 : NAME_TAG_OTHER);
    mainFont.drawText(name, c->x, c->y - NAME_TAG_RISE);
    // The typing mark follows the real record, while name and colour come from shown, so a
    // disguise changes the tag but not whose chat is reported.
    if (record->chatOpen && miscImages && miscImages->getImage(TYPING_MARK_IMAGE)) {
      t_sprite mark;
      mark.init();
      mark.setImage(miscImages, TYPING_MARK_IMAGE);
      mark.setAlign(2, 1);
      mark.setPos(c->x, c->y - TYPING_MARK_RISE);
      putSprite(mark);
    }
  }
}
