// The map editor object. Least body until the editor is built: its first word.
#pragma once

#include <cstdint>

struct t_editor {
  uint32_t running;  // 1 while the map editor runs: no controls are computed, no sounds placed
};
extern t_editor gEditor;
