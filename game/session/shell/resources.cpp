// The global resources: the shared image databases and their colour lists, the fonts of the
// chosen script, and the dictionaries per language with their English fallbacks.
#include "game/session/shell/resources.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "engine/core/alloc.h"
#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/files/file.h"
#include "engine/render/idb.h"
#include "engine/render/texture.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_utils.h"
#include "game/rules/world/decorations.h"

namespace {

// The size check, the allocation and the read of a block all count on this size, so it has to
// match what exchangeColorList takes from the file.
constexpr int COLOR_LIST_BYTES = 388;
// Each entry is a 4-byte image index followed by its block: 4 + 388 = 392 bytes.
constexpr int COLOR_ENTRY_BYTES = 4 + COLOR_LIST_BYTES;
constexpr const char* LOG_FILE = "log_initGame.txt";

void logLine(const char* text) { logInitGame.writeLine(text, LOG_FILE, USER_FOLDER); }

// The file is closed first: a damaged colour list must not leave it open on the fatal path.
[[noreturn]] void colorListDamaged(qv_file& file) {
  file.close();
  // Callers go straight on after a failed check without a return of their own, so the noreturn
  // promise rests on appError not coming back.
  appError("Color Lst file damaged");
}

// Checks a tag of four letters plus a terminating zero. The comparison ignores case, so the
// opening and closing tags would pass for one another.
void readColorListString(qv_file& file, const char* expected) {
  char text[5];
  if (file.bytesLeft() < 5) colorListDamaged(file);
  file.read(text, 5);
  // The terminator is tested first, so strcasecmp never runs on unterminated text.
  if (text[4] != 0 || strcasecmp(text, expected) != 0) colorListDamaged(file);
}

// count entries of (image index, colour-list block) into colour list slot of the images.
void readColorListEntries(qv_file& file, t_idb* idb, int slot) {
  if (file.bytesLeft() < 4) colorListDamaged(file);
  uint32_t count = file.readU32();
  // The product is taken in 64 bits because a large count would wrap in 32 and pass. A count of 3
  // needs 3 * 392 = 1176 bytes left; once this holds, the loop reads its entries without further
  // length checks.
  if (int64_t(count) * COLOR_ENTRY_BYTES > file.bytesLeft()) colorListDamaged(file);
  for (uint32_t i = 0; i < count; i++) {
    uint32_t index = file.readU32();
    // An index above INT32_MAX becomes -1 instead of being narrowed to some other int. A null
    // image ends the load.
    t_img* image = idb->getImage(index > uint32_t(INT32_MAX) ? -1 : int(index));
    if (!image) colorListDamaged(file);
    // The block's own count is checked before the block is taken: more than 31 colours would
    // send the marker lookups past the 32 slots.
    const uint8_t* at = file.data() + file.tell();
    // Peeks at the block's leading count, low byte first, without moving the file position, so
    // exchangeColorList still reads the block from its start. Bytes 5, 0, 0, 0 give 5.
    uint32_t colors = uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
    if (colors > uint32_t(TEXTURE_COLOR_MAX)) colorListDamaged(file);
    auto* list = static_cast<t_colorList*>(palloc(COLOR_LIST_BYTES, "img color Lst", true));
    exchangeColorList(*list, file);
    // The image owns one list per slot. If an index occurs twice, the later entry replaces the
    // earlier one, whose block is freed here.
    if (image->colors[slot]) pfree2(image->colors[slot], 0);
    image->colors[slot] = list;
  }
}

// Pulls the texture edges inward by 0.002, so a range of 0 to 1 becomes 0.002 to 0.998. Each call
// shrinks the range again, so it should run once per loaded image. A null image is ignored.
void insetImage(t_img* image, bool vertical) {
  if (!image) return;
  image->u0 += 0.002f;
  image->u1 -= 0.002f;
  if (vertical) {
    image->v0 += 0.002f;
    image->v1 -= 0.002f;
  }
}

// A dictionary that fails to load is only logged and loading goes on, whereas a bad colour list is
// fatal.
void loadDictio(qv_dictio& dictio, const char* name) {
  if (!dictio.init(name, 1)) logInitGame.writeLinef(LOG_FILE, USER_FOLDER, "dictionary %s not found", name);
}

}  // namespace

int openSharedIdb(t_idb* idb, const char* fileName, bool texturesOnly, bool keepPixels) {
  return idb->open(fileName, texturesOnly, keepPixels);
}

// The database is opened first because the colour entries attach to its images by index. The
// colour file holds the opening tag, the entries for slot 0, those for slot 1 and the closing tag;
// a slot without entries still needs its zero count.
void loadIdbWithMask(t_idb* idb, const char* imageFile, const char* maskFile, const char* colorFile) {
  (void)maskFile;  // the colour lists already hold what the mask would give
  char step[FILE_NAME_MAX + 16];
  std::snprintf(step, sizeof step, "loadmask:%s", imageFile);
  debugLastStep(step);
  openSharedIdb(idb, imageFile, false, false);
  qv_file file;
  if (!file.openRead(colorFile)) appError("Color lists not loaded");
  readColorListString(file, "CLST");
  readColorListEntries(file, idb, 0);
  readColorListEntries(file, idb, 1);
  readColorListString(file, "clst");
  file.close();
}

