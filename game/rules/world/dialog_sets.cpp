// Dialog sets: paragraph storage and the "CDLG" chunk of map files.
#include "game/rules/world/dialog_sets.h"

#include <bit>
#include <cstring>

#include "engine/core/alloc.h"
#include "engine/core/error.h"
#include "engine/core/utils.h"
#include "engine/files/file.h"
#include "game/rules/stream/chunk_tags.h"
#include "game/rules/base/game_text.h"
#include "game/rules/world/map_file.h"
#include "game/rules/world/world_map.h"

void clearDialog(dialog& d) { std::memset(static_cast<void*>(&d), 0, sizeof(d)); }
void clearDialogSet(dialogSet& set) { std::memset(static_cast<void*>(&set), 0, sizeof(set)); }

// Newest first, for the same reason as the map's lists (see freeMapContents).
void freeDialog(dialog& d) {
  if (d.slots && !d.borrowed) {
    for (int i = d.slotCount - 1; i >= 0; i--)
      if (d.slots[i]) pfree2(d.slots[i], 3110);
    pfree2(d.slots, 3111);
  }
  d.slots = nullptr;
  d.borrowed = 0;
  d.slotCount = 0;
}
void freeDialogSet(dialogSet& set) {
  for (int i = DIALOG_SET_SIZE - 1; i >= 0; i--) freeDialog(set.dialogs[i]);
}

int isDialogEmpty(const dialog& d) {
  if (!d.slots) return 1;
  for (int i = 0; i < d.slotCount; i++)
    if (d.slots[i]) return 0;
  return 1;
}
int isDialogSetEmpty(const dialogSet& set) {
  for (const dialog& d : set.dialogs)
    if (!isDialogEmpty(d)) return 0;
  return 1;
}

wchar** dialogSlots(dialog& d) {
  if (d.borrowed) {
    // Every paragraph a full block, as setDialogParagraph writes in place.
    wchar** own = pallocArray<wchar*>(DIALOG_LANGUAGE_MAX, "dialog slots");
    for (int i = 0; i < d.slotCount; i++)
      if (const wchar* text = d.slots[i]) {
        own[i] = pallocArray<wchar>(DIALOG_PARAGRAPH_BLOCK, "dialog paragraph");
        wcopy(own[i], DIALOG_PARAGRAPH_MAX + 1, text);
      }
    d.slots = own;
    d.borrowed = 0;
  }
  if (!d.slots) d.slots = pallocArray<wchar*>(DIALOG_LANGUAGE_MAX, "dialog slots");
  d.slotCount = DIALOG_LANGUAGE_MAX;
  return d.slots;
}

void setDialogParagraph(dialog& d, const wchar* text, int slot) {
  if (slot < 0 || slot >= DIALOG_LANGUAGE_MAX) return;
  wchar*& p = dialogSlots(d)[slot];
  if (!p) p = pallocArray<wchar>(DIALOG_PARAGRAPH_BLOCK, "dialog paragraph");
  wcopy(p, DIALOG_PARAGRAPH_MAX + 1, text);
}

const wchar* getDialogParagraph(const dialog& d, int slot) {
  if (slot != -1) return dialogParagraph(d, slot);
  for (int i = 0; d.slots && i < d.slotCount; i++)
    if (d.slots[i]) return d.slots[i];
  return nullptr;
}

