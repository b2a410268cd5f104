// Creature pose: body, weapon and shown item of a humanoid replica, snake bodies, the shiver
// shake and the wall crawlers' legs. Everything here runs in the update pass but the crawlers'
// drawing.
#include "game/view/presentation/creature_pose.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/utils.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/move_patterns.h"
#include "game/rules/creatures/movement.h"
#include "game/view/presentation/bicho_client.h"
#include "game/view/presentation/humanoid_skeleton.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_utils.h"
#include "game/rules/base/shared_images.h"
#include "game/view/room/lighting.h"
#include "game/view/room/lit_sprites.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"
#include "game/rules/world/world_map.h"

namespace {

// Status-effect slots the pose reads.
enum {
  FX_BOOST_SIZE_26 = 26, FX_ASLEEP = 32, FX_SHIVER = 68, FX_LONG_REACH = 96,
};

// The face for the busy and ladder states stands this many images after the normal one: headImage
// 1 gives image 0 or image 76.
constexpr int FACES_PER_SET = 76;
constexpr int HAND_IMAGE = 12;
constexpr int LAYER_WEAPON_HAND = 9;
constexpr int LAYER_SHOWN_HAND = 10;
constexpr int LAYER_HEAD = 11;
constexpr int LAYER_NECK = 12;
constexpr uint32_t MARK_SHOWN_HAND = 0xFF0088;
constexpr uint32_t MARK_WEAPON_TIP = 0xFF88FF;
constexpr int HOT_SPOT_NECK = 9;
constexpr int HOT_SPOT_WEAPON_HAND = 10;
constexpr int32_t CARRIED_LIGHT_CLASS = 16;
constexpr int32_t LANTERN_TYPE_ID = 1003;

// Type flag word 1 (displayFlags) and 2 (typeFlags) bits.
constexpr uint32_t DISPLAY_TILTS_SLOWLY = 1u << 1;
constexpr uint32_t DISPLAY_TILTS = 1u << 2;
constexpr uint32_t DISPLAY_STEPS = 1u << 3;
constexpr uint32_t DISPLAY_WEAPON_RAISED = 1u << 4;
constexpr uint32_t DISPLAY_BREATHES = 1u << 8;
constexpr uint32_t DISPLAY_LEGS_STILL = 1u << 11;
constexpr uint32_t TYPE_DEAD_TINT = 1u << 20;

// A scale of 0 counts as not set and gives 1; used as it stands it would shrink the creature to
// nothing.
float typeScale(const bichoType* t) { return t && t->scale != 0 ? t->scale : 1.0f; }

float deg2rad(float d) { return d * 3.14159265f / 180.0f; }

// The images logged as missing, so each is told once.
struct missingImage {
  const bichoType* type;
  const t_idb* database;
  int index;
};
constexpr int MISSING_LOGGED_MAX = 64;
missingImage missingLogged[MISSING_LOGGED_MAX];
int missingCount = 0;

// Poses are rebuilt again and again, so without this table one missing image would fill the log.
// Once 64 entries are stored, further missing images go unlogged.
void logMissing(const bichoType* type, const t_idb* database, int index) {
  for (int i = 0; i < missingCount; i++)
    if (missingLogged[i].type == type && missingLogged[i].database == database && missingLogged[i].index == index)
      return;
  if (missingCount >= MISSING_LOGGED_MAX) return;
  missingLogged[missingCount++] = missingImage{type, database, index};
  const char* name = getIdbName(database);
  logMisc.writeLinef("log_view.txt", USER_FOLDER, "creature %s: no image %d in %s", type ? type->name : "?", index,
                     name ? name : "an image set");
}

}  // namespace

// On failure the image pointers are cleared, so the sprite does not keep the image of an earlier
// pose. Later steps test s.image before they look for spots or draw.
bool setPoseImage(t_sprite& s, t_idb* database, int index, const bichoType* type) {
  if (database && index >= 0 && database->getImage(index)) {
    s.setImage(database, index);
    return true;
  }
  s.image = s.curImage = nullptr;
  s.idb = database;
  logMissing(type, database, index);
  return false;
}

void drawPosedSprite(t_sprite& s, int mode) {
  if (!s.image) return;
  drawSpriteLit(roomLight, s, mode);
}

