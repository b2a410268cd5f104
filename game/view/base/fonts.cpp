// The fonts of the chosen script.
#include "game/view/base/fonts.h"

#include "game/rules/base/game_text.h"
#include "game/view/base/view_utils.h"

// -1 makes the first selectFontForLanguage load a font without releasing one that was never
// loaded.
int32_t mainFontScript = -1;

t_font mainFont = {};
t_font* currentFont = &mainFont;
t_font numberFont = {};

int initSharedFont(t_font* font, const char* fileName) { return font->init(fileName); }

void resetMainFont() {
  resetFontState();
  mainFont.setScale(0.6f, 0.6f);
}

// Maps the language to a script and reloads the main font when that script differs from the loaded
// one. Language 7 gives script 3, for example, and languages without a case share script 0, so
// switching between two of those returns early and keeps the loaded font.
void selectFontForLanguage() {
  int script = 0;
  switch (languageIndex) {
    case 5: script = 2; break;
    case 7: script = 3; break;
    case 9: script = 4; break;
    case 12: script = 5; break;
    case 15: script = 6; break;
    default: script = 0; break;
  }
  if (script == mainFontScript) return;
  if (mainFontScript != -1) mainFont.release();
  mainFontScript = script;
  // These two serve script 0. The switch replaces image and table together, because the character
  // table has to belong to the image it is used with.
  const char* image = "image/font_maiandra.idb";
  const char* table = "data/font_default.txt";
  switch (script) {
    case 2: image = "image/font_maiandra_russian.idb"; table = "data/font_russian.txt"; break;
    case 3: image = "image/font_maiandra_chino.idb"; table = "data/font_chinese.txt"; break;
    case 4: image = "image/font_maiandra_chino_tw.idb"; table = "data/font_taiwan.txt"; break;
    case 5: image = "image/font_maiandra_korean.idb"; table = "data/font_korean.txt"; break;
    case 6: image = "image/font_maiandra_japo.idb"; table = "data/font_japo.txt"; break;
    default: break;
  }
  initSharedFont(&mainFont, image);
  mainFont.loadCharTable(table);
  if (script == 0) resetFontState();
  mainFont.setScale(0.6f, 0.6f);
  currentFont = &mainFont;
}
