// The title screen and its menu list. The backdrop is drawn in the logical 1024 x 768 view from
// the cover images ("image/tapa.idb"), the bar and logo from the menu images ("image/menu.idb");
// the logo's burst goes into the title's own effect manager.
#include "game/session/menus/title_menu.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/audio/audio.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "engine/render/font.h"
#include "engine/render/frame_copy.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/view/effects/fx_recipe.h"
#include "game/session/menus/main_menu.h"
#include "game/session/shell/config.h"
#include "game/session/shell/controls.h"
#include "game/rules/base/game_state.h"
#include "game/view/base/view_state.h"
#include "game/session/shell/app_state.h"
#include "game/rules/base/game_utils.h"
#include "game/view/base/view_utils.h"
#include "game/session/shell/resources.h"
#include "game/view/base/sound.h"

t_titleFlashes titleFlashes;
uint32_t titleLayersDrawn = 0;
bool titleCopiesAllowed = true;
bool titleDrawnFromCopies = false;

void requestQuit() { quitRequested = 1; }

// ---- the menu list ----
void clearMenuList(menuList* list) {
  const int selection = list->selection < 0 ? 0 : list->selection > MENU_LIST_MAX - 1 ? MENU_LIST_MAX - 1 : list->selection;
  std::memset(list, 0, sizeof *list);
  list->selection = selection;
}

void addMenuListEntry(menuList* list, int id, const wchar* text) {
  if (list->count >= MENU_LIST_MAX) return;
  list->ids[list->count] = id;
  wcopy(list->texts[list->count], MENU_LIST_TEXT_SIZE, text ? text : u"");
  list->count++;
}

namespace {
constexpr float G = TITLE_BAR_TOP;
constexpr float TITLE_BOX_TOP = 563;  // the top of the ground's opaque box, down to the bar
constexpr uint32_t ENTRY_LIT_INK = 0xFFE887, ENTRY_INK = 0xC06E05;

t_sprite imageSprite(t_idb* db, int image) {
  t_sprite s;
  std::memset(&s, 0, sizeof s);
  s.init();
  if (db && image >= 0 && image < db->imgs.count) s.setImage(db, image);
  return s;
}

// An image of a database at (x, y) with its anchor; nothing when the database lacks it.
void putImage(t_idb* db, int image, float x, float y, int alignX = 0, int alignY = 0) {
  if (!db || image < 0 || image >= db->imgs.count) return;
  t_sprite s = imageSprite(db, image);
  s.setAlign(alignX, alignY);
  s.setPos(x, y);
  putSprite(s);
}

float imageHeight(t_idb* db, int image) {
  return db && image >= 0 && image < db->imgs.count ? db->imgs.list[image].height() : 0;
}
float imageWidth(t_idb* db, int image) {
  return db && image >= 0 && image < db->imgs.count ? db->imgs.list[image].width() : 0;
}

// Clips the drawing to the window's rows above the logical height y (every view of the title
// spans the window's height), with a row to spare: what lies below is covered by an opaque box
// drawn later across the whole width.
void clipAbove(float y) {
  clipRows(0, int32_t(y * float(gameWindow.height) / LOGICAL_SCREEN_HEIGHT) + 2);
}

uint32_t firstTexture(const t_idb* db) { return db && db->textures.count > 0 ? db->textures.list[0].glName : 0; }

// The 4:3 box as high as the window, centred (at most the window's width).
void centredViewport() {
  int w = gameWindow.height * 4 / 3;
  if (w > gameWindow.width) w = gameWindow.width;
  setViewport((gameWindow.width - w) / 2, 0, w, gameWindow.height);
}
}  // namespace

