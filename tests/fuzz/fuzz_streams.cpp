// The fuzzing entries of what peers send: the state stream's codec in peer mode, the room
// update into the room display, the frame messages, the creature replica readers and the
// multiplayer records block. Every input arrives as a peer's message would.
#include <cstring>
#include <memory>

#include "game/rules/characters/players.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_sync.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/creatures/fx_records.h"
#include "game/rules/characters/mp_records.h"
#include "game/view/presentation/bicho_client.h"
#include "game/session/loop/game.h"
#include "game/session/shell/game_view.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/view/room/room_display.h"
#include "game/rules/world/world_map.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

syncBuffer* peerBuffer() {
  static std::unique_ptr<syncBuffer> b = std::make_unique<syncBuffer>();
  return b.get();
}

// ---- the codec: every value read by the tag that stands at the cursor

fuzzOutcome syncStream(const uint8_t* data, size_t size) {
  if (size == 0) return FUZZ_REFUSED;
  syncBuffer* b = peerBuffer();
  // The first byte is the length a block read asks for, as a reader that knows its record would.
  int blockLength = data[0];
  if (!syncReceive(b, data + 1, int(size - 1))) return FUZZ_REFUSED;
  uint8_t block[256];
  wchar text[64];
  while (!b->failed && b->cursor < b->limit) {
    switch (b->data[b->cursor]) {
      case SYNC_TAG_BYTE: syncGetByte(b); break;
      case SYNC_TAG_SHORT: syncGetShort(b); break;
      case SYNC_TAG_INT: syncGetInt(b); break;
      case SYNC_TAG_FLOAT: syncGetFloat(b); break;
      case SYNC_TAG_BYTES: syncGetBytes(b, block, blockLength); break;
      case SYNC_TAG_WSTRING: syncGetWString(b, text, 64); break;
      case SYNC_RECORD_END: syncExpectEnd(b); break;
      default: syncGetByte(b); break;
    }
  }
  return b->failed ? FUZZ_REFUSED : FUZZ_ACCEPTED;
}

void syncSeeds(std::vector<fuzzBytes>& out) {
  fuzzBytes s = fuzzStreamBytes([](syncBuffer* b) {
    syncPutByte(b, 7);
    syncPutShort(b, -3);
    syncPutInt(b, 123456);
    syncPutFloat(b, 2.5f);
    uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    syncPutBytes(b, block, 8);
    syncPutWString(b, u"hola");
    syncPutByte(b, SYNC_RECORD_END);
  });
  s.insert(s.begin(), 8);
  out.push_back(s);
}

// ---- the creature chunk as the sample's world writes it: one creature of every type

void writeSampleCreatures(syncBuffer* b, bool withTag) {
  fuzzLoadSampleTypes();
  auto room = std::make_unique<roomBichoList>();
  initRoomBichoList(room.get(), nullptr);
  forceFullSync = 1;
  beginBichoSyncPass();
  int n = bichoTypes.count < 30 ? bichoTypes.count : 30;
  for (int i = 0; i < n; i++) {
    // A type without an image set goes out as set 255, which the view refuses.
    if (bichoTypes.records[i].imageSet < 0) continue;
    bicho* c = addNewBicho(room.get(), 100 + 25 * i, 300, i);
    if (c) c->typeCopy = bichoTypes.records[i];
  }
  int start = b->cursor;
  writeRoomBichosSync(room.get());
  if (!withTag && b->cursor > start) {
    // The reader is called after the chunk's id.
    std::memmove(b->data + start, b->data + start + 3, size_t(b->cursor - start - 3));
    b->cursor -= 3;
  }
  releaseRoomBichos(room.get());
  forceFullSync = 0;
}

