// UTF-16 helpers and wide formatting.
#include "engine/text/wtext.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Measures, copies, compares, converts and formats 16-bit text for callers that own the buffers.
// Every writer takes its capacity in units of the destination, terminator included, cuts what does
// not fit, ends the result with 0 and returns the length without it; a capacity of 0 or less
// writes nothing. A null source reads as empty text, except in wcompare and as a format.
// Formatting runs through wformatv, which lays out wide strings itself and hands numbers to
// snprintf.
int wlen(const wchar* s) {
  int n = 0;
  while (s && s[n]) n++;
  return n;
}

int wcopy(wchar* dst, int size, const wchar* src) {
  if (size <= 0) return 0;
  int n = 0;
  while (src && src[n] && n < size - 1) {
    dst[n] = src[n];
    n++;
  }
  dst[n] = 0;
  return n;
}

// Orders by unit value, not by alphabet or locale: "ab" against "abc" gives 0 - 99 = -99. Both
// pointers must be valid.
int wcompare(const wchar* a, const wchar* b) {
  while (*a && *a == *b) a++, b++;
  return int(*a) - int(*b);
}

int widen(wchar* dst, int size, const char* src) {
  if (size <= 0) return 0;
  int n = 0;
  while (src && src[n] && n < size - 1) {
    // Going through unsigned char keeps byte 0xE9 as 0x00E9; a signed char would extend to 0xFFE9.
    dst[n] = wchar(static_cast<unsigned char>(src[n]));
    n++;
  }
  dst[n] = 0;
  return n;
}

int narrow(char* dst, int size, const wchar* src) {
  if (size <= 0) return 0;
  int n = 0;
  while (src && src[n] && n < size - 1) {
    // Only the low byte survives, so 0x0141 comes out as 0x41, 'A'.
    dst[n] = char(src[n] & 0xFF);
    n++;
  }
  dst[n] = 0;
  return n;
}

int utf8ToWide(wchar* dst, int size, const char* src) {
  if (size <= 0) return 0;
  int n = 0;
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  while (s && *s && n < size - 1) {
    unsigned cp = *s++;
    int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
    // Strips the length bits from the lead byte, then each continuation byte adds six bits: E2 82
    // AC gives 2, 0x82, then 0x20AC. The loop below stops at a byte that is no continuation, the
    // terminator included, so a cut sequence does not read past the end.
    if (extra) cp &= 0x3F >> extra;
    while (extra-- > 0 && (*s & 0xC0) == 0x80) cp = cp << 6 | (*s++ & 0x3F);
    if (cp >= 0x10000) {
      // A surrogate pair goes in whole or not at all. 0x1F600 less 0x10000 is 0xF600, which splits
      // into D83D and DE00.
      if (n + 2 > size - 1) break;
      cp -= 0x10000;
      dst[n++] = wchar(0xD800 + (cp >> 10));
      dst[n++] = wchar(0xDC00 + (cp & 0x3FF));
    } else {
      dst[n++] = wchar(cp);
    }
  }
  dst[n] = 0;
  return n;
}

