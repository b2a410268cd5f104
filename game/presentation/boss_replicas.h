// Boss replicas (body classes 5 to 15): the readers of their records and their renderers.
#pragma once

struct bichoClient;

// The generic boss record (classes 8 to 13 and 15) and the classes with records of their own.
void downloadBossSyncGeneric(bichoClient* replica);
void downloadBodyClass5(bichoClient* replica);
void downloadBodyClass6(bichoClient* replica);
void downloadBodyClass7(bichoClient* replica);
void downloadBodyClass14(bichoClient* replica);
// Renderer of a boss, called in the update pass and in every draw pass: the boss music, then
// the class's renderer (classes 10 to 14 in boss_replicas_late.cpp). Class 15 keeps a least
// body: nothing in states 0 and 1, else the type's first image at the anchor.
void drawBossReplica(bichoClient* replica);
// The common frame of every class renderer: nothing in state 0; in state 1 the intro swirl,
// spawned once in the update pass; else the pose is loaded (with the frame delta in the update
// pass, 0 in the draw passes), animated and stored; the update pass plays the class's effects
// and sounds, the draw passes draw its parts.
void drawBodyClass5(bichoClient* replica);
void drawBodyClass6(bichoClient* replica);
void drawBodyClass7(bichoClient* replica);
void drawBodyClass8(bichoClient* replica);
void drawBodyClass9(bichoClient* replica);
// In the update pass a fighting boss (below state 90, outside mp_mode 5) starts the map's boss
// track while the room's music plays (or none has been chosen yet).
void startBossMusic(const bichoClient* replica);
