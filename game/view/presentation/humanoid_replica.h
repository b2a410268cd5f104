// Humanoid replicas (body class 1): the reader of their record and their advance between
// records.
#pragma once

struct bichoClient;

// Reads one class-1 record after its class byte (the status-effect block that follows is
// read by the list reader).
void downloadHumanoid(bichoClient* replica);
// One frame's advance in the update pass: a remote body moves with the movement physics on
// the displayed room, sounds and splashes follow its state changes, the timers run, and the
// body is posed.
void updateHumanoidReplica(bichoClient* replica);
