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
// the class's renderer (classes 10 to 14 in boss_replicas_10_to_14.cpp). Class 15 keeps a least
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
// The scripted boss: its skin from the map's boss skins at the anchor less the skin's centre,
// with its animation frame, mirroring and blobbing, drawn lit; nothing asleep, before its
// intro, in its intro (the swirl) or dead.
void drawBodyClass15(bichoClient* replica);
// The boss skin shown: skin, or with more than one frame and a frame time above 0 the frame the
// time (in seconds) falls in, limited to the table.
int bossSkinFrame(int skin, int frameCount, int frameTimeMs, float seconds);
// The image point of skin k that stands at the anchor, from its words 12 and 13 (both 0: the
// image's middle), negated on a mirrored axis.
void bossSkinCentre(int k, bool flipH, bool flipV, float* cx, float* cy);
// The scale of one axis of a blobbing skin: type 2 by the anchor's x, 3 by its y, else by time.
float bossBlobScale(int type, int speed, int amplitude, float anchorX, float anchorY, float seconds);
// In the update pass a fighting boss (below state 90, outside mp_mode 5) starts the map's boss
// track while the room's music plays (or none has been chosen yet).
void startBossMusic(const bichoClient* replica);