float bodyBobOffset(const bichoClient* c) {
  if (!clientEffectActive(c, FX_SHIVER) || c->state == BICHO_FROZEN) return 0;
  float duration = c->effectDuration[FX_SHIVER];
  // The duration comes from the stream: none or a negative one shakes nothing.
  if (!(duration > 0)) return 0;
  // The shake fades with the time left: with 1 of 2 seconds remaining the factor is 0.5 and the
  // body moves at most 0.75 pixels to either side. The max keeps a timer below 0 from starting the
  // shake again.
  float left = std::max(0.0f, c->effectTimer[FX_SHIVER] / duration);
  return std::cos(gameTime * 50.0f) * 1.5f * left;
}

// Poses the body, then reads the hand points from its image and picks the item angles;
// computeBodyPose places the items from these. The type must not be null, which computeBodyPose
// checks before the call.
void poseSimpleBody(bichoClient* c) {
  const bichoType* type = c->type;
  float s = typeScale(type);
  float b = bodyBobOffset(c);
  int32_t f = c->facing;
  t_sprite& body = c->sprite;
  body.init();
  body.setPixelSnap(1);
  body.setAlign(2, 1);
  body.setPos(c->x + b, c->y);
  body.setScale(s);
  body.setFlipX(f == -1);
  setPoseImage(body, c->imageSet, c->animFrame, type);
  if (type->displayFlags & DISPLAY_STEPS) {
    if (c->state == BICHO_WALKING) {
      // The body stays at anchorX while one animation frame lasts and jumps to c->x when the frame
      // changes, so the feet do not slide. A walk from x 100 to 104 within one frame shows the
      // body at 100 throughout.
      if (c->animFrame != c->stepFrame) {
        c->stepFrame = c->animFrame;
        c->anchorX = c->x;
      }
      body.setPos(c->anchorX + b, c->y);
    } else {
      // Makes the next walk take a fresh anchor at once instead of starting from an old one.
      c->stepFrame = -1;
    }
  }
  // With vy 100 and facing 1 the body tilts by -20 degrees, or by -5 with the slow bit; when both
  // bits are set the first test wins.
  if (c->state == BICHO_IN_AIR && c->vx != 0) {
    if (type->displayFlags & DISPLAY_TILTS) body.setAngle(c->vy / 5.0f * float(-f));
    else if (type->displayFlags & DISPLAY_TILTS_SLOWLY) body.setAngle(c->vy / 20.0f * float(-f));
  }
  t_sprite& head = c->layers[LAYER_HEAD];
  if (c->headImage != 0) {
    float hx = 0, hy = 0;
    if (body.image && spriteHotSpot(body, HOT_SPOT_NECK, &hx, &hy)) {
      int face = c->headImage - 1;
      if (c->state == BICHO_BUSY || c->state == BICHO_ON_LADDER) face += FACES_PER_SET;
      head.init();
      setPoseImage(head, facesImages, face, type);
      head.setAlign(2, 1);
      head.setPixelSnap(1);
      head.setPos(hx, hy);
      head.setScale(s);
      head.setFlipX(f == -1);
    } else {
      // Without a neck spot the head is put off the screen instead of being left where it last
      // stood.
      head.setPos(-100, -100);
    }
  }
  // 0 stands for a hand that was not found. Without this reset a body that has no image would keep
  // its old hand points, and the tests here and in computeBodyPose would still place items there.
  c->weaponX = c->weaponY = c->shownX = c->shownY = 0;
  if (body.image) {
    spriteHotSpot(body, HOT_SPOT_WEAPON_HAND, &c->weaponX, &c->weaponY);
    spriteColorSpot(body, MARK_SHOWN_HAND, &c->shownX, &c->shownY, 0);
  }
  if (c->state != BICHO_CASTING) {
    if (c->weaponX != 0) {
      t_sprite& hand = c->layers[LAYER_WEAPON_HAND];
      hand.init();
      setPoseImage(hand, c->imageSet, HAND_IMAGE, type);
      hand.setAlign(2, 2);
      hand.setFlipX(f != 1);
      hand.setScale(s);
      hand.setPos(c->weaponX, c->weaponY);
      hand.setPixelSnap(1);
    }
    if (c->shownX != 0) {
      t_sprite& hand = c->layers[LAYER_SHOWN_HAND];
      hand.init();
      setPoseImage(hand, c->imageSet, HAND_IMAGE, type);
      hand.setAlign(2, 2);
      hand.setFlipX(f == 1);
      hand.setScale(s);
      hand.setPos(c->shownX + 1, c->shownY);
      hand.setPixelSnap(1);
    }
  }
  const itemType* held = itemTypeAt(c->heldItemType);
  int32_t heldClass = held ? held->classWord : 0;
  // Later tests override earlier ones, so their order ranks them: item class, then sleep, then
  // aiming. The angles are written for facing 1, and the factor f mirrors them.
  float a = -60.0f * f;
  if (type->displayFlags & DISPLAY_WEAPON_RAISED) a = -95.0f * f;
  if (heldClass == 3) a = 15.0f * f;
  if (heldClass == 4) a = -75.0f * f;
  if (c->state == BICHO_WALKING) {
    // Four phases of a tenth of a second each: timer 0.25 gives phase 2, which swings a class 1
    // item by -13 degrees. Phases 1 and 3 add nothing.
    int p = int(int64_t(10.0f * c->stateTimer) % 4);
    if (heldClass == 1 || heldClass == 2) a += p == 0 ? 13.0f * f : p == 2 ? -13.0f * f : 0;
    if (heldClass == 4) a += p == 0 ? 3.0f * f : p == 2 ? -3.0f * f : 0;
  }
  if (c->mood == 2 || clientEffectActive(c, FX_ASLEEP)) a = -110.0f * f;
  if (c->aimKind == 1) {
    a = 120.0f * f;
    if (heldClass == 3) a = 100.0f * f;
    if (heldClass == 4) a = -90.0f * f;
    if (heldClass == 2) a = -110.0f * f;
    if (held && held->subtype == 5) a = -90.0f * f;
  }
  if (c->aimKind == 2) a = -90.0f * f;
  c->weaponAngle = a;
  // A body of one sprite has no squash animation of its own: the item shows unsquashed.
  c->shownSquash = 1;
  c->shownAngle = 0;
  if (c->offhandItem && c->offhandItem->classWord == CARRIED_LIGHT_CLASS) {
    c->shownAngle = -15.0f * f;
    if (c->offhandItem->id == LANTERN_TYPE_ID) c->shownAngle = float(f);
  }
}