fuzzOutcome bichoReplicas(const uint8_t* data, size_t size) {
  fuzzLoadSampleWorld();
  syncBuffer* b = peerBuffer();
  if (!syncReceive(b, data, int(size))) return FUZZ_REFUSED;
  gameMode = 2;
  bool ok = downloadBichoList(b, theRoomDisplay.bichos);
  // What the view does with the list next: the local body's place and the boss poses.
  for (int i = 0; ok && i < theRoomDisplay.bichos.count; i++) {
    bichoClient* c = &theRoomDisplay.bichos.records[i];
    if (c->partCount > 0) {
      bossPose pose;
      loadBossPose(c, &pose, &theRoomDisplay.bichos);
    }
    for (int slot = 0; slot < 4; slot++) (void)clientEffectValue(c, slot);
  }
  gameMode = 0;
  return ok ? FUZZ_ACCEPTED : FUZZ_REFUSED;
}

void bichoSeeds(std::vector<fuzzBytes>& out) {
  out.push_back(fuzzStreamBytes([](syncBuffer* b) { writeSampleCreatures(b, false); }));
}

// ---- the room update and the frame messages around it

fuzzOutcome roomUpdate(const uint8_t* data, size_t size) {
  fuzzLoadSampleWorld();
  syncBuffer* b = peerBuffer();
  if (!syncReceive(b, data, int(size))) return FUZZ_REFUSED;
  gameMode = 2;
  int ok = downloadRoomDisplay(theRoomDisplay);
  gameMode = 0;
  return ok ? FUZZ_ACCEPTED : FUZZ_REFUSED;
}

void roomUpdateHead(syncBuffer* b) {
  syncPutByte(b, 6);
  syncPutByte(b, 7);
  syncPutByte(b, 0);
  syncPutByte(b, 1);
}

void roomSeeds(std::vector<fuzzBytes>& out) {
  out.push_back(fuzzStreamBytes([](syncBuffer* b) {
    roomUpdateHead(b);
    syncPutByte(b, CHUNK_PIEZAS);
    syncPutByte(b, 1);
    syncPutByte(b, 3);
    syncPutByte(b, 2);
    syncPutInt(b, 0);
    writeSampleCreatures(b, true);
    syncPutByte(b, ROOM_UPDATE_END);
  }));
  // The effect events of a strike and a death: the spark, the number, the splash, the parts.
  out.push_back(fuzzStreamBytes([](syncBuffer* b) {
    roomUpdateHead(b);
    static Registro reg;
    clearRegistro(&reg);
    recordFxBichoTypeBurst(&reg, 300, 440, 0, 1, 1);
    recordFxFloatingNumber(&reg, 300, 420, 7, 30, 1, 0);
    recordFxSplash(&reg, 300, 440, 38, 0xA01010, 0x602020, 1, 116);
    recordFxBodyParts(&reg, 300, 440, 1, -1);
    recordFxLocalBurst(&reg, 300, 440, 1, 4242);
    writeRegistro(&reg);
    syncPutByte(b, ROOM_UPDATE_END);
  }));
  // The start room's sais: its lamp lit, its lever pulled.
  out.push_back(fuzzStreamBytes([](syncBuffer* b) {
    roomUpdateHead(b);
    syncPutByte(b, CHUNK_SAIS);
    syncPutByte(b, 2);
    syncPutByte(b, 2);
    const int32_t records[2][3] = {{2, 504, 240}, {8, 120, 480}};
    for (int i = 0; i < 2; i++) {
      syncPutByte(b, uint8_t(i));
      syncPutShort(b, records[i][0]);
      syncPutInt(b, uint32_t(records[i][1]));
      syncPutInt(b, uint32_t(records[i][2]));
      syncPutByte(b, 1);
      syncPutInt(b, uint32_t(10 + i));
      syncPutByte(b, SYNC_RECORD_END);
    }
    syncPutByte(b, ROOM_UPDATE_END);
  }));
}