namespace {

// After requireMapBytes: the units are there.
void readUnits(qv_cursorRead& in, wchar* to, int n) {
  if (in.p) {
    copyShortBytes(to, in.p, size_t(n) * 2);
    in.p += size_t(n) * 2;
  } else {
    in.file.exchangeU16s(to, n);
  }
}

// The block that slot's paragraph of kept units is read into: the dialog's table made (or, on a
// chain, carved long enough for the slot) first. Null for a slot above the last, whose text is
// read and dropped.
wchar* paragraphBlock(dialog& d, uint8_t slot, int kept, void** listChain) {
  if (slot >= DIALOG_LANGUAGE_MAX) return nullptr;
  if (!d.slots && !listChain) {
    d.slots = pallocArray<wchar*>(DIALOG_LANGUAGE_MAX, "dialog slots");
    d.slotCount = DIALOG_LANGUAGE_MAX;
  } else if (!d.slots || (d.borrowed && slot >= d.slotCount)) {
    // A carved table reaches the slot just read: slots come in their order, so most dialogs
    // carve one table of a language or two, not one of twenty.
    wchar** table = carveChainArray<wchar*>(*listChain, slot + 1, "dialog slots", false);
    int from = 0;
    if (d.slots) {
      std::memcpy(static_cast<void*>(table), d.slots, sizeof(wchar*) * d.slotCount);
      from = d.slotCount;
    }
    // The slots from the old table's end up to this one are empty: nearly always one or two,
    // stored as such rather than through a call to memset.
    if (slot - from < 2) {
      table[from] = nullptr;
      table[slot] = nullptr;
    } else {
      for (int i = from; i <= slot; i++) table[i] = nullptr;
    }
    d.slots = table;
    d.slotCount = uint8_t(slot + 1);
    d.borrowed = 1;
  }
  wchar*& p = d.slots[slot];
  // Not cleared: a paragraph is read up to its end, which the reader writes. A carved one fits
  // its text alone, so a slot read again takes a new one.
  if (listChain && d.borrowed)
    p = carveChainArray<wchar>(*listChain, kept + 1, "dialog paragraph", false);
  else if (!p)
    p = pallocArray<wchar>(DIALOG_PARAGRAPH_BLOCK, "dialog paragraph", false);
  return p;
}

// The saver stores only the dialogs that hold text, numbered from 0 in their order, and of each
// only its filled slots.
void writeDialogSet(dialogSet& set, qv_file& file) {
  int count = 0;
  for (const dialog& d : set.dialogs)
    if (!isDialogEmpty(d)) count++;
  int8_t countByte = int8_t(count);
  file.exchange(countByte);
  int next = 0;
  for (int k = 0; k < count; k++) {
    while (isDialogEmpty(set.dialogs[next])) next++;
    dialog& d = set.dialogs[next++];
    int8_t number = int8_t(k);
    file.exchange(number);
    file.exchange(d.flag);
    uint8_t n = 0;
    for (int i = 0; d.slots && i < d.slotCount; i++)
      if (d.slots[i]) n++;
    file.exchange(n);
    int slot = -1;
    for (int i = 0; i < n; i++) {
      do slot++;
      while (!d.slots[slot]);
      uint8_t slotByte = uint8_t(slot);
      file.exchange(slotByte);
      uint32_t length = uint32_t(wlen(d.slots[slot]));
      file.exchange(length);
      file.exchangeU16s(d.slots[slot], int(length));
    }
  }
}

[[gnu::always_inline]] inline uint32_t readDialogSet(dialogSet& set, qv_cursorRead& in, bool knownEmpty,
                                                    void** listChain) {
  if (!knownEmpty) {
    // One pass over the set: whatever it held is released and its flags cleared.
    for (dialog& d : set.dialogs) {
      freeDialog(d);
      d.flag = 0;
    }
  }
  const int count = in.get<int8_t>();
  requireMapBytes(in, int64_t(count > 0 ? count : 0) * 3);
  uint32_t met = 0;  // the numbers read so far; every other dialog is empty by now
  for (int k = 0; k < count; k++) {
    const int number = in.get<int8_t>();
    if (number < 0 || number >= DIALOG_SET_SIZE) {
      in.sync();
      appError("map is damaged");
    }
    dialog& d = set.dialogs[number];
    // A number met twice replaces the earlier texts rather than mixing with them.
    if (met >> number & 1) freeDialog(d);
    met |= 1u << number;
    d.flag = in.get<int8_t>();
    const int n = in.get<uint8_t>();
    for (int i = 0; i < n; i++) {
      const uint8_t slot = in.get<uint8_t>();
      const uint32_t length = in.get<uint32_t>();
      requireMapBytes(in, int64_t(length) * 2);
      const int kept = length > uint32_t(DIALOG_PARAGRAPH_MAX) ? DIALOG_PARAGRAPH_MAX : int(length);
      wchar scratch[DIALOG_PARAGRAPH_MAX + 1];
      wchar* text = paragraphBlock(d, slot, kept, listChain);
      if (!text) text = scratch;
      readUnits(in, text, kept);
      text[kept] = 0;
      if (length > uint32_t(kept)) in.skip(int64_t(length - uint32_t(kept)) * 2);
    }
  }
  return met;
}

// A room's chunk of a map in memory, read with no check a value where it is as nearly every
// map holds it: its tags as written, each dialog numbered once, each paragraph's slot above the
// one before it and its text within DIALOG_PARAGRAPH_MAX, all of it inside the bytes left. The
// set is empty; each dialog's table and texts come from one carve of the chain, the table as long
// as its last slot. A dialog's paragraphs are looked over before anything of it is stored; at
// anything else the dialogs stored so far are zeroed again (what was carved stays in the chain,
// released with it) and false is answered with the cursor where it was, for readDialogSet to
// read the chunk with its own results and errors.
bool readPlainRoomDialogs(dialogSet& set, qv_cursorRead& in, void** listChain, uint32_t* metOut) {
  constexpr int64_t ALIGN = CHAIN_ALIGN;
  const uint8_t* p = in.p;
  const uint8_t* const end = in.end;
  uint32_t tag;
  if (end - p < 9) return false;
  std::memcpy(&tag, p, 4);
  if (tag != tagWord("CDLG")) return false;
  const int count = int8_t(p[4]);
  p += 5;
  uint32_t met = 0;
  for (int k = 0; k < count; k++) {
    if (end - p < 3) goto undo;
    {
      const int number = int8_t(p[0]);
      const int n = p[2];
      if (unsigned(number) >= unsigned(DIALOG_SET_SIZE) || (met >> number & 1)) goto undo;
      const uint8_t* const paragraphs = p + 3;
      // The look: where the paragraphs end, the last slot and the bytes of the texts.
      const uint8_t* q = paragraphs;
      int last = -1;
      int64_t textBytes = 0;
      for (int i = 0; i < n; i++) {
        if (end - q < 5) goto undo;
        const int slot = q[0];
        uint32_t length;
        std::memcpy(&length, q + 1, 4);
        if (slot <= last || slot >= DIALOG_LANGUAGE_MAX || length > uint32_t(DIALOG_PARAGRAPH_MAX) ||
            end - q - 5 < int64_t(length) * 2)
          goto undo;
        last = slot;
        textBytes += (int64_t(length) * 2 + 2 + ALIGN - 1) & ~(ALIGN - 1);
        q += 5 + size_t(length) * 2;
      }
      dialog& d = set.dialogs[number];
      met |= 1u << number;
      d.flag = int8_t(p[1]);
      p = q;
      if (n == 0) continue;
      const int slots = last + 1;
      const int64_t tableBytes = (int64_t(slots) * int64_t(sizeof(wchar*)) + ALIGN - 1) & ~(ALIGN - 1);
      auto* block = static_cast<uint8_t*>(carveChain(*listChain, tableBytes + textBytes, "dialog slots", false));
      auto** table = reinterpret_cast<wchar**>(block);
      // Nearly always a language or two: the table's first block, which holds two slots even for
      // a table of one, then any others.
      static_assert(ALIGN >= int64_t(2 * sizeof(wchar*)));
      table[0] = table[1] = nullptr;
      for (int i = 2; i < slots; i++) table[i] = nullptr;
      uint8_t* text = block + tableBytes;
      for (const uint8_t* r = paragraphs; r < q;) {
        uint32_t length;
        std::memcpy(&length, r + 1, 4);
        auto* units = reinterpret_cast<wchar*>(text);
        copyShortBytes(units, r + 5, size_t(length) * 2);
        units[length] = 0;
        table[r[0]] = units;
        text += (int64_t(length) * 2 + 2 + ALIGN - 1) & ~(ALIGN - 1);
        r += 5 + size_t(length) * 2;
      }
      d.slots = table;
      d.slotCount = uint8_t(slots);
      d.borrowed = 1;
    }
  }
  if (end - p < 4) goto undo;
  std::memcpy(&tag, p, 4);
  if (tag != tagWord("cdlg")) goto undo;
  in.p = const_cast<uint8_t*>(p + 4);
  *metOut = met;
  return true;
undo:
  for (int i = 0; i < DIALOG_SET_SIZE; i++)
    if (met >> i & 1) set.dialogs[i] = dialog{};
  return false;
}

}  // namespace

