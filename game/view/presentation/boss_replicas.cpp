// Boss replicas: the generic record and the records of classes 5, 6, 7 and 14, the common
// renderer frame, the renderers of classes 5 to 9 and 15, and the dispatch to every boss class
// (a class outside 5..15, which only a damaged type names, shows its type's first image at the
// anchor).
#include "game/view/presentation/boss_replicas.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/core/clock.h"
#include "engine/core/utils.h"
#include "engine/render/idb.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/boss_script.h"
#include "game/view/effects/effect_manager.h"
#include "game/view/effects/hit_effects.h"
#include "game/view/effects/magic_effects.h"
#include "game/view/effects/room_effects.h"
#include "game/view/effects/view_random.h"
#include "game/rules/characters/mp_records.h"
#include "game/view/presentation/bicho_client.h"
#include "game/view/presentation/bicho_draw.h"
#include "game/rules/creatures/boss_animation.h"
#include "game/view/presentation/boss_replicas_10_to_14.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/shared_images.h"
#include "game/view/base/sound.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/view/room/lighting.h"
#include "game/view/room/lit_sprites.h"
#include "game/rules/world/map_file.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"
#include "game/rules/world/world_map.h"

// Rebuilds a boss from its synced record, then animates and draws it out of the record's own
// fields. A download function fills the replica in stream order. A renderer later copies the pose
// blocks into a pose and a class input, runs the class's animate function and stores results back,
// so the blocks carry state from call to call. The update pass mainly advances timers and spawns
// effects and sounds, and the draw passes put the sprites. The worm and the walker also keep view
// state per list slot, which is reset when the slot's creature id changes.
void downloadBossSyncGeneric(bichoClient* c) { downloadBossSyncBase(c); }

// The three floats follow the base record, so the order of the reads must stay as the sender
// writes them. The first is the arm clock, which drawBodyClass5 advances and stores back between
// records.
void downloadBodyClass5(bichoClient* c) {
  syncBuffer* b = replicaStream();
  downloadBossSyncBase(c);
  c->rendererValue = syncGetFloat(b);
  c->vx = syncGetFloat(b);
  c->vy = syncGetFloat(b);
}

void downloadBodyClass14(bichoClient* c) {
  downloadBossSyncBase(c);
  c->vx = syncGetFloat(replicaStream());
}

// The head of the worm's and the walker's records, the boss head then their linked creatures;
// false after a stream error.
static bool readLinkedHead(bichoClient* c) {
  syncBuffer* b = replicaStream();
  c->inUse = 1;
  if (!readBossHead(c)) return false;
  syncGetBytes(b, c->poseThird, sizeof c->poseThird);
  // One byte of the block is read here: the number of linked creatures whose ids stand in
  // poseThird.
  syncGetBytes(b, c->poseFirst, 1);
  // The stream is checked before the count is used, so that bytes of a broken read are not taken
  // for a count.
  if (b->failed) return false;
  // The count later bounds loops over the linked creatures, so a larger one is reported as a
  // stream error and not cut down.
  if (c->poseFirst[0] > BOSS_PART_MAX) {
    replicaStreamError();
    return false;
  }
  return true;
}

void downloadBodyClass6(bichoClient* c) {
  // The height is carried across the clear, while class 7 starts from an empty replica.
  float y = c->y;
  std::memset(c, 0, sizeof(*c));
  c->y = y;
  if (!readLinkedHead(c)) return;
  // These 12 bytes are three floats; the renderer takes the curl from the first.
  syncGetBytes(replicaStream(), c->poseFourth, 12);
  bindReplicaImageSet(c, c->skin);
  downloadBichoState(c);
}

void downloadBodyClass7(bichoClient* c) {
  std::memset(c, 0, sizeof(*c));
  if (!readLinkedHead(c)) return;
  // Eight bytes hold four 16-bit words: the step x and y, then the destination x and y, as
  // drawBodyClass7 unpacks them.
  syncGetBytes(replicaStream(), c->poseSecond, 8);
  syncGetBytes(replicaStream(), c->poseFourth, sizeof c->poseFourth);
  bindReplicaImageSet(c, c->skin);
  downloadBichoState(c);
}

// ---- shared by the renderers

