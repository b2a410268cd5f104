// Fonts: character tables, glyph layout, fitted and wrapped text, numbers and times.
#include "engine/render/font.h"

#include <cmath>
#include <cstring>

#include "engine/core/alloc.h"
#include "engine/core/utils.h"
#include "engine/files/file.h"
#include "engine/render/idb.h"
#include "engine/render/shown_log.h"
#include "engine/render/sprite.h"

// Turns wide text into glyph sprites, with alignment, rotation, shrinking to a width and word
// wrap. glyphOf maps a character to an image of the font's database, through the character table
// when one is loaded, and drawText puts the sprites out or stores them for the caller. The number,
// time, fitted and boxed variants prepare their text first and then go through drawText. Some of
// them change the font's scale or alignment for a while and put it back, so one font can't serve
// two threads at once.
int t_charTable::loadCharTable(const char* path) {
  qv_file f;
  if (!f.openRead(path)) return 0;
  bool wide = f.readBom() != 0;
  int unit = wide ? 2 : 1;
  int n = f.bytesLeft() / unit;
  const uint8_t* p = f.data() + f.tell();
  int largest = -1;
  for (int i = 0; i < n; i++) {
    int c = wide ? (p[i * 2] | p[i * 2 + 1] << 8) : p[i];
    // This pass only finds the highest character, which sets the array size. Codes below 32, such
    // as line ends in the file, take no glyph.
    if (c >= 32 && c > largest) largest = c;
  }
  release();
  if (largest >= 0) {
    count = largest + 1;
    glyphs = pallocArray<uint16_t>(count, "tabla de fuente, caracteres");
    int next = 0;
    for (int i = 0; i < n; i++) {
      int c = wide ? (p[i * 2] | p[i * 2 + 1] << 8) : p[i];
      // The glyph number is the character's place in the file, not its code: a file holding "BA"
      // gives B glyph 0 and A glyph 1. A repeated character still uses up a number, and its last
      // place wins.
      if (c >= 32) glyphs[c] = uint16_t(next++);
    }
  }
  f.close();
  return 1;
}

// The pointer and count are cleared together, because glyphOf takes a null pointer to mean that
// there is no table.
void t_charTable::release() {
  if (glyphs) pfree2(glyphs, 0);
  glyphs = nullptr;
  count = 0;
}

int t_font::init(const char* idbPath) {
  // Wipes the pointers without freeing what they hold, so a font already in use needs release
  // first.
  std::memset(this, 0, sizeof(*this));
  auto* db = static_cast<t_idb*>(palloc(sizeof(t_idb), "t_font::init - idb of font", true));
  if (!db->open(idbPath, false, false)) {
    pfree2(db, 0);
    return 0;
  }
  idb = db;
  // Set here because reset leaves the base scale alone; it survives later resets, as the database
  // and table do.
  baseScaleX = baseScaleY = 1;
  reset();
  return 1;
}

void t_font::release() {
  if (idb) {
    idb->free(true);
    pfree2(idb, 0);
    idb = nullptr;
  }
  table.release();
}

void t_font::reset() {
  alignX = alignY = 0;
  scaleX = scaleY = 1;
  alpha = 0;
  angle = 0;
  spacing = 0;
  color = 0xFFFFFF;
  option = 0;
}

void t_font::setAlpha(float t) { alpha = clampF(t, 0, 1); }

// Without a table the images are taken to follow the character codes from the space on, so 'A'
// (65) is image 33. With a table, a character past its end falls back to image 0. An index beyond
// the database's images gives -1, which callers skip.
int t_font::glyphOf(wchar c) const {
  if (c < 32 || !idb) return -1;
  int g;
  if (!table.glyphs) g = c - 32;
  else g = c < table.count ? table.glyphs[c] : 0;
  return g < idb->imgs.count ? g : -1;
}

float t_font::lineHeight() const {
  if (!idb || idb->imgs.count == 0) return 0;
  const t_img& im = idb->imgs.list[0];
  return float(im.bottom - im.top) * scaleY;
}

