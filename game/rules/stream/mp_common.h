// gMpCommon: the message buffer every multiplayer message is built in, the field readers over a
// received packet, the message ids, the map header, the multiplayer log and the chat laughs.
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"

constexpr int MP_COMMON_FIRST_CAPACITY = 1000;
constexpr int MP_COMMON_GROWTH = 1024;
constexpr uint8_t MP_PACKET_ID = 131;
constexpr int MP_SEQUENCE_MAX = 100;
// The port of a hosted game; MORVAK_MP_PORT (tests only) takes another.
constexpr int MP_PORT = 61234;
// Digits a number field may hold.
constexpr int MP_NUMBER_DIGITS_MAX = 10;
// What the log keeps in memory before it appends to its file, and the file's size for a run.
constexpr int MP_LOG_MEMORY_MAX = 1024 * 1024;
constexpr int64_t MP_LOG_FILE_MAX = 16 * 1024 * 1024;
// Chat text: units of a line and of the buffer it is read into.
constexpr int MP_CHAT_UNITS_MAX = 192;
constexpr int MP_CHAT_BUFFER_UNITS = 1023;
constexpr int MP_MAP_NAME_MAX = 127;
constexpr int MP_STREAM_MAX = 65536;

enum : uint8_t {
  MPID_PLAYER_ID = 7,
  MPID_TURNO = 8,
  MPID_JOIN_REQUEST = 10,
  MPID_ACCEPT_NEW = 11,
  MPID_ACCEPT_EXISTING = 12,
  MPID_SESSION_REQUEST = 13,
  MPID_SESSION_ID = 14,
  MPID_ROOM_REQUEST = 15,
  MPID_REJECTED = 16,
  MPID_QUIT_REQUEST = 20,
  MPID_DISCONNECT = 21,
  MPID_GAME_ENDED = 22,
  MPID_SAVEGAME = 30,
  MPID_SAVE_ACK = 31,
  MPID_SAVE_DISK_ERROR = 32,
  MPID_SAVE_REQUEST = 33,
  MPID_SAVE_CORRUPTED = 34,
  MPID_CHAT = 40,
  MPID_MAP_HEADER = 50,
  MPID_MAP_PIECE = 51,
  MPID_PING = 60,
  MPID_PING_ACK = 61,
  MPID_RESYNC_REQUEST = 80,
  MPID_MATCH_RESULT = 90,
  MPID_REJOIN = 91,
  MPID_SAVE_AND_EXIT = 92,
  MPID_QUIT = 93,
  MPID_LOBBY_REQUEST = 100,
  MPID_LOBBY_INFO = 101,
  MPID_LOBBY_LIST = 102,
  MPID_LOBBY_LINE = 103,
  MPID_LOBBY_ENTRY = 103,
  MPID_LOBBY_LEAVE = 105,
  MPID_KICK = 106,
};

// Reasons of MPID_DISCONNECT.
enum : uint8_t {
  MP_REASON_QUIT = 1,
  MP_REASON_EXPELLED = 2,
  MP_REASON_CLOSED = 3,
  MP_REASON_FULL = 4,
  MP_REASON_NEEDS_PASSWORD = 5,
  MP_REASON_WRONG_PASSWORD = 6,
  MP_REASON_HOST_OLDER = 8,
  MP_REASON_HOST_NEWER = 9,
};

struct t_mpCommon {
  uint8_t* data;
  int32_t length;
  int32_t capacity;
  int32_t mpSequence;
  int32_t logOpen;
};
extern t_mpCommon gMpCommon;

// Allocates the first buffer ("gMpCommon msg"); the last step of loading.
void initMpCommon(t_mpCommon* common);
// Closes the log and releases the buffer.
void freeMpCommon(t_mpCommon* common);

// ---- building (the message in gMpCommon)
void mpMsgBegin();
void mpPutByte(uint8_t byte);
void mpPutBytes(const void* bytes, int n);
void mpPutNumber(int32_t value);
void mpPutString(const char* text);
void mpPutWString(const wchar* text);
void mpPutBlock(const void* bytes, int n);
// A whole chat message from this sender, host's or client's: the line as given, cut by the caller.
void mpBuildChat(int32_t senderId, const wchar* line, uint32_t colour, int beep, int scope);
// The map header of the accept messages.
struct mpMapHeader {
  int32_t mapType;  // 0, 1 built in; 2, 3 downloaded
  char fileName[MP_MAP_NAME_MAX + 1];
  int32_t checksum, size, mapId, mode, pvp, mapIndex, session;
};
void mpPutMapHeader(const mpMapHeader& header);

// ---- reading: a cursor over a received packet that knows its end. A failed read marks the
// cursor failed; every later read fails too.
struct mpCursor {
  const uint8_t* at;
  const uint8_t* end;
  bool failed;
};
inline mpCursor mpCursorOver(const uint8_t* data, int length) { return {data, data + (length > 0 ? length : 0), false}; }
inline int mpBytesLeft(const mpCursor& c) { return int(c.end - c.at); }
// The byte, 0 (and failed) past the end.
uint8_t mpGetByte(mpCursor& c);
// True when the next byte is that byte (it is taken).
bool mpExpectByte(mpCursor& c, uint8_t byte);
bool mpGetBytes(mpCursor& c, void* destination, int n);
// "[digits]" with an optional '-': at most 10 digits and a value within i32. No '[' fails with
// the cursor unmoved; "[]" and "[-]" read 0.
bool mpGetNumber(mpCursor& c, int32_t* value);
// True when the whole field was read and terminated in the buffer (the length must be below
// the capacity).
bool mpGetString(mpCursor& c, char* buffer, int capacity);
bool mpGetWString(mpCursor& c, wchar* buffer, int capacityUnits);
// A block of at most max bytes into the destination: its length, or -1 (logged) for a missing
// or bad length or a block running past the packet.
int getBuffer(mpCursor& c, uint8_t* destination, int max);

// ---- the multiplayer log, under the per-user folder
void mpOpenLog(const char* fileName);
void mpCloseLog();
void mpLogLine(const char* text);
void mpLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Bytes the log file took this run and the lines left out past its cap (tests).
int64_t mpLogFileBytes();
int64_t mpLogLinesLeftOut();

// A laugh when the text after a name's ": " is "XD" or "LOL" (any case).
void chatSoundEasterEgg(const wchar* text);
bool chatLineLaughs(const wchar* text);

// The port multiplayer uses: MP_PORT, or MORVAK_MP_PORT when set to a valid port.
int mpPort();
