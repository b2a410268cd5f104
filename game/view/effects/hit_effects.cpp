// Hit and impact effects: each spawner lays out its records as its recipe gives them.
#include "game/view/effects/hit_effects.h"

#include <cmath>

#include "game/rules/creatures/bicho_types.h"
#include "game/view/effects/fx_recipe.h"
#include "game/view/presentation/bicho_client.h"
#include "game/rules/base/game_utils.h"
#include "game/view/base/sound.h"
#include "game/view/room/room_display.h"
#include "game/rules/world/world_map.h"

namespace {

// Replaces the caller's colours on frozen chunks and on the inner clouds of a frozen splash; the
// ice impact uses it too.
constexpr uint32_t ICE_COLOUR = 0x92A0FF;
constexpr int32_t SOUND_FIELD_ARCANE_WAVE = 8;
// Radians in one degree: multiply to get radians, divide to get degrees back.
constexpr float DEGREES = 3.14159265f / 180;

// The velocity of chunk i: the chunks' own 3.141597, not pi.
void chunkVelocity(effectRecord* e, int i) {
  // Ten steps make a full turn, and only the cosine is used: chunk 0 flies right, chunk 5 left,
  // and from chunk 10 on the directions repeat. Sideways speed peaks at 4 to 8, and the upward
  // speed is 2 to 10.
  e->vx = float(std::cos(double(i) * 3.141597 / 5)) * (fxR(4) + 4);
  e->vy = -(fxR(8) + 2);
}

void setSpriteScale(effectRecord* e, float s) { e->sprite.setScale(s); }

// Speed s at angle a (degrees) as a kind-0 velocity.
void polarVelocity(effectRecord* e, float speed, float degrees) {
  // Room y grows downward, so a negative angle points up: speed 10 at -90 degrees gives about (0,
  // -10). Both components are overwritten, so adjustments to the velocity must come after this
  // call.
  e->vx = speed * std::cos(degrees * DEGREES);
  e->vy = speed * std::sin(degrees * DEGREES);
}

float randomSign() { return viewRand() % 2 ? -1.0f : 1.0f; }

// The terrain the explosion stops at: the room display's for its own manager.
const roomTerrain* shownTerrain(t_effectManager* m) {
  // The room display's effects are blocked by the terrain it shows, which is kept apart from
  // currentTerrain. The result may be null, and the explosion tests for that.
  if (m == &theRoomDisplay.effects) return &theRoomDisplay.terrain;
  return currentTerrain;
}

// Shared body of the four hit styles: one light at the hit point and ten copies of the image,
// appearing one after another at scattered places.
void hitStyle(t_effectManager* m, float x, float y, uint32_t bichoId, uint32_t colour, int image, float scaleTo,
              float alphaFrom, float baseY) {
  spawnFxLight(m, x, y, 1.35f, float(colour), 100);
  float bx = x, by = y;
  uint32_t follow = 0;
  // A followed record holds an offset from the creature, so the room position gives way to (0,
  // baseY). With baseY -16 the copies appear 8 to 24 pixels above its origin. If the creature is
  // not in the client list, the id is dropped and the copies stay at the hit point. The light
  // stays there in both cases.
  if (bichoId && findClientBicho(&theRoomDisplay.bichos, bichoId)) {
    follow = bichoId;
    bx = 0;
    by = baseY;
  }
  for (int i = 0; i < 10; i++) {
    effectRecord* e = fxImage(m, bx + fxR(30) - 15, by + fxR(16) - 8, image, 0.5f);
    e->bichoId = follow;
    // The copies start 0.15 seconds apart; the tenth waits 1.35 seconds and ends at 1.85.
    e->delay = 0.15f * float(i);
    setFxScaleFromTo(e, 0, scaleTo);
    fxAlpha(e, alphaFrom, 1);
    e->sprite.setColor(colour);
  }
}

// Walks the caller's point toward the target and leaves a puff at each step. The point is written
// back through px and py, so the next call goes on from where this one stopped, less than 4 pixels
// from the target.
void trail(t_effectManager* m, int32_t* px, int32_t* py, int32_t tx, int32_t ty, float fadeIn, uint32_t colour,
           int style) {
  if (!m || !px || !py) return;
  // True while the target is at least 4 pixels away; doubles keep the squares of large distances
  // from overflowing.
  auto far = [&]() {
    double dx = double(tx) - *px, dy = double(ty) - *py;
    return dx * dx + dy * dy >= 16;
  };
  int steps = 0;
  while (far()) {
    // Past the step limit the point jumps to the target without more puffs, which bounds both the
    // loop and the records taken from the pool.
    if (steps++ >= FX_TRAIL_STEPS_MAX) {
      *px = tx;
      *py = ty;
      return;
    }
    int64_t dx = int64_t(tx) - *px, dy = int64_t(ty) - *py;
    // The longer axis moves 4 pixels and the other in proportion: from (0, 0) toward (30, 12) the
    // step is (4, 48 / 30 = 1). far() guarantees a distance of 4 or more, so big is at least 3 and
    // the division never meets zero.
    int64_t big = std::max(std::llabs(dx), std::llabs(dy));
    *px = int32_t(*px + 4 * dx / big);
    *py = int32_t(*py + 4 * dy / big);
    effectRecord* e = spawnFxPuff(m, float(*px) - 2 + fxR(4), float(*py) - fxR(2), colour, 1, 1, 0, 0.3f);
    // Style 0 is pulled down, style 1 up, and style 2 up more strongly with three quarters of the
    // life.
    if (style == 0) {
      e->ay = fxR(1) + 2;
    } else if (style == 1) {
      e->ay = fxR(1) - 2;
    } else {
      e->ay = -3 - fxR(3);
      // life and totalLife are scaled together, so the record still starts at the beginning of its
      // ranges.
      e->life *= 0.75f;
      e->totalLife *= 0.75f;
    }
    e->layer = 4;
    e->vx = fxR(0.6f) - 0.3f;
    // Overrides the start transparency that spawnFxPuff chose; the scale range below replaces the
    // puff's own as well.
    e->alphaFrom = 0.85f;
    e->fadeIn = fadeIn;
    float s = fxR(0.2f) + 0.7f;
    setFxScaleRange(e, 0.5f, 0.5f, s, s);
  }
}

}  // namespace

