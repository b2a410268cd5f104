// What the rules ask of the host: the sends a rule makes when it acts on the peers, the match
// banners and the host's save of the game and map. The host's network code fills this record; a
// program without a host (single player, the rules alone) keeps the do-nothing defaults.
#pragma once

#include <cstdint>

struct t_hostLink {
  void (*serverSend)(int target);
  void (*serverSendId)(int id, int target);
  void (*sendTurno)(const uint8_t* stream, int length, int seat);
  void (*sendSave)(int seat, const uint8_t* bytes, int size);
  void (*sendMatchResult)(int team);
  void (*showHostMatchBanner)(int banner);
  void (*saveMpGameAndMap)();
  void (*serverTick)();
  void (*serverFlush)();
};
extern t_hostLink hostLink;