namespace {
void drawMenuList(const menuList* list, const bool* lit) {
  putImage(menuImages, 0, 0, TITLE_BAR_TOP);
  putImage(menuImages, 1, 1000, TITLE_BAR_TOP);
  for (int i = 0; i < list->count; i++) {
    const float x = float(MENU_LIST_X + MENU_LIST_STEP * i);
    putImage(menuImages, lit[i] ? 4 : 3, x, MENU_LIST_TOP);
    if (mainFont.idb) {
      mainFont.reset();
      mainFont.setSpacing(-2);
      mainFont.setOption(1);
      mainFont.setAlignX(2);
      mainFont.setAlignY(2);
      mainFont.setColor(lit[i] ? ENTRY_LIT_INK : ENTRY_INK);
      mainFont.drawTextFit(list->texts[i], x + 101, 737, 190);
      mainFont.reset();
    }
  }
}

// The number of the title's picture kept that the frame is drawn over (each picture kept gets a
// new one): what was kept over one is not kept over another.
uint32_t titleKept = 0;

// The window's first row below the ground rows' clip: nothing there moves.
int32_t belowGroundRow() { return int32_t(G * float(gameWindow.height) / LOGICAL_SCREEN_HEIGHT) + 2; }

// The list over a title drawn from its copies stands still too while its entries and their
// lighting stay the same: its rows below the ground are kept and put back.
struct t_listKey {
  int32_t width, height, count, lit;
  uint32_t title;
  wchar texts[MENU_LIST_MAX][MENU_LIST_TEXT_SIZE];
  const void *menu, *font;
  uint32_t menuTexture, fontTexture;
};
struct t_listCache {
  t_frameCopy copy;
  bool valid;
  t_listKey key;
};
t_listCache listCache;
// A title frame drawn from its copies puts the list's kept rows back with its own, before
// anything is drawn, when the list was kept over the same picture: put back after the title's
// drawing, the copy would make the renderer finish that drawing first, which costs frames on a
// busy machine. Nothing of the title's frame is drawn below the ground's clip. The whole picture
// put back is remembered too: it holds those rows as they were before the list was drawn.
bool listPutBack = false;
const t_frameCopy* titleWholePutBack = nullptr;

bool listKeptFor(uint32_t title) {
  return listCache.valid && listCache.key.title == title && listCache.key.width == gameWindow.width &&
         listCache.key.height == gameWindow.height;
}

void putListBackEarly(uint32_t title, const t_frameCopy* whole) {
  titleWholePutBack = whole;
  listPutBack = listKeptFor(title);
  if (listPutBack) {
    const int32_t top = belowGroundRow();
    putFrameCopy(listCache.copy, 0, top, gameWindow.width, gameWindow.height - top);
  }
}
}  // namespace

