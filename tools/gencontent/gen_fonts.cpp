// Fonts: glyph image databases rasterised with FreeType, white with coverage in alpha, one cell
// a line high per character, and their character tables in file order (UTF-16 with its mark).
#include <string>
#include <vector>

#include "common/idb_writer.h"
#include "gencontent.h"
#include "raster.h"

namespace {

// The menus draw their rows 16 pixels apart at scale 0.7: the line (ascender to descender, the
// height of every glyph cell) must fit that, 22 pixels at most.
constexpr int FONT_PIXELS = 19;
// The numbers over the HUD and the world stand alone and stay large.
constexpr int NUMBER_FONT_PIXELS = 32;
constexpr int TEXTURE_WIDTH = 1024;
constexpr int STROKE = 2;
// Transparent texels around every cell and along the texture's edges: the glyphs are drawn scaled
// with linear filtering, which reads half a texel past the cell's edge, and a cell packed against
// its neighbour would pick up that neighbour's ink (or, at the texture's edge, the other side's).
constexpr int CELL_GAP = 1;

std::vector<uint32_t> codes(std::initializer_list<std::pair<uint32_t, uint32_t>> ranges, const GenFont& font) {
  std::vector<uint32_t> out;
  for (auto [first, last] : ranges)
    for (uint32_t c = first; c <= last; c++)
      if (c < 128 || font.hasGlyph(c)) out.push_back(c);
  return out;
}

// The glyphs in a grid of cells; with stroke, a dark outline around white letters (the numbers
// drawn over the HUD and the world).
t_idbSource glyphDatabase(const GenFont& font, const std::vector<uint32_t>& list, bool stroke) {
  int pad = stroke ? STROKE : 0;
  int cellH = font.lineHeight + 2 * pad;
  std::vector<GenGlyph> glyphs;
  for (uint32_t c : list) glyphs.push_back(font.glyph(c));
  int rows = 1, x = CELL_GAP;
  for (const GenGlyph& g : glyphs) {
    int w = (g.advance > 0 ? g.advance : 1) + 2 * pad;
    if (x + w + CELL_GAP > TEXTURE_WIDTH) {
      rows++;
      x = CELL_GAP;
    }
    x += w + CELL_GAP;
  }
  int height = 1;
  while (height < CELL_GAP + rows * (cellH + CELL_GAP)) height *= 2;
  GenCanvas canvas(TEXTURE_WIDTH, height);
  canvas.fill(0, 0, TEXTURE_WIDTH, height, 0xFFFFFF, 0);
  t_idbSource src;
  std::vector<int> rects;
  x = CELL_GAP;
  int y = CELL_GAP;
  for (const GenGlyph& g : glyphs) {
    int w = (g.advance > 0 ? g.advance : 1) + 2 * pad;
    if (x + w + CELL_GAP > TEXTURE_WIDTH) {
      x = CELL_GAP;
      y += cellH + CELL_GAP;
    }
    auto coverageAt = [&](int i, int j) -> int {
      i -= g.left;
      j -= g.top;
      if (i < 0 || j < 0 || i >= g.width || j >= g.height) return 0;
      return g.coverage[size_t(j * g.width + i)];
    };
    for (int j = -pad; j < font.lineHeight + pad; j++)
      for (int i = -pad; i < w - pad; i++) {
        int ink = coverageAt(i, j);
        int outline = 0;
        if (stroke)
          for (int dj = -STROKE; dj <= STROKE; dj++)
            for (int di = -STROKE; di <= STROKE; di++) {
              int c = coverageAt(i + di, j + dj);
              if (c > outline) outline = c;
            }
        int px = x + pad + i, py = y + pad + j;
        if (outline > 0) canvas.set(px, py, 0x202020, uint8_t(outline));
        if (ink > 0) canvas.blend(px, py, 0xFFFFFF, ink);
      }
    rects.insert(rects.end(), {x, y, x + w, y + cellH});
    x += w + CELL_GAP;
  }
  src.addTexture(TEXTURE_WIDTH, uint32_t(height), 4, canvas.pixels);
  for (size_t i = 0; i < rects.size(); i += 4) src.addImage(0, rects[i], rects[i + 1], rects[i + 2], rects[i + 3]);
  return src;
}

std::vector<unsigned char> charTable(const std::vector<uint32_t>& list) {
  GenBytes b;
  b.u8(0xFF);
  b.u8(0xFE);
  for (uint32_t c : list) b.u16(c);
  return b.bytes;
}

void writeFont(GenContext& ctx, const GenFont& font, const char* image, const char* table,
               const std::vector<uint32_t>& list) {
  genWriteFile(ctx, image, writeIdbBytes(glyphDatabase(font, list, false), true));
  genWriteFile(ctx, table, charTable(list));
}

// Fonts of the same characters are the same bytes: drawn once, written under every name.
void writeSameFont(GenContext& ctx, const GenFont& font, const std::vector<uint32_t>& list,
                   std::initializer_list<std::pair<const char*, const char*>> names) {
  std::vector<unsigned char> image = writeIdbBytes(glyphDatabase(font, list, false), true);
  std::vector<unsigned char> table = charTable(list);
  for (auto [imageName, tableName] : names) {
    genWriteFile(ctx, imageName, image);
    genWriteFile(ctx, tableName, table);
  }
}

void genFonts(GenContext& ctx) {
  GenFont font(genFontPath(), FONT_PIXELS);
  writeFont(ctx, font, "image/font_maiandra.idb", "data/font_default.txt", codes({{32, 126}, {160, 255}}, font));
  writeFont(ctx, font, "image/font_maiandra_russian.idb", "data/font_russian.txt",
            codes({{32, 126}, {0x401, 0x45F}}, font));
  // The Asian scripts have no glyphs in the free font; they carry ASCII so that no language
  // finds its font missing.
  const std::vector<uint32_t> ascii = codes({{32, 126}}, font);
  writeSameFont(ctx, font, ascii,
                {{"image/font_maiandra_chino.idb", "data/font_chinese.txt"},
                 {"image/font_maiandra_chino_tw.idb", "data/font_taiwan.txt"},
                 {"image/font_maiandra_korean.idb", "data/font_korean.txt"},
                 {"image/font_maiandra_japo.idb", "data/font_japo.txt"}});
  // The number font has no table: glyph n is character 32 + n.
  GenFont numbers(genFontPath(), NUMBER_FONT_PIXELS);
  genWriteFile(ctx, "image/font_maiandra_num_stroke.idb",
               writeIdbBytes(glyphDatabase(numbers, codes({{32, 126}}, numbers), true), true));
}

}  // namespace

static GenStep step("41_fonts", genFonts);
