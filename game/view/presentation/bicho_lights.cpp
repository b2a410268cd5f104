// Creature lights and held-weapon effects. The light ladder picks one colour by priority; the
// weapon's beams reach its target and its element glows and swing flares follow the cast's
// timer. Values read from the item data (the swing duration, the beam image) are held to what
// can be drawn: no duration draws no flares, a missing beam image no beam.
#include "game/view/presentation/bicho_lights.h"

#include <algorithm>
#include <cmath>

#include "engine/core/clock.h"
#include "engine/core/utils.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/view/effects/effect_manager.h"
#include "game/view/effects/fx_recipe.h"
#include "game/view/effects/hit_effects.h"
#include "game/view/effects/room_effects.h"
#include "game/view/presentation/bicho_client.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_utils.h"
#include "game/rules/base/shared_images.h"
#include "game/view/room/lighting.h"
#include "game/view/room/lit_sprites.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"

namespace {

// A room pixel as a whole number; a place from another machine's record may lie far outside.
int32_t whole(float v) { return floatToIntClamped(v, -1000000, 1000000); }

// Status-effect slots the light ladder tests. FX_BURNING also indexes the replica's power,
// duration and timer arrays, because its priority depends on how much of the burn is left.
enum { FX_HOT_HANDS = 69, FX_COLD_HANDS = 70, FX_BURNING = 72, FX_COLD_HANDS_95 = 95, FX_BRIGHT = 99, FX_WHITE = 60 };

constexpr uint32_t ORANGE = 0xF85500, BLUE = 0x2E3D9F, PURPLE = 0xB47BD5, WHITE = 0xFFFFFF;
constexpr int32_t OFFHAND_LAMP_CLASS = 16;
// Bits of an item's flightFlags. FLIGHT_KIND_21 takes precedence over the item's damageClass,
// FLIGHT_NO_GLOW drops the glow but keeps the beam, and FLIGHT_TIP_POINT moves the effect centre
// to a marked pixel of the weapon image.
constexpr int32_t FLIGHT_UNWAVERING = 1 << 12, FLIGHT_KIND_21 = 1 << 16, FLIGHT_NO_GLOW = 1 << 20,
                  FLIGHT_TIP_POINT = 1 << 21, FLIGHT_MIRRORED = 1 << 22, FLIGHT_TRIPLE_RING = 1 << 31;
// The DISPLAY_ bits are tested on the type's displayFlags and the TYPE_ bit on its typeFlags; the
// two words must not be mixed.
constexpr uint32_t DISPLAY_GLOWS = 1u << 14, DISPLAY_EMBERS = 1u << 22, TYPE_COLD_LIGHT = 1u << 11;
constexpr int32_t LAMP_ITEM_ID = 37;
constexpr float LIGHT_RADIUS = 150;
constexpr int LIGHT_SEARCH_STEPS = 64;
constexpr uint32_t MARK_WEAPON_TIP = 0xFF88FF;

// Holds the best light candidate so far, where priority 0 means no light yet. set replaces it
// unconditionally, over only when its own priority is strictly higher, so on a tie the earlier
// rule wins. With 50 already in place, a rule of 40 changes nothing.
struct ladder {
  int32_t p = 0;
  uint32_t colour = 0;
  int32_t flag = 0;
  void set(int32_t priority, uint32_t c, int32_t f = 0) {
    p = priority;
    colour = c;
    flag = f;
  }
  // The rule replaces the candidate only while the current priority is below its own.
  void over(int32_t priority, uint32_t c, int32_t f = 0) {
    if (p < priority) set(priority, c, f);
  }
};

// The item whose effects a creature's cast shows: a humanoid's weapon type, a sprite
// creature's held item (its record carries the cast there).
const itemType* castItem(const bichoClient* c) {
  const itemType* w = itemTypeAt(c->weaponType);
  if (!w && c->type && c->type->bodyClass == BODY_SPRITE) w = itemTypeAt(c->heldItemType);
  return w;
}

// The flag is tested first, so an item carrying it is treated as kind 21 whatever its damageClass
// says. The item must not be null.
int32_t weaponKind(const itemType* w) { return (w->flightFlags & FLIGHT_KIND_21) ? 21 : w->damageClass; }

// Anything outside the room counts as solid. floor keeps a pixel at -1 in column -1, where plain
// truncation would put it in column 0. The range is tested before the casts to int; a NaN would
// slip through those comparisons, so callers pass finite places.
bool solidAt(const roomTerrain& terrain, double px, double py) {
  double col = std::floor(px / 16), row = std::floor(py / 16);
  if (col < 0 || col > ROOM_TILE_COLS - 1 || row < 0 || row > ROOM_TILE_ROWS - 1) return true;
  return tileAt(terrain, int(col), int(row)) != 0;
}

}  // namespace