void poseHumanoidKind30(bichoClient* c) {
  humanoidPoseState* pose = c->animState;
  const bichoType* type = c->type;
  float s = typeScale(type);
  float b = bodyBobOffset(c);
  int32_t f = c->facing;
  const animRecord* record = &snakeRest;
  if (c->aimKind == 1 || c->state == BICHO_CASTING) record = &snakeAim1;
  else if (c->aimKind == 2) record = &snakeAim2;
  if (pose) {
    // The angles kept in pose carry over between updates and move towards the record's values, so
    // a change of record bends the snake over gradually instead of at once.
    startAnimRecord(pose, record, c->state, c->aimKind);
    advanceAnimFrame(pose, gameDt);
    float k = animSmoothingSpeed(record);
    pose->neckAngle = approachValue(animValue(record, 0, pose->frame) * f, pose->neckAngle, k);
    float head = animValue(record, 1, pose->frame);
    if (clientEffectActive(c, FX_ASLEEP)) head -= 45;
    pose->headAngle = approachValue(head * f, pose->headAngle, k);
    // Stretches settle on ten times their value, to within a tenth.
    pose->frontForearmStretch =
        approachValue(animValue(record, 2, pose->frame) * 10.0f, pose->frontForearmStretch * 10.0f, k) / 10.0f;
  }
  float neckAngle = pose ? pose->neckAngle : 0;
  float headAngle = pose ? pose->headAngle : 0;
  float stretch = pose ? pose->frontForearmStretch : 1;
  int32_t bodyImage = c->skin != 0 ? c->skin : type->bodyImage;
  // Each snake takes six images in a row: body, neck, resting head, aiming head, the head for the
  // first 0.05 seconds of aim 2, and the dead body. Body image 2 starts at 12, and its dead body
  // is 17.
  int32_t base = 6 * bodyImage;
  float tx = std::trunc(c->x), ty = std::trunc(c->y);

  t_sprite& body = c->layers[0];
  body.init();
  body.setAlign(2, 1);
  bool dead = c->state == BICHO_FROZEN;
  setPoseImage(body, snakeImages, dead ? base + 5 : base, type);
  body.setFlipX(f == -1);
  body.setPos(tx + b, ty);
  float A = type->speedParam5;
  // The wave depends on x, so it changes only as the snake crawls. What w and e add to the width
  // they take from the height.
  float w = pingPong(c->x, 32, A, nullptr);
  float e = (type->displayFlags & DISPLAY_BREATHES) ? 0.05f * std::cos(10.0f * gameTime) : 0.0f;
  if (dead) body.setScale(1);
  else body.setScaleXY((1 + w + e) * s, (1 + A / 2 - w - e) * s);
  float hx = tx, hy = ty;
  // Shifts the body until its spot 5 stands on tx: with tx 100 and the spot at 108 the body goes
  // to 92. The spot's height stays in hy, where the neck is joined.
  if (body.image && spriteHotSpot(body, 5, &hx, &hy)) body.setPos(std::trunc(2 * tx - hx) + b, ty);

  t_sprite& neck = c->layers[LAYER_NECK];
  neck.init();
  neck.setAlign(2, 2);
  setPoseImage(neck, snakeImages, base + 1, type);
  neck.setFlipX(f == -1);
  neck.setPos(tx + b, hy);
  neck.setAngle(neckAngle);
  neck.setScaleXY(s, stretch * s);
  float px = tx + b, py = hy;
  // Read after the neck's angle and stretch are set, so that the head sits on the end of the bent
  // neck.
  if (neck.image) spriteHotSpot(neck, 5, &px, &py);

  t_sprite& head = c->layers[LAYER_HEAD];
  head.init();
  head.setAlign(2, 2);
  int headImage = base + 2;
  if (record == &snakeAim1) headImage = base + 3;
  else if (record == &snakeAim2) headImage = c->stateTimer < 0.05f ? base + 4 : base + 3;
  setPoseImage(head, snakeImages, headImage, type);
  head.setFlipX(f == -1);
  head.setScale(s);
  head.setPos(px, py);
  head.setAngle(headAngle);
}