// Puts down eight clouds, one for each mix of two rings, two layers and two sides, and then throws
// the chunks.
void spawnFxSplash(t_effectManager* m, float x, float y, int32_t chunkImage, uint32_t chunkColour,
                   uint32_t cloudColour, float scale, int32_t state) {
  if (!m) return;
  bool frozen = state == FX_FROZEN_STATE;
  if (frozen) chunkImage = 8;
  for (int ring : {3, 1}) {
    for (int layer : {4, 2}) {
      for (int side : {-1, 1}) {
        // The outer ring gives 9 and the inner one 3, to either side. The same numbers serve as
        // start offset and as velocity, so each cloud drifts on in the direction it was displaced.
        float vx = float(side * 3 * ring);
        float vy = float(fxRand(4));
        effectRecord* e = spawnEffect(m, x + vx, y + vy, FX_KIND_GLOW);
        e->vx = vx;
        e->vy = vy;
        e->layer = layer;
        e->fade = layer == 4 ? 0 : 0.5f;
        // A glow keeps its growing scale in radius: 40 to 59 over 200 is 0.2 to 0.295, times
        // scale. The sprite gets the same value so that both start equal.
        e->radius = float(fxRand(20) + 40) / 200 * scale;
        e->sprite.setScale(e->radius);
        e->angle = float(fxRand(360));
        e->spin = float(2 * (90 - fxRand(180)));
        uint32_t c = cloudColour;
        // Only the inner ring changes colour: ice when frozen, otherwise a little lighter. The
        // outer ring keeps cloudColour even when frozen.
        if (ring == 1) c = frozen ? ICE_COLOUR : addColorsSaturated(cloudColour, 0x101010);
        e->sprite.setColor(c);
        // The layer 4 clouds start at transparency 0 and get 1 second; those on layer 2 start half
        // transparent and get 3.
        e->life = layer == 4 ? 1.0f : 3.0f;
      }
    }
  }
  spawnFxChunks(m, x, y, chunkImage, chunkColour, scale, state);
}

// The image decides how many pieces fly and how they move, spin and are tinted. Freezing swaps the
// image first, so a frozen burst has 12 pieces whatever image was asked for.
void spawnFxChunks(t_effectManager* m, float x, float y, int32_t image, uint32_t colour, float scale,
                   int32_t state) {
  if (!m) return;
  bool frozen = state == FX_FROZEN_STATE;
  if (frozen) image = 8;
  int n = image == 38 ? 6 : image == 39 ? 24 : 12;
  for (int i = 0; i < n; i++) {
    effectRecord* e = fxImage(m, x, y, image, 1, FX_KIND_CHUNK);
    if (image == 35) {
      // Image 35 spreads its pieces over one full turn. Only vx follows the angle; vy lies between
      // about -4.5 and -1, so all of them start upward. The scale argument has no effect on this
      // image.
      float a = 2 * float(i) * 3.14159265f / float(n);
      e->vx = std::cos(a) * (fxR(6) + 2);
      e->vy = (fxR(2) + 2) * 0.25f - (fxR(3) + 2);
      setSpriteScale(e, fxR(0.3f) + 0.7f);
    } else {
      chunkVelocity(e, i);
      setSpriteScale(e, float(fxRand(60) + 50) / 100 * scale);
    }
    e->layer = 2;
    // A chunk's fade is its current transparency; starting at -1 puts off the moment it rises
    // above 0.
    e->fade = -1;
    e->angle = float(fxRand(360));
    uint32_t c = colour;
    if (image != 38) {
      // Gives -897 to 900 degrees per second, a tenth of that for images 35 and 39. Image 38 gets
      // no spin and no second tint.
      e->spin = float((300 - fxRand(600)) * 3);
      if (i % 2 == 1 && image != 35) c = addColorsSaturated(colour, 0x202020);
      if (image == 35 || image == 39) e->spin /= 10;
    }
    // Comes last so that ice also replaces the lighter tint of the odd pieces.
    if (frozen) c = ICE_COLOUR;
    e->sprite.setColor(c);
  }
}

