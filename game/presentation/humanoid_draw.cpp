// Humanoid drawing: the update pass advances and poses the replica; the draw passes show a
// body of one sprite as posed. Jointed and snake bodies show their type's image until their
// drawing is built.
#include "game/presentation/humanoid_draw.h"

#include "game/creatures/bicho.h"
#include "game/creatures/bicho_types.h"
#include "game/presentation/bicho_client.h"
#include "game/presentation/bicho_draw.h"
#include "game/presentation/creature_pose.h"
#include "game/presentation/humanoid_replica.h"
#include "game/world/room_draw.h"

constexpr int LAYER_WEAPON_HAND = 9;
constexpr int LAYER_SHOWN_HAND = 10;
constexpr int LAYER_HEAD = 11;

static void drawSimpleBody(bichoClient* c) {
  if (c->shownItemVisible && c->shownItem && c->shownX != 0) drawPosedSprite(c->shownSprite, 0);
  if (c->shownX != 0 && c->state != BICHO_CASTING) drawPosedSprite(c->layers[LAYER_SHOWN_HAND], 0);
  drawPosedSprite(c->sprite, 0);
  if (c->headImage != 0) drawPosedSprite(c->layers[LAYER_HEAD], 0);
  if (c->weaponVisible && c->heldItemType != 0 && c->weaponX != 0) drawPosedSprite(c->weaponSprite, 0);
  if (c->weaponX != 0 && c->state != BICHO_CASTING) drawPosedSprite(c->layers[LAYER_WEAPON_HAND], 0);
}

void drawHumanoid(bichoClient* c) {
  if (!c->inUse || !c->type || c->state == BICHO_GONE || c->state == BICHO_ASLEEP) return;
  if (roomUpdatePass) {
    updateHumanoidReplica(c);
    return;
  }
  if (c->type->bodyImage == 0) drawSimpleBody(c);
  else drawReplicaLeastBody(c);
}

void drawHumanoidKind30(bichoClient* c) { drawHumanoid(c); }
