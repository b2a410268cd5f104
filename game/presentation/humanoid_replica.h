// Humanoid replicas (body class 1): the reader of their record and their advance between
// records.
#pragma once

struct bichoClient;

// Reads one class-1 record after its class byte (the status-effect block that follows is
// read by the list reader).
void downloadHumanoid(bichoClient* replica);
// One frame's advance in the update pass. Least body until the humanoid motion is built:
// the timers only.
void updateHumanoidReplica(bichoClient* replica);