namespace {

constexpr float PI_F = 3.14159265f;

bichoClientList* replicaList() { return &theRoomDisplay.bichos; }

float nowT() { return float(engineClock.total); }

// Sound k (1..3) of the type: the registered sound named by texts32[k - 1]; 0 none.
int bossSound(const bichoClient* c, int k) {
  // A type or number out of range yields 0, which callers take as no sound.
  if (!c->type || k < 1 || k > 3) return 0;
  const char* name = c->type->texts32[k - 1];
  if (!name[0]) return 0;
  // The search starts at 1 because 0 means none. Names are compared without case and over at most
  // 32 characters, and the first match wins.
  for (int id = 1; id < gameSound.soundCount && id < SOUND_ID_MAX; id++)
    if (strncasecmp(gameSound.names[id], name, 32) == 0) return id;
  return 0;
}

void playBossSound(const bichoClient* c, int k, float x, float y) {
  if (int id = bossSound(c, k)) playSoundAt(id, int(x), int(y), 0, 0);
}

void drawUnlit(t_sprite& s) {
  // Unlit sprites are left out of the silhouette pass, while drawLit and drawShadowed still run in
  // it.
  if (!s.image || roomUpdatePass || silhouettePass) return;
  putSprite(s);
}

void drawLit(t_sprite& s) {
  if (!s.image || roomUpdatePass) return;
  drawSpriteLit(roomLight, s, 0);
}

void drawShadowed(t_sprite& s) {
  if (!s.image || roomUpdatePass) return;
  drawSpriteShadow(roomLight, s);
}

// A strip of the sprite's image from its anchor, unlit.
void drawStrip(t_sprite& s, float from, float to, int segments) {
  if (!s.image || roomUpdatePass || silhouettePass) return;
  drawSpriteStrip(s, from, to, segments, nullptr);
}

bool fxImage(int index) { return fxImages && fxImages->getImage(index); }

// The index of the replica in the room display's list, -1 outside it.
int slotOf(const bichoClient* c) {
  bichoClientList* list = replicaList();
  if (!list->records) return -1;
  // The slot is the distance from the start of the list; the viewers of classes 6 and 7 use it to
  // index their own arrays.
  ptrdiff_t i = c - list->records;
  return i >= 0 && i < BICHO_CLIENT_MAX ? int(i) : -1;
}

// The common frame, steps 1 and 2: false when nothing more is done this call.
bool commonFrame(bichoClient* c) {
  // State 0 draws nothing, and state 1 is the intro, which shows the swirl alone. From any other
  // state on, the renderer goes ahead.
  if (c->state == 0) return false;
  if (c->state == 1) {
    if (roomUpdatePass && c->stateTimer == 0) {
      // Class 5 waits its intro below the room and rises through the floor: its swirl stands
      // on the floor line above the place it rises at.
      float y = c->anchorY;
      // Smaller y is higher up, so the minimum lifts the swirl to the floor line while the anchor
      // is still below it.
      if (c->type && c->type->bodyClass == 5) y = std::fmin(y, BOSS5_RISE_FLOOR_Y);
      spawnFxSwirl(curEffectManager, int32_t(c->anchorX - 100), int32_t(y - 280), int32_t(c->anchorX + 150),
                   int32_t(y + 30));
      // A timer that is no longer 0 keeps the next update passes from spawning the swirl again.
      c->stateTimer += 1.0f;
    }
    return false;
  }
  return true;
}

// The index counts floats, not bytes, and memcpy lets the byte block have any alignment.
void putPoseFloat(uint8_t* block, int index, float v) { std::memcpy(block + 4 * index, &v, 4); }
void putPoseShort(uint8_t* block, int index, int32_t v) {
  // Values are limited rather than wrapped, so 40000 is stored as 32767 and does not turn
  // negative.
  int16_t h = int16_t(clampInt(v, -32768, 32767));
  std::memcpy(block + 2 * index, &h, 2);
}

// A boss of a class without a renderer: the type's first image at the anchor.
void drawBossLeastBody(bichoClient* c) {
  if (c->state == 0 || c->state == 1) return;
  if (c->type && c->type->bodyClass == 15 && c->state == 119) return;
  // The replica is moved to its anchor first, because no animation has placed it.
  c->x = c->anchorX;
  c->y = c->anchorY;
  drawReplicaLeastBody(c);
}

}  // namespace

void startBossMusic(const bichoClient* c) {
  // Music is chosen in the update pass alone, so further draw passes do not repeat the test.
  if (!roomUpdatePass || !c->type || c->type->moveType != MOVE_TYPE_BOSS) return;
  if (c->state >= 90 || mp_mode == 5) return;
  // A choice outside 0 to 2 falls back to 0, which keeps the index below within 131 to 133.
  const int32_t choice = theWorldMap.bossMusic >= 0 && theWorldMap.bossMusic <= 2 ? theWorldMap.bossMusic : 0;
  const int32_t track = gameSound.named[131 + choice];
  // This runs again on each update, so a track that already plays or is queued must end it here,
  // or the music would keep restarting.
  if (!track || gameSound.currentTrack == track || gameSound.pendingTrack == track) return;
  // The room's music: its own track, or none chosen yet (the room's music stands for it).
  int32_t roomTrack = 0;
  const roomDisplay& d = theRoomDisplay;
  // The coordinates are checked before they index the map; outside it the room's track stays 0.
  if (d.x >= 0 && d.x < MAP_ROOMS_X && d.y >= 0 && d.y < MAP_ROOMS_Y && d.z >= 0 && d.z < MAP_LEVELS) {
    roomTrack = roomMusicTrack(theWorldMap.rooms[roomIndex(d.x, d.y, d.z)].music);
  }
  // A queued track counts as the current one, since it is about to replace what plays.
  const int32_t current = gameSound.pendingTrack ? gameSound.pendingTrack : gameSound.currentTrack;
  // The boss's track replaces silence or the room's own music. With room track 5 and track 9
  // playing, track 9 goes on.
  if (current > 0 && current != roomTrack) return;
  playMusic(track, 1, 0, 6);
}

// ---- class 5

namespace {

void boss5FromReplica(const bichoClient* c, boss5Input* in) {
  // Starting from zeros means that fields the replica does not supply hold no leftovers when the
  // animation reads them.
  std::memset(static_cast<void*>(in), 0, sizeof *in);
  in->launch = c->poseFirst[1];
  for (int i = 0; i < BOSS_ARMS; i++) in->busy[i] = poseShort(c->poseSecond, i);
  in->targetX = poseFloat(c->poseFourth, 0);
  in->targetY = poseFloat(c->poseFourth, 1);
  in->armClock = c->rendererValue;
}

}  // namespace

