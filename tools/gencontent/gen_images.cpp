// Image databases: the loading screen's pictures and every shared database of the game, drawn
// procedurally (panels, frames, icons, particles, stone and sky where the game says what an
// image shows; numbered plain placeholders elsewhere), with the colour lists of the databases
// that carry marker points.
#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/idb_writer.h"
#include "engine/render/texture.h"
#include "gencontent.h"
#include "raster.h"
#include "sheet.h"

namespace {

constexpr int TEXTURE_SIDE = 2048;
constexpr uint32_t MARKER_A = 0xFF00FF, MARKER_B = 0x00FFFF;
constexpr uint32_t MISSILE_MARK = 0xFF88FF;
constexpr int WEAPON_BOW_IMAGE = 2;
constexpr int WEAPON_HEAD_POINT_IMAGE = 156;
constexpr uint32_t MINE_ROCK_COLOUR = 0x6A4A30;

using drawFn = std::function<void(GenCanvas&, int index, GenRandom&)>;

uint32_t hueColor(int index, float light) {
  float h = std::fmod(float(index) * 0.618034f, 1.0f) * 6.0f;
  float x = 1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f);
  float r = 0, g = 0, b = 0;
  switch (int(h)) {
    case 0: r = 1; g = x; break;
    case 1: r = x; g = 1; break;
    case 2: g = 1; b = x; break;
    case 3: g = x; b = 1; break;
    case 4: r = x; b = 1; break;
    default: r = 1; b = x; break;
  }
  auto c = [&](float v) { return uint32_t((0.25f + 0.6f * v) * light * 255.0f); };
  return c(r) << 16 | c(g) << 8 | c(b);
}

uint32_t shade(uint32_t rgb, float k) {
  auto c = [&](int s) {
    float v = float((rgb >> s) & 0xFF) * k;
    return uint32_t(v > 255 ? 255 : v) << s;
  };
  return c(16) | c(8) | c(0);
}

// A numbered plain placeholder: a tinted tile with a darker border and the index in bits.
void placeholder(GenCanvas& c, int index, GenRandom&) {
  uint32_t base = hueColor(index, 1.0f);
  c.fill(0, 0, c.width, c.height, base);
  c.frame(0, 0, c.width, c.height, shade(base, 0.5f), c.width > 8 ? 2 : 1);
  for (int bit = 0; bit < 10 && c.width >= 24; bit++)
    if (index >> bit & 1) c.fill(4 + (bit % 5) * 3, 4 + (bit / 5) * 3, 6 + (bit % 5) * 3, 6 + (bit / 5) * 3, 0xFFFFFF);
}

// The map editor's nine tile cells, each a small picture of what its value paints (in the
// palette's order): floor, wall, ladder, hidden floor, hidden wall, ceiling wall, a slope's
// look, platform, a slope's look facing left. A cell is one pieza, 48 x 80, its floor line at the bottom.
void editorTile(GenCanvas& c, int index, GenRandom&) {
  const int w = c.width, h = c.height;
  const uint32_t rock = 0x7A6A58, mortar = 0x3A3028, wood = 0x9A6A32, dark = 0x3A2410, grass = 0x5A8A3A;
  auto bricks = [&](int y0, int y1, bool dashed) {
    if (dashed) {
      for (int x = 0; x < w; x += 8) c.fill(x, y0, x + 4, y0 + 2, 0xC0C0C0), c.fill(x, y1 - 2, x + 4, y1, 0xC0C0C0);
      for (int y = y0; y < y1; y += 8) c.fill(0, y, 2, y + 4, 0xC0C0C0), c.fill(w - 2, y, w, y + 4, 0xC0C0C0);
      return;
    }
    c.fill(0, y0, w, y1, rock);
    for (int y = y0; y < y1; y += 12) {
      c.fill(0, y, w, y + 2, mortar);
      for (int x = (y / 12) % 2 ? 0 : 12; x < w; x += 24) c.fill(x, y, x + 2, y + 12 > y1 ? y1 : y + 12, mortar);
    }
  };
  switch (index) {
    case 0:  // floor
      c.fill(0, h - 14, w, h, rock);
      c.fill(0, h - 16, w, h - 12, grass);
      break;
    case 1:  // wall
      bricks(0, h, false);
      break;
    case 2:  // ladder
      c.fill(10, 0, 14, h, wood);
      c.fill(w - 14, 0, w - 10, h, wood);
      for (int y = 6; y < h; y += 14) c.fill(10, y, w - 10, y + 4, wood);
      break;
    case 3:  // a floor the room does not draw
      for (int x = 0; x < w; x += 8) c.fill(x, h - 14, x + 4, h - 10, 0xC0C0C0);
      break;
    case 4:  // a wall the room does not draw
      bricks(0, h, true);
      break;
    case 5:  // a wall hanging from the ceiling
      bricks(0, h / 2, false);
      c.fill(4, h / 2, w - 4, h / 2 + 3, dark);
      break;
    case 6:  // a slope falling to the right
    case 8:  // a slope falling to the left
      for (int i = 0; i < 4; i++) {
        const int top = h - 12 * (i + 1), x0 = index == 8 ? i * 12 : w - (i + 1) * 12;
        c.fill(x0, top, x0 + 12, h, rock);
        c.fill(x0, top, x0 + 12, top + 2, mortar);
      }
      break;
    case 7:  // a wooden platform
      c.fill(0, h - 16, w, h - 8, wood);
      c.fill(0, h - 8, w, h - 6, dark);
      for (int x = 6; x < w; x += 16) c.fill(x, h - 16, x + 1, h - 8, dark);
      break;
  }
}

// Lying items are drawn mirrored vertically at their foot: their pictures stand upside down at
// the top of their cell. A coin, or the white face its layer colour tints.
void coinPicture(GenCanvas& c, bool face) {
  const float cx = float(c.width) / 2, cy = 7, rad = 6.5f;
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < c.width; x++) {
      float dx = float(x) + 0.5f - cx, dy = (float(y) + 0.5f - cy) * 1.6f, d = std::sqrt(dx * dx + dy * dy);
      if (d > rad) continue;
      if (face) {
        if (d < rad - 1.5f) c.set(x, y, 0xFFFFFF);
      } else {
        c.set(x, y, d > rad - 1.5f ? 0x5A4010 : 0x8A6A28);
      }
    }
}

// The potion's bottle (glass, neck and cork), or its liquid in white for the layer colour.
void bottlePicture(GenCanvas& c, bool liquid) {
  const int left = 8, right = 24, base = 0, shoulder = 18, neckLeft = 13, neckRight = 19, top = 28;
  if (liquid) {
    c.fill(left + 2, base + 2, right - 2, shoulder - 3, 0xFFFFFF);
    return;
  }
  c.fill(left, base, right, shoulder, 0x9AB0C8, 110);
  c.frame(left, base, right, shoulder, 0xD8E4F0, 2);
  c.fill(neckLeft, shoulder, neckRight, top - 3, 0xB8C8D8, 150);
  c.fill(neckLeft - 1, top - 3, neckRight + 1, top, 0x8A5A2A);
}

// "image/sais.idb": images 0 to 7 tell the sample sais off from on (chest shut and open, door
// whole and broken, lamp dark and lit, lever up with a red knob and down with a green one), on a
// clear ground, standing on the image's bottom edge; images 8 to 17 are the multiplayer sais:
// the ready exit's bell (silent, then swinging), the wave gong (dark, then struck), the capture
// flag (white, blue, red), then the blue and the red team selector stones. The rest stay
// numbered placeholders.
void multiplayerSaiPicture(GenCanvas& c, int index) {
  const uint32_t iron = 0x505058, dark = 0x3A2410, wood = 0x8A5A2A, brass = 0xD0A040;
  const int w = c.width, h = c.height, mid = w / 2;
  switch (index) {
    case 8:
    case 9: {
      c.fill(mid - 16, h - 6, mid + 16, h, iron);
      c.fill(mid - 14, h - 56, mid - 11, h - 6, wood);
      c.fill(mid + 11, h - 56, mid + 14, h - 6, wood);
      c.fill(mid - 14, h - 59, mid + 14, h - 56, dark);
      const int swing = index == 9 ? 5 : 0;
      c.fill(mid - 8 + swing, h - 50, mid + 8 + swing, h - 30, brass);
      c.frame(mid - 8 + swing, h - 50, mid + 8 + swing, h - 30, shade(brass, 0.6f), 2);
      c.fill(mid - 2 + swing, h - 30, mid + 2 + swing, h - 25, dark);
      if (index == 9)
        for (int i = 0; i < 3; i++)
          c.fill(mid + 16 + 4 * i, h - 48 + 6 * i, mid + 18 + 4 * i, h - 44 + 6 * i, 0xFFF0A0);
      break;
    }
    case 10:
    case 11: {
      c.fill(mid - 20, h - 6, mid + 20, h, iron);
      c.fill(mid - 19, h - 62, mid - 16, h - 6, dark);
      c.fill(mid + 16, h - 62, mid + 19, h - 6, dark);
      c.fill(mid - 19, h - 62, mid + 19, h - 59, dark);
      const uint32_t face = index == 11 ? 0xF0C050 : 0x9A7A30;
      for (int y = -14; y <= 14; y++)
        for (int x = -14; x <= 14; x++)
          if (x * x + y * y <= 196)
            c.fill(mid + x, h - 36 + y, mid + x + 1, h - 35 + y, x * x + y * y > 140 ? shade(face, 0.6f) : face);
      break;
    }
    case 12:
    case 13:
    case 14: {
      const uint32_t cloth = index == 12 ? 0xE8E8E0 : index == 13 ? 0x3060E0 : 0xD83028;
      c.fill(mid - 10, h - 5, mid + 10, h, iron);
      c.fill(mid - 2, h - 62, mid + 1, h - 5, wood);
      for (int y = 0; y < 20; y++) c.fill(mid + 1, h - 60 + y, w - 3 - (y % 10) / 2, h - 59 + y, cloth);
      c.frame(mid + 1, h - 60, w - 3, h - 40, shade(cloth, 0.6f), 1);
      break;
    }
    case 15:
    case 17: {
      const uint32_t glow = index == 15 ? 0x3060E0 : 0xD83028;
      c.fill(mid - 18, h - 8, mid + 18, h, 0x707078);
      c.fill(mid - 12, h - 50, mid + 12, h - 8, 0x8A8A92);
      c.frame(mid - 12, h - 50, mid + 12, h - 8, 0x4A4A52, 2);
      c.fill(mid - 6, h - 40, mid + 6, h - 18, glow);
      c.frame(mid - 6, h - 40, mid + 6, h - 18, shade(glow, 1.4f), 1);
      break;
    }
    default: break;
  }
}

// The quest givers of story room B, 48 x 64 figures standing on the image's foot: the hermit
// (sai picture 100), hooded in a brown robe with a white beard and a staff, and the lighthouse
// keeper (101), in a blue coat and cap with a lantern in hand.
void ellipse(GenCanvas& c, float cx, float cy, float rx, float ry, uint32_t rgb) {
  for (int y = int(cy - ry); y <= int(cy + ry); y++)
    for (int x = int(cx - rx); x <= int(cx + rx); x++) {
      const float dx = (float(x) + 0.5f - cx) / rx, dy = (float(y) + 0.5f - cy) / ry;
      if (dx * dx + dy * dy <= 1 && x >= 0 && y >= 0 && x < c.width && y < c.height) c.set(x, y, rgb);
    }
}
void questGiver(GenCanvas& c, bool keeper) {
  const int h = c.height, cx = c.width / 2;
  const uint32_t skin = 0xE0B090, robe = keeper ? 0x2A4A8A : 0x6A4A2A, trim = keeper ? 0xD0D0D8 : 0x4A3018;
  // Legs and boots under the coat, or the robe's hem to the ground.
  if (keeper) {
    c.fill(cx - 7, h - 16, cx - 2, h - 2, 0x303040);
    c.fill(cx + 2, h - 16, cx + 7, h - 2, 0x303040);
    c.fill(cx - 8, h - 3, cx - 1, h, 0x201810);
    c.fill(cx + 1, h - 3, cx + 8, h, 0x201810);
  }
  // The body: a robe widening to its hem, or a coat to the knees.
  const int top = h - 44, hem = keeper ? h - 14 : h;
  for (int y = top; y < hem; y++) {
    const int half = 7 + (y - top) * (keeper ? 3 : 5) / 20;
    c.fill(cx - half, y, cx + half, y + 1, robe);
    c.set(cx - half, y, shade(robe, 1.4f));
    c.set(cx + half - 1, y, shade(robe, 0.6f));
  }
  c.fill(cx - 1, top + 4, cx + 1, hem, shade(robe, 0.7f));
  c.fill(cx - 10, top + 18, cx + 10, top + 21, trim);  // the belt
  // The head.
  ellipse(c, float(cx), float(top - 7), 6, 7, skin);
  c.fill(cx - 3, top - 9, cx - 1, top - 7, 0x202020);
  c.fill(cx + 1, top - 9, cx + 3, top - 7, 0x202020);
  if (keeper) {
    c.fill(cx - 7, top - 17, cx + 7, top - 12, 0x1A2A5A);  // the cap and its peak
    c.fill(cx - 9, top - 12, cx + 4, top - 10, 0x101830);
    c.fill(cx - 4, top - 4, cx + 4, top - 3, 0x8A5A3A);   // a moustache
    // The lantern held out on the right.
    c.fill(cx + 9, top + 10, cx + 12, top + 14, skin);
    c.fill(cx + 10, top + 14, cx + 11, top + 18, 0x303030);
    c.fill(cx + 7, top + 18, cx + 15, top + 30, 0x303030);
    c.fill(cx + 8, top + 19, cx + 14, top + 29, 0xFFD870);
    c.fill(cx + 10, top + 21, cx + 12, top + 27, 0xFFF8D0);
  } else {
    // The hood over the head and a long white beard.
    for (int y = top - 17; y < top + 2; y++) {
      const int half = 5 + (y - (top - 17)) * 5 / 19;
      c.fill(cx - half - 1, y, cx - half + 3, y + 1, robe);
      c.fill(cx + half - 3, y, cx + half + 1, y + 1, robe);
    }
    c.fill(cx - 5, top - 18, cx + 5, top - 13, robe);
    for (int y = top - 4; y < top + 12; y++) {
      const int half = 5 - (y - (top - 4)) / 4;
      if (half > 0) c.fill(cx - half, y, cx + half, y + 1, 0xF0F0F0);
    }
    // The staff in the left hand, taller than he is.
    c.fill(cx - 16, top - 20, cx - 13, h, 0x7A5632);
    c.fill(cx - 17, top - 22, cx - 12, top - 18, 0x9A7040);
    c.fill(cx - 14, top + 10, cx - 10, top + 14, skin);
  }
}

