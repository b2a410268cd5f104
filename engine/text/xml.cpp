// xmlIn / xmlOut over TinyXML. The document and the handles live in labelled blocks; the nodes
// inside a document stay the library's own allocations, since it releases them itself.
#include "engine/text/xml.h"

#include <tinyxml.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/alloc.h"
#include "engine/core/error.h"
#include "engine/files/file.h"

// Reads and writes XML trees through a cursor, where a stack of open elements holds the path from
// the root and its top entry is the element that lookups and insertions act on. Reading starts
// with a parse that puts the root on the stack, then goes down and up by tags; writing starts with
// init, grows the tree under the cursor and hands the printed bytes to qv_file. Starting either
// one again closes what it held before.
xmlOut xmlWriter;

namespace {
constexpr const char* STACK_LABEL = "qv_xml::init - lista de punteros a TAGs";

// Builds the object inside a palloc block, so it must be released through labelledDelete and not
// with a plain delete.
template <typename T, typename... Args>
T* labelledNew(const char* label, Args&&... args) {
  void* block = palloc(int64_t(sizeof(T)), label, false);
  return new (block) T(static_cast<Args&&>(args)...);
}

// Runs the destructor by hand, since pfree2 gets only the block. The caller's pointer is cleared,
// so a second call does nothing.
template <typename T>
void labelledDelete(T*& object, int code) {
  if (!object) return;
  object->~T();
  pfree2(object, code);
  object = nullptr;
}

// The index-th child element of parent with that name (case matters).
TiXmlElement* childNamed(TiXmlElement* parent, const char* name, int index) {
  if (!parent || !name || index < 0) return nullptr;
  // The index counts down on each match: index 2 passes over two matches and returns the third.
  for (TiXmlElement* e = parent->FirstChildElement(name); e; e = e->NextSiblingElement(name))
    if (index-- == 0) return e;
  return nullptr;
}
}  // namespace

int xmlIn::readFromBuffer(const char* text, int length) {
  close();
  if (!text || length < 0) return 0;
  char* copy = static_cast<char*>(palloc(int64_t(length) + XML_TEXT_PAD, "xmlIn::readFromBuffer() - texto", false));
  std::memcpy(copy, text, size_t(length));
  std::memset(copy + length, 0, XML_TEXT_PAD);
  int parsed = readPadded(copy);
  // The copy can go at once, because TinyXML nodes keep their own strings.
  pfree2(copy, 48);
  return parsed;
}

int xmlIn::readPadded(const char* padded) {
  close();
  if (!padded) return 0;
  document = labelledNew<TiXmlDocument>("xmlIn::readFromBuffer() - XmlDocument");
  document->Parse(padded, nullptr, TIXML_ENCODING_UTF8);
  // A parse error and a text without any element end the same way: everything closed and 0
  // returned.
  TiXmlElement* root = document->Error() ? nullptr : document->RootElement();
  if (!root) {
    close();
    return 0;
  }
  documentHandle = labelledNew<TiXmlHandle>("xmlIn::readFromBuffer() - XmlHandle 1", document);
  rootHandle = labelledNew<TiXmlHandle>("xmlIn::readFromBuffer() - XmlHandle 3", root);
  // The root takes one of the 16 entries, so 15 tags can be open below it.
  capacity = XML_IN_STACK_MAX;
  stack = pallocArray<TiXmlElement*>(capacity, STACK_LABEL);
  stack[0] = current = root;
  depth = 1;
  return 1;
}

// Counts direct children only, so the result bounds the index to pass to openTag for the same
// name.
int xmlIn::countTags(const char* name) {
  if (!current || !name) return 0;
  int n = 0;
  for (TiXmlElement* e = current->FirstChildElement(); e; e = e->NextSiblingElement())
    if (std::strcmp(e->Value(), name) == 0) n++;
  return n;
}

// The buffer may be cut but the returned pointer is not: "12345" with size 4 copies "123" and
// returns the whole text. A missing text empties the buffer.
const char* xmlIn::readText(const char* name, char* buffer, int size) {
  TiXmlElement* e = childNamed(current, name, 0);
  const char* text = e ? e->GetText() : nullptr;
  if (buffer && size > 0) {
    if (text) {
      std::snprintf(buffer, size_t(size), "%s", text);
    } else {
      buffer[0] = 0;
    }
  }
  return text;
}