int runMenuList(menuList* list) {
  centredViewport();
  const int before = list->selection;
  if (gameControls.menuLeft && list->selection > 0) list->selection--;
  if (gameControls.menuRight && list->selection < list->count - 1) list->selection++;
  int chosen = 0;
  bool lit[MENU_LIST_MAX] = {};
  const float mx = inputState.mouse.x, my = inputState.mouse.y;
  for (int i = 0; i < list->count; i++) {
    const float x = float(MENU_LIST_X + MENU_LIST_STEP * i);
    const bool over = mx >= x && mx < x + MENU_LIST_STEP && my >= MENU_LIST_TOP && my < MENU_LIST_BOTTOM;
    if (over && inputState.mouse.moved) list->selection = i;
    lit[i] = over || list->selection == i;
    if (lit[i] && !chosen && (gameControls.menuAccept || (over && inputState.mouse.leftPressed))) {
      chosen = list->ids[i];
      playSound(gameSound.named[SOUND_FIELD_MENU_ACCEPT], 1.0f, 0, 0, 0);
    }
  }
  const bool overCopies = titleDrawnFromCopies;
  titleDrawnFromCopies = false;
  const bool putBack = overCopies && listPutBack;
  listPutBack = false;
  if (!overCopies) {
    drawMenuList(list, lit);
  } else {
    t_listKey key;
    std::memset(&key, 0, sizeof key);
    key.width = gameWindow.width;
    key.height = gameWindow.height;
    key.count = list->count;
    key.title = titleKept;
    for (int i = 0; i < list->count; i++) {
      key.lit |= lit[i] ? 1 << i : 0;
      std::memcpy(key.texts[i], list->texts[i], sizeof key.texts[i]);
    }
    key.menu = menuImages;
    key.font = mainFont.idb;
    key.menuTexture = firstTexture(menuImages);
    key.fontTexture = firstTexture(mainFont.idb);
    const int32_t top = belowGroundRow();
    t_listCache& cache = listCache;
    if (cache.valid && std::memcmp(&cache.key, &key, sizeof key) == 0) {
      if (!putBack) putFrameCopy(cache.copy, 0, top, gameWindow.width, gameWindow.height - top);
      // Its rows over the ground, drawn again as the ground was.
      limitDrawing(0, 0, gameWindow.width, top);
      drawMenuList(list, lit);
      unlimitDrawing();
    } else {
      // Rows put back for a list that changed: the picture's own rows again under it.
      if (putBack && titleWholePutBack) putFrameCopy(*titleWholePutBack, 0, top, gameWindow.width, gameWindow.height - top);
      drawMenuList(list, lit);
      takeFrameCopy(cache.copy, 0, top, gameWindow.width, gameWindow.height - top);
      cache.valid = cache.copy.framebuffer != 0;
      cache.key = key;
    }
  }
  if (list->selection != before) playSound(gameSound.named[SOUND_FIELD_MENU_MOVE], 1.0f, 0, 0, 0);
  return chosen;
}

void drawBottomBar() {
  setViewport(0, 0, gameWindow.width, gameWindow.height);
  if (menuImages && menuImages->imgs.count > 2) {
    t_sprite s = imageSprite(menuImages, 2);
    s.setScaleX(16);
    s.setPos(0, 700);
    putSprite(s);
  }
  drawFilledBox(0, TITLE_BAR_TOP, 1024, 64, 0, 0);
}

// ---- the backdrop ----
void drawTitleIntroLayer1(t_mainMenu* menu) {
  const float t = menu->introTimer;
  if (t > 30) return;
  titleLayersDrawn |= 1;
  putImage(tapaImages, 6, 0, 4 * t + 80);
  const float f = (8 - t) / 20 + 1;
  for (int k = 0; k < 10; k++) {
    if (!tapaImages || tapaImages->imgs.count <= 7) break;
    t_sprite s = imageSprite(tapaImages, 7);
    s.setColor(0x052984);
    s.setAlpha(0.8f - 0.2f * float(k));
    s.setFlipX(k % 2);
    s.setPos(k % 4 < 2 ? -80.0f : 0.0f, 6 * t + 140 - 10 * float(k) * float(k - 1) * f);
    putSprite(s);
  }
  putImage(tapaImages, 5, 0, 6 * t + G, 0, 1);
  const float s60 = 60 * t, h = imageHeight(tapaImages, 4);
  putImage(tapaImages, 4, 1024, G + s60, 1, 1);
  putImage(tapaImages, 3, 1024, G + s60 - h, 1, 1);
  if (tapaImages && tapaImages->imgs.count > 8) {
    t_sprite s = imageSprite(tapaImages, 8);
    s.setColor(0x052984);
    s.setAlign(1, 1);
    s.setPos(1024, G + s60 - h - 640);
    putSprite(s);
  }
  drawFilledBox(0, G + s60 - h - 1040 - 100, 300, 100, 0x000518, 0);
}

namespace {
struct spot { float x, start; };
const spot SPOTS[] = {{300, 140}, {700, 160}, {200, 175}, {500, 185}, {800, 200}, {200, 210}, {600, 225}, {100, 230},
                      {400, 235}, {700, 240}, {200, 245}, {600, 250}, {300, 255}, {800, 260}, {100, 265}, {500, 270},
                      {700, 275}, {200, 280}, {800, 285}, {100, 290}, {700, 295}, {200, 300}, {0, 0}};
}  // namespace

