// Status-effect overlays: what a creature's effects and mood put on and around its body. Nothing
// is kept between frames; every sprite goes through the light object's creature transparency,
// so an invisible creature hides its glows and icons with itself. Its auras are drawn by the
// creature pass after that transparency is back to 0.
#include "game/view/presentation/bicho_overlays.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/clock.h"
#include "engine/core/utils.h"
#include "engine/core/random.h"
#include "engine/render/font.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/view/effects/effect_manager.h"
#include "game/view/effects/hit_effects.h"
#include "game/view/effects/magic_effects.h"
#include "game/view/effects/room_effects.h"
#include "game/view/effects/view_random.h"
#include "game/view/presentation/bicho_client.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_utils.h"
#include "game/rules/base/shared_images.h"
#include "game/view/base/fonts.h"
#include "game/view/room/lighting.h"
#include "game/view/room/lit_sprites.h"
#include "game/view/room/room_draw.h"

namespace {

// A room pixel as a whole number; a place from another machine's record may lie far outside.
int32_t whole(float v) { return floatToIntClamped(v, -1000000, 1000000); }

// Status-effect slots shown here.
enum {
  // Most of these slots are only handed to clientEffectActive, but FX_SLOWED and FX_BURNING also
  // index effectTimer and, for the fire, effectPower. FX_GLOW_FIRST to FX_GLOW_LAST is an
  // inclusive range, slots 5 to 8.
  FX_GLOW_FIRST = 5, FX_GLOW_LAST = 8, FX_ASLEEP = 32, FX_SPIN_B = 39, FX_SPARKLE_TINTED = 40, FX_STARS = 44,
  FX_SPARKLE_VIOLET = 47, FX_BLINK_MARK = 48, FX_STEAM = 56, FX_AURA_A = 57, FX_AURA_B = 59, FX_AURA_C = 60,
  FX_BURNING = 72, FX_SLOWED = 73, FX_ICON_75 = 75, FX_ICON_76 = 76, FX_ORBIT = 77, FX_SPIN_C = 80, FX_HALO = 81,
  FX_ICON_82 = 82, FX_ICON_84 = 84, FX_SPIN_A = 94,
};

// GLOW_IMAGE and SLOW_IMAGE are each the first of four images, 67 to 70 and 71 to 74, picked by
// adding 0 to 3. TARGET_MARK is also 71 but is looked up in miscImages, so the two do not clash.
constexpr int GLOW_IMAGE = 67, SLOW_IMAGE = 71, SPIN_IMAGE = 95, SPIN_IMAGE_80 = 97, TARGET_MARK = 71;
constexpr int MOOD_MARK = 1, MOOD_MARK_4 = 2, BLINK_IMAGE = 27, STAR_IMAGE = 24;
constexpr int HEAD_POINT = 11;
// The position in this array also picks the limb's slow image, so layer 2 gets image 71 and layer
// 8 gets image 74.
constexpr int LIMB_LAYERS[4] = {2, 4, 6, 8};
constexpr int SNAKE_BODY_LAYER = 12;
constexpr float SPIN_RISE = 22;
constexpr uint32_t STEAM_COLOURS[4] = {0x11B000, 0x1DD909, 0x1B8011, 0xAAF688};
constexpr uint32_t BODY_STEAM = 0xB050;
constexpr uint32_t YELLOW = 0xFFFF00;

// Tests for exactly zero, so it holds only on a frame where the cycle timer stands at 0.
bool pulse(float timer) { return timer == 0; }

// Reads the type unchecked, so callers must have ruled out a null one. Move type 30 is left out
// because its glow points sit on the snake layer instead of on a torso with limbs.
bool layered(const bichoClient* c) {
  return c->type->bodyClass == BODY_HUMANOID && c->type->bodyImage != 0 && c->type->moveType != 30;
}

bool dead(const bichoClient* c) { return c->state == BICHO_FROZEN; }

// An fx (or other database's) image at (x, y) put through the creature's transparency.
bool imageAt(t_sprite& s, t_idb* db, int image, float x, float y) {
  // On a missing database or image the sprite is left untouched and must not be drawn. On success
  // init wipes it, so callers set alpha, scale, colour and any other alignment after this call.
  if (!db || !db->getImage(image)) return false;
  s.init();
  s.setImage(db, image);
  s.setAlign(2, 2);
  s.setPos(x, y);
  return true;
}

void put(t_sprite& s) { drawSpriteShadow(roomLight, s); }

// A fire's own transparency seen through the creature's, as drawSpriteShadow combines them.
float throughCreature(float transparency) {
  // Multiplies what each layer lets through: a fire at 0.5 on a creature at 0.5 gives 1 - 0.5 *
  // 0.5 = 0.75. Without a room light the creature counts as opaque.
  float t = roomLight ? roomLight->creatureTransparency : 0;
  return 1 - (1 - t) * (1 - transparency);
}

bool creatureHidden() { return roomLight && roomLight->creatureTransparency == 1.0f; }

// A point of the hit box: the box's corner plus a random part of each side (none of a side
// of zero length).
int32_t boxPart(int32_t side, bool libraryGenerator) {
  // Returning here also keeps the remainder below from dividing by zero.
  if (side <= 0) return 0;
  return libraryGenerator ? viewRand() % side : viewRnd(side);
}

void steam(bichoClient* c) {
  // Two kinds of steam follow, at different rates. The first is placed in room pixels, with the
  // creature's position added in; the second gets only an offset from the creature and finds it by
  // id.
  if (c->state == BICHO_FALLEN) return;
  const bichoType* t = c->type;
  if (pulse(cycle50ms)) {
    int32_t px = whole(c->x) + t->hitBoxX + boxPart(t->hitBoxWidth, false);
    int32_t py = whole(c->y) + t->hitBoxY + boxPart(t->hitBoxHeight, false);
    spawnFxSteam(curEffectManager, px, py, int32_t(c->id), STEAM_COLOURS[viewRand() % 4]);
  }
  if (pulse(cycle100ms)) {
    int32_t ox = t->hitBoxX + boxPart(t->hitBoxWidth, true);
    int32_t oy = t->hitBoxY + boxPart(t->hitBoxHeight, true);
    spawnFxBichoSteam(curEffectManager, ox, oy, c->id, BODY_STEAM);
  }
}

// Three copies of a spinning mark 60 degrees apart over the body.
void spinningMark(const bichoClient* c, int image, float sx, float sy, float speed) {
  // The angle comes straight from the clock, so no spin has to be stored and creatures with the
  // same mark turn in step.
  float a = -engineClock.total * speed;
  for (int k = 0; k < 3; k++) {
    t_sprite s;
    if (!imageAt(s, fxImages, image, c->x, c->y - SPIN_RISE)) return;
    s.setScaleXY(sx, sy);
    s.setAlpha(0.5f);
    s.setAngle(a + 60.0f * float(k));
    put(s);
  }
}

void targetMark(const bichoClient* c) {
  // A target id of 0 means no target, so it is tested by itself before the ids are compared.
  if (!localReplica || localReplica->targetId == 0 || localReplica->targetId != c->id) return;
  float y = c->y;
  // With alignY 1 the mark rises by half the hit box, 20 pixels for a box 40 high; with other
  // alignments it stays at the creature's y.
  if (c->type->alignY == 1) y -= float(c->type->hitBoxHeight) / 2;
  t_sprite s;
  if (!imageAt(s, miscImages, TARGET_MARK, c->x, y)) return;
  s.setPixelSnap(1);
  s.setAlpha(0.5f);
  put(s);
}

}  // namespace