// Runs the rules in a fixed order over one ladder and returns false, leaving out untouched, when
// none applies. Because ties keep the earlier candidate, reordering rules of equal priority
// changes the colour. The replica's type must not be null.
bool chooseBichoLight(const bichoClient* c, bichoLightChoice* out) {
  ladder L;
  const itemType* weapon = castItem(c);
  if ((c->state == BICHO_CASTING || c->state == BICHO_CAST_REPEAT) && weapon) {
    // The ladder is still empty here, so set is enough; the low priorities of kinds 19, 22 and 25
    // let most later rules take over.
    switch (weaponKind(weapon)) {
      case 18: L.set(40, ORANGE, 1); break;
      case 19: L.set(5, BLUE); break;
      case 20: L.set(40, PURPLE); break;
      case 21: L.set(40, WHITE); break;
      case 22: L.set(5, 0x00FF00); break;
      case 23:
      case 24: L.set(40, 0xFFFF00); break;
      case 25: L.set(5, 0x953735); break;
      default: break;
    }
  }
  const itemType* off = c->offhandItem;
  if (off && off->classWord == OFFHAND_LAMP_CLASS)
    L.over(10, uint32_t(off->glowColour), (off->flightFlags & FLIGHT_UNWAVERING) ? 0 : 1);
  const itemType* held = itemTypeAt(c->heldItemType);
  if (held) {
    if (c->previousElement == 10) L.over(20, ORANGE, 1);
    if (c->heldElement == 10) L.over(20, ORANGE, 1);
    if (c->heldElement == 11 || c->previousElement == 11) L.over(5, BLUE);
    if (c->heldElement == 12 || c->previousElement == 12) L.over(30, WHITE);
    if (c->heldElement == 13 || c->previousElement == 13) L.over(10, PURPLE);
    const itemType* ammo = held->linkedItemType;
    if (ammo && c->aimKind == 1) {
      switch (ammo->damageType) {
        case 9: L.over(10, PURPLE); break;
        case 7: L.over(20, ORANGE); break;
        case 8: L.over(5, BLUE); break;
        case 14: L.over(30, WHITE); break;
        default:
          // Ammunition of another damage type lights up only if it has both an effect and a glow
          // colour, since a colour of 0 here means none.
          if (L.p < 15 && ammo->effectId != 0 && ammo->glowColour != 0) L.set(15, uint32_t(ammo->glowColour));
          break;
      }
    }
    // The lamp replaces whatever came before, even a higher priority. The cold-light rule, also at
    // 100, cannot displace it, but a strong burn still can.
    if (held->id == LAMP_ITEM_ID) L.set(100, WHITE);
  }
  if (c->state == BICHO_FALLEN) L.over(5, 0x5C2DC6);
  if (clientEffectActive(c, FX_BRIGHT)) L.over(50, 0xFFFF80);
  const bichoType* t = c->type;
  if (t->displayFlags & DISPLAY_GLOWS) L.over(40, ORANGE, 1);
  if (t->typeFlags & TYPE_COLD_LIGHT) L.over(100, 0xA0B6FF);
  if (t->displayFlags & DISPLAY_EMBERS) L.over(20, 0xB04000, 1);
  if (clientEffectActive(c, FX_HOT_HANDS)) L.over(10, ORANGE, 1);
  if (clientEffectActive(c, FX_COLD_HANDS) || clientEffectActive(c, FX_COLD_HANDS_95)) L.over(10, 0x97B9FF, 1);
  if (clientEffectActive(c, FX_BURNING)) {
    float d = c->effectDuration[FX_BURNING];
    float b = 10;
    // The burn fades with its timer: power 60 with the timer at 3 of 6 gives 60 * 3 / 6 + 10 = 40.
    // It competes with that 40 but is stored as 50, so it loses to a glow already at 40 and beats
    // one at 30. Without a duration it competes with 10.
    if (d > 0) b = float(c->effectPower[FX_BURNING]) * c->effectTimer[FX_BURNING] / d + 10;
    int32_t burn = floatToIntClamped(b, -1000000, 1000000);
    if (L.p < burn) L.set(burn + 10, ORANGE, 1);
  }
  // Changes colour and flag but not the priority, so a creature with no other light gets a white
  // one reported at priority 0. That is why the empty-ladder test is the else branch.
  if (clientEffectActive(c, FX_WHITE) && L.p < 200) {
    L.colour = WHITE;
    L.flag = 1;
  } else if (L.p == 0) {
    return false;
  }
  out->priority = L.p;
  out->colour = L.colour;
  out->flag = L.flag;
  return true;
}