// Spacing is added after the last glyph too, just as drawText advances its pen, so right and
// centre alignment count that trailing gap.
float t_font::textWidth(const wchar* text) {
  if (!text) return 0;
  float w = 0;
  for (const wchar* p = text; *p; p++) {
    int g = glyphOf(*p);
    if (g < 0) continue;
    const t_img& im = idb->imgs.list[g];
    w += float(im.right - im.left) * baseScaleX * scaleX + spacing * scaleX * baseScaleX;
  }
  return w;
}

int t_font::drawText(const wchar* text, float x, float y, t_sprite* out, int* count) {
  if (!text) return 0;
  float sx = x, sy = y;
  if (alignX == 1) sx -= textWidth(text);
  else if (alignX == 2) sx -= textWidth(text) * 0.5f;
  if (alignY == 1) sy -= lineHeight();
  else if (alignY == 2) sy -= lineHeight() * 0.5f;
  // Alignment has already moved the start, so that offset is turned about the caller's (x, y),
  // which stays the anchor at any angle.
  if (angle != 0) {
    double a = double(angle) * 2 * SPRITE_PI / 360;
    float c = float(std::cos(a)), s = float(std::sin(a));
    float dx = sx - x, dy = sy - y;
    sx = x + dx * c + dy * s;
    sy = y - dx * s + dy * c;
  }
  float penX = sx, penY = sy;
  if (!out) shownText(text, sx, sy);
  int n = 0;
  for (const wchar* p = text; *p; p++) {
    if (*p < 32) continue;
    int g = glyphOf(*p);
    if (g < 0) continue;
    n++;
    t_sprite spr;
    spr.init();
    spr.setPixelSnap(option);
    spr.setAngle(angle);
    spr.setAlpha(alpha);
    spr.setColor(color);
    spr.setImage(idb, g);
    spr.setScaleXY(baseScaleX * scaleX, baseScaleY * scaleY);
    spr.setPos(penX, penY);
    if (out) {
      t_sprite& o = *out++;
      o = spr;
      o.updateVertices();
      // Puts back the flags as they stood before updateVertices, so the stored sprite keeps the
      // marks of the freshly set one.
      o.dirtyGeometry = spr.dirtyGeometry;
      o.dirtyImage = spr.dirtyImage;
      o.dirtyScale = spr.dirtyScale;
      // The pen follows the sprite's edge from corner 0 to corner 1, so a rotated line climbs or
      // falls along its own angle.
      penX += o.cornerX[1] - o.cornerX[0];
      penY += o.cornerY[1] - o.cornerY[0];
    } else {
      spr.updateVertices();
      float ax = spr.cornerX[1] - spr.cornerX[0], ay = spr.cornerY[1] - spr.cornerY[0];
      putSprite(spr);
      penX += ax;
      penY += ay;
    }
    penX += spacing * scaleX * baseScaleX;
  }
  // Adds to the caller's total instead of setting it, so the caller must start it at a known
  // value; drawTextBox relies on this across lines.
  if (count) *count += n;
  int advance = int(penX - sx);
  if (alignX == 0) return advance;
  if (alignX == 1) return -advance;
  return 0;
}

int t_font::drawNarrowText(const char* text, float x, float y, t_sprite* out) {
  if (!text) return 0;
  wchar wide[FONT_NARROW_MAX];
  widen(wide, FONT_NARROW_MAX, text);
  return drawText(wide, x, y, out);
}

int t_font::drawInt(int n, float x, float y, t_sprite* out) {
  wchar buf[32];
  wformat(buf, 32, u"%d", n);
  return drawText(buf, x, y, out);
}

void drawNumberK(t_font* font, int n, float x, float y) {
  if (!font) return;
  if (n < 1100) {
    font->drawInt(n, x, y);
    return;
  }
  wchar text[16];
  numberKText(text, 16, n);
  font->drawText(text, x, y);
}

