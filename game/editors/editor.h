// The map editor object. Least body until the editor is built: its first word, its set-up and
// its per-frame entry.
#pragma once

#include <cstdint>

struct t_editor {
  uint32_t running;  // 1 while the map editor runs: no controls are computed, no sounds placed
  uint32_t editorFrame;
};
extern t_editor gEditor;

// Initialises the tools and sets the editor-frame flag; the editor does not run yet.
void initEditor(t_editor* editor);
// Per tick while custom-map editing is on in multiplayer.
void editorTick(t_editor* editor);