void saiPicture(GenCanvas& c, int index, GenRandom& r) {
  // A sai of picture n shows images 2n and 2n + 1 (off and on): the givers' pictures are 100
  // and 101.
  if (index >= 200 && index <= 203) return questGiver(c, index >= 202);
  if (index >= 8 && index <= 17 && index != 16) return multiplayerSaiPicture(c, index);
  if (index > 7) return placeholder(c, index, r);
  const uint32_t wood = 0x8A5A2A, dark = 0x3A2410, iron = 0x505058;
  const int w = c.width, h = c.height;
  switch (index) {
    case 0:
    case 1:
      c.fill(6, h - 26, w - 6, h, wood);
      c.frame(6, h - 26, w - 6, h, dark, 2);
      if (index == 0) {
        c.fill(6, h - 36, w - 6, h - 26, shade(wood, 1.2f));
        c.frame(6, h - 36, w - 6, h - 26, dark, 2);
        c.fill(w / 2 - 3, h - 30, w / 2 + 3, h - 22, 0xE0C040);
      } else {
        c.fill(8, h - 24, w - 8, h - 18, 0x100804);
        c.fill(6, h - 50, w - 6, h - 26, shade(wood, 1.2f));
        c.frame(6, h - 50, w - 6, h - 26, dark, 2);
      }
      break;
    case 2:
      c.fill(4, 0, w - 4, h, wood);
      for (int x = 4; x < w - 4; x += 10) c.fill(x, 0, x + 1, h, dark);
      c.fill(4, 12, w - 4, 16, iron);
      c.fill(4, h - 16, w - 4, h - 12, iron);
      break;
    case 3:
      for (int x = 4; x < w - 4; x += 10) {
        int top = h - 10 - ((x * 7) % 13);
        c.fill(x, top, x + 8, h, wood);
        c.fill(x, top, x + 8, top + 2, 0xD0A060);
      }
      break;
    case 4:
    case 5:
      c.fill(w / 2 - 2, h - 40, w / 2 + 2, h, iron);
      c.fill(w / 2 - 8, h - 4, w / 2 + 8, h, iron);
      c.fill(w / 2 - 9, h - 58, w / 2 + 9, h - 40, index == 4 ? 0x202830 : 0xFFE060);
      c.frame(w / 2 - 9, h - 58, w / 2 + 9, h - 40, iron, 2);
      break;
    case 6:
    case 7: {
      c.fill(w / 2 - 12, h - 8, w / 2 + 12, h, iron);
      // The stick leans up to the left, or down to the right once pulled.
      const int dir = index == 6 ? -1 : 1;
      for (int i = 0; i < 22; i++) {
        int x = w / 2 + dir * i * 2 / 3, y = h - 8 - (index == 6 ? i : i / 3);
        c.fill(x - 1, y - 1, x + 2, y + 2, dark);
      }
      int kx = w / 2 + dir * 14, ky = index == 6 ? h - 32 : h - 17;
      c.fill(kx - 5, ky - 5, kx + 5, ky + 5, index == 6 ? 0xE02020 : 0x20E020);
      break;
    }
    default: break;
  }
}

// "image/weapons.idb": the potion's bottle and liquid, the coins and their faces, and the wizard's
// fireball (90), a glowing ball in the middle of its cell, orange round a yellow core; the rest
// stay numbered placeholders.
constexpr int WEAPON_FIREBALL_IMAGE = 90;

// The hand weapons, 32 x 64, held at the picture's middle (the drawing centres them on the
// hand): the grip there, the business end up. A sword, a mace, a bow with its string, an arrow,
// an axe, a dagger, a staff, a wand and the lighter.
void bevelled(GenCanvas& c, int x0, int y0, int x1, int y1, uint32_t rgb) {
  c.fill(x0, y0, x1, y1, rgb);
  c.fill(x0, y0, x0 + 1, y1, shade(rgb, 1.35f));
  c.fill(x1 - 1, y0, x1, y1, shade(rgb, 0.6f));
}
void gripWrap(GenCanvas& c, int x0, int y0, int x1, int y1) {
  c.fill(x0, y0, x1, y1, 0x5A3418);
  for (int y = y0; y < y1; y += 3) c.fill(x0, y, x1, y + 1, 0x8A5A2A);
}
bool handWeapon(GenCanvas& c, int index) {
  const int cx = c.width / 2, cy = c.height / 2;
  switch (index) {
    case 0:  // sword: a tapering steel blade with a fuller, a brass guard, a wrapped grip, a pommel
      for (int y = 2; y < cy - 5; y++) {
        const int half = y < 8 ? (y - 2) / 2 + 1 : 3;
        bevelled(c, cx - half, y, cx + half, y + 1, 0xC8D0DC);
      }
      c.fill(cx, 9, cx + 1, cy - 6, 0x8890A0);
      c.fill(cx - 8, cy - 5, cx + 8, cy - 2, 0xC89A30);
      c.fill(cx - 8, cy - 5, cx + 8, cy - 4, 0xF0C860);
      gripWrap(c, cx - 2, cy - 2, cx + 2, cy + 8);
      c.fill(cx - 3, cy + 8, cx + 3, cy + 11, 0xC89A30);
      return true;
    case 1:  // mace: a flanged iron head with studs on a wooden haft
      gripWrap(c, cx - 2, cy - 6, cx + 2, cy + 12);
      c.fill(cx - 2, cy - 16, cx + 2, cy - 6, 0x7A4A22);
      bevelled(c, cx - 6, cy - 26, cx + 6, cy - 14, 0x6A6E78);
      c.fill(cx - 9, cy - 23, cx - 6, cy - 17, 0x50545C);
      c.fill(cx + 6, cy - 23, cx + 9, cy - 17, 0x50545C);
      c.fill(cx - 2, cy - 30, cx + 2, cy - 26, 0x50545C);
      for (int k = 0; k < 3; k++) c.fill(cx - 4 + 3 * k, cy - 21, cx - 3 + 3 * k, cy - 20, 0xD0D4DC);
      return true;
    case 2:  // bow: a curved limb of yew bound at the grip, its string taut
      for (int y = 4; y < c.height - 4; y++) {
        const float u = (float(y) - float(cy)) / float(cy - 4);
        const int x = cx - 6 + int(9.0f * u * u);
        c.fill(x, y, x + 3, y + 1, 0x8A5A2A);
        c.fill(x, y, x + 1, y + 1, 0xB8864A);
      }
      c.fill(cx + 3, 4, cx + 4, c.height - 4, 0xE8E0C8);
      gripWrap(c, cx - 7, cy - 4, cx - 3, cy + 4);
      return true;
    case 3:  // arrow: a steel head, a shaft, red fletching
      c.fill(cx - 1, 10, cx + 1, c.height - 10, 0xA07840);
      for (int y = 4; y < 12; y++) c.fill(cx - (y - 4) / 3 - 1, y, cx + (y - 4) / 3 + 1, y + 1, 0xC0C8D0);
      c.fill(cx - 4, c.height - 18, cx - 1, c.height - 8, 0xC03020);
      c.fill(cx + 1, c.height - 18, cx + 4, c.height - 8, 0xC03020);
      return true;
    case 4:  // axe: a broad crescent blade on a long haft
      gripWrap(c, cx - 2, cy - 2, cx + 2, cy + 14);
      c.fill(cx - 2, cy - 24, cx + 2, cy - 2, 0x7A4A22);
      for (int y = cy - 26; y < cy - 10; y++) {
        const float u = (float(y) - float(cy - 18)) / 8.0f;
        const int reach = 4 + int(8.0f * (1.0f - u * u * 0.6f));
        bevelled(c, cx + 2, y, cx + 2 + reach, y + 1, 0xB8C0CC);
      }
      c.fill(cx - 5, cy - 22, cx - 2, cy - 14, 0x8A909C);
      return true;
    case 5:  // dagger: a short leaf blade and a small guard
      for (int y = cy - 16; y < cy - 3; y++) {
        const int half = y < cy - 12 ? 1 + (y - (cy - 16)) / 2 : 2;
        bevelled(c, cx - half, y, cx + half, y + 1, 0xD0D8E0);
      }
      c.fill(cx - 5, cy - 3, cx + 5, cy - 1, 0x8A6A3A);
      gripWrap(c, cx - 1, cy - 1, cx + 2, cy + 6);
      return true;
    case 6:  // staff: a knotted pole with a blue stone
      for (int y = 6; y < c.height - 2; y++) c.fill(cx - 2, y, cx + 2, y + 1, (y / 7) % 2 ? 0x6A4A2A : 0x7A5632);
      for (int y = 0; y < 10; y++)
        for (int x = -5; x <= 5; x++)
          if (x * x + (y - 5) * (y - 5) <= 22) c.set(cx + x, y + 1, x + y < 3 ? 0xA0E0FF : 0x3070D0);
      return true;
    case 7:  // wand: a slim dark rod tipped with a white spark
      c.fill(cx - 1, cy - 14, cx + 1, cy + 10, 0x3A2A40);
      c.fill(cx - 2, cy - 18, cx + 2, cy - 14, 0xF8F0C0);
      c.fill(cx - 1, cy - 20, cx + 1, cy - 12, 0xFFFFFF);
      return true;
    case 8:  // the lighter: a steel case with its lid open and a small flame
      bevelled(c, cx - 4, cy - 2, cx + 4, cy + 8, 0xB0B4BC);
      c.fill(cx - 4, cy + 2, cx + 4, cy + 3, 0x70747C);
      c.fill(cx + 4, cy - 8, cx + 5, cy - 2, 0xB0B4BC);
      c.fill(cx - 1, cy - 4, cx + 1, cy - 2, 0x505050);
      c.fill(cx - 2, cy - 10, cx + 2, cy - 4, 0xF06020);
      c.fill(cx - 1, cy - 12, cx + 1, cy - 6, 0xFFFFFF);
      return true;
    default:
      return false;
  }
}

void weaponImage(GenCanvas& c, int index, GenRandom& r) {
  if (handWeapon(c, index)) return;
  if (index == GEN_WEAPON_BOTTLE || index == GEN_WEAPON_BOTTLE + 1) return bottlePicture(c, index != GEN_WEAPON_BOTTLE);
  if (index >= GEN_WEAPON_COINS && index < GEN_WEAPON_COINS + 2 * GEN_CURRENCIES)
    return coinPicture(c, (index - GEN_WEAPON_COINS) % 2 == 1);
  if (index != WEAPON_FIREBALL_IMAGE) return placeholder(c, index, r);
  const float cx = float(c.width) / 2.0f, cy = float(c.height) / 2.0f;
  for (int y = 0; y < c.height; y++)
    for (int x = 0; x < c.width; x++) {
      const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
      const float d = std::sqrt(dx * dx + dy * dy);
      if (d < 5.0f) c.set(x, y, 0xFFF080);
      else if (d < 10.0f) c.set(x, y, 0xFF9020);
      else if (d < 12.0f) c.set(x, y, 0xE04010, 180);
    }
}

// "image/lifts.idb": the first five are the platform's planks, 96 wide, boards on two beams;
// the rest stay numbered placeholders.
void liftPlank(GenCanvas& c, int index, GenRandom& r) {
  if (index > 4) return placeholder(c, index, r);
  uint32_t wood = shade(0x9A6A3A, 0.8f + 0.1f * float(index));
  c.fill(0, 0, c.width, c.height, wood);
  for (int x = 0; x < c.width; x += 16) c.fill(x, 0, x + 1, c.height, shade(wood, 0.55f));
  c.fill(0, 0, c.width, 2, shade(wood, 1.3f));
  c.fill(0, c.height - 3, c.width, c.height, shade(wood, 0.45f));
  for (int x = 6; x < c.width; x += 32) c.fill(x, 6, x + 2, 8, 0x303030);
}

// "image/editor_water.idb": one picture per water level, translucent, darker and more opaque
// toward the bottom, with a light line at the surface.
void waterPicture(GenCanvas& c, int index, GenRandom& r) {
  uint32_t top = shade(index < 5 ? 0x3A78D0 : index < 10 ? 0x30A090 : 0x7050B0, 1.1f);
  for (int y = 0; y < c.height; y++) {
    float t = float(y) / float(c.height - 1);
    for (int x = 0; x < c.width; x++)
      c.set(x, y, shade(top, (1.0f - 0.6f * t) * (0.95f + 0.1f * r.unit())), uint8_t(130 + int(100 * t)));
  }
  c.fill(0, 0, c.width, 2, shade(top, 1.6f), 200);
}

void stone(GenCanvas& c, int index, GenRandom& r) {
  uint32_t base = shade(hueColor(index, 0.6f), 0.8f);
  for (int y = 0; y < c.height; y++)
    for (int x = 0; x < c.width; x++) c.set(x, y, shade(base, 0.85f + 0.3f * r.unit()));
  for (int y = 0; y < c.height; y += 16) {
    c.fill(0, y, c.width, y + 1, shade(base, 0.5f));
    int offset = (y / 16) % 2 ? 12 : 0;
    for (int x = offset; x < c.width; x += 24) c.fill(x, y, x + 1, y + 16, shade(base, 0.5f));
  }
}

// The mine's background (full image 0, the rooms of background 3): brown rock with darker
// stones, no sky.
void mineRock(GenCanvas& c, GenRandom& r) {
  c.fill(0, 0, c.width, c.height, MINE_ROCK_COLOUR);
  for (int i = 0; i < 400; i++) {
    const int x = int(r.unit() * float(c.width)), y = int(r.unit() * float(c.height));
    const int w = 8 + int(r.unit() * 24), h = 6 + int(r.unit() * 14);
    c.fill(x, y, std::min(c.width, x + w), std::min(c.height, y + h), shade(MINE_ROCK_COLOUR, 0.75f));
  }
}

