// The small steps every spawner's recipe is written in: a record of an image with its life,
// its transparency range, and the view's random numbers.
#pragma once

#include <cstdint>

#include "game/view/effects/effect_manager.h"
#include "game/view/effects/view_random.h"
#include "game/rules/base/shared_images.h"

// A record of kind at (x, y) showing image of the database (left without one when the database
// lacks it), life = total life = life. The manager must exist.
inline effectRecord* fxRecord(t_effectManager* m, float x, float y, t_idb* db, int32_t image, float life,
                              int32_t kind = FX_KIND_PARTICLE) {
  effectRecord* e = spawnEffect(m, x, y, kind);
  setFxImage(e, db, image);
  e->life = e->totalLife = life;
  return e;
}
inline effectRecord* fxImage(t_effectManager* m, float x, float y, int32_t image, float life,
                             int32_t kind = FX_KIND_PARTICLE) {
  return fxRecord(m, x, y, fxImages, image, life, kind);
}
inline void fxAlpha(effectRecord* e, float from, float to) {
  e->alphaFrom = from;
  e->alphaTo = to;
}
// [0, n) in steps of 0.01, and the generator's value modulo n, from the view's own numbers.
inline float fxR(float n) { return viewRandomUpTo(n); }
inline int32_t fxRand(int32_t n) { return n > 0 ? viewRand() % n : 0; }