uint32_t exchangeDialogs(dialogSet& set, qv_file& file, bool knownEmpty, void** listChain) {
  if (file.reading()) {
    qv_cursorRead in(file);
    const uint32_t met = readDialogs(set, in, knownEmpty, listChain);
    in.close();
    return met;
  }
  exchangeChunkHeader("CDLG", file);
  writeDialogSet(set, file);
  exchangeChunkFooter("cdlg", file);
  return 0;
}

uint32_t readDialogs(dialogSet& set, qv_cursorRead& in, bool knownEmpty, void** listChain) {
  if (uint32_t plain; knownEmpty && listChain && in.p && readPlainRoomDialogs(set, in, listChain, &plain)) return plain;
  exchangeChunkHeader("CDLG", in);
  const uint32_t met = readDialogSet(set, in, knownEmpty, listChain);
  exchangeChunkFooter("cdlg", in);
  return met;
}

void insertDialog(dialogSet& set, int i) {
  if (i < 0 || i >= DIALOG_SET_SIZE) return;
  freeDialog(set.dialogs[DIALOG_SET_SIZE - 1]);
  for (int k = DIALOG_SET_SIZE - 1; k > i; k--) set.dialogs[k] = set.dialogs[k - 1];
  clearDialog(set.dialogs[i]);
}