void sky(GenCanvas& c, int index, GenRandom& r) {
  if (index == 0 && c.width == 1024) return mineRock(c, r);
  if (index == 6) {
    // The seasonal layer: flakes on a clear ground, drawn three times at three sizes.
    for (int y = 0; y < c.height; y++)
      for (int x = 0; x < c.width; x++) c.set(x, y, 0xFFFFFF, 0);
    for (int k = 0; k < 2400; k++) {
      const int x = int(r.unit() * float(c.width - 3)), y = int(r.unit() * float(c.height - 3));
      const int size = 1 + int(r.unit() * 2.5f);
      for (int dy = 0; dy < size; dy++)
        for (int dx = 0; dx < size; dx++) c.set(x + dx, y + dy, 0xFFFFFF, size == 1 ? 170 : 230);
    }
    return;
  }
  float h1 = r.unit() * 6.28f, h2 = r.unit() * 6.28f;
  for (int y = 0; y < c.height; y++) {
    float t = float(y) / float(c.height);
    uint32_t top = 0x203060, low = 0x80A0C0;
    uint32_t rgb = 0;
    for (int s = 0; s <= 16; s += 8)
      rgb |= uint32_t(float((top >> s) & 0xFF) * (1 - t) + float((low >> s) & 0xFF) * t) << s;
    for (int x = 0; x < c.width; x++) c.set(x, y, rgb, 255);
  }
  for (int x = 0; x < c.width; x++) {
    float fx = float(x) / float(c.width) * 6.2831853f;
    int hill = int(float(c.height) * (0.62f + 0.08f * std::sin(2 * fx + h1) + 0.05f * std::sin(5 * fx + h2)));
    for (int y = hill; y < c.height; y++) c.set(x, y, shade(0x304828, 0.7f + 0.3f * float(c.height - y) / float(c.height)));
  }
}

// A rounded panel with a light frame: menus, windows, HUD pieces, the scroll.
void panel(GenCanvas& c, int index, GenRandom&) {
  uint32_t base = index % 2 ? 0x3A2E24 : 0x2A3242;
  c.fill(0, 0, c.width, c.height, base, 230);
  c.frame(0, 0, c.width, c.height, 0xC8A060, c.width >= 32 && c.height >= 32 ? 3 : 1);
  if (c.width > 12 && c.height > 12) c.frame(4, 4, c.width - 4, c.height - 4, shade(0xC8A060, 0.6f), 1);
}

void parchment(GenCanvas& c, int, GenRandom&) {
  for (int y = 0; y < c.height; y++)
    for (int x = 0; x < c.width; x++) c.set(x, y, shade(0xE8D8A8, 0.92f + 0.06f * std::sin(float(y) * 0.07f + std::sin(float(x) * 0.02f) * 3)));
  c.frame(0, 0, c.width, c.height, 0x8A6A3A, 6);
}

// An icon: a symbol on a round badge, in a colour of its own.
// Coin and bottle icons: the picture, then its white face for the type's layer colour.
bool handWeapon(GenCanvas& c, int index);
// A hand weapon's icon: its picture turned to lie along the icon's diagonal, point up and right.
bool weaponIcon(GenCanvas& c, int index) {
  if (index < GEN_ICON_WEAPONS || index >= GEN_ICON_WEAPONS + GEN_HAND_WEAPONS) return false;
  GenCanvas picture(32, 64);
  if (!handWeapon(picture, index - GEN_ICON_WEAPONS)) return false;
  const float a = -0.7853982f, k = 1.45f;
  for (int y = 0; y < c.height; y++)
    for (int x = 0; x < c.width; x++) {
      const float u = float(x) + 0.5f - float(c.width) / 2, v = float(y) + 0.5f - float(c.height) / 2;
      const int sx = int(std::floor(16 + k * (std::cos(a) * u - std::sin(a) * v)));
      const int sy = int(std::floor(32 + k * (std::sin(a) * u + std::cos(a) * v)));
      if (sx < 0 || sy < 0 || sx >= 32 || sy >= 64) continue;
      const uint8_t* px = &picture.pixels[(size_t(sy) * 32 + size_t(sx)) * 4];
      if (px[3]) c.set(x, y, uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2], px[3]);
    }
  return true;
}

bool itemIcon(GenCanvas& c, int index) {
  if (weaponIcon(c, index)) return true;
  const bool face = index % 2 == 1;
  const float cx = float(c.width) / 2, cy = float(c.height) / 2;
  if (index >= GEN_ICON_COINS && index < GEN_ICON_COINS + 2 * GEN_CURRENCIES) {
    for (int y = 0; y < c.height; y++)
      for (int x = 0; x < c.width; x++) {
        float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy, d = std::sqrt(dx * dx + dy * dy);
        if (d > 11) continue;
        if (face) {
          if (d < 9) c.set(x, y, 0xFFFFFF);
        } else {
          c.set(x, y, d > 9 ? 0x5A4010 : 0x8A6A28);
        }
      }
    return true;
  }
  if (index == GEN_ICON_BOTTLE || index == GEN_ICON_BOTTLE + 1) {
    if (face) {
      c.fill(10, 16, 22, 28, 0xFFFFFF);
    } else {
      c.fill(8, 14, 24, 30, 0x9AB0C8, 110);
      c.frame(8, 14, 24, 30, 0xD8E4F0, 2);
      c.fill(13, 6, 19, 14, 0xB8C8D8, 150);
      c.fill(12, 3, 20, 6, 0x8A5A2A);
    }
    return true;
  }
  return false;
}

void icon(GenCanvas& c, int index, GenRandom&) {
  if (itemIcon(c, index)) return;
  float cx = float(c.width) / 2, cy = float(c.height) / 2, rad = float(c.width) * 0.45f;
  uint32_t rgb = hueColor(index, 1.1f);
  for (int y = 0; y < c.height; y++)
    for (int x = 0; x < c.width; x++) {
      float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy, d = std::sqrt(dx * dx + dy * dy);
      if (d > rad) continue;
      bool symbol = false;
      switch (index % 4) {
        case 0: symbol = std::fabs(dx) + std::fabs(dy) < rad * 0.6f; break;
        case 1: symbol = std::fabs(dx) < rad * 0.15f || std::fabs(dy) < rad * 0.15f; break;
        case 2: symbol = d < rad * 0.45f; break;
        default: symbol = std::fabs(dx - dy) < rad * 0.2f; break;
      }
      c.set(x, y, symbol ? 0xFFFFFF : d > rad - 2 ? shade(rgb, 0.5f) : rgb);
    }
}

// A soft white particle to be tinted by the effects.
void particle(GenCanvas& c, int index, GenRandom&) {
  float cx = float(c.width) / 2, cy = float(c.height) / 2;
  for (int y = 0; y < c.height; y++)
    for (int x = 0; x < c.width; x++) {
      float dx = (float(x) + 0.5f - cx) / cx, dy = (float(y) + 0.5f - cy) / cy;
      float d = index % 3 == 1 ? std::fabs(dx) + std::fabs(dy) : std::sqrt(dx * dx + dy * dy);
      float a = 1 - d;
      if (a > 0) c.set(x, y, 0xFFFFFF, uint8_t(255 * a * a));
    }
}

// The effect images, white so that every tint shows: rings, a star, streaks, flame tongues and
// small blobs where the effects need that shape, soft particles elsewhere.
void effectImage(GenCanvas& c, int index, GenRandom& r) {
  auto in = [&](std::initializer_list<int> list) {
    for (int v : list)
      if (v == index) return true;
    return false;
  };
  float cx = float(c.width) / 2, cy = float(c.height) / 2;
  auto each = [&](const std::function<float(float, float)>& alpha) {
    for (int y = 0; y < c.height; y++)
      for (int x = 0; x < c.width; x++) {
        float dx = (float(x) + 0.5f - cx) / cx, dy = (float(y) + 0.5f - cy) / cy;
        float a = alpha(dx, dy);
        if (a > 0) c.set(x, y, 0xFFFFFF, uint8_t(255 * (a > 1 ? 1 : a)));
      }
  };
  auto tinted = [&](uint32_t rgb, const std::function<float(float, float)>& alpha) {
    for (int y = 0; y < c.height; y++)
      for (int x = 0; x < c.width; x++) {
        float dx = (float(x) + 0.5f - cx) / cx, dy = (float(y) + 0.5f - cy) / cy;
        float a = alpha(dx, dy);
        if (a > 0) c.set(x, y, rgb, uint8_t(255 * (a > 1 ? 1 : a)));
      }
  };
  auto soft = [](float reach) {
    return [reach](float dx, float dy) { return (reach - std::sqrt(dx * dx + dy * dy)) * 2; };
  };
  if (index >= 67 && index <= 70) {
    // The glows of the body's marked points: golden, each a little wider than the last.
    tinted(0xFFD860, soft(0.55f + 0.1f * float(index - 67)));
    return;
  }
  if (index >= 71 && index <= 74) {
    // Frost on the marked points of a slowed body.
    tinted(0x80C8FF, [index](float dx, float dy) {
      float d = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
      return (0.5f + 0.3f * std::fabs(std::cos(3 * a + float(index))) - d) * 3;
    });
    return;
  }
  if (in({75, 76, 82, 83})) {
    // Icons over the head: a white badge with a hole of its own shape.
    each([index](float dx, float dy) {
      float box = std::max(std::fabs(dx), std::fabs(dy));
      float hole = index == 75 ? std::fabs(dx) + std::fabs(dy) : index == 76 ? std::fabs(dx) : std::sqrt(dx * dx + dy * dy);
      return box < 0.8f && hole > 0.35f ? 1.0f : 0.0f;
    });
    return;
  }
  if (index == 95 || index == 97) {
    // A spinning mark: a crescent, so that its turn shows.
    tinted(index == 95 ? 0xA0FFA0 : 0xFFA0F0, [](float dx, float dy) {
      float d = std::sqrt(dx * dx + dy * dy);
      return dx > -0.2f ? 1 - std::fabs(d - 0.75f) * 8 : 0.0f;
    });
    return;
  }
  if (index == 1 || index == 2) {
    // The mood marks: an upright bar over a dot; the second has two.
    each([index](float dx, float dy) {
      auto mark = [&](float x0) {
        bool bar = std::fabs(dx - x0) < 0.14f && dy > -0.9f && dy < 0.35f;
        bool dot = std::fabs(dx - x0) < 0.14f && dy > 0.55f && dy < 0.85f;
        return bar || dot;
      };
      return (index == 1 ? mark(0) : mark(-0.3f) || mark(0.3f)) ? 1.0f : 0.0f;
    });
    return;
  }
  if (in({25, 26, 33, 43, 54})) {
    each([](float dx, float dy) { return 1 - std::fabs(std::sqrt(dx * dx + dy * dy) - 0.8f) * 8; });
  } else if (index == 81) {
    // The aura: a ring with eight spokes, so that its turn shows.
    each([](float dx, float dy) {
      float d = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
      float ring = 1.5f - std::fabs(d - 0.78f) * 8;
      float spoke = d > 0.3f && d < 0.95f ? 1.5f - std::fabs(std::sin(4 * a)) * d * 5 : 0;
      return std::max(ring, spoke);
    });
  } else if (in({99, 100})) {
    // A ray from the middle of the left edge, thinning to the right.
    each([index](float dx, float dy) {
      float along = (dx + 1) / 2, half = (index == 100 ? 0.3f : 0.18f) * (1 - along);
      return half > 0 ? (1 - std::fabs(dy) / half) * (1 - along * 0.5f) : 0.0f;
    });
  } else if (in({92, 93})) {
    // A slash: the upper arc of a circle, thickest in its middle.
    each([index](float dx, float dy) {
      float d = std::sqrt(dx * dx + (dy + 0.4f) * (dy + 0.4f));
      float width = index == 93 ? 0.2f : 0.12f;
      float arc = 1 - std::fabs(d - 0.85f) / width;
      return dy < 0.5f ? arc * (1 - std::fabs(dx) * 0.6f) : 0.0f;
    });
  } else if (index == 24) {
    each([](float dx, float dy) {
      float d = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
      float reach = 0.35f + 0.6f * std::pow(std::fabs(std::cos(2.5f * a)), 3.0f);
      return (reach - d) * 4;
    });
  } else if (in({45, 77})) {
    each([](float dx, float dy) { return (1 - std::fabs(dx) * 5) * (1 - dy * dy); });
  } else if (in({14, 15, 18})) {
    // A tongue: wide and round at the bottom, narrowing to a tip at the top.
    each([](float dx, float dy) {
      float half = 0.55f * (dy + 1) / 2;
      return half > 0 ? (1 - std::fabs(dx) / half) * (1 - std::fabs(dy) * 0.4f) : 0.0f;
    });
  } else if (in({8, 22, 35, 38, 39, 53, 61, 62, 63})) {
    each([](float dx, float dy) { return (0.5f - std::sqrt(dx * dx + dy * dy)) * 10; });
  } else {
    particle(c, index, r);
  }
}

void face(GenCanvas& c, int index, GenRandom&) {
  c.fill(0, 0, c.width, c.height, 0, 0);
  float cx = float(c.width) / 2, cy = float(c.height) / 2, rad = float(c.width) * 0.42f;
  uint32_t skin = index % 3 == 0 ? 0xE0B090 : index % 3 == 1 ? 0xB08060 : 0x90C080;
  for (int y = 0; y < c.height; y++)
    for (int x = 0; x < c.width; x++) {
      float dx = float(x) - cx, dy = float(y) - cy;
      if (dx * dx + dy * dy < rad * rad) c.set(x, y, skin);
    }
  int eye = c.width / 10 > 1 ? c.width / 10 : 1;
  c.fill(int(cx - rad / 2) - eye / 2, int(cy - rad / 4), int(cx - rad / 2) + eye, int(cy - rad / 4) + eye, 0x202020);
  c.fill(int(cx + rad / 2) - eye, int(cy - rad / 4), int(cx + rad / 2) + eye / 2, int(cy - rad / 4) + eye, 0x202020);
  c.fill(int(cx - rad / 3), int(cy + rad / 3), int(cx + rad / 3), int(cy + rad / 3) + eye, 0x602020);
}

// ---- creature faces ("image/caras.idb")
// Four sets of 76 heads: front, back of the head, eyes closed, mouth open. A head sits on the
// bottom centre of its image, where the body's neck mark puts it.
constexpr int FACES_PER_SET = 76;

