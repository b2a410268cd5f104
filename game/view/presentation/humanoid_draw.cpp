// Humanoid drawing: bodies of one sprite, jointed bodies layer by layer in front or back view,
// the weapon with its element glows, the shown item, the marks of a frozen body, and the snake
// bodies with their tongue. The light map is sampled once per body (at the torso) and its
// shadow computed once; every further layer reuses them.
#include "game/view/presentation/humanoid_draw.h"

#include <cmath>

#include "engine/core/clock.h"
#include "engine/core/random.h"
#include "engine/core/utils.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/view/effects/effect_manager.h"
#include "game/view/effects/hit_effects.h"
#include "game/view/effects/magic_effects.h"
#include "game/view/effects/room_effects.h"
#include "game/view/effects/view_random.h"
#include "game/view/presentation/bicho_client.h"
#include "game/view/presentation/bicho_lights.h"
#include "game/view/presentation/bicho_overlays.h"
#include "game/view/presentation/creature_pose.h"
#include "game/view/presentation/humanoid_replica.h"
#include "game/view/presentation/humanoid_skeleton.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_utils.h"
#include "game/rules/base/shared_images.h"
#include "game/view/base/sound.h"
#include "game/view/room/emitters.h"
#include "game/view/room/lighting.h"
#include "game/view/room/lit_sprites.h"
#include "game/view/room/room_draw.h"

