// The world log: with MORVAK_WORLD_LOG set, "log_world.txt" in the per-user folder gets a line
// for every strike that dealt damage, every creature's death and every pick-up, so that a test
// of the real program can follow a fight it only sees on screen.
#pragma once

// Whether the log is wanted (read once from the environment; tests may switch it).
bool worldLogOn();
void setWorldLog(bool on);
void worldLogf(const char* format, ...) __attribute__((format(printf, 1, 2)));