// Throws one copied sprite up and lets it bounce to rest on the floor of its room row. The record
// is returned so that the caller can adjust it, null without a manager.
effectRecord* spawnFxBodyPart(t_effectManager* m, float x, float y, const t_sprite& sprite, float angle) {
  if (!m) return nullptr;
  effectRecord* e = spawnEffect(m, x, y, FX_KIND_PARTICLE);
  // The copy brings the source's own position and angle, so both are set again below.
  e->sprite = sprite;
  e->sprite.setPos(x, y);
  e->life = e->totalLife = 1.5f;
  fxAlpha(e, -4, 1);
  e->vy = -6 - fxR(4);
  e->ay = 30;
  e->angle = angle;
  e->sprite.setAngle(angle);
  e->layer = 2;
  // Overrides the manager's litNew, so a body part takes the room light whichever pass spawned it.
  e->lit = 1;
  e->mode = FX_MODE_SETTLE;
  // Rows are 80 pixels high with the floor 60 below their top: y 170 is in row 2, floor 220.
  // floor() rather than plain truncation puts y -10 in row -1.
  int32_t row = int32_t(std::floor(std::trunc(y) / 80));
  e->floorY = row * 80 + 60;
  return e;
}

// Breaks a creature of the given type into its head and nine body pieces. An index outside the
// type table spawns nothing.
void spawnFxBodyParts(t_effectManager* m, float x, float y, int32_t typeIndex, int32_t direction) {
  if (!m || typeIndex < 0 || typeIndex >= BICHO_TYPE_MAX) return;
  const bichoType& type = bichoTypes.records[typeIndex];
  // Turns the angles of the pieces to the facing side, while their offsets stay the same.
  // Direction 0 counts as facing right.
  float d = direction < 0 ? -1.0f : 1.0f;
  t_sprite s;
  auto piece = [&](t_idb* db, int image, float px, float py, float angle, bool mirrored) {
    // A database or image that does not exist skips that piece only, and the others still fly.
    if (!db || image < 0 || image >= db->imgs.count) return;
    s.reset();
    s.setImage(db, image);
    s.setAlign(2, 2);
    s.setFlipX(mirrored ? 1 : 0);
    spawnFxBodyPart(m, px, py, s, angle);
  };
  // Head images are numbered from 1, so a headImage of 0 becomes -1 and piece() skips it.
  piece(facesImages, type.headImage - 1, x, y - 25, 30 * d, direction == -1);
  // Parts 1, 2, 4 and 5 come twice, once on each side, the first two with opposite angles; part 0
  // comes once in the middle.
  const struct {
    int part;
    float dx, dy, angle;
  } parts[] = {{1, 15, -20, -30}, {2, 15, -10, 30}, {4, 3, -6, 0},  {5, 3, 0, 0},  {0, 0, -12, 0},
               {1, -8, -20, 30},  {2, -8, -10, -30}, {4, -3, -6, 0}, {5, -3, 0, 0}};
  // Each body owns a run of seven images: body 2, part 4 is image 2 * 7 + 4 = 18.
  for (const auto& p : parts)
    piece(partsImages, type.bodyImage * 7 + p.part, x + p.dx, y + p.dy, p.angle * d, false);
}

// Builds on the violet spark: a flipped copy of its image that ends sooner, and two bursts of
// image 11, the shorter-lived one growing far wider.
void spawnFxImpactViolet(t_effectManager* m, float x, float y) {
  if (!m) return;
  spawnFxSparkViolet(m, x, y);
  effectRecord* e = fxImage(m, x, y, 10, 0.7f);
  setFxScaleRange(e, 0, 0, 1.1f, 0.77f);
  fxAlpha(e, -1, 1);
  e->sprite.setColor(0xB47BD5);
  e->sprite.setFlipX(1);
  e->sprite.setFlipY(1);
  e = fxImage(m, x, y, 11, 0.5f);
  setFxScaleFromTo(e, 0.5f, 1.1f);
  fxAlpha(e, 0, 1);
  e->sprite.setColor(0xDF9EF7);
  e = fxImage(m, x, y, 11, 0.3f);
  setFxScaleFromTo(e, 0.5f, 3.1f);
  fxAlpha(e, 0, 1);
  e->angle = float(fxRand(360));
  e->sprite.setColor(0xD690F6);
}

void spawnFxSparkViolet(t_effectManager* m, float x, float y) {
  if (!m) return;
  effectRecord* e = fxImage(m, x, y, 10, 1);
  // The end scales differ, so the image opens wider than it is tall.
  setFxScaleRange(e, 0, 0, 1, 0.7f);
  fxAlpha(e, -1, 1);
  e->sprite.setColor(0x5536D8);
}

void spawnFxImpactFire(t_effectManager* m, float x, float y) {
  if (!m) return;
  effectRecord* e = fxImage(m, x, y, 6, 1.3f);
  e->sprite.setColor(0xF85500);
  setFxScaleFromTo(e, 0.72f, 0.96f);
  fxAlpha(e, -1, 1);
  // The three flame images run together from the same point; the shorter a flame's life, the
  // faster it goes through its growth.
  const struct {
    int image;
    float life, from, to;
  } flames[] = {{18, 1, 0.24f, 0.96f}, {15, 0.75f, 0.24f, 1.2f}, {14, 0.5f, 0.6f, 1.2f}};
  for (const auto& f : flames) {
    e = fxImage(m, x, y, f.image, f.life);
    setFxScaleFromTo(e, f.from, f.to);
    fxAlpha(e, -1, 1);
  }
  e = fxImage(m, x, y, 11, 0.3f);
  setFxScaleFromTo(e, 0.6f, 3.72f);
  fxAlpha(e, 0.5f, 1);
  e->angle = float(fxRand(360));
  e->sprite.setColor(0xF89801);
}