namespace {
// Where spot i of the pass lies at the intro timer.
void spotPlace(int pass, int i, float t, float& x, float& y) {
  x = SPOTS[i].x;
  y = 10 * (10 * t - SPOTS[i].start);
  if (pass == 1) {
    y = 3 * y - 800;
    x = 1024 - x;
  }
  y += std::max(0.0f, 400.0f - 40.0f * float(i));
  if (i < 9) {
    if ((2 * i) % 3 == 1) y *= 1.3f;
    else if ((2 * i) % 3 == 2) y *= 1.15f;
  }
}

float spotAlpha(int pass, int i, float t) {
  float alpha = i < 6 ? 0.6f - 0.08f * float(2 * i + 1) : 0;
  if (t > 36) alpha = (t - 36) / 2;
  if (pass == 1) alpha = 0.4f;
  return alpha;
}

// True when no spot shows: each is clear or wholly below the view.
bool spotsGone(float t) {
  const float half = imageHeight(tapaImages, 10) * 1.2f / 2 + 2;
  for (int pass = 0; pass < 2; pass++)
    for (int i = 0; SPOTS[i].x != 0; i++) {
      float x, y;
      spotPlace(pass, i, t, x, y);
      if (spotAlpha(pass, i, t) < 1 && y - half < LOGICAL_SCREEN_HEIGHT) return false;
    }
  return true;
}
}  // namespace

void drawTitleIntroLayer2(t_mainMenu* menu) {
  const float t = menu->introTimer;
  titleLayersDrawn |= 2;
  if (!tapaImages || tapaImages->imgs.count <= 10) return;
  for (int pass = 0; pass < 2; pass++)
    for (int i = 0; SPOTS[i].x != 0; i++) {
      float x, y;
      spotPlace(pass, i, t, x, y);
      t_sprite s = imageSprite(tapaImages, 10);
      s.setAlign(2, 2);
      if (i >= 4) s.setScale(1.2f);
      if (i <= 10) {
        s.setColor(0x010B2D);
      } else {
        const int k = 2 * i - 20;
        const uint32_t r = uint32_t(145 * k / 22 + 1), g = uint32_t(104 * k / 22 + 11), b = uint32_t(152 * k / 22 + 45);
        s.setColor((r & 255) << 16 | (g & 255) << 8 | (b & 255));
      }
      s.setAlpha(spotAlpha(pass, i, t));
      s.setPos(x, y);
      putSprite(s);
    }
}

