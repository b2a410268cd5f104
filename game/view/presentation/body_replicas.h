// Replicas of trap and fixed objects (body class 2), sprite creatures (3) and invisible
// creatures (4): their record readers and renderers.
#pragma once

struct bichoClient;

// Each reads the rest of one record after its class byte.
void downloadBodyClass2(bichoClient* replica);
void downloadBodyClass3(bichoClient* replica);
void downloadBodyClass4(bichoClient* replica);
// Renderers, called in the update pass and in every draw pass. The update pass moves a sprite
// creature by its pattern (a crawler through its posed body) and advances a trap's phase; the
// draw passes draw the posed body, and a trap as the type's first image at the feet.
void drawBodyClass2(bichoClient* replica);
void drawBodyClass3(bichoClient* replica);
