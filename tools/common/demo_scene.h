// A small scene of generated pictures: its image database and its drawing, for tests and for
// people checking the renderer by eye.
#pragma once

struct t_idb;

constexpr int DEMO_SCENE_WIDTH = 256;
constexpr int DEMO_SCENE_HEIGHT = 192;

// Images of the demo database: 0 a brick tile, 1 a sun disc, 2 and 3 the two frames of a blinking
// lamp (animation 0).
bool writeDemoSceneIdb(const char* path);
// Sky from deep blue at the top to light blue at the bottom, a row of bricks along the floor,
// the sun enlarged at the top right, the lamp showing its frame at the time given (10 frames a
// second), and a half-transparent black band across the middle.
void drawDemoScene(t_idb& idb, float seconds);