namespace {

// These values index bichoClient::layers. frozenMarks reads the same array by bare number (1, 2,
// 5, 7, 9 and 11 are front upper arm, front forearm, front thigh, back thigh, weapon hand and
// head), so reordering the list moves its marks to other limbs.
enum {
  L_TORSO, L_FRONT_UPPER_ARM, L_FRONT_FOREARM, L_BACK_UPPER_ARM, L_BACK_FOREARM, L_FRONT_THIGH, L_FRONT_SHIN,
  L_BACK_THIGH, L_BACK_SHIN, L_WEAPON_HAND, L_SHOWN_HAND, L_HEAD, L_NECK, L_ROBE,
};
// Status-effect slots as clientEffectActive takes them.
enum {
  FX_TONGUE_STILL_30 = 30, FX_ASLEEP = 32, FX_TONGUE_STILL_40 = 40, FX_TONGUE_STILL_44 = 44,
  FX_TONGUE_STILL_48 = 48, FX_BLINKS_RED = 63, FX_SHIVER = 68, FX_HOT_HANDS = 69, FX_COLD_HANDS = 70,
  FX_SLOWED = 73, FX_COLD_HANDS_95 = 95, FX_HOT_HANDS_97 = 97, FX_HOT_HANDS_101 = 101,
};

constexpr int LIT = 0;  // the type record has no lighting mode of its own
constexpr int LIT_ONE = 1;
constexpr uint32_t DEAD_TINT = 0x4040FF;
constexpr uint32_t BLINK_TINT = 0xFF0000;
constexpr int FALLEN_IMAGE = 42, FALLEN_IMAGE_MOOD_9 = 93;
constexpr int STATUS_ICON_HEAD = 156;
constexpr int HAND_GLOW = 21;
constexpr int ICE_MARK = 37;
constexpr int ORB = 6;
constexpr int TONGUE = 28;
// The MARK_ colours are looked up inside an item's picture with spriteColorSpot, which gives the
// place of the mark in the room. Glows and lights are hung on those places, so they follow the
// weapon as it turns.
constexpr uint32_t MARK_WEAPON_TIP = 0xFF88FF;
constexpr uint32_t MARK_BLADE = 0x00FFFF;
constexpr uint32_t MARK_BLADE_HOT = 0xFF8800;
constexpr uint32_t MARK_BOW = 0x90F98B;
constexpr int32_t SPELL_UNLIT = 1 << 16;
constexpr int32_t FLIGHT_NO_HAND = 1 << 27;
constexpr uint32_t BEHAVIOUR_SECOND_WEAPON = 1u << 10;
constexpr uint32_t DISPLAY_TONGUE = 1u << 0;

// True when none of the three special passes runs. Timers that must advance once per frame are
// tied to it.
bool mainPass() { return !roomUpdatePass && !silhouettePass && !highlightPass; }

// Means the frozen state. A fallen body is a different state, which drawHumanoid handles earlier
// with a single image.
bool dead(const bichoClient* c) { return c->state == BICHO_FROZEN; }

// A type can have a body image and still fail this test, when its pose state is absent or partBase
// is negative. drawHumanoid then draws nothing, while a type without a body image takes the
// one-sprite path.
bool jointed(const bichoClient* c) { return c->type->bodyImage != 0 && c->animState && c->animState->partBase >= 0; }

bool backView(const bichoClient* c) { return jointed(c) && c->animState->backView; }

// The plain form of drawHumanoidLayer: no colour mask and no emitter particles. The vertices are
// refreshed first because the pose may have moved the sprite since they were computed.
void litLayer(t_sprite& s, int mode) {
  if (!s.image) return;
  s.updateVertices();
  drawSpriteLit(roomLight, s, mode);
}

// An fx image centred at (x, y), put unlit with the creature's transparency.
void fxAt(int image, float x, float y, float scale, float transparency, uint32_t colour) {
  if (!fxImages || !fxImages->getImage(image)) return;
  t_sprite s;
  s.init();
  s.setImage(fxImages, image);
  s.setAlign(2, 2);
  s.setPos(x, y);
  s.setScale(scale);
  s.setAlpha(transparency);
  s.setColor(colour);
  drawSpriteShadow(roomLight, s);
}

// A copy of the item sprite showing the next image, in the item's overlay colour.
void colourOverlay(const t_sprite& item, const itemType* type) {
  if (!type || type->layerColour == 0 || roomUpdatePass || silhouettePass || !item.image || !item.idb) return;
  // The sprite holds a pointer into the image list, so the index is found by pointer distance: an
  // item showing image 12 takes its overlay from image 13.
  int index = int(item.image - item.idb->imgs.list) + 1;
  if (!item.idb->getImage(index)) return;
  t_sprite copy = item;
  copy.setImage(item.idb, index);
  copy.setColor(uint32_t(type->layerColour));
  drawSpriteShadow(roomLight, copy);
}

// Cold also sets hot, so one test decides whether there is a glow, and cold wins the colour when
// both effects run. Slots 97 and 101 light the weapon hand and leave the shown hand dark.
void handGlow(const bichoClient* c, const t_sprite& hand, bool weaponHand) {
  bool cold = clientEffectActive(c, FX_COLD_HANDS) || clientEffectActive(c, FX_COLD_HANDS_95);
  bool hot = clientEffectActive(c, FX_HOT_HANDS) || cold;
  if (weaponHand) hot = hot || clientEffectActive(c, FX_HOT_HANDS_97) || clientEffectActive(c, FX_HOT_HANDS_101);
  if (!hot || !hand.image) return;
  // The size swings between 0.2 and 0.4 on the engine clock.
  fxAt(HAND_GLOW, hand.x, hand.y, 0.3f + 0.1f * std::cos(10 * engineClock.total), 0.5f, cold ? 0x0000FF : 0xFF0000);
}

void drawShownItem(bichoClient* c) {
  // A shownX of 0 stands for "no place for this hand", so nothing is drawn; weaponX is used the
  // same way for the other hand.
  if (!c->shownItemVisible || !c->shownItem || c->shownX == 0 || !c->shownSprite.image) return;
  bool drawing = !roomUpdatePass && !silhouettePass;
  t_sprite& s = c->shownSprite;
  // Glows go before the item and particles after it, so the item lies between them. An unlit item
  // is put in the drawing passes alone and so leaves nothing in the silhouette pass, while a lit
  // item is drawn there too.
  if (drawing) drawEmitterGlows(c->state, s, 0);
  if (c->shownItem->spellFlags & SPELL_UNLIT) {
    if (drawing) putSprite(s);
  } else {
    drawSpriteLit(roomLight, s, LIT_ONE);
  }
  colourOverlay(s, c->shownItem);
  if (drawing) drawEmitterParticles(c->state, s, uint32_t(c->shownItem->glowColour), 0);
}

void drawShownHand(bichoClient* c) {
  if (c->shownX == 0) return;
  t_sprite& hand = c->layers[L_SHOWN_HAND];
  // With this flag the second hand shows the weapon's current picture at the weapon's angle, but
  // keeps its own position. It therefore relies on the pose having prepared weaponSprite first.
  if ((c->type->behaviourFlags & BEHAVIOUR_SECOND_WEAPON) && c->weaponSprite.image) {
    hand.setAngle(c->weaponSprite.angle);
    hand.setImage(c->weaponSprite.idb, int(c->weaponSprite.image - c->weaponSprite.idb->imgs.list));
  }
  if (!hand.image) return;
  litLayer(hand, LIT_ONE);
  drawEmitterParticles(c->state, hand, 2, 0);
  handGlow(c, hand, false);
}

void drawLowerBody(bichoClient* c) {
  humanoidPoseState* p = c->animState;
  // A robe replaces the thighs and the front shin: the back shin goes first and the robe covers
  // it. In the world editor the robe is ignored and the four leg parts are drawn, back leg before
  // front leg.
  if (p->robe != 0 && !editModeWorld) {
    litLayer(c->layers[L_BACK_SHIN], LIT);
    drawHumanoidLayer(c, c->layers[L_ROBE], LIT);
  } else {
    for (int layer : {L_BACK_THIGH, L_BACK_SHIN, L_FRONT_THIGH, L_FRONT_SHIN}) drawHumanoidLayer(c, c->layers[layer], LIT);
  }
}

void drawHeadAndIcons(bichoClient* c) {
  // In the silhouette pass drawHumanoid has already drawn the torso, to get the shadow that the
  // other layers reuse, so it is left out here.
  if (!silhouettePass) drawHumanoidLayer(c, c->layers[L_TORSO], LIT);
  t_sprite& head = c->layers[L_HEAD];
  litLayer(head, LIT);
  // The icons are placed from a copy of the head that shows one fixed image, which leaves the real
  // head sprite untouched. If that image is absent, the head's own image serves.
  t_sprite icons = head;
  if (weaponImages && weaponImages->getImage(STATUS_ICON_HEAD)) icons.setImage(weaponImages, STATUS_ICON_HEAD);
  drawBichoStatusIcons(c, icons);
}

// The two marks of colour on the weapon sprite; false when the first is missing.
bool bladeSpots(t_sprite& w, uint32_t colour, float p[4]) {
  // Zero means "mark not found". Callers test p[2] for the second mark, so the array must be
  // cleared before the lookups.
  p[0] = p[1] = p[2] = p[3] = 0;
  if (!w.image) return false;
  spriteColorSpot(w, colour, &p[0], &p[1], 0);
  spriteColorSpot(w, colour, &p[2], &p[3], 1);
  return p[0] != 0;
}

void elementEffects(bichoClient* c, const itemType* H) {
  float T = engineClock.total, G = gameTime;
  // The previous element counts as well, because the replica keeps it until elementFade reaches 0.
  auto has = [&](int e) { return c->heldElement == e || c->previousElement == e; };
  bool bow = H->subtype == 6;
  t_sprite& w = c->weaponSprite;
  // While a bow is being aimed its marks are sought on the shown item's sprite, otherwise on the
  // weapon's.
  t_sprite& markSprite = bow && c->aimKind != 0 ? c->shownSprite : w;
  float marks[4] = {0, 0, 0, 0};
  bool haveMarks = bow && bladeSpots(markSprite, MARK_BOW, marks);
  auto atMarks = [&](int image, float scale, float transparency, uint32_t colour) {
    if (!haveMarks) return;
    fxAt(image, marks[0], marks[1], scale, transparency, colour);
    if (marks[2] != 0) fxAt(image, marks[2], marks[3], scale, transparency, colour);
  };
  float blade[4];
  bool haveBlade = bladeSpots(w, MARK_BLADE, blade);
  // Elements 16, 9, 7, 60 and 61: a coloured glow over the weapon; the last of them wins.
  uint32_t C = 0;
  // A held element is required here, so these glows stop at once when the item loses its element.
  // The table order decides between two matches: with 16 held and 9 as the previous element, both
  // match and the colour is 0xB47BD5.
  if (c->heldElement != 0) {
    static const struct { int element; uint32_t colour; } GLOWS[] = {
        {16, 0xFFFFFF}, {9, 0xB47BD5}, {7, 0xF85500}, {60, 0xFFFF00}, {61, 0xCEACE8}};
    for (auto& g : GLOWS)
      if (has(g.element)) C = g.colour;
  }
  if (C != 0) {
    if (bow) {
      atMarks(29, 0.2f + 0.1f * std::cos(10 * T), 0.5f, C);
      addEffectLight(curEffectManager, int32_t(c->weaponX), int32_t(c->weaponY), C, 0);
    } else if (fxImages && fxImages->getImage(ORB)) {
      t_sprite g = w;
      g.setImage(fxImages, ORB);
      g.setPos(c->weaponTipX, c->weaponTipY);
      g.setAlpha(0.25f + 0.1f * std::cos(10 * G));
      g.setColor(C);
      // The distance is divided by the sprite's scale to get it in the picture's own pixels. Marks
      // 40 pixels apart at scale 1 give d = 40: an orb scale of 0.8, or 0.4 by 0.96 for subtype 1.
      float d = haveBlade && blade[2] != 0 ? std::fabs(blade[3] - blade[1]) / w.scaleY : 0;
      if (!haveBlade) g.setScale(0.3f);
      else if (H->subtype == 1) g.setScaleXY(0.5f * d / 50, 1.2f * d / 50);
      else g.setScale(d / 50);
      drawSpriteShadow(roomLight, g);
    }
  }
  float hot[4];
  bool haveHot = bladeSpots(w, MARK_BLADE_HOT, hot);
  if (has(10)) {
    if (bow) {
      atMarks(29, 0.2f + 0.1f * std::cos(10 * T), 0.5f, 0xFF0000);
      addEffectLight(curEffectManager, int32_t(c->weaponX), int32_t(c->weaponY), 0xF92424, 0);
    } else if (haveHot) {
      // One ember for each 4 pixels between the marks, counted along both axes, and at most 5.
      // Marks 12 across and 4 down apart give 4 embers, at 0, 1/4, 1/2 and 3/4 of the way. Marks
      // closer than 4 pixels give n = 0, and the loop that divides by n does not run.
      int n = std::min(5, int(std::trunc(0.25f * (std::fabs(hot[2] - hot[0]) + std::fabs(hot[3] - hot[1])))));
      for (int i = 0; i < n; i++) {
        float t = float(i) / float(n);
        effectRecord* e = spawnFxEmber(curEffectManager, int32_t(hot[0] + (hot[2] - hot[0]) * t),
                                       int32_t(hot[1] + (hot[3] - hot[1]) * t), 3);
        if (e) e->alphaFrom = 0.7f, e->alphaTo = 1;
      }
      addEffectLight(curEffectManager, int32_t(hot[0]), int32_t(hot[1]), 0xF19801, 0);
    }
  }
  if (has(11) && haveHot) {
    addEffectLight(curEffectManager, int32_t((hot[0] + hot[2]) / 2), int32_t((hot[1] + hot[3]) / 2), 0x0198F1, 0);
    // The two coordinates draw separate random numbers, so the point falls anywhere in the box
    // spanned by the marks, not just on the line between them.
    float qx = hot[0] + (hot[2] - hot[0]) * randomUpTo(1), qy = hot[1] + (hot[3] - hot[1]) * randomUpTo(1);
    if (viewRnd(10) == 0) spawnFxGlowBlue(curEffectManager, int32_t(qx), int32_t(qy));
    if (viewRnd(20) == 0) spawnFxShard(curEffectManager, qx, qy, 0, 0, 0, 4);
  }
  if (has(12) && haveBlade) {
    float mx = (blade[0] + blade[2]) / 2, my = (blade[1] + blade[3]) / 2;
    // Stays 0 while element 12 is held. Once it is lost, elementFade runs from 1 down to 0 and
    // this value rises: at elementFade 0.25 the fade is 0.75, and drawFxGlow gets 0.875.
    float fade = c->previousElement == 12 && c->heldElement != 12 ? 1 - c->elementFade : 0;
    addEffectLight(curEffectManager, int32_t(mx), int32_t(my), 0xFFFFFF, fade);
    drawFxGlow(mx, my, 0.5f + 0.5f * fade, 1.5f);
  }
  if (has(14)) {
    float scale = 0.85f + 0.15f * std::cos(10 * T);
    if (bow) {
      atMarks(67, scale, 0, 0xFFFFFF);
      addEffectLight(curEffectManager, int32_t(c->weaponX), int32_t(c->weaponY), 0x90FF01, 0);
    } else if (haveBlade) {
      float mx = (blade[0] + blade[2]) / 2, my = (blade[1] + blade[3]) / 2;
      fxAt(67, mx, my, scale, 0, 0xFFFFFF);
      addEffectLight(curEffectManager, int32_t(mx), int32_t(my), 0x90FF01, 0);
    }
  }
}

void aimOrb(bichoClient* c, const itemType* H) {
  const itemType* K = H->linkedItemType;
  // The orb belongs to aim kind 1 and takes its colour from the linked item type, not from the
  // held item.
  if (c->aimKind != 1 || !K) return;
  uint32_t colour = 0;
  switch (K->damageType) {
    case 9: colour = 0xB47BD5; break;
    case 7: colour = 0xF85500; break;
    case 8: colour = 0x2E3D9F; break;
    case 14: case 16: colour = 0xFFFFFF; break;
    default:
      if (K->effectId != 0 && K->glowColour != 0) colour = uint32_t(K->glowColour);
      break;
  }
  // Colour 0 means no orb: damage types outside the list show one only if the linked type has both
  // an effect and a glow colour.
  if (colour == 0) return;
  float ox = 0, oy = 0;
  if (!c->weaponSprite.image || !spriteColorSpot(c->weaponSprite, MARK_WEAPON_TIP, &ox, &oy, 0)) return;
  // During the first half second of aiming the orb grows from 0 to 1, for example 0.5 at 0.25
  // seconds. After that it pulses quickly between 0.35 and 0.55.
  float scale = 2 * c->aimTime <= 0.5f * 2 && c->aimTime <= 0.5f ? 2 * c->aimTime : 0.45f + 0.1f * std::cos(60 * engineClock.total);
  fxAt(ORB, ox, oy, scale, 0, colour);
}

// Returns whether the weapon hand is hidden by the held item.
bool drawWeapon(bichoClient* c) {
  const itemType* H = itemTypeAt(c->heldItemType);
  // Returning false when there is no weapon to draw lets the caller still show the bare hand.
  if (!c->weaponVisible || !H || c->weaponX == 0) return false;
  lightMap* lm = roomLight;
  float transparency = lm ? lm->creatureTransparency : 0;
  if (lm) {
    // The weapon does not take the torso's light. The flag stays off afterwards, so the weapon
    // hand drawn next is lit on its own too; drawHumanoid clears it at the end in either case.
    lm->reuseLight = 0;
    // With this shadow setting the weapon is drawn without the creature's transparency. The light
    // map is shared, so the value saved above is put back before returning.
    if (lm->secondShadow == 1) lm->creatureTransparency = 0;
  }
  if (c->weaponSprite.image) drawSpriteLit(roomLight, c->weaponSprite, LIT_ONE);
  colourOverlay(c->weaponSprite, H);
  if (!silhouettePass && !roomUpdatePass) elementEffects(c, H);
  if (!silhouettePass && !roomUpdatePass) aimOrb(c, H);
  if (lm) lm->creatureTransparency = transparency;
  return (H->flightFlags & FLIGHT_NO_HAND) != 0;
}

void iceMark(float x, float y, uint32_t tint) {
  if (!fxImages || !fxImages->getImage(ICE_MARK) || !roomLight) return;
  t_sprite s;
  s.init();
  s.setImage(fxImages, ICE_MARK);
  s.setAlign(2, 0);
  s.setPos(x, y);
  // The tint lives on the shared light map. The caller's value is restored so that one mark's
  // shade does not colour what is drawn next.
  uint32_t keep = roomLight->creatureTint;
  roomLight->creatureTint = tint;
  drawSpriteLit(roomLight, s, LIT);
  roomLight->creatureTint = keep;
}

void frozenMarks(bichoClient* c) {
  t_sprite* L = c->layers;
  auto shown = [&](int layer) { return L[layer].image != nullptr; };
  if (shown(L_FRONT_UPPER_ARM)) iceMark(L[1].x, L[1].y - 3, DEAD_TINT);
  // This mark sits halfway between the two arm parts, so both must have an image; a missing part
  // would leave a meaningless position.
  if (shown(L_FRONT_UPPER_ARM) && shown(L_FRONT_FOREARM))
    iceMark((L[1].x + L[2].x) / 2, (L[1].y + L[2].y) / 2 + 3, 0x6060FF);
  if (shown(L_FRONT_FOREARM)) iceMark(L[2].x, L[2].y + 3, 0x6060FF);
  if (shown(L_WEAPON_HAND)) iceMark(L[9].x, L[9].y + 3, 0x2020FF);
  if (shown(L_HEAD)) {
    iceMark(L[11].x, L[11].y - 3, DEAD_TINT);
    iceMark(L[11].x - 4, L[11].y, DEAD_TINT);
    iceMark(L[11].x + 4, L[11].y, 0x3030FF);
  }
  // A robed body shows no thighs: their marks are left out.
  bool legs = !(c->animState && c->animState->robe != 0 && !editModeWorld);
  if (legs && shown(L_FRONT_THIGH)) iceMark(L[5].x, L[5].y + 6, 0x3030FF);
  if (legs && shown(L_BACK_THIGH)) iceMark(L[7].x, L[7].y + 3, 0x3030FF);
  if (c->heldItemType != 0 && c->weaponSprite.image) {
    // The weapon's two marks are tested separately, so a picture with just one of them still gets
    // one ice mark.
    for (int k = 0; k < 2; k++) {
      float mx = 0, my = 0;
      if (spriteColorSpot(c->weaponSprite, MARK_BLADE_HOT, &mx, &my, k)) iceMark(mx, my, DEAD_TINT);
    }
  }
}

}  // namespace

