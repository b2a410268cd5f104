// Dialog sets: twelve dialogs of one paragraph per language, one set per room and one for the
// map, and their "CDLG" chunk.
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"

struct qv_file;
struct qv_cursorRead;

constexpr int DIALOG_SET_SIZE = 12;
constexpr int DIALOG_LANGUAGE_MAX = 20;
constexpr int DIALOG_PARAGRAPH_MAX = 511;      // characters kept of one paragraph
constexpr int DIALOG_PARAGRAPH_BLOCK = 514;    // wide units of one paragraph block

// A dialog's paragraphs hang from a table of DIALOG_LANGUAGE_MAX slots (null when the slot is
// empty), made with its first paragraph: a map holds twelve dialogs in each of its 2,560 rooms,
// nearly all empty, and a set of them is a few cache lines rather than 240 pointers. A loaded
// map's table and paragraphs are carved from its chain (borrowed, see carveChain), each
// paragraph just long enough for its text, and the table just long enough for its last filled
// slot: setting a paragraph first copies them into a full table and blocks of the dialog's own.
struct dialog {
  wchar** slots;      // null while every slot is empty
  int8_t flag;
  uint8_t borrowed;
  uint8_t slotCount;  // entries of the table: DIALOG_LANGUAGE_MAX unless it is borrowed
};

struct dialogSet {
  dialog dialogs[DIALOG_SET_SIZE];
};

void clearDialog(dialog& d);
void clearDialogSet(dialogSet& set);
void freeDialog(dialog& d);
void freeDialogSet(dialogSet& set);
int isDialogEmpty(const dialog& d);
int isDialogSetEmpty(const dialogSet& set);
// Stores text (cut to 511 characters) in the slot; slots above 19 are ignored.
void setDialogParagraph(dialog& d, const wchar* text, int slot);
// The slot's text, or for slot -1 the first non-empty one; null when there is none.
const wchar* getDialogParagraph(const dialog& d, int slot);
// The slot's text; null when empty or outside 0..19.
inline const wchar* dialogParagraph(const dialog& d, int slot) {
  return d.slots && slot >= 0 && slot < d.slotCount ? d.slots[slot] : nullptr;
}
// The dialog's slot table, made empty when it has none; a borrowed dialog's becomes its own.
wchar** dialogSlots(dialog& d);

// The "CDLG" chunk. Reading clears the set first and stops with "map is damaged" on a dialog
// number outside 0..11 or a paragraph longer than the bytes left.
// Reading, whatever the set held is released first; a caller that knows it empty (a map load's
// fresh room) says so and spares the pass over it.
// A reader given a chain carves the paragraphs from it (a map load's rooms).
// Reading answers the dialogs read, a bit for each number.
uint32_t exchangeDialogs(dialogSet& set, qv_file& file, bool knownEmpty = false, void** listChain = nullptr);
// The same read through a map loader's cursor.
uint32_t readDialogs(dialogSet& set, qv_cursorRead& in, bool knownEmpty, void** listChain);
// The same exchange, named by the direction the caller's file was opened for.
inline void readDialogs(dialogSet& set, qv_file& file) { exchangeDialogs(set, file); }
inline void writeDialogs(dialogSet& set, qv_file& file) { exchangeDialogs(set, file); }

// Frees dialog 11's texts, moves dialogs i..10 up one place and leaves dialog i empty; an
// index outside 0..11 changes nothing.
void insertDialog(dialogSet& set, int i);
// Frees dialog i's texts, moves dialogs i+1..11 down one place and leaves dialog 11 empty; an
// index outside 0..11 changes nothing.
void removeDialog(dialogSet& set, int i);
// From dialog *i on, the first dialog holding text: its text in the game's language, else in
// English, else in its first filled slot; *i becomes that dialog. Null when *i lies outside
// 0..11, no later dialog holds text, or i is null.
const wchar* getDialogText(const dialogSet& set, int* i);
// Writes the translation lines of room (x, y, z)'s set, or of the map's own set when x is -1,
// into an open file as UTF-16 little-endian text; an empty set writes nothing. Always 1.
int exportDialogTexts(qv_file& file, int x, int y, int z);
