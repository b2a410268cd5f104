// The records of one seat's state stream: queued messages one per stream, the quest log.
#include <memory>
#include <string>

#include "game/rules/characters/history.h"
#include "game/rules/characters/player_sync.h"
#include "game/rules/characters/quest_types.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/stream/sync_buffer.h"
#include "tests/common/test_support.h"

namespace {
std::string B(uint8_t v) { return {char(SYNC_TAG_BYTE), char(v), char(SYNC_END_BYTE)}; }
std::string S(int v) { return {char(SYNC_TAG_SHORT), char(v), char(v >> 8), char(SYNC_END_SHORT)}; }
std::string I(uint32_t v) {
  return {char(SYNC_TAG_INT), char(v), char(v >> 8), char(v >> 16), char(v >> 24), char(SYNC_END_INT)};
}
// The length counts 16-bit units, not bytes: "Hi" gives S(2) and then the four bytes H, 0, i, 0.
std::string W(const char* ascii) {
  std::string units;
  for (const char* p = ascii; *p; p++) units += std::string{*p, 0};
  int n = int(units.size() / 2);
  return char(SYNC_TAG_WSTRING) + S(n) + units + char(SYNC_END_WSTRING);
}

struct StreamFixture : ::testing::Test {
  std::unique_ptr<syncBuffer> stream = std::make_unique<syncBuffer>();
  std::unique_ptr<playerMessageQueue> queue = std::make_unique<playerMessageQueue>();
  void SetUp() override { clearPlayerMessageQueue(*queue); }
  // The writer is given no buffer, so the reset must come first: it selects this stream and
  // empties it of the previous record.
  std::string pass() {
    resetSyncBuffer(stream.get());
    writeQueuedMessage(*queue);
    return std::string(reinterpret_cast<char*>(stream->data), size_t(stream->cursor));
  }
};
}  // namespace

TEST_F(StreamFixture, QueuedMessagesGoOutOnePerStreamInTheirRecords) {
  queueMessageId(*queue, 300);
  queueMessageText(*queue, u"Hi", 0xFF8080);
  queueLogroUnlock(*queue, 9);
  queueMessageKind8(*queue, 4);
  queuePlayerMessage(*queue, 2, MESSAGE_KIND_CREDITS);
  const std::string expected[] = {
      B(20) + B(21) + S(300) + B(2) + B('E'),
      B(31) + W("Hi") + I(0xFF8080) + B('E'),
      B(34) + B(9) + B('E'),
      B(40) + B(4) + B('E'),
      B(13) + B(2),
  };
  for (const std::string& record : expected) EXPECT_EQ(pass(), record);
  // Sending does not lower the count. It stays at five until a pass finds nothing left to send.
  EXPECT_EQ(queue->count, 5);
  EXPECT_EQ(pass(), "");  // nothing left: the queue starts again from its first entry
  EXPECT_EQ(queue->count, 0);
  queueMessageKind4(*queue, 7);
  EXPECT_EQ(pass(), B(20) + B(21) + S(7) + B(4) + B('E'));
}

TEST_F(StreamFixture, QuestLogRecordListsActiveAndDoneQuests) {
  auto log = std::make_unique<questLog>();
  clearQuestLog(log.get());
  log->activeCount = 1;
  log->active[0].type = &questTypes.records[3];
  // Seven counters are set, 10 to 16, but the record carries six: after 15 come the tracked byte 1
  // and the mark 0, and 16 must not appear.
  for (int k = 0; k < 7; k++) log->active[0].counters[k] = 10 + k;
  log->active[0].tracked = 1;
  log->active[0].mark = 0;
  log->doneCount = 2;
  log->done[0] = 17;
  log->done[1] = 18;
  log->dirty = 1;
  resetSyncBuffer(stream.get());
  writeQuestLogMsg(*log);
  std::string got(reinterpret_cast<char*>(stream->data), size_t(stream->cursor));
  EXPECT_EQ(got, B(12) + B(1) + B(3) + B(10) + B(11) + B(12) + B(13) + B(14) + B(15) + B(1) + B(0) + B(2) +
                     S(17) + S(18) + B('E'));
  EXPECT_EQ(log->dirty, 0);
}