void spawnFxImpactIce(t_effectManager* m, float x, float y) {
  if (!m) return;
  effectRecord* e = fxImage(m, x, y, 12, 1);
  setFxScaleRange(e, 0, 0, 1, 0.7f);
  fxAlpha(e, -1, 1);
  e->sprite.setColor(0xFFFFFF);
  e = fxImage(m, x, y, 13, 0.7f);
  setFxScaleRange(e, 0, 0, 1.1f, 0.77f);
  fxAlpha(e, -1, 1);
  e->sprite.setColor(ICE_COLOUR);
  e->sprite.setFlipX(1);
  e->sprite.setFlipY(1);
  e = fxImage(m, x, y, 11, 0.5f);
  setFxScaleFromTo(e, 0.5f, 1.1f);
  fxAlpha(e, 0, 1);
  e->sprite.setColor(ICE_COLOUR);
  // The shards start 2 pixels apart with sideways speeds -2, -1, 0 and 1, so they fan out;
  // spawnFxShard takes their spin direction from that sign.
  for (int j = 0; j < 4; j++)
    spawnFxShard(m, x - 4 + 2 * float(j), y - 4 + float(fxRand(8)), float(j - 2), -2 - fxR(1), 0, 4);
}

void spawnFxImpactFlash(t_effectManager* m, float x, float y) {
  if (!m) return;
  effectRecord* e = fxImage(m, x, y, 6, 1);
  setFxScale(e, 0.6f);
  fxAlpha(e, 0, 1);
  e = fxImage(m, x, y, 23, 1);
  setFxScaleFromTo(e, 0, 1);
  fxAlpha(e, -1, 1);
  e = fxImage(m, x, y, 23, 0.6f);
  // Waits 0.4 seconds and lives 0.6, so it ends together with the 1-second copy above, turned 36
  // degrees against it.
  e->delay = 0.4f;
  setFxScaleFromTo(e, 0.2f, 1);
  fxAlpha(e, -1, 1);
  e->angle = 36;
  e = fxImage(m, x, y, 11, 0.5f);
  setFxScaleFromTo(e, 0.5f, 1.1f);
  fxAlpha(e, 0, 1);
  e = fxImage(m, x, y, 11, 0.3f);
  setFxScaleFromTo(e, 0.5f, 3.1f);
  fxAlpha(e, 0, 1);
}

void spawnFxFireBurst(t_effectManager* m, float x, float y) {
  if (!m) return;
  // One draw for the whole burst: s (1.7 to 2) sizes the flames, and b + 0.8 (0.8 to 1.2) sets the
  // rise, so the parts stay in proportion while bursts differ.
  float a = fxR(0.3f), b = fxR(0.4f), s = a + 1.7f;
  effectRecord* e = fxImage(m, x, y, 6, 1.8f);
  e->sprite.setColor(0xF85500);
  setFxScaleFromTo(e, 0.3f, 0.8f);
  fxAlpha(e, -2, 1);
  e->vy = -2 * (b + 0.8f);
  e = fxImage(m, x, y + 10, 18, 1.5f);
  setFxScaleFromTo(e, 0.1f * s, 0.5f * s);
  fxAlpha(e, -0.5f, 1);
  e->vy = -2 * (b + 0.8f);
  e->sprite.setFlipX(1);
  e->sprite.setAlignY(1);
  e->spin = 100;
  e->layer = 2;
  e = fxImage(m, x, y + 10, 18, 1.3f);
  setFxScaleRange(e, 0.05f * s, 0.1f * s, 0.3f * s, 0.6f * s);
  fxAlpha(e, -1, 1);
  e->sprite.setAlignY(1);
  e->layer = 2;
  // A late flame that starts 24 pixels above the others, half a second after them, and rises at
  // half their speed.
  e = fxImage(m, x, y - 14, 18, 1.5f);
  setFxScaleFromTo(e, 0.1f * s, 0.5f * s);
  fxAlpha(e, 0.25f, 1);
  e->vy = -(b + 0.8f);
  e->sprite.setFlipX(1);
  e->sprite.setAlignY(1);
  e->spin = 100;
  e->delay = 0.5f;
  e->layer = 2;
  e = fxImage(m, x, y + 10, 15, 0.75f);
  setFxScaleRange(e, 0.1f * s, 0.2f * s, 0.5f * s, s);
  fxAlpha(e, -1, 1);
  e->sprite.setAlignY(1);
  e->layer = 2;
}