int wideToUtf8(char* dst, int size, const wchar* src) {
  if (size <= 0) return 0;
  int n = 0;
  for (int i = 0; src && src[i]; i++) {
    unsigned cp = src[i];
    // Looking one unit ahead stays inside the text, since src[i] is not the terminator. An
    // unpaired surrogate falls through to the three-byte form.
    if (cp >= 0xD800 && cp < 0xDC00 && src[i + 1] >= 0xDC00 && src[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (src[i + 1] - 0xDC00);
      i++;
    }
    char buf[4];
    int len;
    if (cp < 0x80) buf[0] = char(cp), len = 1;
    else if (cp < 0x800) buf[0] = char(0xC0 | cp >> 6), buf[1] = char(0x80 | (cp & 0x3F)), len = 2;
    else if (cp < 0x10000)
      buf[0] = char(0xE0 | cp >> 12), buf[1] = char(0x80 | ((cp >> 6) & 0x3F)), buf[2] = char(0x80 | (cp & 0x3F)), len = 3;
    else
      buf[0] = char(0xF0 | cp >> 18), buf[1] = char(0x80 | ((cp >> 12) & 0x3F)),
      buf[2] = char(0x80 | ((cp >> 6) & 0x3F)), buf[3] = char(0x80 | (cp & 0x3F)), len = 4;
    // Stops before a sequence that would not fit whole, so the cut never splits a character.
    if (n + len > size - 1) break;
    std::memcpy(dst + n, buf, size_t(len));
    n += len;
  }
  dst[n] = 0;
  return n;
}

int wformatv(wchar* dst, int size, const wchar* format, va_list args) {
  if (size <= 0) return 0;
  int n = 0;
  // Units past the capacity are dropped while parsing goes on, so the result counts what was
  // stored, not the full length as snprintf does.
  auto put = [&](wchar c) {
    if (n < size - 1) dst[n++] = c;
  };
  for (const wchar* p = format; *p; p++) {
    if (*p != '%') {
      put(*p);
      continue;
    }
    // Collect the conversion as a narrow spec for the numeric cases.
    char spec[32];
    // The limits 20, 26 and 29 on k keep room in the 32 chars for an 'l', the conversion letter
    // and the terminator.
    int k = 0;
    spec[k++] = '%';
    p++;
    while (*p && std::strchr("-+ #0", char(*p)) && k < 20) spec[k++] = char(*p++);
    int width = -1, precision = -1;
    if (*p == '*') {
      width = va_arg(args, int);
      spec[k++] = '*';
      p++;
    } else {
      while (*p >= '0' && *p <= '9' && k < 26) spec[k++] = char(*p++);
    }
    if (*p == '.') {
      spec[k++] = '.';
      p++;
      if (*p == '*') {
        precision = va_arg(args, int);
        spec[k++] = '*';
        p++;
      } else {
        while (*p >= '0' && *p <= '9' && k < 29) spec[k++] = char(*p++);
      }
    }
    bool isLong = false;
    // An h needs no action because shorter integers arrive promoted to int.
    while (*p == 'l' || *p == 'h') {
      if (*p == 'l') isLong = true;
      p++;
    }
    wchar conv = *p;
    // A format that ends inside a conversion stops here, before the loop's p++ could step over the
    // terminator: "50%" gives "50".
    if (!conv) break;
    // Converted numbers and narrow strings pass through this block, so each is cut at 511
    // characters; %s writes straight to dst and has no such limit.
    char out[512];
    out[0] = 0;
    switch (conv) {
      case '%': put('%'); continue;
      case 's': {
        const wchar* s = va_arg(args, const wchar*);
        if (!s) s = u"(null)";
        // Width and precision of a wide text, in units.
        spec[k] = 0;
        int w = width, prec = precision;
        bool left = std::strchr(spec, '-') != nullptr;
        // Without a star the width is still only digits in spec, after the flags. "%-8.3s" with
        // "abcdef" gives width 8 and precision 3: "abc" and five spaces.
        if (w < 0) {
          const char* q = spec + 1;
          while (*q && std::strchr("-+ #0", *q)) q++;
          if (*q >= '1' && *q <= '9') w = std::atoi(q);
        }
        if (prec < 0) {
          const char* dot = std::strchr(spec, '.');
          if (dot) prec = std::atoi(dot + 1);
        }
        int len = wlen(s);
        if (prec >= 0 && len > prec) len = prec;
        if (!left) for (int i = len; i < w; i++) put(' ');
        for (int i = 0; i < len; i++) put(s[i]);
        if (left) for (int i = len; i < w; i++) put(' ');
        continue;
      }
      case 'S': {
        const char* s = va_arg(args, const char*);
        if (!s) s = "(null)";
        // snprintf knows narrow text as %s, so the letter is changed in the spec.
        spec[k++] = 's';
        spec[k] = 0;
        if (width >= 0 && precision >= 0) std::snprintf(out, sizeof out, spec, width, precision, s);
        else if (width >= 0 || precision >= 0) std::snprintf(out, sizeof out, spec, width >= 0 ? width : precision, s);
        else std::snprintf(out, sizeof out, spec, s);
        break;
      }
      case 'c': put(wchar(va_arg(args, int))); continue;
      case 'd': case 'i': case 'u': case 'x': case 'X': {
        if (isLong) spec[k++] = 'l';
        spec[k++] = char(conv);
        spec[k] = 0;
        long v = isLong ? va_arg(args, long) : long(va_arg(args, int));
        if (conv != 'd' && conv != 'i' && !isLong) v = long(unsigned(v));
        if (width >= 0 && precision >= 0) std::snprintf(out, sizeof out, spec, width, precision, isLong ? v : int(v));
        else if (width >= 0 || precision >= 0) {
          if (isLong) std::snprintf(out, sizeof out, spec, width >= 0 ? width : precision, v);
          else std::snprintf(out, sizeof out, spec, width >= 0 ? width : precision, int(v));
        } else if (isLong) std::snprintf(out, sizeof out, spec, v);
        else std::snprintf(out, sizeof out, spec, int(v));
        break;
      }
      case 'f': case 'g': case 'e': case 'F': case 'G': case 'E': {
        spec[k++] = char(conv);
        spec[k] = 0;
        double v = va_arg(args, double);
        if (width >= 0 && precision >= 0) std::snprintf(out, sizeof out, spec, width, precision, v);
        else if (width >= 0 || precision >= 0) std::snprintf(out, sizeof out, spec, width >= 0 ? width : precision, v);
        else std::snprintf(out, sizeof out, spec, v);
        break;
      }
      case 'p': std::snprintf(out, sizeof out, "%p", va_arg(args, void*)); break;
      // An unknown letter is echoed after a '%' without its flags or width, and takes no argument
      // of its own.
      default: put('%'); put(conv); continue;
    }
    for (const char* q = out; *q; q++) put(wchar(static_cast<unsigned char>(*q)));
  }
  dst[n] = 0;
  return n;
}

int wformat(wchar* dst, int size, const wchar* format, ...) {
  va_list args;
  va_start(args, format);
  int n = wformatv(dst, size, format, args);
  va_end(args);
  return n;
}
