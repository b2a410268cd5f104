// The shared multiplayer message buffer. The message codec that writes into it comes later.
#include "game/multiplayer/mp_common.h"

#include "engine/core/alloc.h"

t_mpCommon gMpCommon;

void initMpCommon(t_mpCommon* common) {
  freeMpCommon(common);
  common->data = static_cast<uint8_t*>(palloc(MP_COMMON_FIRST_CAPACITY, "gMpCommon msg", true));
  common->capacity = MP_COMMON_FIRST_CAPACITY;
  common->size = 0;
}

void freeMpCommon(t_mpCommon* common) {
  if (common->data) pfree2(common->data, 0);
  common->data = nullptr;
  common->size = common->capacity = 0;
}
