// The characters' frame update after the rooms of the world pass.
#pragma once

struct prota;

// Every character with a body, in list order. So far the character acts as its body may, unless
// a cutscene runs; the rest of the update is still to come.
void updateProtas();
void updateProta(prota* p);