// Returns a reference into the replica, not a copy, so changes made through it stay in the
// replica. A null type falls through to the plain sprite.
t_sprite& overlaySourceSprite(bichoClient* c) {
  if (c->type && c->type->bodyClass == BODY_HUMANOID && c->type->bodyImage != 0)
    return c->type->moveType == 30 ? c->layers[SNAKE_BODY_LAYER] : c->layers[0];
  return c->sprite;
}

void drawBichoOverlays(bichoClient* c) {
  if (!c->type) return;
  const float T = engineClock.total;
  if (clientEffectActive(c, FX_STEAM)) steam(c);
  t_sprite& body = overlaySourceSprite(c);
  bool glows = false;
  // Any one of the slots turns the glow on, and several at once look the same as one.
  for (int k = FX_GLOW_FIRST; k <= FX_GLOW_LAST; k++) glows = glows || clientEffectActive(c, k);
  bool slowed = clientEffectActive(c, FX_SLOWED), burning = clientEffectActive(c, FX_BURNING);
  if (glows || slowed || burning) {
    // Both effects fade as their timers run out. Slow is opaque from 5 upward and 0.6 transparent
    // at 2. Fire is never less than half transparent: it stays at 0.5 down to a timer of 1.5, then
    // reaches 0.8 at 0.6.
    float slowT = std::min(c->effectTimer[FX_SLOWED], 5.0f);
    float fireT = std::max(0.5f, 1 - c->effectTimer[FX_BURNING] / 3);
    float fireScale = 1 + float(c->effectPower[FX_BURNING]) / 50;
    float px, py;
    // Walks the marked points until the image has no more, so an image without them shows nothing
    // here. The first point has n = 1 and takes image 68; the fourth wraps round to 67.
    for (int k = 0; body.image && spriteColorSpot(body, OVERLAY_POINT_COLOUR, &px, &py, k); k++) {
      int n = k + 1;
      t_sprite s;
      if (glows && imageAt(s, fxImages, GLOW_IMAGE + n % 4, px, py)) {
        // The scale swings between 0.7 and 1.0, and n shifts the phase so that neighbouring points
        // do not pulse together.
        float scale = 0.85f + 0.15f * std::cos(T * 10 + float(n));
        s.setScale(scale);
        s.setAlpha(1 - scale / 5);
        put(s);
      }
      if (slowed && imageAt(s, fxImages, SLOW_IMAGE + n % 4, px, py)) {
        s.setAlpha(1 - slowT / 5);
        put(s);
      }
      // The fire functions are not reached through put, so the creature's transparency is worked
      // into the value passed and a hidden creature is skipped here.
      if (burning && !creatureHidden())
        drawFireSpriteRotated(whole(px), whole(py), n % 4, throughCreature(fireT), 0, fireScale);
    }
    // The points above belong to one sprite only, so a jointed body's four limbs get their slow
    // marks and fires at their own layer positions.
    if (layered(c) && (slowed || burning)) {
      for (int i = 0; i < 4; i++) {
        t_sprite& limb = c->layers[LIMB_LAYERS[i]];
        if (!limb.image) continue;
        t_sprite s;
        if (slowed && imageAt(s, fxImages, SLOW_IMAGE + i, limb.x, limb.y)) {
          s.setAlpha(1 - slowT / 5);
          put(s);
        }
        if (burning && !creatureHidden())
          drawFireSprite(whole(limb.x), whole(limb.y), 0, throughCreature(fireT));
      }
    }
    if (glows && pulse(cycle250ms)) {
      effectRecord* e = spawnFxPuff(curEffectManager, float(whole(c->x)), float(whole(c->y)), YELLOW, 1, 1, 0, 0.3f);
      if (e) {
        e->alphaFrom = 0.7f;
        e->alphaTo = 1.0f;
        e->fadeIn = 0.85f;
        setFxScaleRange(e, 1, 1, 1, 1);
        e->ay = -4;
      }
    }
  }
  if (pulse(cycle500ms)) {
    // The position in this array is the style number passed on, so reordering the slots changes
    // which aura each effect shows.
    const int auras[3] = {FX_AURA_A, FX_AURA_B, FX_AURA_C};
    for (int style = 0; style < 3; style++)
      if (clientEffectActive(c, auras[style]))
        spawnFxBichoAuraColors(curEffectManager, whole(c->x), whole(c->y), c->id, style);
  }
  if (clientEffectActive(c, FX_SPIN_A) || clientEffectActive(c, FX_SPIN_B)) spinningMark(c, SPIN_IMAGE, 0.5f, 1.0f, 200);
  if (clientEffectActive(c, FX_SPIN_C)) spinningMark(c, SPIN_IMAGE_80, 1.0f, 1.2f, 150);
  targetMark(c);
}