void creatureFace(GenCanvas& c, int index, GenRandom&) {
  c.fill(0, 0, c.width, c.height, 0, 0);
  int head = index % FACES_PER_SET, set = index / FACES_PER_SET;
  static const uint32_t SKINS[4] = {0xE0B090, 0xC09070, 0x9A6A48, 0xF0C8A8};
  static const uint32_t HAIRS[5] = {0x3A2410, 0x704818, 0xC8A040, 0x202020, 0xA03018};
  uint32_t skin = SKINS[head % 4], hair = HAIRS[(head / 4) % 5];
  int w = c.width, h = c.height;
  // Round head down to the bottom edge, hair over the top.
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      float dx = (float(x) + 0.5f - float(w) / 2) / (float(w) * 0.42f);
      float dy = (float(y) + 0.5f - float(h) * 0.55f) / (float(h) * 0.45f);
      if (dx * dx + dy * dy < 1) c.set(x, y, y < h * 3 / 10 ? hair : skin);
    }
  if (set == 1) {
    // The back of the head: hair all over, no face.
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        float dx = (float(x) + 0.5f - float(w) / 2) / (float(w) * 0.42f);
        float dy = (float(y) + 0.5f - float(h) * 0.55f) / (float(h) * 0.45f);
        if (dx * dx + dy * dy < 1 && y < h - 3) c.set(x, y, hair);
      }
    return;
  }
  int eyeY = h / 2, eyeL = w / 2 - 3, eyeR = w / 2 + 2;
  if (set == 2) {
    c.fill(eyeL - 1, eyeY + 1, eyeL + 2, eyeY + 2, 0x402010);  // closed: a line
    c.fill(eyeR - 1, eyeY + 1, eyeR + 2, eyeY + 2, 0x402010);
  } else {
    c.fill(eyeL, eyeY, eyeL + 2, eyeY + 2, 0x101010);
    c.fill(eyeR, eyeY, eyeR + 2, eyeY + 2, 0x101010);
  }
  if (set == 3) c.fill(w / 2 - 2, h - 5, w / 2 + 2, h - 2, 0x501010);  // open mouth
  else c.fill(w / 2 - 2, h - 4, w / 2 + 2, h - 3, 0x803030);
  // Every head its own mark on the forehead, so the heads of one set tell apart.
  c.set(head % (w - 4) + 2, h * 3 / 10, 0xFFFFFF - uint32_t(head) * 0x020202);
}

void flame(GenCanvas& c, int index, GenRandom&) {
  // Each set of 60 frames is one loop of the flicker, so the animation wraps without a jump.
  float phase = float(index % 60) * (6.2831853f * 4 / 60);
  for (int y = 0; y < c.height; y++)
    for (int x = 0; x < c.width; x++) {
      float t = float(y) / float(c.height);
      float half = float(c.width) * 0.45f * t * (1 + 0.15f * std::sin(phase + t * 9));
      float dx = std::fabs(float(x) - float(c.width) / 2);
      if (dx < half) c.set(x, y, t < 0.5f ? 0xFFE060 : t < 0.8f ? 0xFF9020 : 0xD04010, uint8_t(255 * (1 - dx / (half + 1))));
    }
}

// The window pieces of the panel frames at the sizes the panels place them; every piece has
// texels of its own, so that a picture of a panel shows which piece lies where.
namespace windows {
constexpr uint32_t CORNER[2] = {0xC8A060, 0x60B0C8};  // style 0 (image 1), style 1 (image 17)
constexpr uint32_t CORNER_MARK = 0xFF2020;            // a 2 x 2 mark at texels (1, 1) .. (2, 2)
constexpr uint32_t STRIP_GREEN[2] = {0x40, 0xA0};     // edge strips: red ramps 0..255 along the length
constexpr uint32_t TAB = 0x3050A0, TAB_END = 0x50A030, CLOSE_BOX = 0xC02020;
constexpr int MENU_CELL = 3, MENU_SEPARATOR = 4;

bool size(int index, int& w, int& h) {
  switch (index) {
    case 1: case 17: w = 10, h = 10; return true;
    case 2: case 18: w = 1000, h = 10; return true;
    case 5: w = 10, h = 35; return true;
    case 6: w = 58, h = 35; return true;
    case 7: w = 20, h = 20; return true;
    case MENU_CELL: w = 40, h = 40; return true;
    case MENU_SEPARATOR: w = 142, h = 2; return true;
    case 13: case 14: w = 20, h = 20; return true;
    case 15: w = 20, h = 100; return true;
    case 16: w = 20, h = 8; return true;
    default: return false;
  }
}

// The menu pieces: the empty grid cell, the row separator, the scroll bar's arrow, thumb and
// thumb ends, each in a colour of its own.
uint32_t menuColour(int index) {
  switch (index) {
    case MENU_CELL: return 0x203858;
    case MENU_SEPARATOR: return 0x8C8C30;
    case 13: return 0x30A060;
    case 14: return 0x308CA0;
    case 15: return 0xA06030;
    case 16: return 0xA03090;
    default: return 0;
  }
}

void draw(GenCanvas& c, int index, GenRandom& r) {
  switch (index) {
    case 1: case 17:
      c.fill(0, 0, c.width, c.height, CORNER[index == 17]);
      c.fill(1, 1, 3, 3, CORNER_MARK);
      break;
    case 2: case 18:
      for (int x = 0; x < c.width; x++)
        c.fill(x, 0, x + 1, c.height, uint32_t(x * 255 / (c.width - 1)) << 16 | STRIP_GREEN[index == 18] << 8 | 0x20);
      break;
    case 5: c.fill(0, 0, c.width, c.height, TAB_END); break;
    case 6: c.fill(0, 0, c.width, c.height, TAB); break;
    case MENU_CELL: case MENU_SEPARATOR: case 13: case 14: case 15: case 16:
      c.fill(0, 0, c.width, c.height, menuColour(index));
      if (index == MENU_CELL) c.frame(0, 0, c.width, c.height, 0x5070A0, 1);
      break;
    case 7:
      c.fill(0, 0, c.width, c.height, CLOSE_BOX);
      for (int i = 4; i < 16; i++) c.fill(i, i, i + 2, i + 1, 0xFFFFFF), c.fill(19 - i - 1, i, 19 - i + 1, i + 1, 0xFFFFFF);
      break;
    default:
      panel(c, index, r);
  }
}
}  // namespace windows