void removeDialog(dialogSet& set, int i) {
  if (i < 0 || i >= DIALOG_SET_SIZE) return;
  freeDialog(set.dialogs[i]);
  for (int k = i; k < DIALOG_SET_SIZE - 1; k++) set.dialogs[k] = set.dialogs[k + 1];
  clearDialog(set.dialogs[DIALOG_SET_SIZE - 1]);
}

const wchar* getDialogText(const dialogSet& set, int* i) {
  if (!i || *i < 0 || *i >= DIALOG_SET_SIZE) return nullptr;
  constexpr int ENGLISH = 1;
  for (int k = *i; k < DIALOG_SET_SIZE; k++) {
    const dialog& d = set.dialogs[k];
    if (isDialogEmpty(d)) continue;
    *i = k;
    // A language index outside the slots (-1 before any is chosen) is no language at all.
    if (const wchar* text = dialogParagraph(d, languageIndex)) return text;
    if (const wchar* text = dialogParagraph(d, ENGLISH)) return text;
    return getDialogParagraph(d, -1);
  }
  return nullptr;
}

// One line of text as UTF-16 little-endian units, whatever the machine's order.
static void writeWideLine(qv_file& file, const wchar* text) {
  for (const wchar* p = text; *p; p++) file.writeU16(uint16_t(*p));
}

int exportDialogTexts(qv_file& file, int x, int y, int z) {
  bool mapSet = x == -1;
  if (!mapSet && (x < 0 || x >= MAP_ROOMS_X || y < 0 || y >= MAP_ROOMS_Y || z < 0 || z >= MAP_LEVELS)) return 1;
  const dialogSet& set = mapSet ? theWorldMap.mapDialogs : theWorldMap.dialogs[roomIndex(x, y, z)];
  bool wrote = false;
  // A paragraph holds at most 511 units; the head of the line takes well under 64.
  static wchar line[DIALOG_PARAGRAPH_MAX + 64];
  for (int k = 0; k < DIALOG_SET_SIZE; k++) {
    const dialog& d = set.dialogs[k];
    for (int slot = 0; slot < DIALOG_LANGUAGE_MAX; slot++) {
      const wchar* text = dialogParagraph(d, slot);
      if (!text) continue;
      if (mapSet)
        wformat(line, int(sizeof line / sizeof line[0]), u">IN-TR-OD-%02d-%02d-%02d-%s\r\n", int(d.flag), k, slot, text);
      else
        wformat(line, int(sizeof line / sizeof line[0]), u">%02d-%02d-%02d-%02d-%02d-%02d-%s\r\n", x, y, z, int(d.flag), k,
                slot, text);
      writeWideLine(file, line);
      wrote = true;
    }
  }
  if (wrote) writeWideLine(file, u"\r\n");
  return 1;
}