void drawHumanoidLayer(bichoClient* c, t_sprite& s, int mode) {
  if (!s.image) return;
  s.updateVertices();
  drawSpriteLit(roomLight, s, mode);
  humanoidPoseState* p = c->animState;
  // Masks exist for the shared body parts, at a fixed distance of BODY_PART_IMAGES after the part
  // itself. Layers from another image set, and bodies with tint 0, skip this step.
  if (p && p->tint != 0 && partsImages && s.idb == partsImages) {
    int mask = int(s.image - partsImages->imgs.list) + BODY_PART_IMAGES;
    // A body without masks is drawn without them.
    if (partsImages->getImage(mask)) {
      // The same quad: only the image and the colour change.
      t_sprite copy = s;
      copy.image = &partsImages->imgs.list[mask];
      copy.selectImage();
      setCornerColours(copy, p->tint, p->tint, p->tint, p->tint);
      drawSpriteLit(roomLight, copy, mode);
    }
  }
  // A frozen body gives off no particles. A slowed one marks its particles as excludable.
  if (!dead(c)) drawEmitterParticles(c->state, s, 1, clientEffectActive(c, FX_SLOWED) ? EMITTER_EXCLUDABLE : 0);
}

bool blinksRed(const bichoClient* c) { return c->playerId != 0 && clientEffectActive(c, FX_BLINKS_RED); }