// The menu bar of the misc images (9, 120 x 16) and its end caps (8, 24 x 16; 10, 24 x 40).
namespace miscPieces {
// ---- world-map screen pieces ----
// White or light, so that the screen's tints show: room tiles (47 plain, 139 unexplored, 50 a
// landmark), an arrow pointing up (62), passage strips (183 across, 184 down), seam blends (63
// upright, 64 flat), the note mark (61), the quest marks (97 creature, 98 sai) and the icons.
constexpr uint32_t MAP_WHITE = 0xFFFFFF, MAP_LIGHT = 0xD8D8D8, MAP_EDGE = 0xB0B0B0;
bool mapSize(int index, int& w, int& h) {
  switch (index) {
    case 47: case 50: case 139: w = 24, h = 13; return true;
    case 62: w = 7, h = 6; return true;
    case 183: w = 4, h = 3; return true;
    case 184: w = 3, h = 3; return true;
    case 63: w = 4, h = 13; return true;
    case 64: w = 24, h = 3; return true;
    case 61: w = 5, h = 5; return true;
    case 97: case 98: w = 5, h = 5; return true;
    case 48: case 49: case 51: case 53: case 54: case 149: case 181: w = 7, h = 7; return true;
    default: return false;
  }
}

bool mapDraw(GenCanvas& c, int index) {
  int w, h;
  if (!mapSize(index, w, h)) return false;
  switch (index) {
    case 47:
      c.fill(0, 0, w, h, MAP_WHITE);
      c.frame(0, 0, w, h, MAP_LIGHT, 1);
      break;
    case 139:
      // Unexplored: a white tile hatched with light dots.
      c.fill(0, 0, w, h, MAP_WHITE);
      c.frame(0, 0, w, h, MAP_EDGE, 1);
      for (int y = 2; y < h - 2; y += 3)
        for (int x = 2 + (y / 3) % 2 * 2; x < w - 2; x += 4)
          if (!(x == w / 2 && y == h / 2)) c.set(x, y, MAP_LIGHT);
      break;
    case 50:
      c.fill(0, 0, w, h, MAP_WHITE);
      c.frame(0, 0, w, h, MAP_EDGE, 2);
      break;
    case 62:
      // A head of three rows over a shaft.
      for (int y = 0; y < 3; y++) c.fill(3 - y, y, 4 + y, y + 1, MAP_WHITE);
      c.fill(2, 3, 5, h, MAP_WHITE);
      break;
    case 183: case 184: c.fill(0, 0, w, h, MAP_WHITE); break;
    case 63: case 64: c.fill(0, 0, w, h, MAP_WHITE); break;
    case 61:
      c.fill(0, 0, w, h, MAP_WHITE);
      c.fill(1, 1, w - 1, 2, MAP_EDGE);
      c.fill(1, 3, w - 1, 4, MAP_EDGE);
      break;
    case 97:
      for (int y = 0; y < h; y++) c.fill(y / 2, y, w - y / 2, y + 1, MAP_WHITE);
      break;
    case 98: c.fill(1, 0, w - 1, h, MAP_WHITE); c.fill(0, 1, w, h - 1, MAP_WHITE); break;
    default:
      // Icons: a light frame around a white core, each with a mark of its own.
      c.frame(0, 0, w, h, MAP_LIGHT, 1);
      c.fill(2, 2, w - 2, h - 2, MAP_WHITE);
      c.set(index % 5 + 1, 1, MAP_WHITE);
      break;
  }
  return true;
}
// ---- end of world-map screen pieces ----

// ---- the feet under a robe (69) and a fallen player's body (42, 93 with mood 9) ----
constexpr int FOOT = 69, FALLEN = 42, FALLEN_MOOD_9 = 93;

bool bodySize(int index, int& w, int& h) {
  switch (index) {
    case FOOT: w = 8, h = 4; return true;
    case FALLEN: case FALLEN_MOOD_9: w = 48, h = 14; return true;
    default: return false;
  }
}

// Lying on its back, head to the right, in body 2's colours; mood 9 lies face down.
bool bodyDraw(GenCanvas& c, int index) {
  int w, h;
  if (!bodySize(index, w, h)) return false;
  c.fill(0, 0, c.width, c.height, 0, 0);
  if (index == FOOT) {
    c.fill(0, 1, c.width, c.height, 0x402030);
    return true;
  }
  c.fill(2, 6, 20, 12, 0xA03070);
  c.fill(20, 4, 36, 13, index == FALLEN ? 0xD0B820 : 0xA08C18);
  c.fill(36, 3, 46, 13, index == FALLEN ? 0xE0B090 : 0x3A2410);
  return true;
}
// ---- end of the feet and fallen bodies ----

// ---- the HUD's pieces: value bars, the effect bar, the category buttons and icons, the
// banner, the tick, the coin, the text plate, the score and boss frame and the corner buttons.
// Bars are solid, one colour per fill kind, so that a point of a bar shows whose fill it is.
constexpr uint32_t HUD_GOLD = 0xC8A060, HUD_DARK = 0x181818;
constexpr uint32_t BAR_FILL[6] = {0x4090FF, 0xFFFFFF, 0xD82020, 0x30C040, 0x3050E0, 0x90D0FF};

bool hudSize(int index, int& w, int& h) {
  switch (index) {
    case 32: case 33: w = 13, h = 10; return true;
    case 36: w = 2, h = 10; return true;  // also the bar's mark: narrow, so it hides no fill
    case 34: case 35: case 37: case 38: case 39: case 40: w = 30, h = 10; return true;
    case 66: w = 170, h = 10; return true;
    case 75: case 76: w = 38, h = 53; return true;
    case 87: case 88: w = 24, h = 24; return true;
    case 89: w = 64, h = 96; return true;
    case 90: w = 32, h = 96; return true;
    case 92: w = 12, h = 12; return true;
    case 133: w = 20, h = 20; return true;
    case 140: w = 18, h = 18; return true;
    case 173: w = 19, h = 40; return true;
    case 174: case 175: w = 32, h = 40; return true;
    case 179: case 180: w = 44, h = 22; return true;
    default:
      if (index >= 77 && index <= 84) { w = 24, h = 24; return true; }
      return false;
  }
}

// ---- menu pieces: each in a colour of its own, so that a picture tells which lies where ----
// 11 the parent arrow, 12 the tooltip mark, 91 the check box, 132 the category mark, 134 the
// drag marker, 135 the grid cursor frame, 136 the icon frame,
// 123.. and 126.. the scrolled pages' tiled frame, 159.. and 162.. the grid pages' frame,
// 170..172 the title plate's left end, middle and right end (the tick 92, 133 and 173 are the HUD's pieces); 198..200 the
// character sheet's row markers (normal, selected, past the rows), 210..215 the pad wizard's
// button markers and 219 its controller outline (216 is the groups screen's corner).
constexpr int PAD_PICTURE = 219, PAD_PICTURE_W = 400, PAD_PICTURE_H = 220;
bool menuSize(int index, int& w, int& h) {
  switch (index) {
    case 198: case 199: case 200: w = 30, h = 20; return true;
    case 210: case 211: case 212: case 213: case 214: case 215: w = 24, h = 24; return true;
    case PAD_PICTURE: w = PAD_PICTURE_W, h = PAD_PICTURE_H; return true;
    case 11: case 12: case 91: case 132: case 134: w = 16, h = 16; return true;
    case 135: case 136: w = 46, h = 46; return true;
    case 170: case 171: case 172: w = 32, h = 30; return true;
    default:
      if ((index >= 123 && index <= 131) || (index >= 159 && index <= 167)) {
        w = h = 8;
        return true;
      }
      return false;
  }
}

uint32_t menuPieceColour(int index) {
  switch (index) {
    case 11: return 0xE0E040;
    case 12: return 0x40E0E0;
    case 91: return 0x5A5A5A;
    case 92: return 0x40F040;
    case 132: return 0xF08040;
    case 133: return 0x8040F0;
    case 134: return 0xF040A0;
    case 135: return 0xF0F0F0;
    case 136: return 0xC09030;
    case 123: return 0x6A2A2A;
    case 126: return 0x2A6A2A;
    case 159: return 0x2A2A6A;
    case 162: return 0x5A4A2A;
    case 170: return 0x703060;
    case 171: return 0x306070;
    case 172: return 0x607030;
    case 173: return 0x704030;
    case 198: return 0x3060C0;
    case 199: return 0xE0C040;
    case 200: return 0x404040;
    default: return index < 140 ? 0x3A3A4A : 0x4A3A3A;
  }
}

bool menuDraw(GenCanvas& c, int index) {
  int w, h;
  if (!menuSize(index, w, h)) return false;
  const uint32_t colour = menuPieceColour(index);
  c.fill(0, 0, c.width, c.height, 0, 0);
  if (index == 135 || index == 136) {
    c.frame(0, 0, w, h, colour, 3);  // a frame around the cell, open inside
    return true;
  }
  if (index == 11) {
    // The parent arrow: a wedge pointing right, from the row that opened a page to the page.
    for (int y = 1; y < h - 1; y++) {
      const int reach = (h / 2 - 1) - std::abs(y - h / 2);
      c.fill(1, y, 1 + 2 * std::max(0, reach), y + 1, colour);
    }
    return true;
  }
  if (index >= 170 && index <= 172) {
    // The title plate: a dark band with a gold rim, its two ends closed and bevelled.
    const uint32_t plate = 0x2A2218, rim = HUD_GOLD;
    c.fill(0, 0, w, h, plate);
    c.fill(0, 0, w, 2, rim);
    c.fill(0, h - 2, w, h, rim);
    if (index == 170) {
      c.fill(0, 0, 2, h, rim);
      c.fill(0, 0, 3, 3, 0, 0);
      c.fill(0, h - 3, 3, h, 0, 0);
    }
    if (index == 172) {
      c.fill(w - 2, 0, w, h, rim);
      c.fill(w - 3, 0, w, 3, 0, 0);
      c.fill(w - 3, h - 3, w, h, 0, 0);
    }
    return true;
  }
  if (index >= 198 && index <= 200) {
    // The sheet's row markers stand edge to edge down the rows: a clear rim keeps them apart.
    c.fill(2, 2, w - 2, h - 2, colour);
    return true;
  }
  if (index >= 210 && index <= 215) {
    // White arrows pointing down (the wizard tints them), thinner for the later shapes.
    const int thin = index - 210;
    for (int y = 2; y < h - 2; y++) {
      const int half = (h - 2 - y) * (w / 2 - 2) / (h - 4);
      c.fill(w / 2 - half, y, w / 2 + half + 1 - (y < h / 2 ? thin / 2 : 0), y + 1, 0xFFFFFF);
    }
    return true;
  }
  if (index == PAD_PICTURE) {
    // A controller outline: the body with two grips, the cross on the left, four buttons on the
    // right, two sticks and the shoulder bumpers.
    const uint32_t edge = 0xB0B0C0, body = 0x2A2A34;
    c.fill(40, 30, w - 40, 150, body);
    c.frame(40, 30, w - 40, 150, edge, 2);
    c.fill(20, 80, 120, h - 10, body);
    c.frame(20, 80, 120, h - 10, edge, 2);
    c.fill(w - 120, 80, w - 20, h - 10, body);
    c.frame(w - 120, 80, w - 20, h - 10, edge, 2);
    c.fill(70, 60, 110, 72, edge);
    c.fill(84, 46, 96, 86, edge);
    for (int i = 0; i < 4; i++) {
      const int bx = 300 + (i == 1 ? 24 : i == 3 ? -24 : 0), by = 66 + (i == 0 ? -20 : i == 2 ? 20 : 0);
      c.fill(bx - 7, by - 7, bx + 7, by + 7, edge);
    }
    for (int sx : {150, 250}) c.frame(sx - 16, 110, sx + 16, 142, edge, 3);
    c.fill(50, 10, 140, 28, edge);
    c.fill(w - 140, 10, w - 50, 28, edge);
    return true;
  }
  c.fill(0, 0, w, h, colour);
  return true;
}
// ---- end of the menu pieces ----
bool hudDraw(GenCanvas& c, int index) {
  int w, h;
  if (!hudSize(index, w, h)) return false;
  switch (index) {
    case 32: c.fill(0, 0, w, h, HUD_GOLD); c.fill(0, 2, 3, h - 2, shade(HUD_GOLD, 0.6f)); break;
    case 33: case 34: c.fill(0, 0, w, h, HUD_DARK); break;
    case 35: case 36: case 37: case 38: case 39: case 40: c.fill(0, 0, w, h, BAR_FILL[index - 35]); break;
    case 66: c.fill(0, 0, w, h, 0xFFFFFF); break;
    // The announcement's plate, which the banner tints blue (red for a challenge): dark in the
    // middle, so that the light lettering over it reads, between bright rims.
    case 89:
      c.fill(0, 0, w, h, 0x484848);
      c.fill(0, 0, w, 4, 0xFFFFFF);
      c.fill(0, h - 4, w, h, 0xFFFFFF);
      c.fill(0, 4, w, 6, 0xA0A0A0);
      c.fill(0, h - 6, w, h - 4, 0xA0A0A0);
      break;
    case 90: c.fill(0, 0, w, h, 0xFFFFFF, 90); break;
    case 75: case 76:
      c.fill(0, 0, w, h, index == 75 ? 0x2A3242 : 0x6A5A20);
      c.frame(0, 0, w, h, HUD_GOLD, 2);
      break;
    case 87: case 88: c.fill(4, 4, w - 4, h - 4, HUD_GOLD); break;
    case 92: c.fill(0, 0, w, h, 0, 0); for (int i = 0; i < 6; i++) c.fill(2 + i, 6 + i / 2, 4 + i, 9, 0x20E020); break;
    case 133: c.fill(2, 2, w - 2, h - 2, 0xF0C020); c.frame(2, 2, w - 2, h - 2, 0xA07010, 1); break;
    case 140: c.fill(0, 0, w, h, 0xE8E0C8); c.frame(0, 0, w, h, 0x806040, 1); break;
    case 173: case 174: case 175: c.fill(0, 0, w, h, 0x2A2218); c.frame(0, 0, w, 3, HUD_GOLD, 3); break;
    case 179: case 180:
      c.fill(0, 0, w, h, index == 179 ? 0x3A2E24 : 0x806030);
      c.frame(0, 0, w, h, HUD_GOLD, 2);
      break;
    default:
      // The category icons: a badge of their own colour.
      c.fill(3, 3, w - 3, h - 3, hueColor(index, 1.0f));
      c.frame(3, 3, w - 3, h - 3, 0xFFFFFF, 1);
      break;
  }
  return true;
}
// ---- end of the HUD's pieces

bool size(int index, int& w, int& h) {
  if (mapSize(index, w, h)) return true;
  if (bodySize(index, w, h)) return true;
  if (hudSize(index, w, h)) return true;
  if (menuSize(index, w, h)) return true;
  switch (index) {
    case 9: w = 120, h = 16; return true;
    case 8: w = 24, h = 16; return true;
    case 10: w = 24, h = 40; return true;
    case 68: w = 48, h = 80; return true;
    case 122: w = 128, h = 40; return true;
    case 187: case 188: case 189: case 224: w = 300, h = 100; return true;
    case 225: w = 400, h = 100; return true;
    case 30: w = 20, h = 20; return true;
    case 207: w = 20, h = 16; return true;
    case 216: w = 16, h = 16; return true;
    case 217: w = 8, h = 8; return true;
    case 218: case 221: w = 20, h = 20; return true;
    case 227: w = 12, h = 14; return true;
    default: return false;
  }
}

// The words of the end-of-match banner, white (the banner tints them) on a dark edge: the first
// word (187, or 224 for a stage cleared: a survival wave or a dungeon done) and the second, won
// (188), lost (189) or cleared (225).
const char* matchBannerWord(int index) {
  switch (index) {
    case 187: return "MATCH";
    case 188: return "WON!";
    case 189: return "LOST";
    case 224: return "STAGE";
    case 225: return "CLEARED!";
    default: return nullptr;
  }
}
bool matchBannerDraw(GenCanvas& c, int index) {
  const char* word = matchBannerWord(index);
  if (!word) return false;
  c.fill(0, 0, c.width, c.height, 0, 0);
  GenFont font(genFontPath(), 76);
  const int x = (c.width - font.textWidth(word)) / 2, y = (c.height - font.lineHeight) / 2;
  for (int dy = -3; dy <= 3; dy++)
    for (int dx = -3; dx <= 3; dx++)
      if (dx * dx + dy * dy <= 9) font.draw(c, word, x + dx, y + dy, 0x201008);
  font.draw(c, word, x, y, 0xFFFFFF);
  return true;
}

// The door (68), the target rings (71) and the banner a stinger unrolls (122).
bool effectPieceDraw(GenCanvas& c, int index) {
  if (matchBannerDraw(c, index)) return true;
  if (index == 68) {
    // A door of two leaves meeting at a seam in the middle, the same either way round: the room
    // drawing shows it whole over its cell, and an opening door rises as this picture and its
    // mirror, which cover each other exactly.
    c.fill(0, 0, c.width, c.height, 0x5A3A1E);
    c.frame(0, 0, c.width, c.height, 0x2E1C0C, 2);
    c.fill(c.width / 2 - 1, 0, c.width / 2 + 1, c.height, 0x2E1C0C);
    for (int y : {12, c.height - 16}) c.fill(2, y, c.width - 2, y + 4, 0x707078);
    c.fill(c.width / 2 - 6, 38, c.width / 2 - 3, 46, 0xC8A040);
    c.fill(c.width / 2 + 3, 38, c.width / 2 + 6, 46, 0xC8A040);
    return true;
  }
  if (index == 67) {
    // The mark over a trap the player sees through: a red warning triangle.
    c.fill(0, 0, c.width, c.height, 0, 0);
    for (int y = 4; y < c.height - 4; y++) {
      int half = (y - 4) / 2;
      c.fill(c.width / 2 - half, y, c.width / 2 + half + 1, y + 1, 0xE02020);
    }
    c.fill(c.width / 2 - 1, 12, c.width / 2 + 1, 21, 0xFFFFFF);
    c.fill(c.width / 2 - 1, 23, c.width / 2 + 1, 25, 0xFFFFFF);
    return true;
  }
  if (index == 71) {
    float cx = float(c.width) / 2, cy = float(c.height) / 2;
    for (int y = 0; y < c.height; y++)
      for (int x = 0; x < c.width; x++) {
        float dx = (float(x) + 0.5f - cx) / cx, dy = (float(y) + 0.5f - cy) / cy;
        float a = 1 - std::fabs(std::sqrt(dx * dx + dy * dy) - 0.8f) * 10;
        if (a > 0) c.set(x, y, 0xFFFFFF, uint8_t(255 * (a > 1 ? 1 : a)));
      }
    return true;
  }
  if (index == 122) {
    c.fill(0, 0, c.width, c.height, 0, 0);
    c.fill(0, 0, c.width, 6, 0x604020);
    c.fill(4, 6, c.width - 4, c.height - 4, 0xA02020);
    c.frame(4, 6, c.width - 4, c.height - 4, 0xE0C040, 2);
    for (int x = 8; x < c.width - 8; x += 12) c.fill(x, c.height - 4, x + 6, c.height, 0xA02020);
    return true;
  }
  return false;
}

// The groups screen's pieces: the chat bubble (207), the corner button (216), the busy dot
// (217), the joined mark (218), the kick button (221) and the lock of a locked group (227).
bool groupPieceDraw(GenCanvas& c, int index) {
  switch (index) {
    case 207:
      c.fill(0, 0, c.width, c.height, 0, 0);
      c.fill(1, 1, c.width - 1, c.height - 5, 0xF0F0F0);
      c.fill(4, c.height - 5, 8, c.height - 1, 0xF0F0F0);
      for (int x : {5, 9, 13}) c.fill(x, 5, x + 2, 7, 0x303030);
      return true;
    case 216:
      c.fill(0, 0, c.width, c.height, 0x2050A0);
      c.frame(0, 0, c.width, c.height, 0xE0E0FF, 1);
      for (int x : {4, 9}) c.fill(x, 5, x + 3, 11, 0xFFFFFF);
      return true;
    case 217:
      c.fill(0, 0, c.width, c.height, 0, 0);
      c.fill(1, 1, c.width - 1, c.height - 1, 0xFFE020);
      return true;
    case 218:
      c.fill(0, 0, c.width, c.height, 0, 0);
      c.fill(2, 2, c.width - 2, c.height - 2, 0x20C040);
      c.fill(5, 10, 9, 14, 0xFFFFFF);
      c.fill(9, 6, 15, 10, 0xFFFFFF);
      return true;
    case 221:
      c.fill(0, 0, c.width, c.height, 0x801010);
      for (int i = 3; i < c.width - 3; i++) {
        c.fill(i, i, i + 2, i + 2, 0xFFFFFF);
        c.fill(c.width - 2 - i, i, c.width - i, i + 2, 0xFFFFFF);
      }
      return true;
    case 227:
      c.fill(0, 0, c.width, c.height, 0, 0);
      c.frame(3, 0, c.width - 3, 7, 0xB0B0B0, 2);
      c.fill(1, 6, c.width - 1, c.height, 0xC8C8C8);
      c.fill(5, 9, 7, 12, 0x404040);
      return true;
    default: return false;
  }
}

// The dialog box's continue marker (30): a gold arrow pointing down.
bool dialogPieceDraw(GenCanvas& c, int index) {
  if (index != 30) return false;
  c.fill(0, 0, c.width, c.height, 0, 0);
  for (int y = 4; y < 16; y++) c.fill(2 + (y - 4) * 8 / 12, y, c.width - 2 - (y - 4) * 8 / 12, y + 1, 0xF0C040);
  return true;
}

// The list pages' tiled frame (top pieces 0..2, then the sides 3..8: left edge, centre, right
// edge, bottom corners and edge): the border stands on the outer sides of the corners and edges
// only, and the centre is plain, so no line runs through the rows the frame holds.
void listFramePiece(GenCanvas& c, int index) {
  constexpr uint32_t BASE = 0x2A3242, BORDER = 0xC8A060;
  c.fill(0, 0, c.width, c.height, BASE, 230);
  const bool top = index <= 2, bottom = index >= 6, left = index == 0 || index == 3 || index == 6,
             right = index == 2 || index == 5;
  const int w = c.width, h = c.height;
  if (top) c.fill(0, 0, w, 3, BORDER), c.fill(0, 4, w, 5, shade(BORDER, 0.6f));
  if (bottom) c.fill(0, h - 3, w, h, BORDER), c.fill(0, h - 5, w, h - 4, shade(BORDER, 0.6f));
  if (left) c.fill(0, 0, 3, h, BORDER), c.fill(4, top ? 4 : 0, 5, bottom ? h - 4 : h, shade(BORDER, 0.6f));
  if (right) c.fill(w - 3, 0, w, h, BORDER), c.fill(w - 5, top ? 4 : 0, w - 4, bottom ? h - 4 : h, shade(BORDER, 0.6f));
}

void draw(GenCanvas& c, int index, GenRandom& r) {
  if (dialogPieceDraw(c, index)) return;
  if (groupPieceDraw(c, index)) return;
  if (mapDraw(c, index)) return;
  if (bodyDraw(c, index)) return;
  if (hudDraw(c, index)) return;
  if (effectPieceDraw(c, index)) return;
  if (menuDraw(c, index)) return;
  if (index >= 0 && index <= 7) return listFramePiece(c, index);
  if (index != 8 && index != 9 && index != 10) return panel(c, index, r);
  for (int y = 0; y < c.height; y++) {
    float t = 1.0f - std::fabs(float(y) + 0.5f - float(c.height) / 2) / (float(c.height) / 2);
    uint32_t rgb = shade(index == 9 ? 0x6080C0 : 0xC0A060, 0.5f + 0.7f * t);
    c.fill(0, y, c.width, y + 1, rgb, uint8_t(index == 9 ? 255 : 200));
  }
}
}  // namespace miscPieces

