// Dialog sets: twelve dialogs of one paragraph per language, one set per room and one for the
// map, and their "CDLG" chunk.
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"

struct qv_file;

constexpr int DIALOG_SET_SIZE = 12;
constexpr int DIALOG_LANGUAGE_MAX = 20;
constexpr int DIALOG_PARAGRAPH_MAX = 511;      // characters kept of one paragraph
constexpr int DIALOG_PARAGRAPH_BLOCK = 514;    // wide units of one paragraph block

struct dialog {
  wchar* paragraphs[DIALOG_LANGUAGE_MAX];  // null when the language slot is empty
  int8_t flag;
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

// The "CDLG" chunk. Reading clears the set first and stops with "map is damaged" on a dialog
// number outside 0..11 or a paragraph longer than the bytes left.
void exchangeDialogs(dialogSet& set, qv_file& file);
// The same exchange, named by the direction the caller's file was opened for.
inline void readDialogs(dialogSet& set, qv_file& file) { exchangeDialogs(set, file); }
inline void writeDialogs(dialogSet& set, qv_file& file) { exchangeDialogs(set, file); }