fuzzOutcome frameMessages(const uint8_t* data, size_t size) {
  fuzzLoadSampleWorld();
  static bool viewReady = false;
  if (!viewReady) {
    initGameView(&theGameView);
    viewReady = true;
  }
  gameView* view = &theGameView;
  if (size == 0 || size > SYNC_BUFFER_SIZE - 1) return FUZZ_REFUSED;
  if (!syncReceive(&view->frame, data, int(size))) return FUZZ_REFUSED;
  view->frame.data[size < SYNC_BUFFER_SIZE ? size : SYNC_BUFFER_SIZE - 1] = 0;
  gameMode = 2;
  int taken = processFrameMessages(view);
  // The camera follows the local body the frame may have placed.
  if (localReplica) setWorldView(view, 0, 0, 1);
  gameMode = 0;
  return taken ? FUZZ_ACCEPTED : FUZZ_REFUSED;
}

void frameSeeds(std::vector<fuzzBytes>& out) {
  out.push_back(fuzzStreamBytes([](syncBuffer* b) {
    syncPutByte(b, 1);        // full
    syncPutInt(b, 5);         // frame counter
    syncPutByte(b, 2);        // the room update
    roomUpdateHead(b);
    writeSampleCreatures(b, true);
    syncPutByte(b, ROOM_UPDATE_END);
    syncPutByte(b, 20);       // a HUD event
    syncPutByte(b, 21);
    syncPutShort(b, 40);
    syncPutByte(b, 3);
    syncPutByte(b, SYNC_RECORD_END);
    syncPutByte(b, 31);       // a message line
    syncPutWString(b, u"hola");
    syncPutInt(b, 0xFFFFFF);
    syncPutByte(b, SYNC_RECORD_END);
    syncPutByte(b, 34);
    syncPutByte(b, 2);
    syncPutByte(b, SYNC_RECORD_END);
    syncPutByte(b, 30);       // the lifts: one platform
    syncPutByte(b, 1);
    syncPutByte(b, 1);
    for (float v : {144.0f, 300.0f, 160.0f, 400.0f, 100.0f}) syncPutFloat(b, v);
    syncPutByte(b, 0);
    syncPutShort(b, 12);
  }));
}

// ---- the multiplayer records: the host's block to a client, a client's record to the host

fuzzOutcome mpRecords(const uint8_t* data, size_t size) {
  if (size == 0) return FUZZ_REFUSED;
  syncBuffer* b = peerBuffer();
  if (!syncReceive(b, data + 1, int(size - 1))) return FUZZ_REFUSED;
  bool ok = (data[0] & 1) ? readMpPlayerRecord(data[0] >> 1 & 7) : readMpGlobalBlock(mpPlayerRecords);
  return ok && !b->failed ? FUZZ_ACCEPTED : FUZZ_REFUSED;
}

void mpSeeds(std::vector<fuzzBytes>& out) {
  initMpPlayerRecords();
  fuzzBytes block = fuzzStreamBytes([](syncBuffer*) { writeMpGlobalBlock(mpPlayerRecords, 2, true); });
  // The reader is called after the '#' id.
  if (block.size() > 3) block.erase(block.begin(), block.begin() + 3);
  block.insert(block.begin(), 0);
  out.push_back(block);
  mpPlayerRecords.seats[1].protaId = 3;
  fuzzBytes own = fuzzStreamBytes([](syncBuffer*) { writeMpPlayerRecord(mpPlayerRecords.seats[1]); });
  if (own.size() > 3) own.erase(own.begin(), own.begin() + 3);
  own.insert(own.begin(), 3);
  out.push_back(own);
}

}  // namespace

FUZZ_PEER_ENTRY(sync_stream, syncStream, syncSeeds);
FUZZ_PEER_ENTRY(bicho_replicas, bichoReplicas, bichoSeeds);
FUZZ_PEER_ENTRY(room_update, roomUpdate, roomSeeds);
FUZZ_PEER_ENTRY(frame_messages, frameMessages, frameSeeds);
FUZZ_PEER_ENTRY(mp_records, mpRecords, mpSeeds);