// The body comes first because it yields the hand points and angles. The weapon and the shown item
// are then hung on those points, each left out when its x is 0. A moveType other than 0 and 30 on
// a type with a bodyImage gets no body pose here.
void computeBodyPose(bichoClient* c) {
  const bichoType* type = c->type;
  if (!type) return;
  c->weaponVisible = c->shownItemVisible = 1;
  c->showItem = 0;
  c->aimAngle = 0;
  float ts = typeScale(type);
  int32_t f = c->facing;
  bichoClient* target = c->targetId ? findClientBicho(&theRoomDisplay.bichos, c->targetId) : nullptr;
  float tx = 0, ty = 0;
  if (target) {
    bool anchored = target->type && target->type->bodyClass == 15;
    tx = anchored ? target->anchorX : target->x;
    ty = anchored ? target->anchorY : target->y;
    c->aimAngle = clampAimAngle(std::trunc(tx - c->x), std::trunc(ty - c->y), f);
    if (f == -1) c->aimAngle -= 180;
  }
  if (type->bodyImage == 0) poseSimpleBody(c);
  else if (type->moveType == 0) poseHumanoid(c);
  else if (type->moveType == 30) poseHumanoidKind30(c);

  const itemType* H = itemTypeAt(c->heldItemType);
  const itemType* shown = c->shownItem;
  if (H && c->weaponX != 0) {
    // showItem swaps the two hands: this sprite takes the shown item and shownSprite the held one.
    // It is cleared above, so a swap lasts only as long as each new pose asks for it.
    const itemType* I = c->showItem && shown ? shown : H;
    t_sprite& w = c->weaponSprite;
    w.init();
    // The weapon is pushed out as the aim goes on: 0.1 seconds give 20 + 2 = 22 pixels, and from
    // 0.13 seconds it stays at 28.
    if (type->bodyImage == 0 && c->aimKind == 2 && H->classWord == 4)
      c->weaponX += float(f) * std::min(26.0f, c->aimTime * 200.0f) + 2.0f * float(f);
    bool mirrored = f == -1;
    if (type->bodyImage != 0 && c->animState && c->animState->record == &animAim2b) mirrored = !mirrored;
    w.setFlipX(mirrored);
    setPoseImage(w, weaponImages, I->imageIndex, type);
    w.setAlign(2, 2);
    if (c->aimKind != 0) {
      if (shown && H->subtype == 6) {
        t_img* img = weaponImages && shown->imageIndex >= 0 ? weaponImages->getImage(shown->imageIndex) : nullptr;
        // Moves the weapon half the shown item's height along the aim: height 20 at angle 0 gives
        // 10 pixels to the right. Facing left h2 is negative and aimAngle has had 180 taken off;
        // the two cancel out, so the shift still follows the aim.
        float h2 = img ? std::trunc(img->height() * float(f) / 2.0f) : 0.0f;
        c->weaponX += std::cos(deg2rad(c->aimAngle)) * h2;
        c->weaponY -= std::sin(deg2rad(c->aimAngle)) * h2;
        c->weaponAngle += c->aimAngle;
      } else if (H->subtype == 11) {
        c->weaponAngle += c->aimAngle;
      }
    }
    if (c->state == BICHO_CASTING && target && target != c)
      c->weaponAngle = -radToDeg(vectorAngle(tx - c->weaponX, ty - c->weaponY)) - 90.0f;
    w.setPixelSnap(1);
    w.setScale(I->spriteScale * ts);
    if (clientEffectActive(c, FX_LONG_REACH) && c->aimKind == 2 && I->subtype == 10) {
      // Tests the map cell (48 by 80 pixels) that lies 50 pixels ahead and 10 up, so the weapon is
      // not lengthened into a wall. From (100, 330) facing right that is column 3, row 4.
      pieza p = piezaAt(theRoomDisplay.terrain.piezas, int(std::trunc((c->x + 50.0f * float(f)) / 48.0f)),
                        int(std::trunc((c->y - 10.0f) / 80.0f)));
      if (!(p & PIEZA_WALL)) {
        w.setScaleY(I->spriteScale * 1.8f * ts);
        float r = deg2rad(-90.0f - c->weaponAngle);
        c->weaponX += 20.0f * std::cos(r);
        c->weaponY += 20.0f * std::sin(r);
      }
    }
    if (clientEffectActive(c, FX_BOOST_SIZE_26) && c->aimKind != 0 && I->subtype == 2)
      w.setScaleX(I->spriteScale * 1.5f * ts);
    w.setAlpha(0);
    w.setAngle(c->weaponAngle);
    w.setPos(c->weaponX, c->weaponY);
    w.setPixelSnap(1);
    // The tip is a point on the placed sprite, so it is looked up only after scale, angle and
    // position are final.
    c->weaponTipX = c->weaponTipY = 0;
    if (w.image) spriteColorSpot(w, MARK_WEAPON_TIP, &c->weaponTipX, &c->weaponTipY, 0);
  }
  if (shown && c->shownX != 0) {
    const itemType* J = c->showItem && H ? H : shown;
    t_sprite& sh = c->shownSprite;
    sh.init();
    setPoseImage(sh, weaponImages, J->imageIndex, type);
    if (c->aimKind != 0 && J->subtype == 6) c->shownAngle += c->aimAngle;
    sh.setFlipX(f == -1);
    sh.setAlign(2, 2);
    sh.setPixelSnap(1);
    sh.setAngle(c->shownAngle);
    // Squash 1 leaves the item's shape as it is; 0.5 halves its width and makes it a tenth taller.
    sh.setScaleXY(c->shownSquash * J->spriteScale * ts, ((1 - c->shownSquash) * 0.2f + 1) * J->spriteScale * ts);
    sh.setPos(c->shownX, c->shownY);
    if (sh.image) sh.updateVertices();
  }
}

