// Dialog sets: paragraph storage and the "CDLG" chunk of map files.
#include "game/world/dialog_sets.h"

#include <cstring>

#include "engine/core/alloc.h"
#include "engine/core/error.h"
#include "engine/files/file.h"
#include "game/shell/chunk_tags.h"
#include "game/world/map_file.h"

void clearDialog(dialog& d) { std::memset(static_cast<void*>(&d), 0, sizeof(d)); }
// Drops the paragraph pointers without freeing them, so a set that owns blocks must go through
// freeDialogSet first.
void clearDialogSet(dialogSet& set) { std::memset(static_cast<void*>(&set), 0, sizeof(set)); }

// Newest first, for the same reason as the map's lists (see freeMapContents).
void freeDialog(dialog& d) {
  for (int i = DIALOG_LANGUAGE_MAX - 1; i >= 0; i--) {
    if (d.paragraphs[i]) pfree2(d.paragraphs[i], 3110);
    // The null makes a second free harmless and lets setDialogParagraph allocate the slot anew.
    d.paragraphs[i] = nullptr;
  }
}
void freeDialogSet(dialogSet& set) {
  for (int i = DIALOG_SET_SIZE - 1; i >= 0; i--) freeDialog(set.dialogs[i]);
}

int isDialogEmpty(const dialog& d) {
  // Tests for a block, not for text: a slot holding an empty string still counts as filled.
  for (const wchar* p : d.paragraphs)
    if (p) return 0;
  return 1;
}
int isDialogSetEmpty(const dialogSet& set) {
  for (const dialog& d : set.dialogs)
    if (!isDialogEmpty(d)) return 0;
  return 1;
}

void setDialogParagraph(dialog& d, const wchar* text, int slot) {
  if (slot < 0 || slot >= DIALOG_LANGUAGE_MAX) return;
  // A slot's block is allocated once at full size, so later texts overwrite it in place.
  if (!d.paragraphs[slot]) d.paragraphs[slot] = pallocArray<wchar>(DIALOG_PARAGRAPH_BLOCK, "dialog paragraph");
  wcopy(d.paragraphs[slot], DIALOG_PARAGRAPH_MAX + 1, text);
}

const wchar* getDialogParagraph(const dialog& d, int slot) {
  if (slot == -1) {
    for (const wchar* p : d.paragraphs)
      if (p) return p;
    return nullptr;
  }
  if (slot < 0 || slot >= DIALOG_LANGUAGE_MAX) return nullptr;
  return d.paragraphs[slot];
}

void readDialogs(dialogSet& set, qv_file& file) {
  readChunkHeader("CDLG", file, 1);
  // The old blocks are freed before the pointers are wiped, or they would leak. The set must
  // therefore already be cleared or filled, never uninitialised.
  freeDialogSet(set);
  clearDialogSet(set);
  int count = int8_t(file.readU8());
  // Each dialog takes at least 3 bytes: number, flag and paragraph count. The count is a signed
  // byte, so 200 reads as -56 and no dialog is read.
  requireMapBytes(file, int64_t(count > 0 ? count : 0) * 3);
  for (int k = 0; k < count; k++) {
    int number = int8_t(file.readU8());
    if (number < 0 || number >= DIALOG_SET_SIZE) appError("map is damaged");
    dialog& d = set.dialogs[number];
    // A number met twice replaces the earlier texts rather than mixing with them.
    freeDialog(d);
    d.flag = int8_t(file.readU8());
    int n = file.readU8();
    for (int i = 0; i < n; i++) {
      int slot = file.readU8();
      uint32_t length = file.readU32();
      requireMapBytes(file, int64_t(length) * 2);
      wchar scratch[DIALOG_PARAGRAPH_MAX + 1];
      // A paragraph of 600 units keeps 511, and the other 89 are skipped as 178 bytes so that the
      // next slot byte is read from the right place.
      int kept = length > uint32_t(DIALOG_PARAGRAPH_MAX) ? DIALOG_PARAGRAPH_MAX : int(length);
      for (int c = 0; c < kept; c++) scratch[c] = wchar(file.readU16());
      scratch[kept] = 0;
      file.skip(int(length - uint32_t(kept)) * 2);
      // A slot above 19 is ignored only here, after its bytes have been consumed, so the stream
      // stays in step.
      setDialogParagraph(d, scratch, slot);
    }
  }
  readChunkFooter("cdlg", file);
}

void writeDialogs(const dialogSet& set, qv_file& file) {
  writeChunkTag("CDLG", file);
  // The format puts each count ahead of its items, so dialogs, and later paragraphs, are counted
  // in a pass of their own.
  int count = 0;
  for (const dialog& d : set.dialogs)
    if (!isDialogEmpty(d)) count++;
  file.writeU8(uint8_t(count));
  int k = 0;
  for (const dialog& d : set.dialogs) {
    if (isDialogEmpty(d)) continue;
    file.writeU8(uint8_t(k++));
    file.writeU8(uint8_t(d.flag));
    int n = 0;
    for (const wchar* p : d.paragraphs)
      if (p) n++;
    file.writeU8(uint8_t(n));
    for (int slot = 0; slot < DIALOG_LANGUAGE_MAX; slot++) {
      const wchar* p = d.paragraphs[slot];
      if (!p) continue;
      int length = wlen(p);
      file.writeU8(uint8_t(slot));
      file.writeU32(uint32_t(length));
      for (int c = 0; c < length; c++) file.writeU16(p[c]);
    }
  }
  writeChunkTag("cdlg", file);
}
