// The fuzzing entry of the dialog file the map editor imports: the byte parser, over the
// translation lines of the sample world's export and the odd files the import must take.
#include <cstring>
#include <string>

#include "engine/files/file.h"
#include "game/session/editors/map_texts.h"
#include "game/rules/world/dialog_sets.h"
#include "game/rules/world/world_map.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

fuzzBytes utf16(const std::u16string& text) {
  fuzzBytes out;
  for (char16_t c : text) {
    out.push_back(uint8_t(c & 0xFF));
    out.push_back(uint8_t(c >> 8));
  }
  return out;
}

fuzzOutcome dialogFile(const uint8_t* data, size_t size) {
  dialogImport* import = nullptr;
  const int result = parseDialogFile(data, int64_t(size), &import);
  // Every text kept must end inside the file's units.
  size_t units = 0;
  for (const dialogSet* s : import->sets)
    for (int k = 0; s && k < DIALOG_SET_SIZE; k++)
      for (int slot = 0; slot < DIALOG_LANGUAGE_MAX; slot++)
        if (const wchar* p = dialogParagraph(s->dialogs[k], slot)) units += size_t(wlen(p));
  freeDialogImport(import);
  if (units > size / 2) return FUZZ_LEAK;
  return result == 1 ? FUZZ_ACCEPTED : FUZZ_REFUSED;
}

void dialogSeeds(std::vector<fuzzBytes>& out) {
  fuzzLoadSampleWorld();
  {
    qv_file f;
    f.openWrite("fuzz_dialogs.txt");
    exportDialogTexts(f, -1, -1, -1);
    for (int x = 0; x < MAP_ROOMS_X; x++)
      for (int y = 0; y < MAP_ROOMS_Y; y++)
        for (int z = 0; z < MAP_LEVELS; z++) exportDialogTexts(f, x, y, z);
    f.close();
  }
  out.push_back(fuzzFileBytes("fuzz_dialogs.txt"));
  for (const char16_t* text :
       {u">IN-TR-OD-00-00-00-Bienvenido al valle.\r\n>IN-TR-OD-00-00-01-Welcome.\r\n\r\n"
        u">06-07-00-03-00-01-The path east.\r\n\r\n>15-15-09--128-11-19-last\r\n>00-00-00-127-05-01-a > b - c\r\n\r\n",
        u">00-00-00-00-00-01-kept\r\n\r\n>00-00-00-00-01-01-dropped", u"notes\r\n>01-01-01--5-00-01-a\r\n", u""})
    out.push_back(utf16(text));
  out.push_back(fuzzBytes{'>', 0, 'x'});
}

}  // namespace

FUZZ_ENTRY(map_dialogs, dialogFile, dialogSeeds);