// Finds the light's offset from the creature's position, normally 32 px ahead and 38 px up. On
// false the outputs are not written and there is no light. A non-finite position is refused first,
// as the tile test depends on it.
bool placeBichoLight(const bichoClient* c, float* outDx, float* outDy) {
  const roomTerrain& terrain = theRoomDisplay.terrain;
  const int32_t facing = c->facing < 0 ? -1 : 1;
  const double x = c->x, y = c->y;
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  double dx = facing * 32, dy = -38;
  const bool ladder = c->state == BICHO_ON_LADDER;
  if (ladder) dx = 0;
  // A crouching creature holds its light just above the feet. If it carries an offhand lamp and
  // the tile ahead, one row below, is open, the lamp hangs 24 px below the feet instead. With y =
  // 160 the feet are in row 9 and the tile tested is in row 10.
  if (c->state == BICHO_CROUCHING) {
    dy = -1;
    const itemType* off = c->offhandItem;
    double row = std::floor((y - 1) / 16);
    if (off && off->classWord == OFFHAND_LAMP_CLASS && row < 29 && !solidAt(terrain, x + dx, (row + 1) * 16))
      dy = 24;
  }
  // Comes after the crouching case, so for a sprite body it overrides that height as well.
  if (c->type->bodyClass == BODY_SPRITE) dy = -2;
  // A light behind a wall would light the other side: pull it back toward the body. A place
  // far outside the room is given up after a few steps more than a room's rows need.
  for (int step = 0; solidAt(terrain, x + dx, y + dy); step++) {
    if (step >= LIGHT_SEARCH_STEPS) return false;
    // On a ladder the light is straight above the body, so it slides down 8 px at a time;
    // otherwise it moves in toward the body through 24, 16 and 8 px, and reaching 0 means no
    // light.
    if (ladder) {
      dy += 8;
      if (std::floor((y + dy) / 16) >= ROOM_TILE_ROWS) return false;
    } else {
      dx -= facing * 8;
      if (dx == 0) return false;
    }
  }
  // Set after the search, so the wall test decides whether there is a light and how high, while
  // this puts it 16 px behind the body.
  if (c->type->displayFlags & DISPLAY_EMBERS) dx = -facing * 16;
  *outDx = float(dx);
  *outDy = float(dy);
  return true;
}

void addBichoLight(bichoClient* c) {
  // Both helpers below read the type without testing it, so the check has to come first.
  if (!c->type) return;
  bichoLightChoice choice;
  if (!chooseBichoLight(c, &choice)) return;
  float dx, dy;
  if (!placeBichoLight(c, &dx, &dy)) return;
  addLight(roomLight, c->x + dx, c->y + dy, 2, LIGHT_RADIUS, 0, choice.colour, 0, choice.flag);
}

// ---- held-weapon effects

