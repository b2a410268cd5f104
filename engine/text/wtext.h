// Wide text: UTF-16 strings (char16_t) and our own formatting of wide formats.
// In a wide format "%s" takes a wide text and "%S" a narrow one.
#pragma once

#include <cstdarg>
#include <cstddef>

using wchar = char16_t;

int wlen(const wchar* s);
// Copies at most size - 1 units and terminates; returns the units copied.
int wcopy(wchar* dst, int size, const wchar* src);
int wcompare(const wchar* a, const wchar* b);
// Narrow to wide (each byte widened as Latin-1) and back (low byte), bounded by size.
int widen(wchar* dst, int size, const char* src);
int narrow(char* dst, int size, const wchar* src);
// UTF-8 to UTF-16 and back, for texts shown by the platform (window titles, boxes).
int utf8ToWide(wchar* dst, int size, const char* src);
int wideToUtf8(char* dst, int size, const wchar* src);

// Formats into dst (size units, always terminated). Understands flags, width, precision and
// d i u x X c f g e p s S %. Returns the length written.
int wformat(wchar* dst, int size, const wchar* format, ...);
int wformatv(wchar* dst, int size, const wchar* format, va_list args);
