// The map editor object. Least body: the words the game shell reads; the tick does nothing.
#include "game/editors/editor.h"

t_editor gEditor = {};

void initEditor(t_editor* editor) {
  editor->running = 0;
  editor->editorFrame = 1;
}

void editorTick(t_editor* editor) {}