void drawBodyClass5(bichoClient* c) {
  if (!commonFrame(c)) return;
  bossPose pose;
  loadBossPose(c, &pose, replicaList());
  boss5Input in;
  boss5FromReplica(c, &in);
  animateBossClass5(&pose, &in);
  storeBossPose(c, &pose);
  // The clock goes back into the replica, or the arms would start again from the same value on the
  // next call.
  c->rendererValue = in.armClock;
  c->poseFirst[2] = uint8_t(in.strikingArm);
  // The held creatures follow their claws; a destroyed pointer's goes out of view.
  for (int i = 0; i < BOSS_ARMS; i++) {
    // Word i of poseThird is the id of the creature held by arm i, and 0 means that the arm holds
    // none.
    bichoClient* held = findClientBicho(replicaList(), poseWord(c->poseThird, i));
    if (!held || poseWord(c->poseThird, i) == 0) continue;
    if (in.busy[i] > 0) {
      held->x = in.clawX[i];
      held->y = in.clawY[i];
    } else {
      held->x = 5000;
      held->y = 300;
    }
  }
  const bool dying = c->state == 90;
  if (roomUpdatePass) {
    if (c->state == 31 && in.launch && cycle100ms == 0)
      spawnFxLaunchGlow(curEffectManager, c->anchorX - 40, c->anchorY + 40 + float(viewRand() % 32), -1);
    if (cycle50ms == 0)
      for (int i = 0; i < BOSS_ARMS; i++)
        if (in.busy[i] <= 0) {
          // The spark flies 20 units from the joint along the arm's angle. With e at 0, a is 90
          // degrees, so the end lies 20 to the right at the same height.
          const float a = (in.e[i] + 90) * PI_F / 180;
          spawnFxRedSpark(curEffectManager, in.jointX[i], in.jointY[i], in.jointX[i] + 20 * std::sin(a),
                          in.jointY[i] - 20 * std::cos(a));
        }
    if (dying && cycle100ms == 0)
      spawnFxRedSpark(curEffectManager, pose.x, pose.y, pose.x + 40, pose.y);
    // The update pass ends here; what follows only builds sprites and would be wasted in it.
    return;
  }
  drawShadowed(in.bodyBack);
  t_sprite upper, lower, claw;
  for (int i = 0; i < BOSS_ARMS; i++) {
    // Arms from index 4 on are drawn 15 percent longer.
    const float scale = i >= 4 ? 1.15f : 1.0f;
    if (setBossPartImage(upper, pose.imageSet, 7)) {
      upper.setAlign(2, 1);
      upper.setScaleY(scale);
      upper.setPos(in.spotX[i], in.spotY[i]);
      drawStrip(upper, in.b[i], in.e[i], BOSS_STRIP_SEGMENTS);
    }
    // An arm that is not busy shows its upper part alone; its joint is where the sparks of the
    // update pass start.
    if (in.busy[i] <= 0) continue;
    if (setBossPartImage(lower, pose.imageSet, 8)) {
      lower.setAlign(2, 1);
      lower.setScaleY(scale);
      lower.setPos(in.jointX[i], in.jointY[i]);
      drawStrip(lower, in.e[i], in.f[i], BOSS_STRIP_SEGMENTS);
    }
    // The lower arm's end angle also turns the claw, and a striking arm swaps image 3 for image 4.
    if (setBossPartImage(claw, pose.imageSet, in.striking[i] ? 4 : 3)) {
      claw.setAlign(2, 2);
      claw.setPos(in.clawX[i], in.clawY[i]);
      claw.setAngle(-in.f[i] - 20);
      drawUnlit(claw);
    }
  }
  // The front of the body comes after the arms, so they lie between it and the back drawn earlier.
  drawShadowed(in.bodyFront);
  if (!dying) drawUnlit(pose.sprites[0]);
  if (!silhouettePass && !dying && fxImage(60)) {
    t_sprite glow;
    glow.reset();
    glow.setImage(fxImages, 60);
    glow.setAlign(1, 2);
    // The height swings between 0.8 and 1.2 of the image while the width stays at 8.
    glow.setScaleXY(8, 1 + 0.2f * std::cos(5 * nowT()));
    glow.setAlpha(0.5f);
    glow.setColor(0xC0F209);
    glow.setPos(pose.x + 50, pose.y);
    // The glow is handed to the effect manager instead of being put here, so without a manager it
    // is not shown.
    if (curEffectManager) addFxSprite(curEffectManager, glow, 0);
  }
  if (silhouettePass) return;
  for (int k = 0; k < in.beamPoints; k++) {
    t_sprite fx;
    if (c->state == 21) {
      for (int j = 3; j >= 1; j--) {
        // Three rings grow at different rates and drop out at full size. At timer 1.5 the rings
        // for j of 3 and 2 stand at 0.5 and 0.75, and the one for 1 is gone.
        const float s = clampF(c->stateTimer / float(j), 0, 1);
        if (s >= 1 || !fxImage(54)) continue;
        fx.reset();
        fx.setImage(fxImages, 54);
        fx.setAlign(2, 2);
        fx.setScale(s);
        fx.setAlpha(s);
        fx.setColor(0xFF0000);
        fx.setPos(in.beamX[k], in.beamY[k]);
        putSprite(fx);
      }
      if (fxImage(7)) {
        fx.reset();
        fx.setImage(fxImages, 7);
        fx.setAlign(2, 2);
        // This spot shrinks from full size to nothing as the timer runs from 0 to 1, while the
        // rings grow.
        fx.setScale(clampF(1 - c->stateTimer, 0, 1));
        fx.setColor(0xFF0000);
        fx.setPos(in.beamX[k], in.beamY[k]);
        putSprite(fx);
      }
    }
    if (c->state == 22 && fxImage(56)) {
      fx.reset();
      fx.setImage(fxImages, 56);
      fx.setAlign(2, 2);
      fx.setScaleXY(1, 4);
      fx.setAngle(in.beamAngle);
      // The beam is invisible until timer 2.75 and then fades in up to 3; at 2.875 the alpha is
      // 0.5.
      fx.setAlpha(clampF((0.25f - (3 - c->stateTimer)) * 4, 0, 1));
      fx.setColor(0xFF0000);
      fx.setPos(in.beamX[k], in.beamY[k]);
      putSprite(fx);
    }
  }
}