// The update pass only moves the creature, with runMovePattern writing through pointers into the
// replica. The draw passes draw the back legs, the body and the front legs in that order, so the
// body covers the back ones.
void drawSpriteCreatureBody(bichoClient* c) {
  const bichoType* type = c->type;
  if (!type) return;
  float scale = typeScale(type);
  if (roomUpdatePass) {
    bichoClientList* list = &theRoomDisplay.bichos;
    int32_t index = list->records && c >= list->records && c < list->records + list->count
                        ? int32_t(c - list->records)
                        : 0;
    runMovePattern(type, &c->state, &c->x, &c->y, &c->anchorX, &c->anchorY, &c->vx, &c->vy, &c->stateTimer,
                   &c->motionExtra1, float(type->patternRate), &theRoomDisplay.terrain, &c->sprite, index, c->effectTimer,
                   0, nullptr, nullptr);
    return;
  }
  c->sprite.setScale(scale);
  drawSpriteCreatureLayers(c, 0);
  // The type record has no lighting mode of its own: mode 0.
  drawPosedSprite(c->sprite, 0);
  drawSpriteCreatureLayers(c, 1);
}

void drawSpriteCreatureLayers(bichoClient* c, int front) {
  const bichoType* type = c->type;
  if (!type || !c->sprite.image) return;
  float scale = typeScale(type);
  bool dead = c->state == BICHO_FROZEN;
  t_sprite leg;
  leg.init();
  int image = type->imageIndex + 1;
  // Dead legs have an image of their own, unless the type has the tint bit; then the living legs
  // are kept and coloured.
  if (dead && !(type->typeFlags & TYPE_DEAD_TINT)) image = type->imageIndex + 3;
  if (!setPoseImage(leg, c->imageSet, image, type)) return;
  if (dead && (type->typeFlags & TYPE_DEAD_TINT)) leg.setColor(0x4040FF);
  float lx = 0, ly = 0;
  spriteHotSpot(c->sprite, 2, &lx, &ly);
  leg.setAlign(2, 2);
  leg.setPos(lx, ly);
  float W = leg.image->width();
  // The surface the crawler clings to, as an angle: kept here, never written back.
  float surface = c->anchorX;
  float a0 = c->sprite.angle;
  float A = 0.4f;
  float p = c->x;
  // Starts the back legs a third of an image width further on, so they do not step together with
  // the front ones.
  if (!front) p += W / 3;
  bool ladder = c->state == BICHO_ON_LADDER;
  if (ladder) {
    A = 0.2f;
    if (!front) {
      p = c->x + W;
      surface = 270;
      a0 = 240;
    } else {
      surface = 90;
      a0 = 120;
    }
  }
  if (!front) leg.setColor(0xC0C0C0);
  bool mirrored = false;
  int s = int(surface);
  // The leg phase has to grow whichever way the creature moves, or the stride would run backwards.
  // Moving left x falls, so 1000 - p is used; on the walls (90 and 270) y is worked in, as 1000 -
  // y going up and y going down.
  if (s == 0) {
    if (c->vx < 0) {
      mirrored = true;
      p = 1000 - p;
    }
  } else if (s == 180) {
    if (c->vx < 0) p = 1000 - p;
    if (c->vx > 0) mirrored = true;
  } else if (s == 90) {
    if (c->vy < 0) p += 1000 - c->y;
    if (c->vy > 0) {
      mirrored = true;
      p += c->y;
    }
  } else if (s == 270) {
    if (c->vy > 0) p += c->y;
    if (c->vy < 0) {
      mirrored = true;
      p += 1000 - c->y;
    }
  }
  float g = mirrored ? -1.0f : 1.0f;
  int falling = 0;
  float w = pingPong(p, W, A, &falling);
  // The lift is greatest in the middle of the stroke: with A 0.4 and w 0.1 it is 0.3, which turns
  // the first leg by 36 degrees.
  float t = A - std::fabs(w);
  bool animated = !(type->displayFlags & DISPLAY_LEGS_STILL);
  // First pair.
  leg.setScaleXY((0.8f + w) * scale, (0.8f - 0.5f * w) * scale);
  leg.setFlipX(mirrored);
  // The falling flag shares the stroke between the pair: this leg lifts while it is 0, the
  // mirrored one while it is set. On a ladder there is no lift and the mirrored leg is not drawn.
  leg.setAngle(animated && !falling && !ladder ? a0 + 120 * g * t : a0);
  drawSpriteLit(roomLight, leg, 1);
  if (!ladder) {
    leg.setFlipX(!mirrored);
    leg.setScaleX((0.8f + w) * scale);
    leg.setAngle(animated && falling ? a0 - 80 * g * t : a0);
    drawSpriteLit(roomLight, leg, 1);
  }
  // Second pair, half a cycle apart.
  float w2 = -w;
  int falling2 = !falling;
  // With w 0.2 this pair is 0.2 wide and 0.9 high while the first is 1.0 by 0.7, both times scale,
  // so one pair draws in as the other spreads.
  leg.setScaleXY((0.4f + w2) * scale, (0.8f - 0.5f * w2) * scale);
  leg.setFlipX(mirrored);
  leg.setAngle(animated && !falling2 && !ladder ? a0 + 100 * g * t : a0);
  drawSpriteLit(roomLight, leg, 1);
  if (!ladder) {
    leg.setFlipX(!mirrored);
    leg.setScaleX((0.4f + w2) * scale);
    leg.setAngle(animated && falling2 ? a0 - 20 * g * t : a0);
    drawSpriteLit(roomLight, leg, 1);
  }
}