// Sends three waves of flames along the row to both sides, leaving out those whose path meets a
// tile, and adds a central blast and a flash.
void spawnFxExplosion(t_effectManager* m, float x, float y) {
  if (!m) return;
  const roomTerrain* t = shownTerrain(m);
  int row = int(std::trunc(y / 16));
  bool rightBlocked[5] = {}, leftBlocked[5] = {};  // at 0, 32, 64, 96, 128
  for (int i = 1; i <= 4; i++) {
    float d = 32.0f * float(i);
    // Blocking carries outward: a tile at 32 pixels also closes 64, 96 and 128, even where those
    // are open. Without terrain nothing is blocked.
    rightBlocked[i] = rightBlocked[i - 1] || (t && tileAt(*t, int(std::trunc((x + d) / 16)), row) != 0);
    leftBlocked[i] = leftBlocked[i - 1] || (t && tileAt(*t, int(std::trunc((x - d) / 16)), row) != 0);
  }
  auto flame = [&](int k, float side, int wave) {
    effectRecord* e = fxImage(m, x, y, 18, float(k) / 10 + 1.5f);
    // Flame 1 is the fastest at 8 and flame 5 stands still; the faster ones also spin more and
    // live a little shorter, 1.6 against 2 seconds.
    e->vx = side * 2 * float(5 - k);
    e->spin = side * 80 * float(5 - k);
    setFxScaleFromTo(e, 0, 1.5f);
    fxAlpha(e, -1, 1);
    e->layer = 2;
    e->vy = -1.1f;
    e->delay = 0.25f * float(wave);
  };
  for (int w = 0; w < 3; w++) {
    // Flame k needs (5 - k) * 32 free pixels: k = 1 needs 128, k = 4 only 32. Flame 5 needs none
    // and is spawned on this side only, so an open row gets nine flames a wave.
    for (int k = 1; k <= 5; k++)
      if (k == 5 || !rightBlocked[5 - k]) flame(k, 1, w);
    for (int k = 1; k <= 4; k++)
      if (!leftBlocked[5 - k]) flame(k, -1, w);
  }
  effectRecord* e = fxImage(m, x, y, 14, 0.8f);
  setFxScaleFromTo(e, 1, 3);
  fxAlpha(e, -1, 1);
  e->vy = -1.1f;
  e->layer = 2;
  e = fxImage(m, x, y, 11, 0.3f);
  setFxScaleFromTo(e, 0.5f, 5.1f);
  fxAlpha(e, 0.5f, 1);
  e->angle = float(fxRand(360));
  e->sprite.setColor(0xF89801);
}

void spawnFxRingViolet(t_effectManager* m, float x, float y) {
  if (!m) return;
  // Three rings start together and end at 0.25, 0.5 and 0.7 seconds; the last is the smallest and
  // is turned by 45 degrees.
  const struct {
    int image;
    float life, from, to, alpha, angle;
  } rings[] = {{26, 0.25f, 0.3f, 1.2f, 0, 0}, {25, 0.5f, 0.3f, 1, 0, 0}, {25, 0.7f, 0.2f, 0.6f, -0.5f, 45}};
  for (const auto& r : rings) {
    effectRecord* e = fxImage(m, x, y, r.image, r.life);
    setFxScaleFromTo(e, r.from, r.to);
    fxAlpha(e, r.alpha, 1);
    e->angle = r.angle;
    e->sprite.setColor(0xC000FF);
  }
}

// Shared body of the red and the blue spark: a fixed size, a colour running from one value to the
// other, and a rise that gains speed from 4 to 6 over its half second.
static void spark21(t_effectManager* m, float x, float y, uint32_t from, uint32_t to) {
  if (!m) return;
  effectRecord* e = fxImage(m, x, y, 21, 0.5f);
  setFxScale(e, 0.6f);
  e->colorFrom = from;
  e->colorTo = to;
  fxAlpha(e, 0.2f, 1);
  e->layer = 2;
  e->vy = -4;
  e->ay = -4;
}

void spawnFxSparkRed(t_effectManager* m, float x, float y) { spark21(m, x, y, 0xD11D00, 0x8D0606); }
void spawnFxSparkBlue(t_effectManager* m, float x, float y) { spark21(m, x, y, 0x819AFF, 0x1733A8); }

// A cloud that grows from about 0.3-0.5 to 1.5-2 of the given scales. The record is returned
// because trail() rewrites parts of it; it is null only without a manager.
effectRecord* spawnFxPuff(t_effectManager* m, float x, float y, uint32_t colour, float sx, float sy, float delay,
                          float startTransparency) {
  if (!m) return nullptr;
  effectRecord* e = fxImage(m, x, y, 17, 1 + fxR(1));
  // Width and height are drawn separately, so no two puffs need have the same shape.
  float a = fxR(0.2f) + 0.3f, b = fxR(0.2f) + 0.3f, c = fxR(0.5f) + 1.5f, d = fxR(0.5f) + 1.5f;
  setFxScaleRange(e, a * sx, b * sy, c * sx, d * sy);
  fxAlpha(e, fxR(0.1f) + startTransparency, 1);
  e->vy = fxR(1) - 0.5f;
  e->sprite.setColor(colour);
  e->delay = delay;
  return e;
}

void spawnFxShard(t_effectManager* m, float x, float y, float vx, float vy, float ax, float ay) {
  if (!m) return;
  effectRecord* e = fxImage(m, x, y, 22, 1 + fxR(0.5f));
  setFxScale(e, fxR(0.2f) + 0.3f);
  fxAlpha(e, -5, 1);
  e->vx = vx;
  e->vy = vy;
  e->ax = ax;
  e->ay = ay;
  // About half of the shards get the tint; the rest keep the image's own colours.
  if (viewRand() % 2) e->sprite.setColor(0xB6CDFD);
  e->spin = float(fxRand(40) + 20);
  // The spin takes the sign of the sideways speed; a shard with vx 0 spins the positive way.
  if (vx < 0) e->spin = -e->spin;
}

