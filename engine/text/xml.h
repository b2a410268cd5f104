// xmlIn and xmlOut: a reading cursor and a writing cursor over TinyXML documents, each with a
// stack of open elements; the writer saves through qv_file into the per-user folder.
#pragma once

class TiXmlDocument;
class TiXmlHandle;
class TiXmlElement;

constexpr int XML_IN_STACK_MAX = 16;

// The parser steps over a UTF-8 sequence by its lead byte's length without looking at the
// bytes it skips, so a text ending in a lead byte would carry it past a single terminator:
// texts reach it followed by this many zero bytes.
constexpr int XML_TEXT_PAD = 8;

struct xmlIn {
  TiXmlDocument* document = nullptr;
  TiXmlHandle* documentHandle = nullptr;
  TiXmlHandle* rootHandle = nullptr;
  TiXmlElement* current = nullptr;
  int capacity = XML_IN_STACK_MAX;
  int depth = 0;  // entries in use; 1 = only the root
  TiXmlElement** stack = nullptr;

  // 1 when the text parsed and has a root element, which becomes the only open element.
  int readFromBuffer(const char* text, int length);
  // The same over a text followed by at least XML_TEXT_PAD zero bytes, read in place.
  int readPadded(const char* padded);
  int countTags(const char* name);
  // The text of the first child with that name, or null; with a buffer it is also copied,
  // cut to size - 1 characters. The result lives until close.
  const char* readText(const char* name, char* buffer = nullptr, int size = 0);
  int readInt(const char* name);
  // Descends into the index-th child with that name; 0 when there is none or the stack is full.
  int openTag(const char* name, int index = 0);
  void closeTag();
  void close();
};

struct xmlOut {
  TiXmlDocument* document = nullptr;
  TiXmlElement* root = nullptr;
  TiXmlElement* current = nullptr;
  int capacity = 0;
  int depth = 0;
  TiXmlElement** stack = nullptr;

  int init(const char* rootName, int stackCapacity);
  void openTag(const char* name);
  void closeTag();
  void insertText(const char* name, const char* text);
  void insertInt(const char* name, int value);
  // True when the file was stored whole; ownerOnly for a file that holds a secret.
  bool save(const char* fileName, const char* subfolder, bool ownerOnly = false);
  void close();
};

// The one writer of the program (configuration and other documents are written one at a time).
extern xmlOut xmlWriter;
