// The shared image databases and their lookup by file name.
#include "game/rules/base/shared_images.h"

#include <cstring>

#include "engine/render/idb.h"

namespace {

// One row of the lookup table: the exact path and the database that belongs to it.
struct sharedEntry {
  const char* fileName;
  t_idb* idb;
};

// The databases are static objects, so their addresses hold for the whole run, whether or not
// images have been loaded into them.
t_idb backgroundDb, fullBackgroundDb, tilesDb, decoDb, saisDb, liftsDb, editorWallDb, editorWaterDb, partsDb,
    snakesDb, fireDb, ventanasDb, retosDb, miscDb, fxDb, carasDb, iconsDb, weaponsDb, portraitsDb, marcadorDb,
    pergaminoDb, tapaDb, menuDb, bossesDb, fullBackgroundCustomDb;

// Drives both the lookup and the release. A new database needs an object above, a row here and a
// public pointer below; without the row, sharedIdb would not find it and freeSharedImages would
// skip it.
const sharedEntry SHARED[] = {
    {"image/background.idb", &backgroundDb},   {"image/fullBackground.idb", &fullBackgroundDb},
    {"image/tiles.idb", &tilesDb},             {"image/deco.idb", &decoDb},
    {"image/sais.idb", &saisDb},               {"image/lifts.idb", &liftsDb},
    {"image/editor_wall.idb", &editorWallDb},  {"image/editor_water.idb", &editorWaterDb},
    {"image/parts.idb", &partsDb},             {"image/b_snakes.idb", &snakesDb},
    {"image/ani_fire.idb", &fireDb},           {"image/ventanas.idb", &ventanasDb},
    {"image/retos.idb", &retosDb},             {"image/misc.idb", &miscDb},
    {"image/fx.idb", &fxDb},                   {"image/caras.idb", &carasDb},
    {"image/icons.idb", &iconsDb},             {"image/weapons.idb", &weaponsDb},
    {"image/portraits.idb", &portraitsDb},     {"image/marcador.idb", &marcadorDb},
    {"image/pergamino.idb", &pergaminoDb},     {"image/tapa.idb", &tapaDb},
    {"image/menu.idb", &menuDb},               {"image/bosses.idb", &bossesDb},
    {"image/fullBackgroundCustom.idb", &fullBackgroundCustomDb},
};

}  // namespace

// These pointers are set before any loading, so a non-null pointer does not tell that its images
// are there.
t_idb* backgroundImages = &backgroundDb;
t_idb* fullBackgroundImages = &fullBackgroundDb;
t_idb* tilesImages = &tilesDb;
t_idb* decoImages = &decoDb;
t_idb* saisImages = &saisDb;
t_idb* liftsImages = &liftsDb;
t_idb* editorWallImages = &editorWallDb;
t_idb* editorWaterImages = &editorWaterDb;
t_idb* partsImages = &partsDb;
t_idb* snakeImages = &snakesDb;
t_idb* fireImages = &fireDb;
t_idb* ventanasImages = &ventanasDb;
t_idb* retosImages = &retosDb;
t_idb* miscImages = &miscDb;
t_idb* fxImages = &fxDb;
t_idb* facesImages = &carasDb;
t_idb* iconsImages = &iconsDb;
t_idb* weaponImages = &weaponsDb;
t_idb* portraitsImages = &portraitsDb;
t_idb* marcadorImages = &marcadorDb;
t_idb* pergaminoImages = &pergaminoDb;
t_idb* tapaImages = &tapaDb;
t_idb* menuImages = &menuDb;
t_idb* bossesImages = &bossesDb;
t_idb* fullBackgroundCustomImages = &fullBackgroundCustomDb;

// The match is case-sensitive and covers the whole path: "image/fx.idb" is found, "fx.idb" gives
// null.
t_idb* sharedIdb(const char* fileName) {
  for (const sharedEntry& e : SHARED)
    if (std::strcmp(e.fileName, fileName) == 0) return e.idb;
  return nullptr;
}

// Goes through the table rather than the public pointers, so it releases the static databases even
// if a pointer has been set elsewhere. The objects themselves remain, and the public pointers are
// not cleared.
void freeSharedImages() {
  for (const sharedEntry& e : SHARED) e.idb->free(true);
}