// A missing tag and a text that does not start with a number both give 0.
int xmlIn::readInt(const char* name) {
  const char* text = readText(name);
  if (!text) return 0;
  long v = std::strtol(text, nullptr, 10);
  // A value out of range in a hand-edited file is cut to the nearest integer that exists.
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  return int(v);
}

// On failure the cursor stays where it was, so closeTag belongs only after a 1; otherwise it would
// leave the parent.
int xmlIn::openTag(const char* name, int index) {
  if (!stack || depth >= capacity) return 0;
  TiXmlElement* e = childNamed(current, name, index);
  if (!e) return 0;
  stack[depth++] = current = e;
  return 1;
}

void xmlIn::closeTag() {
  // The root is never closed this way; close() releases it with the document.
  if (depth <= 1) return;
  depth--;
  current = stack[depth - 1];
}

// The elements die with the document, so the cursor is cleared too, and pointers got from readText
// end here.
void xmlIn::close() {
  labelledDelete(document, 50);
  labelledDelete(documentHandle, 51);
  labelledDelete(rootHandle, 52);
  if (stack) pfree2(stack, 53);
  stack = nullptr;
  current = nullptr;
  depth = 0;
}

int xmlOut::init(const char* rootName, int stackCapacity) {
  close();
  if (!rootName || stackCapacity < 1) return 0;
  document = labelledNew<TiXmlDocument>("xmlOut::init() - XmlDocument");
  // The declaration is linked first because children are printed in link order. Nodes use plain
  // new, as the document deletes them itself.
  document->LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
  root = new TiXmlElement(rootName);
  document->LinkEndChild(root);
  capacity = stackCapacity;
  stack = pallocArray<TiXmlElement*>(capacity, STACK_LABEL);
  stack[0] = current = root;
  depth = 1;
  return 1;
}

void xmlOut::openTag(const char* name) {
  if (!current) appError("Attemting to access a non-opened file");
  // The root counts here too: a capacity of 4 allows three nested tags.
  if (depth >= capacity) appError("Demasiados TAGS anidados.");
  auto* e = new TiXmlElement(name);
  current->LinkEndChild(e);
  stack[depth++] = current = e;
}

void xmlOut::closeTag() {
  if (depth <= 1) return;
  depth--;
  current = stack[depth - 1];
}

// The cursor does not move, so successive inserts become siblings. A null text is stored as an
// empty one.
void xmlOut::insertText(const char* name, const char* text) {
  if (!current) appError("Attemting to access a non-opened file");
  auto* e = new TiXmlElement(name);
  e->LinkEndChild(new TiXmlText(text ? text : ""));
  current->LinkEndChild(e);
}

void xmlOut::insertInt(const char* name, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  insertText(name, text);
}

bool xmlOut::save(const char* fileName, const char* subfolder, bool ownerOnly) {
  if (!document) return false;
  // The document's own printer writes to a stream; a memory stream keeps its exact bytes.
  char* text = nullptr;
  size_t length = 0;
  FILE* memory = open_memstream(&text, &length);
  if (!memory) return false;
  document->SaveFile(memory);
  // The stream must be closed before text and length are used, as only a flush or close brings
  // them up to date.
  bool ok = std::fclose(memory) == 0;
  if (ok) {
    qv_file f;
    f.setFolder(subfolder);
    f.setOwnerOnly(ownerOnly);
    ok = f.openWrite(fileName, 16384) && f.write(text, int(length)) == int(length);
    // close comes first in the condition so that it also runs after a failed write.
    if (f.openFlag) ok = f.close() && ok;
  }
  // The buffer was allocated by open_memstream, so it goes back through free and not pfree2.
  std::free(text);
  return ok;
}

void xmlOut::close() {
  labelledDelete(document, 54);
  if (stack) pfree2(stack, 55);
  stack = nullptr;
  root = current = nullptr;
  depth = capacity = 0;
}
