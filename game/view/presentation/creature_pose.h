// Creature pose: the per-frame pose of a humanoid replica (body, weapon in the front hand,
// shown item in the back hand), the snake bodies, the sideways shake of the shivering effect,
// and the body and legs of wall crawlers.
#pragma once

#include <cstdint>

struct bichoClient;
struct bichoType;
struct t_idb;
struct t_sprite;

// The replica's sprites for this frame; called at the end of the humanoid advance.
void computeBodyPose(bichoClient* replica);
// Bodies without a body image: one sprite of the image set, face and hands on its marks.
void poseSimpleBody(bichoClient* replica);
// Snake bodies (movement kind 30): body, neck and head.
void poseHumanoidKind30(bichoClient* replica);
// Horizontal shake in pixels while the shiver effect lasts.
float bodyBobOffset(const bichoClient* replica);
// Wall crawlers: moves the replica in the update pass, draws body and legs in the others.
void drawSpriteCreatureBody(bichoClient* replica);
// The legs behind (front 0) or in front (front 1) of a wall crawler's body.
void drawSpriteCreatureLayers(bichoClient* replica, int front);

// Every image a pose shows goes through here: an image the database lacks (a value from
// another machine or a map's type overrides) leaves the sprite without image, so it is not
// drawn, and is logged once. False then.
bool setPoseImage(t_sprite& sprite, t_idb* database, int index, const bichoType* type);
// Draws a posed sprite with the room lighting; a sprite left without image is skipped.
void drawPosedSprite(t_sprite& sprite, int mode);