// ---- class 6

namespace {

// Holds what the record does not carry: the worm's computed segments and how many of them are
// still shown while it dies.
struct viewWorm {
  uint32_t id;
  int32_t drawn;  // segments drawn while dying
  wormBlock block;
};
viewWorm viewWorms[BICHO_CLIENT_MAX];

viewWorm* viewWormOf(const bichoClient* c) {
  int slot = slotOf(c);
  // Replicas outside the list share this one entry, which is cleared whenever a different id comes
  // to use it.
  static viewWorm loose;
  viewWorm* w = slot >= 0 ? &viewWorms[slot] : &loose;
  if (w->id != c->id) {
    std::memset(static_cast<void*>(w), 0, sizeof *w);
    w->id = c->id;
    // The count starts full, so a worm seen for the first time does not burst segments it never
    // lost.
    w->drawn = WORM_SEGMENTS;
  }
  return w;
}

// The effect depends on height: above y 400 a full burst with chunks and sound, from 400 up to 460
// sprays placed at y 420, and lower down nothing.
void burstSegment(bichoClient* c, const t_sprite& s) {
  t_effectManager* m = curEffectManager;
  if (!m) return;
  const float x = s.x, y = s.y;
  // The manager's setting is shared by its other users, so it is saved here and put back after the
  // effects are spawned.
  const uint32_t lit = m->litNew;
  m->litNew = 1;
  if (y < 400) {
    // The bits of k pick the corners of a block: bit 0 chooses 24 left or right, and bit 1 raises
    // the chunk by 32.
    for (int k = 0; k < 4; k++)
      spawnFxChunks(m, x + (k & 1 ? 24.0f : -24.0f), y - (k & 2 ? 32.0f : 0.0f), c->type->intParam632,
                    uint32_t(c->type->intParam636), 2.0f, 0);
    spawnFxRadialBurst(m, x, y, 6, 180, 230, 38, 0xFF0000, 1.5f, 20, 10);
    spawnFxRadialBurst(m, x, y, 6, 270, 330, 38, 0xFF0000, 1.5f, 20, 10);
    spawnFxRadialBurst(m, x, y, 4, 180, 360, 58, 0xFFFFFF, 1.0f, 30, 20);
    playBossSound(c, 3, x, y);
  } else if (y < 460) {
    spawnFxRadialBurst(m, x, 420, 6, 260, 280, 38, 0xFF0000, 1.5f, 40, 20);
    spawnFxRadialBurst(m, x, 420, 6, 260, 280, 38, 0xFF0000, 1.5f, 30, 20);
    spawnFxRadialBurst(m, x, 420, 6, 220, 320, 38, 0xFF0000, 1.5f, 20, 20);
  }
  m->litNew = lit;
}

}  // namespace

void drawBodyClass6(bichoClient* c) {
  if (!commonFrame(c)) return;
  viewWorm* vw = viewWormOf(c);
  wormBlock& w = vw->block;
  bossPose pose;
  loadBossPose(c, &pose, replicaList());
  w.state = pose.state;
  w.anchorX = pose.anchorX;
  w.anchorY = pose.anchorY;
  w.stateTimer = pose.stateTimer;
  w.dt = pose.dt;
  w.imageSet = pose.imageSet;
  w.maskSet = pose.maskSet;
  // The count is limited again here, since it bounds the linked entries read below.
  w.linkedCount = c->poseFirst[0] > BOSS_PART_MAX ? BOSS_PART_MAX : c->poseFirst[0];
  for (int i = 0; i < BOSS_PART_MAX; i++) {
    // A linked creature that is not found, or an index past the count, gives position (0, 0), so
    // no old position stays in the block.
    bichoClient* linked = i < w.linkedCount ? findClientBicho(replicaList(), poseWord(c->poseThird, i)) : nullptr;
    w.linkedX[i] = linked ? floatToIntClamped(linked->x, -100000, 100000) : 0;
    w.linkedY[i] = linked ? floatToIntClamped(linked->y, -100000, 100000) : 0;
  }
  w.curl = poseFloat(c->poseFourth, 0);
  w.bigWorm = c->type && c->type->intParam344 != 0;
  // Taken before the animation moves the head, so that the update pass can tell when a height was
  // crossed.
  const float headBefore = w.headY;
  animateBossClass6(&w);
  // The animation may change state, anchor and timer, so they are copied back before any test
  // below reads them.
  c->state = w.state;
  c->anchorX = w.anchorX;
  c->anchorY = w.anchorY;
  c->stateTimer = w.stateTimer;
  c->x = w.headX;
  c->y = w.headY;
  putPoseFloat(c->poseFourth, 0, w.curl);
  int count = WORM_SEGMENTS;
  // Segments go from timer 3.25 on, one per quarter. At 4 the formula gives 16 - 12, so 4 are
  // gone; before 3 it turns negative and the clamp keeps the full count.
  if (c->state == 90) count = clampInt(WORM_SEGMENTS - int(c->stateTimer * 4 - 12), 0, WORM_SEGMENTS);
  if (roomUpdatePass) {
    // A long frame can lose several segments at once, so the loop bursts each of them. It runs
    // from the highest index, the head, down.
    while (vw->drawn > count) {
      vw->drawn--;
      burstSegment(c, w.segments[vw->drawn]);
    }
    const float t = nowT();
    const float headY = w.segments[WORM_SEGMENTS - 1].y;
    const bool big = w.bigWorm != 0;
    auto dirt = [&](float x) { spawnFxDirt(curEffectManager, x, 400, 1); };
    if ((c->state == 21 || c->state == 31) && curEffectManager) {
      curEffectManager->shakeY = 2 * std::cos(30 * t);
      // Dirt flies each time the head passes a multiple of 100. From 210 to 190 the floors are 2
      // and 1, so it is spawned.
      if (std::floor(headBefore / 100) != std::floor(headY / 100)) {
        if (big) {
          dirt(c->x - 40 + float(viewRand() % 21));
          dirt(c->x + 20 + float(viewRand() % 21));
        } else {
          dirt(c->x - 10);
        }
      }
    }
    if (((c->state == 24 && c->stateTimer > 0.8f) || c->state == 34) && curEffectManager) {
      curEffectManager->shakeY = 2 * std::cos(30 * t);
      if (headY < 430 && cycle100ms == 0) dirt(c->x - 10);
    }
    if ((c->state == 22 || c->state == 23) && c->stateTimer > 0.5f && curEffectManager) {
      // The shake has strength 4 at timer 1.2 and fades to 0 at 2.2; at 1.7 it is 2.
      if (c->stateTimer > 1.2f) curEffectManager->shakeY = std::cos(30 * t) * clampF(4 - (c->stateTimer - 1.2f) * 4, 0, 4);
      // True in the one update where the head rises past 368, which keeps the dirt and the sound
      // from repeating.
      if (headBefore >= 368 && headY < 368) {
        const float dir = c->state == 22 ? 1.0f : -1.0f;
        // A big worm throws four puffs 40 apart, to the right in state 22 and to the left in state
        // 23; a small one throws a single puff at its own x.
        for (int k = 0; k < (big ? 4 : 1); k++) spawnFxDirt(curEffectManager, c->x + dir * 40 * float(k), headY + 30, 1);
        playBossSound(c, 1, c->x, headY);
      }
    }
    return;
  }
  // The order of the segments puts the head on top, and a dying worm's lost segments lie past the
  // count.
  for (int i = 0; i < count && i < WORM_SEGMENTS; i++) drawLit(w.segments[i]);
}

