// Boss replicas (body classes 5 to 15): the readers of their records and their renderers.
#pragma once

struct bichoClient;

// The generic boss record (classes 8 to 13 and 15) and the classes with records of their own.
void downloadBossSyncGeneric(bichoClient* replica);
void downloadBodyClass5(bichoClient* replica);
void downloadBodyClass6(bichoClient* replica);
void downloadBodyClass7(bichoClient* replica);
void downloadBodyClass14(bichoClient* replica);
// Renderer of a boss class, called in the update pass and in every draw pass. Least body
// until the boss renderers are built: nothing in states 0 and 1, else the type's first image
// at the anchor.
void drawBossReplica(bichoClient* replica);
