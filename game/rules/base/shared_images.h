// The shared image databases of the game: the rules read marker points from them, the view draws
// them; the loading thread fills them.
#pragma once

struct t_idb;

// The shared image databases, by their file names ("image/fx.idb" is fxImages, ...).
extern t_idb* backgroundImages;      // "image/background.idb"
extern t_idb* fullBackgroundImages;  // "image/fullBackground.idb"
extern t_idb* tilesImages;           // "image/tiles.idb"
extern t_idb* decoImages;            // "image/deco.idb"
extern t_idb* saisImages;            // "image/sais.idb"
extern t_idb* liftsImages;           // "image/lifts.idb"
extern t_idb* editorWallImages;      // "image/editor_wall.idb"
extern t_idb* editorWaterImages;     // "image/editor_water.idb"
extern t_idb* partsImages;           // "image/parts.idb"
extern t_idb* snakeImages;           // "image/b_snakes.idb"
extern t_idb* fireImages;            // "image/ani_fire.idb"
extern t_idb* ventanasImages;        // "image/ventanas.idb"
extern t_idb* retosImages;           // "image/retos.idb"
extern t_idb* miscImages;            // "image/misc.idb": the value bars and other small pieces
extern t_idb* fxImages;              // "image/fx.idb"
extern t_idb* facesImages;           // "image/caras.idb"
extern t_idb* iconsImages;           // "image/icons.idb"
extern t_idb* weaponImages;          // "image/weapons.idb"
extern t_idb* portraitsImages;       // "image/portraits.idb"
extern t_idb* marcadorImages;        // "image/marcador.idb"
extern t_idb* pergaminoImages;       // "image/pergamino.idb"
extern t_idb* tapaImages;            // "image/tapa.idb"
extern t_idb* menuImages;            // "image/menu.idb"
extern t_idb* bossesImages;          // "image/bosses.idb"
extern t_idb* fullBackgroundCustomImages;  // "image/fullBackgroundCustom.idb"
// The shared database opened from that file name, or null.
t_idb* sharedIdb(const char* fileName);
// Releases every shared database (freeGlobalResources).
void freeSharedImages();