void drawHumanoid(bichoClient* c) {
  if (!c->inUse || !c->type || c->state == BICHO_GONE || c->state == BICHO_ASLEEP) return;
  // The update pass advances and poses the replica and draws nothing. The later passes depend on
  // the sprites it leaves behind.
  if (roomUpdatePass) {
    updateHumanoidReplica(c);
    return;
  }
  lightMap* lm = roomLight;
  // A fallen body is one image and returns before the tint is set, so neither blinking nor frost
  // colours it.
  if (c->state == BICHO_FALLEN) {
    int image = c->mood == 9 ? FALLEN_IMAGE_MOOD_9 : FALLEN_IMAGE;
    if (!miscImages || !miscImages->getImage(image)) return;
    t_sprite s;
    s.init();
    s.setImage(miscImages, image);
    s.setAlign(2, 1);
    s.setPos(c->x, c->y + 3);
    drawSpriteLit(lm, s, LIT);
    return;
  }
  uint32_t tint = 0;
  // The blink switches every tenth of a second of game time: at 12.34 the count is 123, odd, so
  // the body is red; at 12.41 it is 124 and the body has its normal colours. The frozen tint below
  // overrides the blink.
  if (blinksRed(c) && int64_t(std::trunc(10 * gameTime)) % 2 != 0)
    tint = BLINK_TINT;
  if (dead(c)) tint = DEAD_TINT;
  if (lm) lm->creatureTint = tint;

  bool layered = jointed(c);
  if (c->type->bodyImage != 0 && !layered) {
    // A jointed body whose parts are missing is not drawn.
    if (lm) lm->creatureTint = 0;
    return;
  }
  // The one-sprite body goes down first, with items and hands drawn over it. In the silhouette
  // pass the shadow it produced is then kept for the layers that follow.
  if (!layered) {
    drawPosedSprite(c->sprite, LIT);
    drawBichoStatusIcons(c, c->sprite);
    if (!silhouettePass && c->headImage != 0) drawPosedSprite(c->layers[L_HEAD], LIT);
    if (silhouettePass && lm) lm->reuseShadow = 1;
  } else {
    c->sprite.setPos(c->x, c->y);
    c->sprite.updateVertices();
    // The torso has to come before the other layers in both branches, since it supplies the shadow
    // or the light they reuse. Outside the silhouette pass this is the measuring draw;
    // drawHeadAndIcons draws the torso again at its proper depth, over the legs.
    if (silhouettePass) {
      litLayer(c->layers[L_TORSO], LIT);
      if (lm) lm->reuseShadow = 1;
    } else if (lm) {
      lm->measure = 1;
      litLayer(c->layers[L_TORSO], LIT);
      lm->measure = 0;
      lm->reuseLight = 1;
    }
  }
  // Drawn ahead of the limbs, so on a jointed body the arms, legs and torso cover the shown item.
  drawShownItem(c);
  bool back = backView(c);
  // Front view runs from far to near: back arm, shown hand, legs, torso and head, front arm, then
  // weapon and weapon hand.
  if (layered && !back) {
    drawHumanoidLayer(c, c->layers[L_BACK_UPPER_ARM], LIT);
    drawEmitterParticles(c->state, c->layers[L_BACK_UPPER_ARM], 0, 0);
    drawHumanoidLayer(c, c->layers[L_BACK_FOREARM], LIT);
    drawEmitterParticles(c->state, c->layers[L_BACK_FOREARM], 1, 0);
  }
  // The simple body shows no hands while it casts.
  if (!back && (layered || c->state != BICHO_CASTING)) drawShownHand(c);
  if (layered && !back) {
    drawLowerBody(c);
    drawHeadAndIcons(c);
    drawHumanoidLayer(c, c->layers[L_FRONT_UPPER_ARM], LIT);
    drawHumanoidLayer(c, c->layers[L_FRONT_FOREARM], LIT);
  } else if (layered) {
    // Seen from behind, arms and hands go first so that the legs, torso and head cover them. Both
    // hands are drawn here, which is why the later hand steps skip the back view.
    for (int layer : {L_BACK_FOREARM, L_BACK_UPPER_ARM, L_FRONT_FOREARM, L_FRONT_UPPER_ARM})
      drawHumanoidLayer(c, c->layers[layer], LIT);
    drawHumanoidLayer(c, c->layers[L_WEAPON_HAND], LIT_ONE);
    drawHumanoidLayer(c, c->layers[L_SHOWN_HAND], LIT_ONE);
    drawLowerBody(c);
    drawHeadAndIcons(c);
  }
  bool handHidden = drawWeapon(c);
  // The weapon hand goes over the weapon so that it appears to grip it, unless the item's flag
  // hides the hand.
  if ((!back || !layered) && c->weaponX != 0 && !handHidden && (layered || c->state != BICHO_CASTING)) {
    t_sprite& hand = c->layers[L_WEAPON_HAND];
    if (hand.image) {
      litLayer(hand, LIT_ONE);
      handGlow(c, hand, true);
    }
  }
  if (c->state == BICHO_CASTING) drawHeldItemEffects(c, c->weaponX, c->weaponY, c->shownX, c->shownY);
  if (dead(c)) frozenMarks(c);
  // These settings are shared by whatever is drawn next, so they are cleared only after the frozen
  // marks, the last step that uses them.
  if (lm) {
    lm->creatureTint = 0;
    lm->reuseShadow = 0;
    lm->reuseLight = 0;
  }
}