namespace {

bool drawingPass() { return !roomUpdatePass && !silhouettePass; }
// Effects are spawned once a frame, in the main pass that draws the creature.
bool spawningPass() { return drawingPass() && !highlightPass; }

// Prepares a sprite centred on its point, or returns false when the image is missing, in which
// case s is left as it was. A colour of 0 means no tint, not black.
bool fxSprite(t_sprite& s, int image, float x, float y, float scale, uint32_t colour) {
  if (!fxImages || !fxImages->getImage(image)) return false;
  s.init();
  s.setImage(fxImages, image);
  s.setAlign(2, 2);
  s.setPos(x, y);
  s.setScale(scale);
  if (colour) s.setColor(colour);
  return true;
}

void fx(int image, float x, float y, float scale, uint32_t colour, float transparency = 0, float angle = 0) {
  t_sprite s;
  if (!fxSprite(s, image, x, y, scale, colour)) return;
  s.setAlpha(transparency);
  s.setAngle(angle);
  drawSpriteShadow(roomLight, s);
}

// The one or two points the weapon effects attach to, and the centre used by the beam and the
// single glows. When two is false, x2 and y2 are not to be drawn at.
struct weaponPoints {
  float x1, y1, x2, y2;
  bool two;
  float cx, cy;
};

// The swing flares: only those whose age s lies strictly between 0 and 1, at most two, however
// long the swing.
void swingFlares(const bichoClient* c, const weaponPoints& p, double t, int image, uint32_t colour,
                 uint32_t oddColour, bool kind20, float spin) {
  if (!(t > 0) || !std::isfinite(c->stateTimer)) return;
  double n = std::floor(std::min(3 * t - 1, 1e9));
  double st = c->stateTimer;
  // Flare k has age stateTimer - k / 2, so these bounds pick just the k whose age can lie between
  // 0 and 1 instead of walking the whole swing. With t = 2 and stateTimer 1.25, n is 5, lo is 1
  // and hi is 2, giving ages 0.75 and 0.25, which also serve as the scales.
  double lo = std::max(0.0, std::floor(2 * (st - 1)) + 1), hi = std::min(n - 1, std::ceil(2 * st) - 1);
  const float facing = c->facing < 0 ? -1.0f : 1.0f;
  for (double k = lo; k <= hi; k++) {
    double s = st - 0.5 * k;
    if (!(s > 0 && s < 1)) continue;
    uint32_t col = (kind20 && int64_t(k) % 2 != 0) ? oddColour : colour;
    float a1 = spin * float(st), a2 = a1;
    // For this kind the timer's share of the angle has opposite signs at the two points, so the
    // flares there spin against each other, mirrored by facing.
    if (kind20) {
      a1 = -(50 * float(st) + 130 * float(k)) * facing;
      a2 = -(130 * float(k) - 50 * float(st)) * facing;
    }
    fx(image, p.x1, p.y1, float(s), col, 0, a1);
    if (p.two) fx(image, p.x2, p.y2, float(s), col, 0, a2);
  }
}

void atPoints(const weaponPoints& p, int image, float scale, uint32_t colour, float transparency, float angle = 0) {
  fx(image, p.x1, p.y1, scale, colour, transparency, angle);
  if (p.two) fx(image, p.x2, p.y2, scale, colour, transparency, angle);
}

void sparks(const weaponPoints& p, uint32_t colour) {
  t_effectManager* m = curEffectManager;
  // Sparks are effect records that live on after this call, so adding them in the highlight pass
  // too would double them.
  if (!m || !spawningPass()) return;
  for (int k = 0; k < 2; k++) {
    effectRecord* e = fxImage(m, p.cx, p.cy, 33, 0.3f);
    // No record means the manager gave none, so the rest of the burst is given up.
    if (!e) return;
    e->angle = fxR(360);
    setFxScaleFromTo(e, 0.5f + fxR(0.5f), 0);
    e->sprite.setColor(colour);
    fxAlpha(e, 0, 1);
    effectRecord* core = fxImage(m, p.cx, p.cy, 24, 0.3f);
    if (!core) return;
    setFxScaleFromTo(core, 0.1f + fxR(0.3f), 0);
    core->sprite.setColor(colour);
    fxAlpha(core, 0, 1);
  }
}

void stars(const weaponPoints& p, uint32_t colour, float speed) {
  const float T = engineClock.total;
  // One wave drives both size and transparency: the centre image swings between scales 0.4 and 0.6
  // while four small ones circle it at 8 px, a quarter turn apart.
  float w = std::cos(T * speed);
  fx(11, p.cx, p.cy, 0.5f + 0.1f * w, colour, 0.5f + 0.3f * w);
  for (int j = 0; j < 4; j++) {
    float a = T * 3 + float(j) * float(M_PI) / 2;
    fx(24, p.cx + 8 * std::cos(a), p.cy + 8 * std::sin(a), 0.25f + 0.05f * w, colour, 0.3f);
  }
}

void elementGlow(const bichoClient* c, const itemType* w, const weaponPoints& p, double t, float progress) {
  const float T = engineClock.total, G = gameTime, st = c->stateTimer;
  // The time since the swing began, given that the state timer runs from t down to 0.
  const float since = float(t) - st;
  switch (weaponKind(w)) {
    case 18:
      swingFlares(c, p, t, 13, 0xFFFF00, 0, false, 0);
      atPoints(p, 20, 0.3f, ORANGE, 0, st * 400);
      // Embers are spawned records, so unlike the sprites around them they need the spawning pass.
      // They come only while the timer is under 1.5.
      if (st < 1.5f && spawningPass() && curEffectManager) {
        spawnFxEmber(curEffectManager, whole(p.x1), whole(p.y1), 0);
        if (p.two) spawnFxEmber(curEffectManager, whole(p.x2), whole(p.y2), 0);
      }
      fx(6, p.cx, p.cy - 12, 1, 0);
      break;
    case 19:
      swingFlares(c, p, t, 13, 0x92A0FF, 0, false, 0);
      fx(12, p.cx, p.cy, 0.6f + 0.05f * std::cos(G * 30), 0);
      fx(6, p.cx, p.cy - 12, 1, BLUE);
      break;
    case 20:
      swingFlares(c, p, t, 10, PURPLE, 0x5536D8, true, 0);
      atPoints(p, 11, 1, PURPLE, 0.5f + 0.5f * std::cos(T * 100));
      break;
    case 21:
      // Fades in over the first half second: at since 0.25 the transparency is 0.5, and from 0.5
      // on it is 0.
      fx(6, p.cx, p.cy, 0.8f, 0, 1 - std::min(1.0f, 2 * since));
      stars(p, WHITE, 10);
      break;
    case 22:
      if (cycle50ms == 0) sparks(p, 0x00FF00);
      fx(24, p.cx, p.cy, 0.4f, 0x00FF00, 0.3f);
      fx(6, p.cx, p.cy, 0.8f, 0x00FF00);
      break;
    case 23:
      fx(6, p.cx, p.cy - 12, 0.8f, WHITE);
      // The ring grows with elapsed time until since reaches 0.4, then only pulses slightly.
      atPoints(p, 26, (0.8f + 0.05f * std::cos(G * 10)) * std::min(0.4f, since), 0, 0.6f);
      fx(24, p.cx, p.cy, 0.3f, 0, 0.3f);
      break;
    case 24:
      // Progress is used as the transparency, so the glow fades away as the swing completes.
      fx(26, p.cx, p.cy, 0.5f + 0.05f * std::cos(G * 30), w->glowColour ? uint32_t(w->glowColour) : 0xFFFF00,
         std::clamp(progress, 0.0f, 1.0f));
      break;
    case 25:
      swingFlares(c, p, t, 46, 0xFC90BE, 0, false, 50);
      stars(p, 0xFC90BE, 100);
      if (cycle50ms == 0) sparks(p, 0xFC90BE);
      break;
    default: break;
  }
  // Independent of the weapon kind, so an item whose kind draws nothing above can still show the
  // rings.
  if (w->flightFlags & FLIGHT_TRIPLE_RING) {
    for (int k = 0; k < 3; k++) fx(26, p.cx, p.cy, 0.5f, 0, 0.3f, T * 300 + 90.0f * float(k));
    fx(24, p.cx, p.cy, 0.4f, 0, 0.2f);
  }
}

// The beam image of the weapon: none when it is not an image of the weapons, or has no width.
bool beamSprite(t_sprite& s, const itemType* w) {
  if (!weaponImages) return false;
  t_img* img = weaponImages->getImage(w->trailParam1);
  // The beam divides its length by this width, so zero must not get through.
  if (!img || img->width() <= 0) return false;
  s.init();
  s.setImage(weaponImages, w->trailParam1);
  return true;
}

void beam(bichoClient* c, const itemType* w, const weaponPoints& p, float progress) {
  const int32_t sub = w->subtype;
  if (sub != 43 && sub != 45 && sub != 46 && sub != 51) return;
  // Subtypes 46 and 51 fall back to the attack target when no target is set; 43 and 45 draw
  // nothing then.
  uint32_t id = c->targetId;
  if (id == 0 && (sub == 46 || sub == 51)) id = c->attackTargetId;
  bichoClient* target = id ? findClientBicho(&theRoomDisplay.bichos, id) : nullptr;
  if (!target || !target->type) return;
  int32_t l, t, r, b;
  // The beam ends at the middle of the target's hit box rather than at its feet.
  bichoTypeHitBox(target->type, whole(target->x), whole(target->y), &l, &t, &r, &b);
  float tx = float(l + r) / 2, ty = float(t + b) / 2;
  // Lightning is a spawned effect, not a stretched sprite, so it returns before the beam image is
  // needed and spawns only on the 50 ms pulse.
  if (sub == 51) {
    if (cycle50ms == 0 && spawningPass())
      spawnFxLightningBolt(curEffectManager, whole(p.cx), whole(p.cy), whole(tx), whole(ty),
                           uint32_t(w->glowColour));
    return;
  }
  t_sprite s;
  if (!beamSprite(s, w)) return;
  float dist = distance2d(p.cx, p.cy, tx, ty);
  float angle = -radToDeg(vectorAngle(tx - p.cx, ty - p.cy));
  float iw = float(s.image->width()), ih = float(s.image->height());
  s.setAlign(0, 2);
  s.setPos(p.cx, p.cy);
  s.setAngle(angle);
  if (sub == 43 || sub == 45) {
    // The image is stretched along its width to span the gap. With a width of 64 and a distance of
    // 160 the full scale is 2.5; subtype 43 at progress 0.5 gets 1.25 and reaches halfway, while
    // 45 spans the whole distance at once.
    s.setPivot(0, ih / 2);
    s.setScaleXY(dist * (sub == 43 ? progress : 1) / iw, 1);
    drawSpriteShadow(roomLight, s);
    return;
  }
  // Transparency for the first and last quarter of the swing: 0.6 at progress 0.1, 0 from 0.25 to
  // 0.75, and 0.6 again at 0.9.
  float fade = 0;
  if (progress < 0.25f) fade = 1 - 4 * progress;
  else if (progress > 0.75f) fade = 4 * (progress - 0.75f);
  s.setScaleXY(dist / iw, 0.5f);
  // The pivot is a quarter of the image height because the beam is drawn at half height, which
  // keeps it centred on its line; the full-height copy below uses half.
  s.setPivot(0, ih / 4);
  if (w->glowColour) s.setColor(uint32_t(w->glowColour));
  s.setAlpha(std::clamp(fade, 0.0f, 1.0f));
  if (w->flightFlags & FLIGHT_MIRRORED) s.setFlipY(1);
  drawSpriteShadow(roomLight, s);
  for (int pass = 0; pass < 2; pass++) {
    t_sprite scrolled = s;
    if (pass == 1) {
      scrolled.setScaleXY(dist / iw, 1);
      scrolled.setPivot(0, ih / 2);
    }
    scrolled.updateVertices();
    // The shift wraps at one image width. At clock 0.5 the first copy is shifted by 0.25 and the
    // second, twice as fast, by 0.5. It is added after updateVertices and to both edges alike, so
    // the image slides without stretching.
    float f = float(std::fmod(double(pass + 1) * double(engineClock.total) * 500, 1000.0) / 1000.0);
    float du = (scrolled.uRight - scrolled.uLeft) * f;
    scrolled.uLeft += du;
    scrolled.uRight += du;
    drawSpriteShadow(roomLight, scrolled);
  }
}

}  // namespace