void spawnFxRing(t_effectManager* m, float x, float y, float delay, uint32_t colour, float endScale) {
  if (!m) return;
  effectRecord* e = fxImage(m, x, y, 26, 0.25f);
  setFxScaleFromTo(e, 0.3f, endScale);
  fxAlpha(e, 0, 1);
  e->delay = delay;
  e->sprite.setColor(colour);
}

void spawnFxBichoFlash(t_effectManager* m, float x, float y, uint32_t bichoId, uint32_t colour) {
  if (!m) return;
  effectRecord* e = fxImage(m, x, y, 17, 1);
  // With an id other than 0, x and y are offsets from that creature. Unlike in hitStyle, the id is
  // not looked up here, so the caller must pass coordinates that fit it.
  e->bichoId = bichoId;
  setFxScaleFromTo(e, 0.5f, 0.8f);
  fxAlpha(e, 0.1f, 1);
  e->sprite.setColor(colour);
}

void spawnFxLight(t_effectManager* m, float x, float y, float seconds, float colour, float radius) {
  if (!m) return;
  effectRecord* e = spawnEffect(m, x, y, FX_KIND_LIGHT);
  e->life = e->totalLife = seconds;
  e->radius = radius;
  // The colour arrives as a float, which holds 24-bit values exactly. Not finite becomes 0 and the
  // rest is clamped to 0 .. 0xFFFFFF before the conversion, because converting an out-of-range
  // value to an integer is undefined.
  double c = std::isfinite(colour) ? double(colour) : 0;
  e->lightColor = uint32_t(c < 0 ? 0 : c > 0xFFFFFF ? 0xFFFFFF : c);
}

void spawnFxDrops(t_effectManager* m, float x, float y, int32_t count, float colour) {
  if (!m) return;
  // The cap limits how much of the pool one call can take; a count of 0 or less spawns nothing.
  if (count > FX_DROPS_MAX) count = FX_DROPS_MAX;
  double c = std::isfinite(colour) ? double(colour) : 0;
  uint32_t rgb = uint32_t(c < 0 ? 0 : c > 0xFFFFFF ? 0xFFFFFF : c);
  for (int i = 0; i < count; i++) {
    effectRecord* e = fxImage(m, x, y, 39, 1, FX_KIND_CHUNK);
    // A single drop keeps the zero velocity it was spawned with and simply falls; two or more are
    // thrown apart.
    if (count > 1) chunkVelocity(e, i);
    setSpriteScale(e, float(fxRand(60) + 50) / 100);
    e->layer = 2;
    e->sprite.setColor(rgb);
    e->spin = float((300 - fxRand(600)) * 3) / 10;
    e->fade = -1;
    e->angle = float(fxRand(360));
  }
}

void spawnFxHitGlowSpin(t_effectManager* m, float x, float y, uint32_t, uint32_t colour) {
  if (!m) return;
  spawnFxLight(m, x, y, 1.8f, float(colour), 100);
  // Three pairs of sideways speed and spin, each with its mirror image; the last pair turns in
  // place.
  const float motion[6][2] = {{4, 240}, {-4, -240}, {2, 160}, {-2, -160}, {0, 80}, {0, -80}};
  for (const auto& v : motion) {
    effectRecord* e = fxImage(m, x, y, 5, 1.5f);
    setFxScaleFromTo(e, 0.8f, 1.3f);
    fxAlpha(e, 0.5f, 1);
    e->sprite.setColor(colour);
    e->vx = v[0];
    e->spin = v[1];
  }
}

// This and the next three differ only in what they pass to hitStyle: image, end scale, start
// transparency and the height above a followed creature.
void spawnFxHitStars(t_effectManager* m, float x, float y, uint32_t bichoId, uint32_t colour) {
  if (m) hitStyle(m, x, y, bichoId, colour, 24, 0.8f, 0, -16);
}
void spawnFxHitRings(t_effectManager* m, float x, float y, uint32_t bichoId, uint32_t colour) {
  if (m) hitStyle(m, x, y, bichoId, colour, 26, 0.4f, -1, -10);
}
void spawnFxHitGlows(t_effectManager* m, float x, float y, uint32_t bichoId, uint32_t colour) {
  if (m) hitStyle(m, x, y, bichoId, colour, 6, 0.4f, -1, -10);
}
void spawnFxHitSparks(t_effectManager* m, float x, float y, uint32_t bichoId, uint32_t colour) {
  if (m) hitStyle(m, x, y, bichoId, colour, 56, 0.4f, -1, -10);
}

static uint32_t liquidColour(int32_t kind) {
  static const uint32_t colours[4] = {0x000000, 0x0B1107, 0x800000, 0x000080};
  // Kinds outside the table are clamped to its ends: -1 reads entry 0 and 9 reads entry 3.
  return colours[kind < 0 ? 0 : kind > 3 ? 3 : kind];
}

