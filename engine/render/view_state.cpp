// The render view's record alone: sprites measure themselves against it without drawing, so it
// lives apart from the GL set-up of view.cpp.
#include "engine/render/view.h"

t_render renderView;
