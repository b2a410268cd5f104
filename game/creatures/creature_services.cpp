// Creature services: light exposure; the casts, the body image and the sai use are least bodies
// whose calls are logged.
#include "game/creatures/creature_services.h"

#include "game/creatures/bicho.h"
#include "game/creatures/step_calls.h"

#include <cmath>

#include "game/characters/bag.h"
#include "game/characters/item_types.h"
#include "game/world/decorations.h"
#include "game/world/room_cache.h"
#include "game/world/sai_types.h"
#include "game/world/world_map.h"
#include "engine/core/clock.h"

// Works out how lit a creature is and keeps the answer in the creature, so repeated calls cost
// nothing until the stored value is made negative again. A carried light settles it at 100;
// otherwise the creatures, decorations and sais of the room are tried in turn and the strongest
// single light wins, without adding lights up. The other services log their call or do nothing.
item* launchBichoSpell(bicho* b) {
  recordStepCall(CALL_LAUNCH_SPELL, b);
  return nullptr;
}

void updateBodyImage(bicho* b) { recordStepCall(CALL_BODY_IMAGE, b); }

void finishSaiUse(bicho* b) { recordStepCall(CALL_FINISH_SAI_USE, b, 0, b ? b->busyKind : 0); }

void castCurrentSpell(bicho*) {}

namespace {

constexpr int32_t ITEM_CLASS_LIGHT = 16;
constexpr float CARRIED_LIGHT_RADIUS = 150.0f;
constexpr float DECO_LIGHT_RADIUS = 300.0f;

bool carriesALight(const bicho* b) {
  if (b->carriesLight) return true;
  if (!b->bag) return false;
  for (int i = 0; i < b->bag->count; i++) {
    const item& it = b->bag->items[i];
    // A light in the bag counts only while worn.
    if (it.state == ITEM_WORN && it.type && it.type->classWord == ITEM_CLASS_LIGHT) return true;
  }
  return false;
}

// 100 - d x 100 / radius with d truncated to whole pixels, held to 0..100.
int32_t lightValue(float dx, float dy, float radius) {
  // With radius 150 and a distance of 75.9, d is 75 and the value is 100 - 50 = 50; from the
  // radius outwards it is 0.
  const double d = std::trunc(std::hypot(double(dx), double(dy)));
  if (!std::isfinite(d) || radius <= 0) return 0;
  const double v = 100.0 - std::trunc(d * 100.0 / double(radius));
  return v < 0 ? 0 : v > 100 ? 100 : int32_t(v);
}

int32_t regionAt(const roomTerrain* terrain, float x, float y) {
  // The comparisons are negated as a whole so that NaN fails too, and the bounds keep the casts to
  // int32_t in range.
  if (!terrain || !(x > -1.0e6f && x < 1.0e6f && y > -1.0e6f && y < 1.0e6f)) return -1;
  return tileTypeAtPixel(*terrain, int32_t(x), int32_t(y));
}

bool decoShownNow(const decoItem& d) { return decoBlinkShown(d.flags, int64_t(engineClock.total)); }

}  // namespace

int32_t lightExposure(bicho* b) {
  if (b->lightExposure >= 0) return b->lightExposure;
  int32_t best = 0;
  if (carriesALight(b)) {
    best = 100;
  } else {
    // A roomIndex outside the cache falls back to the current room.
    room* r = b->roomIndex >= 0 && b->roomIndex < rooms.count ? &rooms.slots[b->roomIndex] : curRoom;
    auto take = [&](int32_t v) { best = v > best ? v : best; };
    if (r) {
      for (int i = 0; i < r->bichos.count; i++) {
        const bicho* o = r->bichos.bichos[i];
        // The creature itself is not skipped: while casting, its own light 30 px ahead gives it
        // 100 - 20 = 80.
        if (o->region != b->region || !(o->state == BICHO_CASTING || carriesALight(o))) continue;
        const float aheadX = o->x + (o->facing == -1 ? -30.0f : 30.0f);
        take(lightValue(aheadX - b->x, o->y - b->y, CARRIED_LIGHT_RADIUS));
      }
      const float eyeX = b->x, eyeY = b->y - 20;
      if (r->decos && r->decos->items && decoTypes.types)
        for (int i = 0; i < r->decos->count; i++) {
          const decoItem& d = r->decos->items[i];
          if (d.type < 0 || d.type >= decoTypes.count) continue;
          const uint32_t kind = decoTypes.types[d.type].lightKind;
          if (kind < 1 || kind > 9 || !decoShownNow(d)) continue;
          if (regionAt(b->roomTerrain, d.x, d.y) != b->region) continue;
          take(lightValue(d.x - eyeX, d.y - eyeY, DECO_LIGHT_RADIUS));
        }
      for (int i = 0; i < r->sais.count; i++) {
        const sai& s = r->sais.sais[i];
        if (s.type < 0 || s.type >= saiTypes.count) continue;
        const saiType& t = saiTypes.records[s.type];
        // A lamp in state 0 is out; other kinds shine in whatever state they are.
        if (t.lightRadius == 0 || (t.kind == SAI_LAMP && s.state == 0)) continue;
        if (regionAt(b->roomTerrain, float(s.x), float(s.y)) != b->region) continue;
        take(lightValue(float(s.x) - eyeX, float(s.y) - eyeY, float(t.lightRadius)));
      }
    }
  }
  b->lightExposure = best;
  return best;
}
bicho* findCompanion(const bicho*) { return nullptr; }
bicho* findChargeTarget(const bicho*, int32_t) { return nullptr; }