// ---- class 7

namespace {

// The update pass fills the input and the pose, and the draw passes read them back, so they must
// outlive a single call.
struct viewWalker {
  uint32_t id;
  boss7Input input;
  bossPose pose;
};
viewWalker viewWalkers[BICHO_CLIENT_MAX];

viewWalker* viewWalkerOf(const bichoClient* c) {
  int slot = slotOf(c);
  static viewWalker loose;
  viewWalker* w = slot >= 0 ? &viewWalkers[slot] : &loose;
  if (w->id != c->id) {
    std::memset(static_cast<void*>(w), 0, sizeof *w);
    w->id = c->id;
  }
  return w;
}

}  // namespace

void drawBodyClass7(bichoClient* c) {
  if (!commonFrame(c)) return;
  viewWalker* vw = viewWalkerOf(c);
  // The animation runs in this pass alone, so however many draw passes follow, the walker moves
  // one step and they show the same pose.
  if (roomUpdatePass) {
    bossPose& pose = vw->pose;
    loadBossPose(c, &pose, replicaList());
    const int linked = c->poseFirst[0] > BOSS_PART_MAX ? BOSS_PART_MAX : c->poseFirst[0];
    pose.partCount = linked;
    for (int i = 0; i < BOSS_PART_MAX; i++) {
      bichoClient* l = i < linked ? findClientBicho(replicaList(), poseWord(c->poseThird, i)) : nullptr;
      pose.partX[i] = l ? floatToIntClamped(l->x, -100000, 100000) : 0;
      pose.partY[i] = l ? floatToIntClamped(l->y, -100000, 100000) : 0;
    }
    boss7Input& in = vw->input;
    // Floats 0 and 3 and the four short words are the state that the animation continues from; the
    // writes after it must use the same places.
    in.bodyAngle = poseFloat(c->poseFourth, 0);
    in.walkPhase = poseFloat(c->poseFourth, 3);
    in.stepX = poseShort(c->poseSecond, 0);
    in.stepY = poseShort(c->poseSecond, 1);
    in.destX = poseShort(c->poseSecond, 2);
    in.destY = poseShort(c->poseSecond, 3);
    // The cosine of the walk phase is sampled before and after the animation, and the sound plays
    // when the value falls through 0.2. From 0.25 to 0.15 it plays; from 0.15 to 0.05 it does not.
    const float before = -std::cos(in.walkPhase);
    animateBossClass7(&pose, &in);
    storeBossPose(c, &pose);
    putPoseFloat(c->poseFourth, 0, in.bodyAngle);
    putPoseFloat(c->poseFourth, 3, in.walkPhase);
    putPoseFloat(c->poseFourth, 4, in.clawBase);
    putPoseShort(c->poseSecond, 0, int32_t(in.stepX));
    putPoseShort(c->poseSecond, 1, int32_t(in.stepY));
    putPoseShort(c->poseSecond, 2, int32_t(in.destX));
    putPoseShort(c->poseSecond, 3, int32_t(in.destY));
    const float after = -std::cos(in.walkPhase);
    if (before > 0.2f && after <= 0.2f)
      if (int id = bossSound(c, 3)) playSoundAt(id, int(c->x), int(c->y), 700, 0);
    return;
  }
  bossPose& pose = vw->pose;
  boss7Input& in = vw->input;
  t_sprite* sp = pose.sprites;
  // The parts are put back to front, so changing this order changes which limb covers which.
  drawUnlit(sp[4]);
  drawUnlit(sp[0]);
  // The strip bends from its first angle to its second. With the body at 10 and a leg bend of 20
  // it runs from 80 to 100.
  drawStrip(sp[1], 90 - in.bodyAngle, 90 - in.bodyAngle + in.legBend, BOSS_STRIP_SEGMENTS);
  drawStrip(sp[2], -in.bodyAngle - 45, -in.bodyAngle - 45 + in.armAngle, BOSS_STRIP_SEGMENTS);
  drawUnlit(sp[6]);
  drawUnlit(sp[5]);
  drawUnlit(sp[3]);
}