void drawBichoEffectAuras(bichoClient* c) {
  // Leaves before any slot is looked up when the creature has no effects. The type is not needed
  // below, only id and place.
  if (c->effectCount == 0) return;
  if (clientEffectActive(c, FX_HALO)) drawBichoHalo(c->id, 0xFFFFFF);
  if (clientEffectActive(c, FX_SPARKLE_VIOLET) && pulse(cycle250ms))
    spawnFxSparkleViolet(curEffectManager, c->x, c->y - 10);
  if (clientEffectActive(c, FX_SPARKLE_TINTED) && pulse(cycle100ms))
    spawnFxSparkleTinted(curEffectManager, c->x, c->y - 10, 0xFBF964);
}

namespace {

// Rows are drawn in table order at the same head point, so a later row covers an earlier one when
// both effects are active.
struct iconRow {
  int slot, image;
  uint32_t colour;
  bool pulsing;
};
constexpr iconRow ICONS[] = {
    {FX_ICON_75, 75, 0x9B69E6, false},
    {FX_ICON_84, 83, 0x8EEFF5, false},
    {FX_ICON_82, 82, 0x9B69E6, true},
    {FX_ICON_76, 76, 0x9759FF, false},
};

void moodMark(const bichoClient* c, int image, float b, float hx, float hy) {
  t_sprite s;
  if (!imageAt(s, fxImages, image, hx, hy)) return;
  s.setAlign(2, 1);
  // A wobble that dies out once moodTime reaches 0.25. Width and height change in opposite
  // directions by at most a third, so a mark of size 0.3 stays between 0.2 and 0.4 and then rests
  // at 0.3.
  float w = std::sin(c->moodTime * 40) * std::max(0.0f, 1 - 4 * c->moodTime);
  s.setScaleXY(b - w * b / 3, b + w * b / 3);
  s.setColor(YELLOW);
  put(s);
}

void sleepLetters(float hx, float hy) {
  if (!mainFont.idb) return;
  int glyph = mainFont.glyphOf(u'Z');
  for (float k : {0.0f, 200.0f}) {
    // f runs from 0 to 4 and starts over, with the second letter half a cycle away: at gameTime 1
    // they stand at 1 and 3. Over a cycle a letter rises 16 pixels and grows from 0.2 to 0.7.
    float f = std::fmod(gameTime * 100 + k, 400.0f) / 100;
    t_sprite s;
    if (!imageAt(s, mainFont.idb, glyph, hx + 3 * std::cos(2 * f), hy - 4 * f)) return;
    s.setAlpha(0.35f);
    s.setScale(0.2f + f / 8);
    s.setColor(YELLOW);
    put(s);
  }
}

}  // namespace