// Minutes are kept as a total and reduced only on output: 3725.5 seconds gives h = 1 and m = 62,
// so %hh:%mm:%ss.%d reads 01:02:05.5. %hh itself doesn't wrap at a day. An unknown % sequence is
// copied as it stands, and limit - 1 keeps room for the closing zero.
void formatTime(wchar* out, int size, float seconds, const wchar* format) {
  if (size <= 0) return;
  int limit = size < FONT_TIME_MAX ? size : FONT_TIME_MAX;
  int s = int(seconds), h = s / 3600, m = s / 60;
  int tenths = int((seconds - float(s)) * 10), hundredths = int((seconds - float(s)) * 100);
  int n = 0;
  auto put2 = [&](int v) {
    wchar b[16];
    wformat(b, 16, u"%02d", v);
    for (wchar* p = b; *p && n < limit - 1; p++) out[n++] = *p;
  };
  for (const wchar* p = format; p && *p && n < limit - 1; p++) {
    if (*p == '%' && p[1]) {
      wchar a = p[1], b = p[2];
      if (a == 'h' && b == 'h') { put2(h); p += 2; continue; }
      if (a == 'h' && b == '1') { put2(h % 12); p += 2; continue; }
      if (a == 'h' && b == '2') { put2(h % 24); p += 2; continue; }
      if (a == 'm' && b == 'm') { put2(m % 60); p += 2; continue; }
      if (a == 's' && b == 's') { put2(s - m * 60); p += 2; continue; }
      if (a == 'd') { out[n++] = wchar('0' + tenths % 10); p += 1; continue; }
      if (a == 'c') { put2(hundredths % 100); p += 1; continue; }
    }
    out[n++] = *p;
  }
  out[n] = 0;
}

int t_font::drawTime(float seconds, float x, float y, const wchar* format, t_sprite* out) {
  wchar buf[FONT_TIME_MAX];
  formatTime(buf, FONT_TIME_MAX, seconds, format);
  return drawText(buf, x, y, out);
}

int t_font::drawTextFit(const wchar* text, float x, float y, float maxWidth, t_sprite* out) {
  if (!text || maxWidth < 1) return 0;
  float w = textWidth(text);
  if (w <= maxWidth) return drawText(text, x, y, out);
  float keep = scaleX;
  // Glyph widths and spacing both grow in step with scaleX, so one correction is enough: a width
  // of 200 for a limit of 150 multiplies it by 0.75. The height stays.
  scaleX *= maxWidth / w;
  int r = drawText(text, x, y, out);
  scaleX = keep;
  return r;
}

int t_font::drawIntFit(int n, float x, float y, float maxWidth, t_sprite* out) {
  wchar buf[32];
  wformat(buf, 32, u"%d", n);
  return drawTextFit(buf, x, y, maxWidth, out);
}

namespace {
// Matches a backslash followed by the letter n, two characters in the text, not a newline code.
bool isBreak(const wchar* p) { return p[0] == '\\' && p[1] == 'n'; }
}  // namespace