// Draws the cast item's beam and glow at the weapon points the caller found. An x2 of 0 means
// there is no second point; with two, the centre is their midpoint.
void drawHeldItemEffects(bichoClient* c, float x1, float y1, float x2, float y2) {
  if (!c || !c->type || !drawingPass()) return;
  const itemType* w = castItem(c);
  if (!w) return;
  weaponPoints p{x1, y1, x2, y2, x2 != 0, x1, y1};
  if (p.two) {
    p.cx = (x1 + x2) / 2;
    p.cy = (y1 + y2) / 2;
  }
  // Only the centre moves to the marked pixel; effects drawn at the separate points stay where
  // they were. If the colour is not found, the centre is kept.
  if ((w->flightFlags & FLIGHT_TIP_POINT) && c->heldItemType != 0 && c->weaponSprite.image) {
    float tx, ty;
    if (spriteColorSpot(c->weaponSprite, MARK_WEAPON_TIP, &tx, &ty, 0)) {
      p.cx = tx;
      p.cy = ty;
    }
  }
  const double t = w->extraAttackDelay;
  // No swing duration: the beam stands at its full length.
  float progress = t > 0 ? float((t - c->stateTimer) / t) : 1.0f;
  // Catches a timer that is not finite, which would otherwise spread into the beam's scale and
  // transparency.
  if (!std::isfinite(progress)) progress = 1;
  // The beam comes before the glow, so the glow is laid over its start, and the no-glow flag
  // leaves the beam in place.
  beam(c, w, p, progress);
  if (w->flightFlags & FLIGHT_NO_GLOW) return;
  elementGlow(c, w, p, t, progress);
}