// ---- "image/marcador.idb": the status bar (0 its left part, 1 its tile, 5 its right end) and the
// bottom bar's panels (7 side, 8 and 9 the central halves, 10 narrow, 11 the separator, 12 wide,
// 13 the pad set's third). Each is plain inside a gold rim, in a colour of its own.
namespace hudPanels {
bool size(int index, int& w, int& h) {
  switch (index) {
    case 0: case 1: w = 500, h = 64; return true;
    case 5: w = 24, h = 64; return true;
    case 6: w = 450, h = 190; return true;
    case 7: case 8: case 12: w = 261, h = 209; return true;
    case 9: w = 262, h = 209; return true;
    case 10: w = 215, h = 209; return true;
    case 11: w = 10, h = 209; return true;
    case 13: w = 178, h = 209; return true;
    default: return false;
  }
}
uint32_t colourOf(int index) {
  switch (index) {
    case 0: case 1: case 5: return 0x2A3242;
    case 6: return 0x202830;
    // The message log's panel: dark enough that its lines read, the join and leave lines' purple
    // among them.
    case 7: return 0x14181E;
    case 8: return 0x3A2A52;
    case 9: return 0x3A2A40;
    case 10: return 0x2A5240;
    case 11: return 0x101010;
    case 12: return 0x52402A;
    case 13: return 0x40522A;
    default: return 0;
  }
}
void draw(GenCanvas& c, int index, GenRandom& r) {
  int w, h;
  if (!size(index, w, h)) return panel(c, index, r);
  c.fill(0, 0, w, h, colourOf(index));
  if (index == 11) return;
  // The status bar's pieces join side by side: rims only along the top and bottom.
  bool strip = index == 0 || index == 1 || index == 5;
  c.fill(0, 0, w, 2, 0xC8A060);
  c.fill(0, h - 2, w, h, 0xC8A060);
  if (!strip || index == 0) c.fill(0, 0, 2, h, 0xC8A060);
  if (!strip || index == 5) c.fill(w - 2, 0, w, h, 0xC8A060);
}
}  // namespace hudPanels

// ---- "image/portraits.idb": the status bar's portraits are 40 x 50; the dialog's speakers
// (1 to 25, 28 to 34, 39 to 41, 48 to 52) 144 x 192, each face on a backdrop of its own colour;
// the rest 64 x 64.
bool isSpeakerPortrait(int index) {
  return (index >= 1 && index <= 25) || (index >= 28 && index <= 34) || (index >= 39 && index <= 41) ||
         (index >= 48 && index <= 52);
}

bool portraitSize(int index, int& w, int& h) {
  switch (index) {
    case 26: case 27: case 36: case 38: case 42: case 43: case 44: case 45: case 46: case 47:
      w = 40, h = 50;
      return true;
    default:
      if (isSpeakerPortrait(index)) {
        w = 144, h = 192;
        return true;
      }
      return false;
  }
}

void portrait(GenCanvas& c, int index, GenRandom& r) {
  if (!isSpeakerPortrait(index)) return face(c, index, r);
  c.fill(0, 0, c.width, c.height, hueColor(index * 7, 0.55f));
  GenCanvas head(120, 120);
  face(head, index, r);
  c.paste(head, 12, 36);
  c.frame(0, 0, c.width, c.height, 0xC8A060, 3);
}

using sizeFn = bool (*)(int index, int& w, int& h);

// ---- the front end's pictures: the bar, the entries and the parchment flat colours of their
// own, so that a picture of the screen shows which image lies where; the logo and the title's
// backdrop drawn.
namespace frontEnd {
// "image/menu.idb": 0 the bar, 1 its end, 2 the bar's edge, 3 and 4 an entry unlit and lit,
// 5 to 7 the logo's three stages.
constexpr uint32_t MENU_COLOURS[8] = {0x3A2A5A, 0x5A3A7A, 0x8878B0, 0x2A4A2A, 0x4A8A3A, 0x7A2A2A, 0x2A6A8A, 0xC84A2A};
// The colour a fraction t of the way from a to b.
uint32_t mix(uint32_t a, uint32_t b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  uint32_t out = 0;
  for (int s = 0; s <= 16; s += 8)
    out |= uint32_t(float((a >> s) & 255) * (1 - t) + float((b >> s) & 255) * t) << s;
  return out;
}
bool menuSize(int index, int& w, int& h) {
  static const int SIZES[8][2] = {{1000, 64}, {24, 64}, {64, 8}, {202, 50}, {202, 50}, {400, 200}, {400, 200}, {400, 200}};
  if (index < 0 || index >= 8) return false;
  w = SIZES[index][0], h = SIZES[index][1];
  return true;
}
// The game's name in the logo, set in the bold serif of the system's free fonts (the sans of
// every other letter when it is missing): a coverage mask of the name, centred over the line.
const char* logoFontPath() {
  static const char* const CANDIDATES[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
                                           "/usr/share/fonts/dejavu/DejaVuSerif-Bold.ttf"};
  for (const char* c : CANDIDATES)
    if (FILE* f = std::fopen(c, "rb")) {
      std::fclose(f);
      return c;
    }
  return genFontPath();
}
constexpr int LOGO_NAME_TOP = 20, LOGO_LINE_Y = 158;
std::vector<uint8_t> logoMask(int w, int h) {
  const std::string name = "MORVAK";
  int size = 110;
  while (size > 40) {
    GenFont probe(logoFontPath(), size);
    if (probe.textWidth(name) <= w - 40) break;
    size -= 4;
  }
  GenFont font(logoFontPath(), size);
  GenCanvas mask(w, h);
  font.draw(mask, name, (w - font.textWidth(name)) / 2, LOGO_NAME_TOP, 0xFFFFFF);
  std::vector<uint8_t> out(size_t(w) * size_t(h));
  for (size_t i = 0; i < out.size(); i++) out[i] = mask.pixels[i * 4 + 3];
  return out;
}
// The logo's stages: 5 the name flaring white, 6 the glow behind it, 7 the name itself in
// ember red from a light top to a deep foot, with a dark rim, a shadow and the gold line and
// tagline under it.
void logoImage(GenCanvas& c, int index) {
  const int w = c.width, h = c.height;
  if (index == 6) {
    const float cx = float(w) / 2, cy = float(h) / 2;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        const float dx = (float(x) + 0.5f - cx) / cx, dy = (float(y) + 0.5f - cy) / cy, d = std::sqrt(dx * dx + dy * dy);
        if (d < 1) c.set(x, y, 0x3A0A04, uint8_t(200 * (1 - d) * (1 - d)));
      }
    return;
  }
  const std::vector<uint8_t> mask = logoMask(w, h);
  auto at = [&](int x, int y) { return x < 0 || y < 0 || x >= w || y >= h ? 0 : int(mask[size_t(y) * size_t(w) + size_t(x)]); };
  // The rim: the most of the mask within three pixels.
  auto rim = [&](int x, int y) {
    int m = 0;
    for (int dy = -3; dy <= 3; dy++)
      for (int dx = -3; dx <= 3; dx++)
        if (dx * dx + dy * dy <= 10) m = std::max(m, at(x + dx, y + dy));
    return m;
  };
  if (index == 5) {
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        if (const int g = rim(x, y)) c.blend(x, y, 0xFFF0C0, g * 3 / 4);
        if (const int f = at(x, y)) c.blend(x, y, 0xFFFFFF, f);
      }
    return;
  }
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      if (const int s = at(x - 5, y - 5)) c.blend(x, y, 0x000000, s * 3 / 5);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      if (const int g = rim(x, y)) c.blend(x, y, 0x2A0C08, g);
  for (int y = 0; y < h; y++) {
    const float t = float(y - LOGO_NAME_TOP - 10) / 100.0f;
    const uint32_t face = t < 0.5f ? mix(0xF0906A, MENU_COLOURS[7], t * 2) : mix(MENU_COLOURS[7], 0x8A2414, (t - 0.5f) * 2);
    for (int x = 0; x < w; x++)
      if (const int f = at(x, y)) {
        // A lit upper edge where the letter begins below empty space.
        const bool edge = at(x, y - 2) < 64;
        c.blend(x, y, edge ? 0xFFC8A0 : face, f);
      }
  }
  c.fill(20, LOGO_LINE_Y, w - 20, LOGO_LINE_Y + 3, 0xC8A040);
  c.fill(20, LOGO_LINE_Y, w - 20, LOGO_LINE_Y + 1, 0xF8E080);
  GenFont tag(genFontPath(), 18);
  const std::string tagline = "the valley wakes";
  const int tx = (w - tag.textWidth(tagline)) / 2;
  tag.draw(c, tagline, tx + 2, LOGO_LINE_Y + 10, 0x000000);
  tag.draw(c, tagline, tx, LOGO_LINE_Y + 8, 0xE8D8A8);
}
void menuImage(GenCanvas& c, int index, GenRandom& r) {
  if (index >= 8) return panel(c, index, r);
  if (index >= 5) return logoImage(c, index);
  c.fill(0, 0, c.width, c.height, MENU_COLOURS[index]);
  if (index == 3 || index == 4) c.frame(0, 0, c.width, c.height, shade(MENU_COLOURS[index], 1.6f), 2);
}

// "image/tapa.idb", the title's backdrop: 0 a ground strip, 1, 12 and 13 the floating islands,
// 2 a band of haze, 3 to 8 the intro scene (forests, the keep on its crag, the valley, clouds),
// 9 a hill tile, 10 a round glow, 11 the night sky.
constexpr uint32_t TAPA_COLOURS[14] = {0x3A5A2A, 0x6A5A4A, 0x2A2A6A, 0x4A3A2A, 0x5A4A3A, 0x2A3A5A, 0x8A6A3A,
                                       0x9AA0C8, 0x1A2A4A, 0x2A4A3A, 0xF0E0A0, 0x6A7AA8, 0x7A6A5A, 0x5A6A7A};