void drawHumanoidKind30(bichoClient* c) {
  if (!c->inUse || !c->type) return;
  if (roomUpdatePass) {
    updateHumanoidReplica(c);
    return;
  }
  lightMap* lm = roomLight;
  t_sprite& head = c->layers[L_HEAD];
  const itemType* w = itemTypeAt(c->weaponType);
  // The casting orb is drawn before the snake, so the body and head lie over it. It needs the
  // head's hot spot 6; without it there is no orb.
  if (c->state == BICHO_CASTING && w && head.image) {
    float hx = 0, hy = 0;
    if (spriteHotSpot(head, 6, &hx, &hy)) {
      uint32_t colour = 0xB47BD5;
      switch (w->damageClass) {
        case 18: colour = 0xF85500; break;
        case 19: colour = 0x2E3D9F; break;
        case 21: colour = 0xFFFFFF; break;
        case 22: colour = 0x00FF00; break;
        case 23: case 24: colour = 0xFFFF00; break;
        case 25: colour = 0x953735; break;
        default: break;
      }
      // The cast timer counts down, so the orb grows as it runs out: scale 0 at one second left,
      // 0.2 at 0.2 seconds, 0.25 at the end.
      fxAt(ORB, hx, hy, std::min(0.35f, (1 - c->stateTimer) / 4), 0, colour);
    }
  }
  drawPosedSprite(c->layers[L_TORSO], LIT_ONE);
  // A frozen snake stops here: no neck, head, icons or tongue.
  if (dead(c)) return;
  // Neck and head take the body's light.
  int32_t reuse = lm ? lm->reuseLight : 0;
  // Reuse is switched on only if the body had an image, since otherwise no light was sampled for
  // this snake. The former setting returns after the head.
  if (lm && c->layers[L_TORSO].image) lm->reuseLight = 1;
  drawPosedSprite(c->layers[L_NECK], LIT_ONE);
  drawPosedSprite(head, LIT_ONE);
  if (lm) lm->reuseLight = reuse;
  drawBichoStatusIcons(c, head);

  if (!(c->type->displayFlags & DISPLAY_TONGUE)) return;
  // Leaving here also holds the tongue's timer, which resumes where it stopped when the effect
  // ends.
  for (int e : {FX_ASLEEP, FX_TONGUE_STILL_30, FX_TONGUE_STILL_40, FX_TONGUE_STILL_44, FX_TONGUE_STILL_48, FX_SHIVER})
    if (clientEffectActive(c, e)) return;
  // rendererValue outlives the records: downloadHumanoid carries it over and resets it to 0 when
  // the slot gets another creature id.
  float& t = c->rendererValue;
  // The timer runs once per frame, in the main pass; the other passes show the same tongue.
  if (mainPass()) {
    float before = t;
    t -= gameDt;
    // A new round lasts 4 to 7 seconds, and the tongue shows during its last 2. The sound plays in
    // the one frame in which the timer crosses 2.
    if (t < 0) t = 4 + randomUpTo(3);
    else if (before >= 2 && t < 2)
      playSoundAt(gameSound.named[4], int32_t(std::trunc(c->x)), int32_t(std::trunc(c->y)), 0, 0);
  }
  if (t >= 2 || !head.image || !fxImages || !fxImages->getImage(TONGUE)) return;
  float tx = 0, ty = 0;
  if (!spriteHotSpot(head, 8, &tx, &ty)) return;
  // The tongue slides out, stays and slides back: scale 0.5 at t = 1.75, full size from 1.5 down
  // to 0.5, and 0.5 again at t = 0.25.
  float k = t > 1.5f ? 2 * (2 - t) : t >= 0.5f ? 1 : 2 * t;
  t_sprite s;
  s.init();
  s.setImage(fxImages, TONGUE);
  s.setAlign(2, 2);
  s.setPos(tx, ty);
  s.setScale(k);
  s.setFlipX(c->facing == -1);
  // Flipping the picture 20 times a second makes the tongue flicker.
  s.setFlipY(int64_t(std::trunc(20 * engineClock.total)) % 2 != 0);
  drawSpriteShadow(lm, s);
}