// ---- class 8

void drawBodyClass8(bichoClient* c) {
  if (!commonFrame(c)) return;
  bossPose pose;
  loadBossPose(c, &pose, replicaList());
  boss8Input in;
  std::memset(static_cast<void*>(&in), 0, sizeof in);
  // Floats 0 to 3 hold the jaws and float 4 the sway; they are written back in the same places
  // after the animation.
  for (int k = 0; k < 4; k++) in.jaw[k] = poseFloat(c->poseFourth, k);
  in.sway = poseFloat(c->poseFourth, 4);
  // The timer is kept from before the animation, so that the entry into state 10, where it is 0,
  // can still be seen afterwards.
  const float timerBefore = c->stateTimer;
  animateBossClass8(&pose, &in);
  storeBossPose(c, &pose);
  for (int k = 0; k < 4; k++) putPoseFloat(c->poseFourth, k, in.jaw[k]);
  putPoseFloat(c->poseFourth, 4, in.sway);
  if (roomUpdatePass) {
    if (c->state == 10 && timerBefore == 0) spawnFxRingsAndGlow(curEffectManager, int32_t(in.mouthX), int32_t(in.mouthY), 2.2f);
    if (c->state == 11 && cycle250ms == 0 && c->partCount != 0)
      spawnFxGlowShrink(curEffectManager, int32_t(in.mouthX), int32_t(in.mouthY));
    if (c->state == 31 && cycle250ms == 0)
      for (int k = 0; k < 2; k++)
        spawnFxHitStars(curEffectManager, in.tipX[k], in.tipY[k] - 30 - float(viewRand() % 60), 0, 0xFFFFFF);
    if (c->state == 90) {
      const float before = c->stateTimer;
      c->stateTimer += engineClock.dt;
      // Crossing 3 triggers the collapse a single time, and the extra 1 added below puts the timer
      // well past the mark.
      if (before < 3 && c->stateTimer >= 3) {
        if (curEffectManager) setScreenShake(curEffectManager, 3, 0);
        if (int id = bossSound(c, 2)) playSound(id, 1.0f, 0, 0, 0);
        for (float y : {400.0f, 368.0f, 336.0f}) spawnFxBurst61(curEffectManager, c->anchorX, y);
        c->stateTimer += 1;
      }
    }
    return;
  }
  // Once the bursts have gone off the body is no longer drawn.
  if (c->state == 90 && c->stateTimer > 3) return;
  const float t = nowT();
  // The sway runs over a period of 5. In this middle half the orbs are in front of the body,
  // outside it behind, which is why they are drawn either after or before it.
  const bool front = in.sway >= 1.25f && in.sway < 3.75f;
  auto orbs = [&]() {
    t_sprite orb;
    for (int k = 0; k < 2; k++) {
      if (!setBossPartImage(orb, pose.imageSet, 4)) return;
      orb.setAlign(2, 2);
      // The size follows the same circle: 1.0 at sway 2.5, nearest the viewer, and 0.4 at sway 0.
      orb.setScale(0.7f + 0.3f * std::sin(2 * PI_F * in.sway / 5 - PI_F / 2));
      // The two orbs hang 30 and 80 above the anchor and bob in opposite directions by 6.
      orb.setPos(in.swayX, k == 0 ? c->anchorY - 30 + 6 * std::cos(4 * t) : c->anchorY - 80 - 6 * std::cos(4 * t));
      drawUnlit(orb);
    }
  };
  if (!front) orbs();
  drawUnlit(pose.sprites[2]);
  drawUnlit(pose.sprites[3]);
  // A bent body needs the strip; at bend 0 the plain sprite does.
  if (in.bend != 0) drawStrip(pose.sprites[0], 0, in.bend, 16);
  else drawUnlit(pose.sprites[0]);
  drawUnlit(pose.sprites[1]);
  drawUnlit(pose.sprites[4]);
  drawUnlit(pose.sprites[5]);
  if (front) orbs();
}

// ---- class 9