bool tapaSize(int index, int& w, int& h) {
  // The haze band is drawn 128 times as wide from x -32: 9 pixels reach past the screen's right
  // edge. The night sky is drawn 1.15 times as high from y -230: 700 rows reach down behind the
  // band and the ground, so that a flash shows no edge of it above them.
  static const int SIZES[14][2] = {{766, 120}, {160, 220}, {9, 160}, {1024, 200}, {1024, 300}, {600, 300}, {1024, 400},
                                   {300, 100}, {1024, 400}, {220, 160}, {64, 64}, {1024, 700}, {140, 260}, {120, 240}};
  if (index < 0 || index >= 14) return false;
  w = SIZES[index][0], h = SIZES[index][1];
  return true;
}
// A soft white puff (the cloud pictures the title tints): overlapping round blobs fading out.
void cloudBank(GenCanvas& c, GenRandom& r, int blobs) {
  for (int i = 0; i < blobs; i++) {
    const float cx = r.unit() * float(c.width), cy = float(c.height) * (0.45f + 0.35f * r.unit());
    const float rad = float(c.height) * (0.2f + 0.25f * r.unit());
    for (int y = int(cy - rad); y < int(cy + rad); y++)
      for (int x = int(cx - rad * 1.6f); x < int(cx + rad * 1.6f); x++) {
        if (x < 0 || y < 0 || x >= c.width || y >= c.height) continue;
        const float dx = (float(x) - cx) / (rad * 1.6f), dy = (float(y) - cy) / rad, d = dx * dx + dy * dy;
        if (d < 1) c.blend(x, y, 0xFFFFFF, int(120 * (1 - d)));
      }
  }
}
// Pine trees along a ragged ridge, dark against the sky, for the intro's scrolling fronts.
void forestFront(GenCanvas& c, GenRandom& r, uint32_t rgb, float ridge) {
  for (int x = 0; x < c.width; x++) {
    const float fx = float(x) / float(c.width) * 6.2831853f;
    const int top = int(float(c.height) * (ridge + 0.06f * std::sin(3 * fx) + 0.04f * std::sin(7 * fx + 1)));
    c.fill(x, top, x + 1, c.height, rgb);
  }
  for (int i = 0; i < c.width / 14; i++) {
    const int x = int(r.unit() * float(c.width)), base = int(float(c.height) * (ridge + 0.08f));
    const int th = 20 + int(r.unit() * float(c.height) * 0.3f);
    for (int y = 0; y < th; y++) {
      const int half = 1 + y * 9 / th;
      c.fill(x - half, base - th + y, x + half, base - th + y + 1, rgb);
    }
  }
}
// A floating island: a grassy top over a rock that narrows to a point, with a ruined tower.
void floatingIsland(GenCanvas& c, GenRandom& r, bool tower) {
  const int w = c.width, h = c.height, top = tower ? h / 3 : h / 5;
  // A ragged rock: each side's edge wanders as it narrows, with ledges of darker stone.
  float left = 0, right = 0;
  for (int y = top; y < h - 10; y++) {
    const float t = float(y - top) / float(h - 10 - top);
    left = std::clamp(left + 1.6f * r.signedUnit(), -8.0f, 8.0f);
    right = std::clamp(right + 1.6f * r.signedUnit(), -8.0f, 8.0f);
    const float half = float(w) * 0.48f * (1 - t * t) + 2;
    const int x0 = int(float(w) / 2 - half * (1 - t * 0.3f) + left * t), x1 = int(float(w) / 2 + half + right * t);
    for (int x = std::max(0, x0); x < std::min(w, x1); x++)
      c.set(x, y, shade(mix(0x8A7A6A, 0x4A3A30, t), (y / 9) % 3 == 0 ? 0.7f : 0.85f + 0.3f * r.unit()));
  }
  // Roots hanging from its underside.
  for (int k = 0; k < 6; k++) {
    int x = w / 2 - w / 5 + int(r.unit() * float(w) * 0.4f);
    for (int y = top + (h - top) / 2; y < h - 2; y++) {
      if (y > top + (h - top) / 2 + 20 + int(r.unit() * 40)) break;
      c.set(x, y, 0x3A2A1A);
      if (r.unit() < 0.2f) x += r.unit() < 0.5f ? -1 : 1;
    }
  }
  c.fill(2, top - 4, w - 2, top + 4, 0x4A7A3A);
  c.fill(2, top - 4, w - 2, top - 2, 0x6AA04A);
  if (tower) {
    const int tx = w / 2 - 18;
    c.fill(tx, top - 70, tx + 36, top - 4, 0x9A8A78);
    for (int y = top - 66; y < top - 4; y += 10) c.fill(tx, y, tx + 36, y + 1, 0x6A5A4A);
    for (int k = 0; k < 3; k++) c.fill(tx + 2 + 12 * k, top - 80, tx + 10 + 12 * k, top - 70, 0x9A8A78);
    c.fill(tx + 14, top - 50, tx + 22, top - 34, 0xFFD070);
  }
}
void tapaImage(GenCanvas& c, int index, GenRandom& r) {
  const uint32_t colour = TAPA_COLOURS[index % 14];
  switch (index) {
    case 11: {
      // The night sky: deep blue above, a violet dusk below, stars and a pale moon.
      for (int y = 0; y < c.height; y++) {
        const uint32_t row = mix(0x060A24, 0x5A3A7A, float(y) / float(c.height));
        c.fill(0, y, c.width, y + 1, row);
      }
      for (int i = 0; i < 260; i++) {
        const int x = int(r.unit() * float(c.width)), y = int(r.unit() * r.unit() * float(c.height));
        c.blend(x, y, 0xFFFFFF, 120 + int(135 * r.unit()));
      }
      ellipse(c, 790, 300, 34, 34, 0xF0ECD8);
      ellipse(c, 778, 292, 7, 6, 0xD8D2BC);
      ellipse(c, 802, 312, 5, 5, 0xD8D2BC);
      return;
    }
    case 9: {
      // A hill: a rounded top of dark grass over a flat foot, lighter along its crest.
      for (int x = 0; x < c.width; x++) {
        const float u = (float(x) + 0.5f) / float(c.width) * 2 - 1;
        const int top = int(float(c.height) * 0.4f * u * u);
        for (int y = top; y < c.height; y++) c.set(x, y, mix(0x3A5A3A, 0x1A2A22, float(y - top) / 60.0f));
        c.fill(x, top, x + 1, top + 2, 0x5A8A4A);
      }
      return;
    }
    case 0: {
      // The ground strip: grass over earth with stones.
      for (int y = 0; y < c.height; y++) c.fill(0, y, c.width, y + 1, mix(0x3A6A2A, 0x2A2018, float(y) / float(c.height)));
      for (int x = 0; x < c.width; x += 3) c.fill(x, 0, x + 1, 3 + int(5 * r.unit()), 0x5A9A3A);
      for (int i = 0; i < 60; i++) {
        const int x = int(r.unit() * float(c.width)), y = 20 + int(r.unit() * float(c.height - 30));
        ellipse(c, float(x), float(y), 4 + 5 * r.unit(), 2 + 3 * r.unit(), 0x5A5048);
      }
      return;
    }
    case 1: case 12: case 13: return floatingIsland(c, r, index == 1);
    case 7: case 8: return cloudBank(c, r, index == 7 ? 8 : 30);
    case 3: return forestFront(c, r, 0x101A20, 0.35f);
    case 4: return forestFront(c, r, 0x1A2A30, 0.25f);
    case 5: {
      // A crag with the keep of Morvak on it, its windows lit.
      forestFront(c, r, 0x2A2A3A, 0.55f);
      c.fill(230, 40, 370, 180, 0x3A3A4A);
      for (int k = 0; k < 5; k++) c.fill(230 + 30 * k, 24, 246 + 30 * k, 40, 0x3A3A4A);
      c.fill(280, 0, 320, 60, 0x3A3A4A);
      for (int k = 0; k < 4; k++) c.fill(248 + 30 * k, 90, 256 + 30 * k, 104, 0xFFC860);
      c.fill(292, 20, 300, 32, 0xFFC860);
      return;
    }
    case 6: {
      // The valley at dusk seen from above: a sky, far blue mountains, the brown valley floor
      // with its fields and the river winding through.
      for (int y = 0; y < 160; y++) c.fill(0, y, c.width, y + 1, mix(0x2A2A5A, 0xC87A5A, float(y) / 160.0f));
      for (int x = 0; x < c.width; x++) {
        const float fx = float(x) / float(c.width) * 6.2831853f;
        const int top = int(120 + 30 * std::sin(2 * fx + 0.5f) + 14 * std::sin(5 * fx));
        c.fill(x, top, x + 1, 220, 0x4A5A8A);
      }
      c.fill(0, 200, c.width, c.height, colour);
      for (int i = 0; i < 30; i++) {
        const int x = int(r.unit() * float(c.width)), y = 220 + int(r.unit() * 160);
        if (std::abs(x - 512) < 80 && std::abs(y - 300) < 40) continue;
        c.fill(x, y, x + 40 + int(r.unit() * 60), y + 10 + int(r.unit() * 14), r.unit() < 0.5f ? 0x7A8A3A : 0x9A7A4A);
      }
      for (int x = 0; x < c.width; x++) {
        const int y = int(350 + 25 * std::sin(float(x) / 90.0f));
        c.fill(x, y, x + 1, y + 8, 0x4A7AB0);
      }
      return;
    }
    default: break;
  }
  if (index == 10) {
    // A round glow, solid in its middle and fading to its edge.
    const float cx = float(c.width) / 2, cy = float(c.height) / 2;
    for (int y = 0; y < c.height; y++)
      for (int x = 0; x < c.width; x++) {
        const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy) / cx;
        if (d < 1) c.set(x, y, colour, uint8_t(255 * (d < 0.5f ? 1 : 2 * (1 - d))));
      }
    return;
  }
  c.fill(0, 0, c.width, c.height, colour);
}

// "image/pergamino.idb": 0 the parchment's end, 1 its repeated body, 2 its foot, 3 a picture
// for the scripts.
constexpr uint32_t PARCHMENT_COLOURS[4] = {0xC8A870, 0xE8D8A8, 0xB89860, 0x7A4A2A};
bool pergaminoSize(int index, int& w, int& h) {
  static const int SIZES[4][2] = {{1024, 80}, {1024, 460}, {1024, 120}, {200, 150}};
  if (index < 0 || index >= 4) return false;
  w = SIZES[index][0], h = SIZES[index][1];
  return true;
}
void pergaminoImage(GenCanvas& c, int index, GenRandom& r) {
  if (index >= 4) return parchment(c, index, r);
  c.fill(0, 0, c.width, c.height, PARCHMENT_COLOURS[index]);
  if (index == 3) c.frame(0, 0, c.width, c.height, 0x3A2010, 4);
}
}  // namespace frontEnd

struct dbSpec {
  const char* file;
  int count, width, height;
  drawFn draw;
  const char* colorList;  // "data/cLst_<name>.bin" written beside, or null
  sizeFn sizeOf = nullptr;  // images of other sizes than width x height
};

// Counts are at least the highest index any part of the game draws from the database, plus one.
const std::vector<dbSpec>& databases() {
  static const std::vector<dbSpec> list = {
      {"image/background.idb", 64, 48, 80, stone, nullptr},
      {"image/fullBackground.idb", 7, 1024, 512, sky, nullptr},
      {"image/sais.idb", 256, 48, 64, saiPicture, "data/cLst_sais.bin"},
      {"image/lifts.idb", 32, 96, 16, liftPlank, "data/cLst_lifts.bin"},
      {"image/editor_wall.idb", 9, 48, 80, editorTile, nullptr},  // the map editor's nine tile cells
      {"image/editor_water.idb", 15, 64, 32, waterPicture, nullptr},
      {"image/b_snakes.idb", 32, 32, 32, placeholder, "data/cLst_snakes.bin"},
      {"image/ani_fire.idb", 120, 32, 48, flame, nullptr},  // two sets of 60 frames
      {"image/ventanas.idb", 20, 64, 64, windows::draw, nullptr, windows::size},  // the panel frames of both styles
      {"image/retos.idb", 64, 48, 48, icon, nullptr},
      {"image/misc.idb", 300, 32, 32, miscPieces::draw, nullptr, miscPieces::size},
      {"image/fx.idb", 400, 32, 32, effectImage, nullptr},
      {"image/caras.idb", 4 * FACES_PER_SET, 16, 16, creatureFace, nullptr},
      {"image/icons.idb", 640, 32, 32, icon, nullptr},
      {"image/weapons.idb", 400, 32, 64, weaponImage, "data/cLst_weapons.bin"},
      {"image/portraits.idb", 256, 64, 64, portrait, nullptr, portraitSize},
      {"image/marcador.idb", 16, 128, 32, hudPanels::draw, nullptr, hudPanels::size},
      {"image/pergamino.idb", 8, 64, 64, frontEnd::pergaminoImage, nullptr, frontEnd::pergaminoSize},
      {"image/tapa.idb", 14, 64, 64, frontEnd::tapaImage, nullptr, frontEnd::tapaSize},
      {"image/menu.idb", 128, 64, 64, frontEnd::menuImage, nullptr, frontEnd::menuSize},
      {"image/bosses.idb", 64, 128, 128, placeholder, nullptr},
      {"image/fullBackgroundCustom.idb", 4, 256, 128, sky, nullptr},
  };
  return list;
}

// Copies the cell to (x, y) and repeats its edge pixels one pixel outside it: the textures are
// filtered, so a picture drawn scaled or at a fraction of a pixel samples a little beyond its
// rectangle, and without the border a tiled or stretched picture (the title's ground rows, its
// haze band) shows its neighbour's pixels or the clear sheet as a thin line at every joint.
void pasteWithBorder(GenCanvas& sheet, const GenCanvas& cell, int x, int y) {
  sheet.paste(cell, x, y);
  auto copy = [&](int fromX, int fromY, int toX, int toY) {
    const uint8_t* p = &sheet.pixels[(size_t(fromY) * size_t(sheet.width) + size_t(fromX)) * 4];
    sheet.set(toX, toY, uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2], p[3]);
  };
  const int w = cell.width, h = cell.height;
  for (int j = 0; j < h; j++) {
    if (x > 0) copy(x, y + j, x - 1, y + j);
    if (x + w < sheet.width) copy(x + w - 1, y + j, x + w, y + j);
  }
  for (int i = -1; i <= w; i++) {
    const int cx = std::clamp(x + i, 0, sheet.width - 1), from = std::clamp(x + i, x, x + w - 1);
    if (y > 0) copy(from, y, cx, y - 1);
    if (y + h < sheet.height) copy(from, y + h - 1, cx, y + h);
  }
}

// A database of images of several sizes: shelves of one texture, left to right, each image in
// a border of its own edge pixels (pasteWithBorder).
t_idbSource shelfDatabase(const dbSpec& spec) {
  struct placed { int x, y, w, h; };
  std::vector<placed> at(size_t(spec.count));
  int x = 1, y = 1, shelf = 0;
  for (int i = 0; i < spec.count; i++) {
    int w = spec.width, h = spec.height;
    spec.sizeOf(i, w, h);
    if (x + w + 1 > TEXTURE_SIDE) {
      x = 1;
      y += shelf;
      shelf = 0;
    }
    at[size_t(i)] = {x, y, w, h};
    x += w + 2;
    if (h + 2 > shelf) shelf = h + 2;
  }
  uint32_t h = 1;
  while (h < uint32_t(y + shelf)) h *= 2;
  GenCanvas sheet{TEXTURE_SIDE, int(h)};
  GenRandom r(spec.file);
  t_idbSource src;
  for (int i = 0; i < spec.count; i++) {
    const placed& p = at[size_t(i)];
    GenCanvas cell(p.w, p.h);
    spec.draw(cell, i, r);
    pasteWithBorder(sheet, cell, p.x, p.y);
  }
  src.addTexture(TEXTURE_SIDE, h, 4, sheet.pixels);
  for (const placed& p : at) src.addImage(0, p.x, p.y, p.x + p.w, p.y + p.h);
  return src;
}

