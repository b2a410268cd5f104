// The multiplayer host: its session and the messages it sends to the clients. Least body until
// the host is built: the match result is only remembered.
#pragma once

#include <cstdint>

// The winning team of the match being played, 0 while it goes on.
extern int32_t matchResultTeam;

// Sends the match result to every client by its team, shows the host's own result and starts
// the end-of-match countdown.
void sendMatchResult(int team);