void spawnFxLiquidSplash(t_effectManager* m, float x, float y, int32_t liquidKind, float scale) {
  if (!m) return;
  uint32_t colour = liquidColour(liquidKind);
  for (int i = 0; i < 8; i++) {
    effectRecord* e = fxImage(m, x - 2 + fxR(4), y, 53, 1.5f);
    e->sprite.setColor(colour);
    // The eight drops get sideways speeds from -4 to 3. Thrown up at 3 to 6 and pulled down by 8,
    // they turn after about 0.4 to 0.75 seconds.
    e->vx = float(i - 4);
    setFxScaleFromTo(e, scale, scale + 0.5f);
    fxAlpha(e, -4, 1);
    e->vy = -6 + fxR(3);
    e->ay = 8;
    e->angle = float(fxRand(360));
    e->layer = 2;
  }
}

void spawnFxLiquidDrops(t_effectManager* m, float x, float y, int32_t liquidKind, int32_t direction) {
  if (!m) return;
  uint32_t colour = liquidColour(liquidKind);
  for (int i = 0; i < 4; i++) {
    effectRecord* e = fxImage(m, x - 2 + fxR(4), y, 53, 0.5f);
    e->sprite.setColor(colour);
    // Speeds 0, 4, 8 and 12 toward the direction's sign: the first drop goes straight up, and
    // direction 0 sends all four that way.
    e->vx = float(4 * i * direction);
    setFxScaleFromTo(e, 0.5f, 0.8f);
    fxAlpha(e, -2, 1);
    e->vy = -3 - fxR(2);
    e->ay = 6;
    e->angle = float(fxRand(360));
    e->layer = 2;
  }
}

// Takes 160 records at once, about a sixth of the pool, so in a nearly full pool it pushes out the
// oldest effects. No transparency range is set; the strong pull of 40 carries the pieces away
// during their 4 seconds.
void spawnFxBloodBurst(t_effectManager* m, float x, float y) {
  if (!m) return;
  for (int i = 0; i < 32; i++) {
    effectRecord* e = fxImage(m, x, y, 38, 4);
    e->sprite.setColor(0xFF0000);
    float speed = float(fxRand(15) + 5);
    // The negated angle, 0 to -179 degrees, keeps the throw in the upper half circle.
    polarVelocity(e, speed, -float(fxRand(180)));
    setFxScale(e, fxR(0.5f) + 1);
    e->ay = 40;
  }
  for (int i = 0; i < 128; i++) {
    effectRecord* e = fxImage(m, x, y, viewRand() % 2 ? 63 : 62, 4);
    float speed = float(fxRand(20) + 10);
    polarVelocity(e, speed, -float(fxRand(180)));
    // Added after polarVelocity, which would overwrite it. It weakens the throw, so pieces that
    // leave almost sideways start downward.
    e->vy += 10;
    e->spin = float(fxRand(400) + 100) * randomSign();
    setFxScale(e, fxR(0.5f) + 0.5f);
    e->ay = 40;
  }
}

// Like the blood burst, but faster, with sizes from 0 to just under 1, and on layer -1.
void spawnFxBurst61(t_effectManager* m, float x, float y) {
  if (!m) return;
  for (int i = 0; i < 32; i++) {
    effectRecord* e = fxImage(m, x, y, 61, 4);
    float speed = float(fxRand(60) + 20);
    polarVelocity(e, speed, -float(fxRand(180)));
    e->spin = float(fxRand(400) + 100) * randomSign();
    setFxScale(e, fxR(1));
    e->ay = 40;
    e->layer = -1;
  }
}

void spawnFxStoneBurst(t_effectManager* m, float x, float y) {
  if (!m) return;
  playSoundAt(gameSound.named[SOUND_FIELD_ARCANE_WAVE], int(x), int(y), 500, 0);
  spawnFxLight(m, x, y, 2.5f, float(0xFFFFFF), 200);
  for (int i = 0; i < 16; i++) {
    float a = float(fxRand(360)) * DEGREES, d = fxR(3);
    float c = std::cos(a), s = std::sin(a);
    // d is both the start distance and the outward speed, so pieces that begin farther out fly
    // faster: at angle 0 with d = 2 a piece starts 2 pixels right and moves right at 2. The extra
    // -2 below lifts them all.
    effectRecord* e = fxImage(m, x + d * c, y + d * s, 50, fxR(0.5f) + 1);
    fxAlpha(e, -3, 1);
    e->vx = d * c;
    e->vy = d * s - 2;
    e->ay = 4;
  }
}

void spawnFxRedSpark(t_effectManager* m, float x, float y, float targetX, float targetY) {
  if (!m) return;
  effectRecord* e = fxImage(m, x, y, 38, fxR(0.3f) + 0.3f);
  fxAlpha(e, 0, 1);
  e->sprite.setColor(0xFF0000);
  setFxScaleFromTo(e, 1, 2);
  // The spark flies away from the target, faster the farther off it is: x 100 with target 80 gives
  // 15 to 24.
  e->vx = float(fxRand(10)) - targetX + x - 5;
  e->vy = float(fxRand(10)) - targetY + y - 5;
}