// Packs the images of one size into as few textures as fit; marker pixels go where the colour
// lists say.
t_idbSource buildDatabase(const dbSpec& spec) {
  if (spec.sizeOf) return shelfDatabase(spec);
  t_idbSource src;
  int perRow = TEXTURE_SIDE / spec.width, perColumn = TEXTURE_SIDE / spec.height;
  int perTexture = perRow * perColumn;
  GenRandom r(spec.file);
  for (int first = 0; first < spec.count; first += perTexture) {
    int n = spec.count - first < perTexture ? spec.count - first : perTexture;
    int cols = n < perRow ? n : perRow, rows = (n + perRow - 1) / perRow;
    uint32_t w = 1, h = 1;
    while (w < uint32_t(cols * spec.width)) w *= 2;
    while (h < uint32_t(rows * spec.height)) h *= 2;
    GenCanvas sheet{int(w), int(h)};
    int texture = int(src.textures.size());
    for (int k = 0; k < n; k++) {
      int index = first + k;
      GenCanvas cell(spec.width, spec.height);
      spec.draw(cell, index, r);
      if (spec.colorList && index < 8) cell.set(spec.width / 2, spec.height / 2, MARKER_A);
      if (spec.colorList && index == 0) cell.set(1, 1, MARKER_B);
      int x = (k % perRow) * spec.width, y = (k / perRow) * spec.height;
      sheet.paste(cell, x, y);
    }
    src.addTexture(w, h, 4, sheet.pixels);
    for (int k = 0; k < n; k++) {
      int x = (k % perRow) * spec.width, y = (k / perRow) * spec.height;
      src.addImage(texture, x, y, x + spec.width, y + spec.height);
    }
  }
  return src;
}

void putColorBlock(GenBytes& b, uint32_t color, int x, int y) {
  b.u32(1);
  for (int i = 0; i < 32; i++) b.u32(i == 0 ? color : 0);
  for (int i = 0; i < 32; i++) b.u32(uint32_t(i == 0 ? x : -1));
  for (int i = 0; i < 32; i++) b.u32(uint32_t(i == 0 ? y : -1));
}

// The marker of the first eight images in their first list, image 0's corner in its second.
std::vector<unsigned char> colorListFile(const dbSpec& spec) {
  GenBytes b;
  b.text("CLST", 5);
  int first = spec.count < 8 ? spec.count : 8;
  b.u32(uint32_t(first));
  for (int i = 0; i < first; i++) {
    b.u32(uint32_t(i));
    putColorBlock(b, MARKER_A, spec.width / 2, spec.height / 2);
  }
  // The bow's picture (weapon image 2) carries the missile mark where its arrows leave it.
  const bool weapons = std::strcmp(spec.file, "image/weapons.idb") == 0;
  b.u32(weapons ? 3 : 1);
  b.u32(0);
  putColorBlock(b, MARKER_B, 1, 1);
  if (weapons) {
    b.u32(WEAPON_BOW_IMAGE);
    putColorBlock(b, MISSILE_MARK, spec.width / 2, spec.height / 2);
    // The head copy a jointed body's status icons stand on: its head point (hot spot 11).
    b.u32(WEAPON_HEAD_POINT_IMAGE);
    b.u32(0);
    for (int i = 0; i < 32; i++) b.u32(0);
    for (int i = 0; i < 32; i++) b.u32(uint32_t(i == 32 - 11 ? spec.width / 2 : 0));
    for (int i = 0; i < 32; i++) b.u32(uint32_t(i == 32 - 11 ? 6 : 0));
  }
  b.text("clst", 5);
  return b.bytes;
}

// "image/tiles.idb": the pieces of the room picture at the sizes the room drawing places them
// (walls fill a 48 x 80 cell, floors a 48 x 16 strip at its foot, ladders 16 wide), every other
// index a small stone block.
constexpr int TILE_COUNT = 256;

struct tileShape {
  enum { block, wall, floor, underFloor, edge, ladder, ladderTop, side } kind;
  int width, height;
};

tileShape tileShapeOf(int index) {
  switch (index) {
    case 0: case 14: case 17: case 24: return {tileShape::wall, 48, 80};
    case 1: case 2: case 9: case 10: case 11: case 12: case 15: case 16: case 18: case 19: case 25: case 26:
      return {tileShape::floor, 48, 16};
    case 6: case 20: case 30: return {tileShape::underFloor, 48, 16};
    case 7: return {tileShape::edge, 48, 4};
    case 3: case 4: case 21: case 22: case 27: case 28: return {tileShape::ladder, 16, 80};
    case 5: case 23: case 29: return {tileShape::ladderTop, 16, 32};
    case 8: return {tileShape::side, 8, 80};
    default: return {tileShape::block, 16, 16};
  }
}

// Flat faces with a darker rim, so that a point inside a piece shows the piece's own colour.
void drawTile(GenCanvas& c, int index) {
  tileShape shape = tileShapeOf(index);
  uint32_t base = shade(hueColor(index, 0.8f), 0.9f);
  switch (shape.kind) {
    case tileShape::wall:
      c.fill(0, 0, c.width, c.height, base);
      for (int y = 20; y < c.height; y += 20) c.fill(0, y, c.width, y + 1, shade(base, 0.6f));
      c.frame(0, 0, c.width, c.height, shade(base, 0.5f), 1);
      break;
    case tileShape::floor:
      c.fill(0, 0, c.width, c.height, base);
      c.fill(0, 0, c.width, 3, shade(base, 1.4f));
      break;
    case tileShape::underFloor:  // shows only below the floor's top face
      c.fill(0, c.height - 4, c.width, c.height, shade(base, 0.6f), 160);
      break;
    case tileShape::edge:
      c.fill(0, 0, c.width, c.height, 0x2A2018);
      break;
    case tileShape::ladder:
    case tileShape::ladderTop:
      c.fill(1, 0, 3, c.height, 0x8A5A2A);
      c.fill(13, 0, 15, c.height, 0x8A5A2A);
      for (int y = 6; y < c.height; y += 12) c.fill(3, y, 13, y + 2, 0xA87040);
      break;
    case tileShape::side:
      c.fill(0, 0, c.width, c.height, shade(base, 0.7f));
      break;
    default: {
      GenRandom r("tile block");
      stone(c, index, r);
    }
  }
}

// Shelves of pieces of one height, left to right, in one texture.
t_idbSource tileDatabase() {
  return shelfDatabase(
      TILE_COUNT, 1024,
      [](int i) {
        tileShape s = tileShapeOf(i);
        return GenPieceSize{s.width, s.height};
      },
      drawTile);
}

// "image/load.idb": 0 the logo, 1 the bar frame, 2 the bar fill (pure red).
t_idbSource loadingScreen() {
  GenCanvas logo(320, 120);
  GenRandom unused("logo");
  panel(logo, 0, unused);
  GenFont big(genFontPath(), 64);
  int w = big.textWidth("MORVAK");
  big.draw(logo, "MORVAK", (320 - w) / 2, (120 - big.lineHeight) / 2, 0xE8C070);
  GenCanvas bar(200, 20), fill(198, 16);
  bar.frame(0, 0, 200, 20, 0xE0E0E0, 2);
  fill.fill(0, 0, 198, 16, 0xFF0000);
  GenCanvas sheet(512, 256);
  sheet.paste(logo, 0, 0);
  sheet.paste(bar, 0, 128);
  sheet.paste(fill, 0, 160);
  t_idbSource src;
  src.addTexture(512, 256, 4, sheet.pixels);
  src.addImage(0, 0, 0, 320, 120);
  src.addImage(0, 0, 128, 200, 148);
  src.addImage(0, 0, 160, 198, 176);
  return src;
}

// ---- the jointed bodies ("image/parts.idb" and its colour lists)
// 70 bodies of seven parts each: torso, upper arm, forearm, hand, thigh, shin, back torso,
// facing right. A limb's near joint lies at its image's centre and hot spot 7 at its far
// joint, so a limb centred on its parent's hot spot turns there. Every body is body 2 in hues
// of its own but the bodies that are another's masks (body b + 1 masks body b): those are the
// same shapes in white. Second colour lists: hot spot n at entry 32 - n, markers from entry 0,
// every other entry (0, 0), which means no point.
namespace parts {
constexpr int BODIES = 70;
constexpr int PER_BODY = 7;
constexpr int TORSO_W = 16, TORSO_H = 40, HIPS = TORSO_H - 13;
constexpr int LIMB_W = 6;
constexpr int UPPER_ARM_H = 20, FOREARM_H = 18, THIGH_H = 24, SHIN_H = 24, HAND = 6;
// The marker's row lifts the torso so that the feet of a standing figure reach its y: the
// hips lie 7 px below the torso's centre, the knee 10.5 px below the hips, the sole 12 below.
constexpr int LIFT_ROW = 30;
constexpr uint32_t LIFT_MARK = 0xFF8800;
constexpr uint32_t SKIN = 0xE0B090;
constexpr uint32_t SHIRT = 0xD0B820, SHIRT_BACK = 0xA08C18, TROUSERS = 0xA03070, BOOTS = 0x402030;
constexpr int MASKS[] = {3, 8, 65, 69};
constexpr int BROM_TORSO = 2 * PER_BODY;
constexpr uint32_t OVERLAY_POINT = 0x90FF00;

bool isMask(int body) {
  for (int m : MASKS)
    if (m == body) return true;
  return false;
}

GenPieceSize sizeOf(int index) {
  switch (index % PER_BODY) {
    case 0: case 6: return {TORSO_W, TORSO_H};
    case 1: return {LIMB_W, UPPER_ARM_H};
    case 2: return {LIMB_W, FOREARM_H};
    case 3: return {HAND, HAND};
    case 4: return {LIMB_W, THIGH_H};
    default: return {LIMB_W, SHIN_H};
  }
}

// The hues of body b: body 2 as it is, the others turned round the colour wheel.
uint32_t hued(uint32_t rgb, int body) {
  if (body == 2) return rgb;
  int turn = body % 3;
  uint32_t r = rgb >> 16 & 255, g = rgb >> 8 & 255, b = rgb & 255;
  if (turn == 1) return g << 16 | b << 8 | r;
  if (turn == 2) return b << 16 | r << 8 | g;
  return shade(rgb, 0.7f + 0.01f * float(body % 30));
}

void drawPart(GenCanvas& c, int index) {
  int body = index / PER_BODY, part = index % PER_BODY;
  bool mask = isMask(body);
  auto colour = [&](uint32_t rgb) { return mask ? 0xFFFFFFu : hued(rgb, body); };
  c.fill(0, 0, c.width, c.height, 0, 0);
  int mid = c.height / 2;
  switch (part) {
    case 0: case 6:
      // Shirt from the neck to the hips, the trousers' waist below.
      c.fill(3, 3, TORSO_W - 3, HIPS - 2, colour(part == 0 ? SHIRT : SHIRT_BACK));
      c.fill(4, HIPS - 2, TORSO_W - 4, HIPS + 3, colour(TROUSERS));
      break;
    case 1: c.fill(1, mid, LIMB_W - 1, UPPER_ARM_H, colour(SHIRT)); break;
    case 2:
      c.fill(1, mid, LIMB_W - 1, FOREARM_H - 3, colour(SHIRT));
      c.fill(1, FOREARM_H - 3, LIMB_W - 1, FOREARM_H, colour(SKIN));
      break;
    case 3: c.fill(0, 0, HAND, HAND, colour(SKIN)); break;
    case 4: c.fill(0, mid, LIMB_W, THIGH_H, colour(TROUSERS)); break;
    default:
      c.fill(0, mid, LIMB_W, SHIN_H - 3, colour(TROUSERS));
      c.fill(0, SHIN_H - 3, LIMB_W, SHIN_H, colour(BOOTS));
      break;
  }
}

void putList(GenBytes& b, const t_colorList& list) {
  b.u32(list.count);
  for (uint32_t v : list.colors) b.u32(v);
  for (int32_t v : list.x) b.u32(uint32_t(v));
  for (int32_t v : list.y) b.u32(uint32_t(v));
}

std::vector<unsigned char> colourLists() {
  GenBytes b;
  b.text("CLST", 5);
  b.u32(0);
  b.u32(uint32_t(BODIES * PER_BODY));
  for (int i = 0; i < BODIES * PER_BODY; i++) {
    t_colorList list{};
    auto hotSpot = [&](int n, int x, int y) {
      list.x[TEXTURE_COLOR_SLOTS - n] = x;
      list.y[TEXTURE_COLOR_SLOTS - n] = y;
    };
    switch (i % PER_BODY) {
      case 0: case 6:
        hotSpot(1, TORSO_W / 2 + 2, 6);
        hotSpot(2, TORSO_W / 2 - 2, 6);
        hotSpot(3, TORSO_W / 2 + 2, HIPS);
        hotSpot(4, TORSO_W / 2 - 2, HIPS);
        hotSpot(5, TORSO_W / 2, 3);
        list.colors[0] = LIFT_MARK;
        list.x[0] = TORSO_W / 2;
        list.y[0] = LIFT_ROW;
        list.count = 1;
        // Brom's torso carries the three points where the glows of status effects attach.
        if (i == BROM_TORSO) {
          const int points[3][2] = {{TORSO_W / 2, 8}, {4, HIPS - 8}, {TORSO_W - 4, HIPS - 8}};
          for (const auto& p : points) {
            list.colors[list.count] = OVERLAY_POINT;
            list.x[list.count] = p[0];
            list.y[list.count] = p[1];
            list.count++;
          }
        }
        break;
      case 1: hotSpot(7, LIMB_W / 2, UPPER_ARM_H - 2); break;
      case 2: hotSpot(7, LIMB_W / 2, FOREARM_H - 2); break;
      case 4: hotSpot(7, LIMB_W / 2, THIGH_H - 2); break;
      default: break;
    }
    b.u32(uint32_t(i));
    putList(b, list);
  }
  b.text("clst", 5);
  return b.bytes;
}

void write(GenContext& ctx) {
  t_idbSource src = shelfDatabase(BODIES * PER_BODY, 1024, sizeOf, drawPart);
  genWriteFile(ctx, "image/parts.idb", writeIdbBytes(src, true));
  genWriteFile(ctx, "data/cLst_parts.bin", colourLists());
}
}  // namespace parts
// ---- end of the jointed bodies

void genImages(GenContext& ctx) {
  parts::write(ctx);
  genWriteFile(ctx, "image/load.idb", writeIdbBytes(loadingScreen(), true));
  genWriteFile(ctx, "image/tiles.idb", writeIdbBytes(tileDatabase(), true));
  for (const dbSpec& spec : databases()) {
    genWriteFile(ctx, spec.file, writeIdbBytes(buildDatabase(spec), true));
    if (spec.colorList) genWriteFile(ctx, spec.colorList, colorListFile(spec));
  }
}

}  // namespace

static GenStep step("40_images", genImages);
