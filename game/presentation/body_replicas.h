// Replicas of trap and fixed objects (body class 2), sprite creatures (3) and invisible
// creatures (4): their record readers and renderers.
#pragma once

struct bichoClient;

// Each reads the rest of one record after its class byte.
void downloadBodyClass2(bichoClient* replica);
void downloadBodyClass3(bichoClient* replica);
void downloadBodyClass4(bichoClient* replica);
// Renderers, called in the update pass and in every draw pass. Least bodies until the trap
// and sprite creature drawing is built: the type's first image at the feet.
void drawBodyClass2(bichoClient* replica);
void drawBodyClass3(bichoClient* replica);