void spawnFxRadialBurst(t_effectManager* m, float x, float y, int32_t count, float angleFrom, float angleTo,
                        int32_t image, uint32_t colour, float scale, float speed, float ay) {
  if (!m) return;
  // More records than the pool holds would only push out the burst's own first ones.
  if (count > EFFECT_RECORD_MAX) count = EFFECT_RECORD_MAX;
  // Whole degrees with the upper end left out: 0 to 90 gives 0 .. 89. An empty or reversed range
  // sends everything along angleFrom.
  int32_t range = int32_t(angleTo - angleFrom);
  for (int i = 0; i < count; i++) {
    float a = angleFrom + (range > 0 ? float(viewRand() % range) : 0);
    effectRecord* e = fxImage(m, x, y, image, 1.5f);
    e->sprite.setColor(colour);
    polarVelocity(e, (fxR(0.5f) + 0.5f) * speed, a);
    e->ay = ay;
    setFxScale(e, scale);
    fxAlpha(e, -1, 1);
    e->angle = -a - 90;
    // Follows the speed just drawn, so faster sideways pieces spin more, against the sign of vx: 5
    // gives -10 degrees per second.
    e->spin = -2 * e->vx;
  }
}

void spawnFxLightningSegment(t_effectManager* m, float x1, float y1, float x2, float y2, uint32_t colour,
                             int32_t image) {
  if (!m) return;
  float dx = x2 - x1, dy = y2 - y1;
  float length = std::sqrt(dx * dx + dy * dy);
  effectRecord* e = fxImage(m, x1, y1, image, 0.1f);
  // Only the height is stretched, one unit per 20 pixels: a 60-pixel segment gets 3. Start and end
  // are equal, so the length holds for its 0.1 seconds.
  setFxScaleRange(e, 1, length / 20, 1, length / 20);
  e->sprite.setPivot(2, 0);
  e->sprite.setAlign(2, 0);
  e->sprite.setColor(colour);
  // A segment straight down gets angle 0 and one to the right 90, which lays the image's height
  // along the line.
  e->angle = 90 - std::atan2(dy, dx) / DEGREES;
  fxAlpha(e, 0, 1);
}

// Splits the line into jagged pieces of about 20 pixels, with short side branches at some of the
// joints.
void spawnFxLightningBolt(t_effectManager* m, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
  if (!m) return;
  // Black and pure white both stand for the default pale colour here.
  if (colour == 0 || colour == 0xFFFFFF) colour = 0xE0F4FF;
  int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
  // A line of 100 pixels gets 5 segments, and one under 20 draws nothing. Past the cap the
  // segments grow longer instead, since the joints below divide the whole line by n.
  int64_t n = int64_t(std::sqrt(double(dx) * double(dx) + double(dy) * double(dy)) / 20);
  if (n < 1) return;
  if (n > FX_LIGHTNING_SEGMENTS_MAX) n = FX_LIGHTNING_SEGMENTS_MAX;
  int64_t px = x1, py = y1;
  for (int64_t k = 0; k < n; k++) {
    bool last = k == n - 1;
    // Each joint is measured from the start of the straight line, so the jitter of -8 to 7 pixels
    // does not add up. The last joint gets none and lands exactly on (x2, y2).
    int64_t nx = x1 + (k + 1) * dx / n, ny = y1 + (k + 1) * dy / n;
    if (!last) {
      nx += int64_t(fxR(16)) - 8;
      ny += int64_t(fxR(16)) - 8;
    }
    spawnFxLightningSegment(m, float(px), float(py), float(nx), float(ny), colour, 77);
    // About one joint in three gets a branch: a second segment from the same start to a point near
    // the joint. The main line then goes on from the joint itself.
    if (!last && viewRand() % 3 == 0) {
      int64_t bx = nx + int64_t(fxR(16)) - 8, by = ny + int64_t(fxR(16)) - 8;
      spawnFxLightningSegment(m, float(px), float(py), float(bx), float(by), colour, 77);
    }
    px = nx;
    py = ny;
  }
}

// The three trails advance the caller's point through trail() and differ in colour and style: blue
// drifts down, yellow up, and the free-coloured one up faster and for a shorter time.
void spawnFxTrailBlue(t_effectManager* m, int32_t* px, int32_t* py, int32_t tx, int32_t ty, float fadeIn) {
  trail(m, px, py, tx, ty, fadeIn, 0x2772DB, 0);
}
void spawnFxTrailYellow(t_effectManager* m, int32_t* px, int32_t* py, int32_t tx, int32_t ty, float fadeIn) {
  trail(m, px, py, tx, ty, fadeIn, 0xDBD527, 1);
}
void spawnFxTrail(t_effectManager* m, int32_t* px, int32_t* py, int32_t tx, int32_t ty, float fadeIn,
                  uint32_t colour) {
  trail(m, px, py, tx, ty, fadeIn, colour, 2);
}

void spawnFxAfterimage(t_effectManager* m, const t_sprite& sprite, float x, float y) {
  if (!m) return;
  effectRecord* e = spawnEffect(m, x, y, FX_KIND_PARTICLE);
  e->sprite = sprite;
  e->sprite.setPos(x, y);
  e->life = e->totalLife = 0.2f;
  fxAlpha(e, 0.5f, 1);
  // The record carries its own angle and scale range, so the sprite's pose is copied into them;
  // equal start and end scales keep its size unchanged.
  e->angle = sprite.angle;
  setFxScaleRange(e, sprite.scaleX, sprite.scaleY, sprite.scaleX, sprite.scaleY);
}