namespace {
// The triangle wave of the ground rows' corner transparencies.
float groundWave(float x, int row) {
  float w = 2.0f * float(int(std::trunc(x + 2000 + 40 * float(row))) % 100) / 100.0f;
  return w > 1 ? 2 - w : w;
}

void groundRow(float g, int i, float t) {
  static const float Y[6] = {20, 30, 50, 80, 120, 170};
  if (!tapaImages || tapaImages->imgs.count < 1) return;
  const float scale = 1 - 0.1f * float(6 - i);
  const float width = imageWidth(tapaImages, 0);
  for (int pass = 0; pass < 2; pass++) {
    float x = (pass ? 160.0f : 0.0f) - float(i + 1) * t - std::trunc(width * float(i) / 6);
    while (x > -80) x -= 766;
    for (; x < 1100; x += 766 * scale) {
      // The corners are the screen's left and right whether or not the picture is mirrored (a
      // mirror only exchanges its texture's sides): the wave at this tile's x on the left and at
      // the next tile's on the right, so that neighbouring tiles meet at one transparency.
      const float left = groundWave(x, i), right = groundWave(x + 766 * scale, i);
      t_sprite s = imageSprite(tapaImages, 0);
      s.setScale(scale);
      s.setFlipX(pass);
      s.setAlpha(left, right, right, left);
      s.setPos(x, g + Y[i] - 180);
      s.updateVertices();
      s.cornerY[0] += 0.1f * std::cos(left);
      s.cornerY[1] += 0.1f * std::cos(right);
      putSprite(s);
    }
  }
}

void floatingPieces(float g, float t) {
  const int w = gameWindow.height * 4 / 3;
  setViewport(int((gameWindow.width - w) * 0.77f), 0, int(float(w) * 1.1f), gameWindow.height);
  setView(0, 0, 1126.4f, 768);
  struct { int image; float x, y; } pieces[] = {
      {1, 530, g - 80}, {12, 680, g - 500 + 10 * std::cos(0.3f * t)}, {13, 930, g - 440 + 10 * std::sin(0.3f * t)}};
  for (const auto& p : pieces) {
    if (!tapaImages || p.image >= tapaImages->imgs.count) continue;
    for (int lit = 0; lit < 2; lit++) {
      t_sprite s = imageSprite(tapaImages, p.image);
      s.setAlign(0, 1);
      s.setScale(0.9f);
      s.setColor(lit ? 0xFFFFFF : 0x131334);
      if (lit) s.setAlpha(1 - titleFlashes.flash);
      s.setPos(p.x, p.y);
      putSprite(s);
    }
  }
  flushPendingSprites();
  centredViewport();
  setView(0, 0, LOGICAL_SCREEN_WIDTH, LOGICAL_SCREEN_HEIGHT);
}
}  // namespace

namespace {
// The flashes: a burst of 2 to 7, then a pause of 2 to 6 s.
void stepTitleFlashes(float t) {
  t_titleFlashes& fl = titleFlashes;
  const float dt = gameDt;
  fl.flash = std::max(0.0f, fl.flash - dt);
  fl.timer -= dt;
  if (fl.pending == 0) {
    if (fl.timer < 0 && t > 51) {
      playSoundAt(gameSound.named[SOUND_FIELD_THUNDER], 0, 0, 0, 0);
      fl.timer = 0;
      fl.pending = 2 + std::rand() % 6;
    }
  } else if (fl.timer <= 0) {
    fl.flash = 0.5f + randomUpTo(1);
    fl.timer = 0.1f + randomUpTo(0.2f);
    if (--fl.pending == 0) fl.timer = float(2 + std::rand() % 5);
  }
}

float titleGround(float t) { return t < 37 ? G - 300 * (1 + std::sin((t - 31) / 4 + float(M_PI))) : G; }

// What lies under the ground rows: the sky, the band, the hills and the box.
void drawTitleUnderGround(float g) {
  const t_titleFlashes& fl = titleFlashes;
  if (tapaImages && tapaImages->imgs.count > 11) {
    t_sprite s = imageSprite(tapaImages, 11);
    s.setScaleXY(1.06f, 1.15f);
    s.setAlpha(1 - fl.flash);
    s.setPos(0, -230);
    putSprite(s);
  }
  if (tapaImages && tapaImages->imgs.count > 2) {
    t_sprite s = imageSprite(tapaImages, 2);
    s.setScaleX(128);
    s.setAlign(0, 1);
    s.setAlpha(1, 1, 0, 0);
    s.setPos(-32, g - 160);
    putSprite(s);
  }
  // The hills' foot lies under the box drawn next.
  clipAbove(TITLE_BOX_TOP);
  const float hillWidth = imageWidth(tapaImages, 9);
  if (hillWidth > 60)
    for (float x = -40; x < 1200; x += hillWidth - 60) putImage(tapaImages, 9, x, g - 160);
  clipAbove(G);
  drawFilledBox(0, TITLE_BOX_TOP, 1024, 400, 0xA78FD8, 0);
}

void drawTitleGround(float g, float t) {
  for (int i = 0; i < 6; i++) {
    groundRow(g, i, t);
    if (i == 2) floatingPieces(g, t);
  }
}
}  // namespace