// Images come first, then the fonts, then the dictionaries. The steps written here raise
// loadProgress by 30 in total, so adding or dropping one changes the value it ends on.
void loadGlobalResources() {
  logLine("loading graphics b1");
  logLine("loading graphics b2");
  logLine("loading graphics b3");
  loadProgress++;
  openSharedIdb(backgroundImages, "image/background.idb", false, false);
  loadProgress++;
  openSharedIdb(fullBackgroundImages, "image/fullBackground.idb", false, false);
  loadProgress++;
  openSharedIdb(tilesImages, "image/tiles.idb", false, false);
  loadProgress++;
  loadIdbWithMask(decoImages, "image/deco.idb", "mask/deco_mask.idb", "data/cLst_deco.bin");
  // The decoration types are the images of their database.
  decoTypeNum = decoImages->imgs.count;
  loadProgress++;
  loadIdbWithMask(saisImages, "image/sais.idb", "mask/sais_mask.idb", "data/cLst_sais.bin");
  loadProgress++;
  loadIdbWithMask(liftsImages, "image/lifts.idb", "mask/lifts_mask.idb", "data/cLst_lifts.bin");
  loadProgress++;
  openSharedIdb(editorWallImages, "image/editor_wall.idb", false, false);
  loadProgress += 2;
  openSharedIdb(editorWaterImages, "image/editor_water.idb", false, false);
  loadProgress++;
  loadIdbWithMask(partsImages, "image/parts.idb", "mask/parts_mask.idb", "data/cLst_parts.bin");
  loadProgress++;
  loadIdbWithMask(snakeImages, "image/b_snakes.idb", "mask/b_snakes_mask.idb", "data/cLst_snakes.bin");
  loadProgress++;
  openSharedIdb(fireImages, "image/ani_fire.idb", false, false);
  openSharedIdb(ventanasImages, "image/ventanas.idb", false, false);
  openSharedIdb(retosImages, "image/retos.idb", false, false);
  loadProgress++;
  openSharedIdb(miscImages, "image/misc.idb", false, false);
  loadProgress++;
  openSharedIdb(fxImages, "image/fx.idb", false, false);
  loadProgress++;
  openSharedIdb(facesImages, "image/caras.idb", false, false);
  loadProgress++;
  openSharedIdb(iconsImages, "image/icons.idb", false, false);
  loadProgress++;
  loadIdbWithMask(weaponImages, "image/weapons.idb", "mask/weapons.idb", "data/cLst_weapons.bin");
  loadProgress++;
  openSharedIdb(portraitsImages, "image/portraits.idb", false, false);
  loadProgress++;
  openSharedIdb(marcadorImages, "image/marcador.idb", false, false);
  loadProgress++;
  openSharedIdb(pergaminoImages, "image/pergamino.idb", false, false);
  loadProgress++;
  openSharedIdb(tapaImages, "image/tapa.idb", false, false);
  loadProgress++;
  openSharedIdb(menuImages, "image/menu.idb", false, false);
  loadProgress++;
  // This database and the custom full backgrounds are the two opened here with keepPixels set.
  openSharedIdb(bossesImages, "image/bosses.idb", false, true);
  loadProgress++;
  openSharedIdb(fullBackgroundCustomImages, "image/fullBackgroundCustom.idb", false, true);

  // Neighbouring texels would bleed into the edges of the background pieces and window frames.
  for (int i = 0; i < backgroundImages->imgs.count; i++) insetImage(&backgroundImages->imgs.list[i], true);
  // These two window images are inset at the left and right only; their vertical range stays
  // whole.
  insetImage(ventanasImages->getImage(8), false);
  insetImage(ventanasImages->getImage(9), false);

  logLine("loading fonts");
  selectFontForLanguage();
  loadProgress += 4;
  initSharedFont(&numberFont, "image/font_maiandra_num_stroke.idb");
  loadProgress++;

  logLine("loading default texts");
  static const int FIRST_GROUP[] = {DICTIO_COMMON, DICTIO_ERROR, DICTIO_BONUS, DICTIO_BONUS_DESC,
                                    DICTIO_EFFECT_NAME, DICTIO_QUEST_NAMES, DICTIO_LOGROS, DICTIO_CHALLENGES,
                                    DICTIO_PERGAMINO_CREDITS};
  char name[96];
  // Builds the file name from the kind's entry in DICTIO_KIND_NAMES and loads it into the same
  // kind's slot of englishDictios. The name buffer is shared and overwritten by each call.
  auto english = [&](int kind) {
    std::snprintf(name, sizeof name, "data/dictio_%s_en.txt", DICTIO_KIND_NAMES[kind]);
    loadDictio(englishDictios[kind], name);
  };
  for (int kind : FIRST_GROUP) english(kind);
  loadDictio(dictioChangelog, "data/dictio_changelog.txt");
  english(DICTIO_QUEST);
  loadDictio(dictioPad, "data/dictio_pad.txt");
  loadDictio(dictioEditor, "data/dictio_editor.txt");
  english(DICTIO_MENU);
  english(DICTIO_DIALOG);
  loadProgress++;
  english(DICTIO_ITEM_NAMES);
  english(DICTIO_ITEM_DESC);
  loadDictio(dictioLocs, "data/dictio_locs.txt");
  loadDictio(dictioDecos, "data/dictio_decos.txt");

  logLine("loading texts");
  // Runs last, when the English dictionaries are already loaded.
  loadDictionaries(1);
}

void freeGlobalResources() {
  freeDictionaries();
  for (qv_dictio& d : englishDictios) d.free();
  dictioChangelog.free();
  dictioPad.free();
  dictioEditor.free();
  dictioLocs.free();
  dictioDecos.free();
  // A script of -1 means no main font is held, so the release is skipped; setting it back to -1
  // below keeps a second call from releasing the font again.
  if (mainFontScript != -1) mainFont.release();
  mainFontScript = -1;
  numberFont.release();
  freeSharedImages();
}