int t_font::drawTextBox(const wchar* text, float x, float y, float boxWidth, float ignored, float lh, bool draw,
                        wchar* lines, int maxLines, int maxChars, t_sprite* out, int* count) {
  if (!text) return 0;
  if (draw && alignY != 0) {
    int keep = alignY;
    alignY = 0;
    // Counts the lines first, with alignY at 0 so that this inner call doesn't measure again.
    int needed = drawTextBox(text, x, y, boxWidth, ignored, lh, false, nullptr, maxLines, maxChars, nullptr, nullptr);
    alignY = keep;
    // Only the lines after the first are raised here, since drawText shifts each line by its own
    // height: three lines at lh 20 start 40 higher for bottom alignment and 20 higher for centre.
    float raise = float(needed - 1) * lh;
    y -= alignY == 1 ? float(int(raise)) : float(int(raise * 0.5f));
  }
  // At most maxChars - 1 characters per line (and never past the shared buffer), and always
  // at least one, so that every pass over the text moves forward.
  int lineCap = maxChars > 1 ? maxChars - 1 : FONT_WRAP_MAX - 1;
  if (lineCap > FONT_WRAP_MAX - 1) lineCap = FONT_WRAP_MAX - 1;
  wchar line[FONT_WRAP_MAX];
  const wchar* p = text;
  int produced = 0;
  auto fits = [&](int len) {
    wchar keep = line[len];
    line[len] = 0;
    // Both widths are cut to whole numbers and must differ: in a box of 100, a line of 99.9 fits
    // and one of 100 doesn't.
    bool ok = int(textWidth(line)) < int(boxWidth);
    line[len] = keep;
    return ok;
  };
  while (*p == ' ') p++;
  while (*p) {
    int len = 0;
    while (*p && !isBreak(p)) {
      // the next word with the spaces before it
      const wchar* q = p;
      int add = 0;
      while (q[add] == ' ') add++;
      while (q[add] && q[add] != ' ' && !isBreak(q + add)) add++;
      if (len + add > lineCap) {
        // p has not moved, so the word that didn't fit opens the next line.
        if (len > 0) break;
        add = lineCap;
      }
      for (int i = 0; i < add; i++) line[len + i] = q[i];
      if (fits(len + add)) {
        len += add;
        p += add;
        continue;
      }
      if (len > 0) break;
      // A single word too wide for the box: cut at the last character that still fits.
      int cut = 1;
      while (cut < add && fits(cut + 1)) cut++;
      // cut starts at 1 untested, so even a box narrower than one glyph uses up a character and
      // the loop ends.
      len = cut;
      p += cut;
      break;
    }
    line[len] = 0;
    // trailing spaces are not part of the line's look
    int shown = len;
    while (shown > 0 && line[shown - 1] == ' ') line[--shown] = 0;
    // count is also the write position: after a first line of 5 glyphs, the second is stored from
    // out + 5.
    if (draw) drawText(line, x, y, out ? out + (count ? *count : 0) : nullptr, count);
    if (lines && maxChars > 0 && produced < maxLines) wcopy(lines + produced * maxChars, maxChars, line);
    produced++;
    // A maxLines of 0 sets no limit, which the measuring calls use to get the full line count;
    // otherwise the remaining text is dropped.
    if (maxLines > 0 && produced >= maxLines) break;
    y += lh;
    if (isBreak(p)) p += 2;
    while (*p == ' ') p++;
  }
  return produced;
}

int t_font::drawTextBoxFit(const wchar* text, float x, float y, float boxWidth, float ignored, float lh, bool draw,
                           wchar* lines, int maxLines, int maxChars, t_sprite* out, int* count) {
  float keep = scaleX;
  for (int step = 0; step < FONT_FIT_STEPS_MAX; step++) {
    // Measures with the same maxChars as the final call, since it too limits line length. Text
    // needing 4 lines where 2 are allowed is tried at 0.9, then 0.81 of the width scale, and so
    // on; if the steps run out, the final call cuts it at maxLines.
    if (drawTextBox(text, x, y, boxWidth, ignored, lh, false, nullptr, 0, maxChars, nullptr, nullptr) <= maxLines) break;
    scaleX *= 0.9f;
  }
  int r = drawTextBox(text, x, y, boxWidth, ignored, lh, draw, lines, maxLines, maxChars, out, count);
  scaleX = keep;
  return r;
}

// With maxChars 0 only the shared buffer limits a line, so the count can be lower than that of a
// call with a small maxChars.
int t_font::measureTextBox(const wchar* text, float boxWidth) {
  return drawTextBox(text, 0, 0, boxWidth, 0, 0, false, nullptr, 0, 0, nullptr, nullptr);
}

// Draws nothing and only fills lines, one row every maxChars characters, so the array needs
// maxLines * maxChars of them.
int t_font::drawTextBoxSimple(const wchar* text, float boxWidth, wchar* lines, int maxLines, int maxChars) {
  return drawTextBox(text, 0, 0, boxWidth, 0, 0, false, lines, maxLines, maxChars, nullptr, nullptr);
}