void drawTitleIntroLayer3(t_mainMenu* menu) {
  const float t = menu->introTimer;
  if (t < 30) return;
  titleLayersDrawn |= 4;
  stepTitleFlashes(t);
  const float g = titleGround(t);
  drawTitleUnderGround(g);
  drawTitleGround(g, t);
}

namespace {
const float BURST_POINTS[21][2] = {{16, 94},   {20, 124}, {27, 154}, {36, 180}, {49, 193},  {70, 187},  {76, 155},
                                   {72, 122},  {65, 93},  {55, 66},  {115, 169}, {109, 133}, {99, 95},  {96, 60},
                                   {109, 84},  {126, 112}, {153, 151}, {150, 105}, {147, 68}, {138, 40}, {136, 16}};

void logoBurst(t_effectManager* m) {
  for (const auto& p : BURST_POINTS) {
    effectRecord* glow = fxImage(m, p[0] + 30, p[1] + 30, 29, 0.3f);
    glow->sprite.setColor(0xFF0000);
    fxAlpha(glow, 0, 1);
    for (int k = 0; k < 6; k++) {
      effectRecord* e = fxImage(m, p[0] + 26 + randomUpTo(8), p[1] + 26 + randomUpTo(8), 38, 1.5f + randomUpTo(0.5f));
      e->sprite.setColor(uint32_t(150 + std::rand() % 100) * 65536u);
      setFxScaleRange(e, 1, 1, 2, 2.5f);
      fxAlpha(e, -1, 1);
      e->vx = randomUpTo(6) - 3;
      e->vy = randomUpTo(6) - 6;
      e->ay = randomUpTo(3) + 3;
    }
  }
}
}  // namespace

namespace {
// The logo; `step` plays its sounds, spawns its burst and moves the title's effects (once a frame).
void titleLogo(t_mainMenu* menu, bool step) {
  const int w = gameWindow.height * 4 / 3;
  setViewport(0, 0, w, gameWindow.height);
  const float u = menu->introTimer - 40, before = menu->introTimerBefore - 40;
  if (u >= 0) {
    titleLayersDrawn |= 8;
    if (step && u < 1 && !qbrAudio.isPlaying(gameSound.named[SOUND_FIELD_INTRO_MUSIC]))
      playSound(gameSound.named[SOUND_FIELD_INTRO_MUSIC], 1.0f, 0, 0, 1);
    if (u > 3) putImage(menuImages, 6, 50, 30);
    if (u < 6 && menuImages && menuImages->imgs.count > 5) {
      t_sprite s = imageSprite(menuImages, 5);
      s.setAlpha(u > 4 ? (u - 4) / 2 : (2 - u) / 2);
      s.setPos(50, 30);
      putSprite(s);
    }
    if (step && u > 7 && before <= 7) logoBurst(&menu->titleEffects);
    if (u > 7) putImage(menuImages, 7, 30, 30);
  }
  if (step) updateEffects(&menu->titleEffects);
  drawEffects(&menu->titleEffects, 0);
  flushPendingSprites();
  centredViewport();
}
}  // namespace

void drawTitleIntroLayer4(t_mainMenu* menu) { titleLogo(menu, true); }

void titleVersionText(wchar* out, int size, int version) {
  wformat(out, size, u"v%d.%d.%d", version / 10000, (version / 100) % 100, version % 100);
}

const wchar* titleAgeLabel() { return config.children ? u"+12" : u"+16"; }