void drawBodyClass9(bichoClient* c) {
  if (!commonFrame(c)) return;
  bossPose pose;
  loadBossPose(c, &pose, replicaList());
  boss9Input in{};
  in.carried[0] = poseFloat(c->poseFourth, 0);
  in.carried[1] = poseFloat(c->poseFourth, 1);
  // The words are stored unsigned, and the casts bring back negative coordinates.
  in.targetX = int32_t(poseWord(c->poseThird, 0));
  in.targetY = int32_t(poseWord(c->poseThird, 1));
  in.speedLevel = int32_t(poseWord(c->poseThird, 2));
  animateBossClass9(&pose, &in);
  storeBossPose(c, &pose);
  putPoseFloat(c->poseFourth, 0, in.carried[0]);
  putPoseFloat(c->poseFourth, 1, in.carried[1]);
  if (roomUpdatePass) {
    // States 25 and 90 get their time here, in the update pass, so the number of draw passes does
    // not speed them up.
    if (c->state == 25) c->stateTimer += gameDt;
    if (c->state == 90) {
      const float before = c->stateTimer;
      c->stateTimer += gameDt;
      // Comparing the timer before and after the step makes the burst and its sound happen once,
      // however long the frame is.
      if (before < 6 && c->stateTimer >= 6) {
        spawnFxBloodBurst(curEffectManager, c->anchorX, c->anchorY);
        if (int id = bossSound(c, 3)) playSoundAt(id, 0, 0, 0, 0);
      }
    }
    return;
  }
  if (c->state == 90 && c->stateTimer >= 6) return;
  const float t = nowT();
  const float b = 0.06f * std::cos(6 * t);
  float x = c->anchorX, s = 0;
  // The shake of 4 units dies away as the timer nears 1; at 0.5 it is 2.
  if (c->state == 25) x += std::cos(40 * t) * (1 - c->stateTimer) * 4;
  if (c->state == 90) {
    x += 4 * std::cos(40 * t);
    // The dying body shrinks by 0.15 per unit of time and stops at half size, reached at about
    // 3.3.
    s = std::fmax(-0.15f * c->stateTimer, -0.5f);
  }
  t_sprite layer;
  auto draw = [&](int image, float sx, float sy, float dx, float dy) {
    if (!setBossPartImage(layer, pose.imageSet, image)) return;
    layer.setAlign(2, 2);
    layer.setScaleXY(sx, sy);
    layer.setPos(x + dx, c->anchorY + dy);
    drawUnlit(layer);
  };
  // Width and height move against each other, so the body seems to breathe: at b 0.06 it is 1.06
  // wide and 0.97 high.
  draw(0, 1 + b + s, 1 - b / 2 + s, 0, 0);
  const float g1 = 1.02f + 0.02f * std::cos(8 * t);
  draw(1, g1 + b + s, g1 - b / 2 + s, 0, 0);
  draw(3, 1, 1, 0, 0);
  if (c->state != 22) {
    float ex = 0, ey = 0;
    if (c->partCount != 0) {
      float dx = float(pose.partX[0]) - x, dy = float(pose.partY[0]) - c->anchorY;
      float len = std::sqrt(dx * dx + dy * dy);
      // A target right on the anchor has no direction, and without this test the division would be
      // by zero.
      if (len > 0.001f) {
        // The layers shift 8 units towards the first part whatever its distance. For an offset of
        // (30, 40) the length is 50 and the shift is (4.8, 6.4).
        ex = dx / len * 8;
        ey = dy / len * 8;
      }
    }
    draw(4, 1, 1, ex, ey);
    const float g2 = 1.04f + 0.04f * std::sin(8 * t);
    draw(2, g2, g2, ex, ey);
  }
  for (int i = 1; i < pose.spriteCount; i++) drawLit(pose.sprites[i]);
  if (c->state == 22 && !silhouettePass) {
    c->stateTimer += gameDt;
    if (cycle250ms == 0) {
      for (int id = 1; id < gameSound.soundCount && id < SOUND_ID_MAX; id++)
        if (strcasecmp(gameSound.names[id], "fx_wooh") == 0) {
          playSoundAt(id, 0, 0, 0, 0);
          break;
        }
    }
    if (fxImage(24)) {
      t_sprite ring;
      for (int k = 0; k < 2; k++) {
        ring.reset();
        ring.setImage(fxImages, 24);
        ring.setAlign(2, 2);
        // The two rings pulse in opposition between 0.5 and 2.5; the second is also mirrored both
        // ways.
        ring.setScale(k == 0 ? 1.5f + std::cos(4 * t) : 1.5f - std::cos(4 * t));
        ring.setFlipX(k);
        ring.setFlipY(k);
        ring.setPos(x, c->anchorY);
        putSprite(ring);
      }
    }
  }
}

// ---- class 15

namespace {

boss15Input boss15FromReplica(const bichoClient* c) {
  boss15Input in{};
  // A peer's indices are limited before the step is read, as the world limits them.
  in.ai = clampInt(int32_t(poseWord(c->poseThird, 4)), 0, BOSS_AI_COUNT - 1);
  in.step = clampInt(int32_t(poseWord(c->poseThird, 0)), 0, BOSS_STEP_MAX - 1);
  in.jumpStartX = int32_t(poseWord(c->poseThird, 6));
  in.pathX = poseFloat(c->poseFourth, 0);
  in.pathY = poseFloat(c->poseFourth, 1);
  in.radiusH = poseFloat(c->poseFourth, 2);
  in.radiusV = poseFloat(c->poseFourth, 3);
  in.speed = poseFloat(c->poseFourth, 4);
  in.angle = poseFloat(c->poseFourth, 5);
  in.blobPhaseH = poseFloat(c->poseFourth, 6);
  in.blobPhaseV = poseFloat(c->poseFourth, 7);
  // Words 3, 6 and 7 of this block are left out here, because drawBodyClass15 reads them itself as
  // the frame time and the two blob amplitudes.
  in.targetRadiusH = poseShort(c->poseSecond, 0);
  in.targetRadiusV = poseShort(c->poseSecond, 1);
  in.targetSpeed = poseShort(c->poseSecond, 2);
  in.blobSpeedH = poseShort(c->poseSecond, 4);
  in.blobSpeedV = poseShort(c->poseSecond, 5);
  in.flipH = c->poseFirst[1] != 0;
  in.flipV = c->poseFirst[2] != 0;
  return in;
}

// The eight floats go back in the order in which boss15FromReplica reads them. The other inputs
// are not stored, so the next call takes them from the replica again.
void boss15ToReplica(bichoClient* c, const boss15Input& in) {
  const float values[8] = {in.pathX, in.pathY, in.radiusH, in.radiusV, in.speed, in.angle, in.blobPhaseH,
                           in.blobPhaseV};
  for (int i = 0; i < 8; i++) putPoseFloat(c->poseFourth, i, values[i]);
}

}  // namespace

