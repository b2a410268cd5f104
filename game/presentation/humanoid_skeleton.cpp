// Humanoid skeleton animation. Least body: the part-image check.
#include "game/presentation/humanoid_skeleton.h"

#include "engine/render/idb.h"
#include "game/shell/resources.h"

int bodyPartImagesExist(int32_t body) {
  if (body < 0 || !partsImages) return 0;
  return int64_t(body) * BODY_PART_IMAGES + BODY_PART_IMAGES <= partsImages->imgs.count;
}