namespace {
// What lies over the backdrop: the bar, the shade and the version and age label.
void drawTitleFront(float fade) {
  drawBottomBar();
  if (fade != 1) drawViewShade(fade);
  // The version and the age label, right-aligned in a 4:3 box at the window's right edge.
  int w = gameWindow.height * 4 / 3;
  if (w > gameWindow.width) w = gameWindow.width;
  setViewport(gameWindow.width - w, 0, w, gameWindow.height);
  if (mainFont.idb) {
    wchar version[32];
    titleVersionText(version, 32, PROGRAM_VERSION);
    mainFont.reset();
    mainFont.setAlignX(1);
    mainFont.setColor(0x202020);
    mainFont.drawText(version, 1000, 660);
    mainFont.drawText(titleAgeLabel(), 1000, 628);
    mainFont.reset();
  }
  flushPendingSprites();
}

// Once the intro has settled and while no flash lasts, only the ground rows and the two
// floating pieces above them move: the rest of the picture is the same from frame to frame.
// The title then keeps two copies of the window: the whole picture, and the scene under the
// ground rows (the band, the hills and the box). A frame puts the first back, the second back
// in the rectangles where something moves, and draws the layers from the ground rows on held
// to those rectangles: the same drawing over the same pixels gives the same picture.
// A flash lights the sky and the pieces: while it lights them in part the title is drawn whole.
// While it lights them wholly (the sky and the pieces opaque) the picture stands still again,
// and the title keeps a second pair of copies for it.
struct t_titleKey {
  int32_t width, height, children;
  float fade;
  const void *tapa, *menu, *font;
  uint32_t tapaTexture, menuTexture, fontTexture;
  bool operator==(const t_titleKey&) const = default;
};

struct t_titleCache {
  t_frameCopy whole, under;
  bool valid;
  t_titleKey key;
  uint32_t kept;  // titleKept of the picture
};
// Unlit, and wholly lit.
t_titleCache titleCaches[2];
uint32_t titlesKept = 0;

t_titleKey titleKey(float fade) {
  return {gameWindow.width, gameWindow.height, config.children ? 1 : 0, fade, tapaImages, menuImages, mainFont.idb,
          firstTexture(tapaImages), firstTexture(menuImages), firstTexture(mainFont.idb)};
}

// The picture stands still but for the ground rows and the floating pieces 12 and 13: no flash,
// or one that lights the sky and the pieces wholly.
bool titleSettled(const t_mainMenu* menu) {
  const float t = menu->introTimer, flash = titleFlashes.flash;
  return titleCopiesAllowed && t >= 38 && (flash == 0 || flash >= 1) && menu->introTimerBefore - 40 > 7 && menu->titleEffects.count == 0 &&
         menu->titleEffects.listCounts[0] == 0 && spotsGone(t) && !renderView.rotate && renderView.brightness == 0 &&
         frameCopiesAvailable();
}

struct t_rect {
  int32_t x, y, w, h;
};

// The window rectangles where something moves once the intro has settled: the ground rows' band
// (the whole width, from a row above the first ground row down to the clip above the bar) and
// the box the two moving floating pieces sweep, a few pixels wider on every side.
int titleMovingRects(t_rect out[2]) {
  const float H = float(gameWindow.height), sy = H / LOGICAL_SCREEN_HEIGHT;
  const int32_t groundTop = int32_t((G - 180 + 20 - 2) * sy) - 2;
  const int32_t clipBottom = belowGroundRow();
  out[0] = {0, std::max(0, groundTop), gameWindow.width, clipBottom - std::max(0, groundTop)};
  // The pieces' viewport and view, as floatingPieces sets them.
  const int w = gameWindow.height * 4 / 3;
  const float vx = float(int((gameWindow.width - w) * 0.77f)), vw = float(int(float(w) * 1.1f));
  const float sx = vw / 1126.4f;
  float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
  struct { int image; float x, y; } pieces[] = {{12, 680, G - 500}, {13, 930, G - 440}};
  for (const auto& p : pieces) {
    const float iw = imageWidth(tapaImages, p.image) * 0.9f, ih = imageHeight(tapaImages, p.image) * 0.9f;
    left = std::min(left, p.x);
    right = std::max(right, p.x + iw);
    top = std::min(top, p.y - 10 - ih);
    bottom = std::max(bottom, p.y + 10);
  }
  const int32_t x0 = int32_t(vx + left * sx) - 3, x1 = int32_t(vx + right * sx) + 4;
  const int32_t y0 = int32_t(top * sy) - 3, y1 = int32_t(bottom * sy) + 4;
  out[1] = {x0, y0, x1 - x0, y1 - y0};
  return 2;
}
}  // namespace

