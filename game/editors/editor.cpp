// The map editor object. Least body: the word the game shell reads.
#include "game/editors/editor.h"

t_editor gEditor = {};