// The skin is the first frame and the next ones follow it in the table. Skin 4 with 3 frames of
// 100 ms at 0.75 s gives 750 % 300 = 150, so frame 1 and index 5.
int bossSkinFrame(int skin, int frameCount, int frameTimeMs, float seconds) {
  int k = clampInt(skin, 0, BOSS_SKIN_MAX - 1);
  // A still skin, or an animation whose frames would take no time, shows the skin alone.
  if (frameCount > 1 && frameTimeMs > 0) {
    const int64_t ms = int64_t(std::floor(double(seconds) * 1000.0));
    const int64_t cycle = int64_t(frameCount) * frameTimeMs;
    // The second modulo turns a negative remainder positive, so a negative time also lands on a
    // valid frame.
    int64_t frame = ((ms % cycle) + cycle) % cycle / frameTimeMs;
    frame = frame < 0 ? 0 : frame > frameCount - 1 ? frameCount - 1 : frame;
    // An animation that would run past the end of the table stays on its last skin.
    k = clampInt(k + int(frame), 0, BOSS_SKIN_MAX - 1);
  }
  return k;
}

// Gives the centre's offset from 128, with the sign turned on a flipped axis. A centre of (148,
// 128) gives (20, 0), or (-20, 0) when flipped sideways.
void bossSkinCentre(int k, bool flipH, bool flipV, float* cx, float* cy) {
  const bossSkin& skin = bossSkins[clampInt(k, 0, BOSS_SKIN_MAX - 1)];
  int32_t wx = skin.words[12], wy = skin.words[13];
  // The world repairs a centre of two 0 words to (128, 128); a view never runs that step.
  if (wx == 0 && wy == 0) wx = wy = 128;
  // In 64 bits: an edited skin keeps whatever a drag left in its words.
  *cx = float(int64_t(wx) - 128) * (flipH ? -1.0f : 1.0f);
  *cy = float(int64_t(wy) - 128) * (flipV ? -1.0f : 1.0f);
}

float bossBlobScale(int type, int speed, int amplitude, float anchorX, float anchorY, float seconds) {
  // Without an amplitude the scale is exactly 1.
  if (amplitude == 0) return 1;
  const float w = float(speed) * PI_F / 180.0f;
  // The wave follows the anchor's x for type 2, its y for type 3, and time for other types. The
  // amplitude is in percent, so 20 swings the scale between 0.8 and 1.2.
  const float f = type == 2 ? std::cos(w * anchorX / 10) : type == 3 ? std::cos(w * anchorY / 10) : std::cos(w * seconds);
  return f * float(amplitude) / 100 + 1;
}

void drawBodyClass15(bichoClient* c) {
  // The sleep test comes first, so a sleeping boss does not reach commonFrame.
  if (c->state == BICHO_BOSS_ASLEEP || !commonFrame(c)) {
    // Not drawn: it stands at its anchor (asleep far outside the room).
    c->x = c->anchorX;
    c->y = c->anchorY;
    return;
  }
  bossPose pose;
  loadBossPose(c, &pose, replicaList());
  boss15Input in = boss15FromReplica(c);
  animateBossClass15(&pose, &in);
  storeBossPose(c, &pose);
  boss15ToReplica(c, in);
  // State 91 is still animated and stored above, but nothing is drawn for it.
  if (roomUpdatePass || c->state == 91) return;
  const float t = nowT();
  // The casts restore the sign of the bytes, and a negative skin is then limited to 0 by
  // bossSkinFrame.
  const int k = bossSkinFrame(int8_t(c->poseFirst[0]), int8_t(c->poseFirst[3]), poseShort(c->poseSecond, 3), t);
  if (!idbBosses.getImage(k)) return;
  t_sprite s;
  s.reset();
  s.setImage(&idbBosses, k);
  s.setAlign(2, 2);
  float cx, cy;
  bossSkinCentre(k, in.flipH, in.flipV, &cx, &cy);
  // The offset is subtracted so that the skin's own centre, not the middle of the image, lands on
  // the anchor.
  s.setPos(c->anchorX - cx, c->anchorY - cy);
  if (in.flipH) s.setFlipX(1);
  if (in.flipV) s.setFlipY(1);
  // The first scale is the width, from byte 4 and words 4 and 6; the second is the height, from
  // byte 5 and words 5 and 7.
  s.setScaleXY(bossBlobScale(int8_t(c->poseFirst[4]), poseShort(c->poseSecond, 4), poseShort(c->poseSecond, 6),
                             c->anchorX, c->anchorY, t),
               bossBlobScale(int8_t(c->poseFirst[5]), poseShort(c->poseSecond, 5), poseShort(c->poseSecond, 7),
                             c->anchorX, c->anchorY, t));
  drawSpriteLit(roomLight, s, 0);
}

// ---- the dispatch

void drawBossReplica(bichoClient* c) {
  // A replica without a type has no class to choose by, and renderers below, such as the worm's
  // burst, read the type unchecked.
  if (!c->type) return;
  startBossMusic(c);
  switch (c->type->bodyClass) {
    case 5: drawBodyClass5(c); break;
    case 6: drawBodyClass6(c); break;
    case 7: drawBodyClass7(c); break;
    case 8: drawBodyClass8(c); break;
    case 9: drawBodyClass9(c); break;
    case 10: drawBodyClass10(c); break;
    case 11: drawBodyClass11(c); break;
    case 12: drawBodyClass12(c); break;
    case 13: drawBodyClass13(c); break;
    case 14: drawBodyClass14(c); break;
    case 15: drawBodyClass15(c); break;
    default: drawBossLeastBody(c); break;
  }
}