void freeTitleCopies() {
  for (t_titleCache& cache : titleCaches) {
    freeFrameCopy(cache.whole);
    freeFrameCopy(cache.under);
    cache.valid = false;
  }
  freeFrameCopy(listCache.copy);
  listCache.valid = false;
  listPutBack = false;
  titleWholePutBack = nullptr;
}

void drawTitleScreen(t_mainMenu* menu, float fade) {
  listPutBack = false;
  setViewport(0, 0, gameWindow.width, gameWindow.height);
  setView(0, 0, LOGICAL_SCREEN_WIDTH, LOGICAL_SCREEN_HEIGHT);
  titleLayersDrawn = 0;
  const float was = menu->screenTime;
  menu->screenTime += gameDt;
  if (menu->screenTime <= 1) {
    screenFade.setOpaque();
  } else {
    if (was <= 1) {
      playSound(gameSound.named[SOUND_FIELD_TITLE], 1.0f, 0, 0, 0);
      screenFade.toClear();
    }
    menu->introTimerBefore = menu->introTimer;
    menu->introTimer += 4 * gameDt;
  }
  const float t = menu->introTimer;
  // The bar's opaque box covers the backdrop's rows below its top.
  clipAbove(G);
  drawTitleIntroLayer1(menu);
  if (t >= 30) {
    titleLayersDrawn |= 4;
    stepTitleFlashes(t);
  }
  const bool settled = titleSettled(menu);
  const t_titleKey key = titleKey(fade);
  t_titleCache& cache = titleCaches[titleFlashes.flash >= 1 ? 1 : 0];
  titleDrawnFromCopies = settled && cache.valid && cache.key == key;
  if (titleDrawnFromCopies) {
    titleKept = cache.kept;
    t_rect rects[2];
    const int n = titleMovingRects(rects);
    putFrameCopy(cache.whole, 0, 0, gameWindow.width, gameWindow.height);
    for (int k = 0; k < n; k++) putFrameCopy(cache.under, rects[k].x, rects[k].y, rects[k].w, rects[k].h);
    putListBackEarly(cache.kept, &cache.whole);
    for (int k = 0; k < n; k++) {
      setViewport(0, 0, gameWindow.width, gameWindow.height);
      setView(0, 0, LOGICAL_SCREEN_WIDTH, LOGICAL_SCREEN_HEIGHT);
      limitDrawing(rects[k].x, rects[k].y, rects[k].w, rects[k].h);
      clipAbove(G);
      drawTitleGround(G, t);
      drawTitleIntroLayer2(menu);
      titleLogo(menu, k == 0);
      clipRowsOff();
      drawTitleFront(fade);
      unlimitDrawing();
    }
    setViewport(0, 0, gameWindow.width, gameWindow.height);
    return;
  }
  if (t >= 30) {
    const float g = titleGround(t);
    drawTitleUnderGround(g);
    if (settled) takeFrameCopy(cache.under, 0, 0, gameWindow.width, gameWindow.height);
    drawTitleGround(g, t);
  }
  drawTitleIntroLayer2(menu);
  drawTitleIntroLayer4(menu);
  clipRowsOff();
  drawTitleFront(fade);
  if (settled) {
    takeFrameCopy(cache.whole, 0, 0, gameWindow.width, gameWindow.height);
    cache.valid = cache.whole.framebuffer && cache.under.framebuffer;
    cache.kept = titleKept = ++titlesKept;
    cache.key = key;
  }
  setViewport(0, 0, gameWindow.width, gameWindow.height);
}