void drawBichoStatusIcons(bichoClient* c, t_sprite& sprite) {
  if (!c || !c->type || roomUpdatePass || silhouettePass || !sprite.image) return;
  float hx, hy;
  // The caller passes the sprite as posed for this pass, so the icons follow its head. An image
  // without that point gets none of the marks below.
  if (!spriteHotSpot(sprite, HEAD_POINT, &hx, &hy)) return;
  const float T = engineClock.total;
  for (const iconRow& row : ICONS) {
    if (!clientEffectActive(c, row.slot)) continue;
    t_sprite s;
    if (!imageAt(s, fxImages, row.image, hx, hy)) continue;
    s.setAlign(2, 1);
    s.setPixelSnap(1);
    s.setColor(row.colour);
    if (row.pulsing) s.setScale(1 + 0.2f * std::cos(T * 20));
    put(s);
  }
  if (clientEffectActive(c, FX_ORBIT)) spawnFxOrbitMote(curEffectManager, c->id);
  // A creature in this state keeps the table's icons and the orbiting mote but loses mood, sleep,
  // blink and star marks.
  if (dead(c)) return;
  if (c->mood == 3 || c->mood == 5) moodMark(c, MOOD_MARK, 0.3f, hx, hy);
  else if (c->mood == 4) moodMark(c, MOOD_MARK_4, 0.36f, hx, hy);
  if (c->mood == 2 || clientEffectActive(c, FX_ASLEEP)) sleepLetters(hx, hy);
  // Shows the mark in every other eighth: gameTime 0.2 gives 1, shown, and 0.3 gives 2, hidden.
  if (clientEffectActive(c, FX_BLINK_MARK) && int64_t(std::trunc(gameTime * 8)) % 2 != 0) {
    t_sprite s;
    if (imageAt(s, fxImages, BLINK_IMAGE, hx, hy)) {
      s.setAlign(2, 1);
      s.setScale(0.5f);
      s.setColor(YELLOW);
      put(s);
    }
  }
  if (clientEffectActive(c, FX_STARS)) {
    for (int j = 0; j < 4; j++) {
      // The four stars stand a quarter turn apart on an ellipse 20 pixels wide and 10 high, which
      // makes the ring look tilted.
      float a = gameTime * 5 + float(j) * float(M_PI) / 2;
      t_sprite s;
      if (!imageAt(s, fxImages, STAR_IMAGE, hx + 10 * std::cos(a), hy + 5 * std::sin(a))) break;
      s.setScale(0.2f);
      s.setColor(YELLOW);
      put(s);
    }
  }
}
