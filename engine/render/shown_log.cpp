/*
 * Builds a text record of what is drawn. shownFrame and shownText turn view coordinates into
 * window pixels and append lines to two separate strings; takeShownFrame joins them, frames first,
 * and empties both for the next record. Nothing is added while shownLogOn is false.
 */
#include "engine/render/shown_log.h"

#include <cstdio>

#include "engine/render/view.h"

bool shownLogOn = false;

namespace {

std::string frames, texts;

// The window pixel of a point of the current view.
int windowX(float x) {
  if (renderView.viewWidth == 0) return int(x);
  // A view 320 wide in a viewport of 640 at 0 puts x 10 at pixel 20. The fraction is cut off.
  return renderView.viewportX + int((x - renderView.viewX) * float(renderView.viewportWidth) / renderView.viewWidth);
}
int windowY(float y) {
  if (renderView.viewHeight == 0) return int(y);
  return renderView.viewportY + int((y - renderView.viewY) * float(renderView.viewportHeight) / renderView.viewHeight);
}

void appendUtf8(std::string& out, const wchar* text) {
  for (const wchar* p = text; *p; p++) {
    uint32_t c = *p;
    // Joins a surrogate pair: D83D DE00 becomes 1F600. Reading p[1] is allowed, as it is at worst
    // the terminator.
    if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(p[1]) - 0xDC00);
      p++;
    }
    // Line breaks become spaces too, so each text stays on one line of the record.
    if (c < 32) c = ' ';
    if (c < 0x80) out += char(c);
    else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 63));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 63));
      out += char(0x80 | (c & 63));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 63));
      out += char(0x80 | ((c >> 6) & 63));
      out += char(0x80 | (c & 63));
    }
  }
}
}  // namespace

void shownText(const wchar* text, float x, float y) {
  if (!shownLogOn || !text || !*text) return;
  char head[48];
  std::snprintf(head, sizeof head, "text %d %d ", windowX(x), windowY(y));
  texts += head;
  appendUtf8(texts, text);
  texts += '\n';
}

void shownFrame(const char* what, float x, float y, float w, float h) {
  if (!shownLogOn) return;
  char line[128];
  std::snprintf(line, sizeof line, "frame %s %d %d %d %d of %d %d\n", what, windowX(x), windowY(y), windowX(x + w),
                windowY(y + h), renderView.screenWidth, renderView.screenHeight);
  frames += line;
}

std::string takeShownFrame() {
  std::string all = frames + texts;
  frames.clear();
  texts.clear();
  return all;
}
