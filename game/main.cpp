// The process entry: hands the command line to the game shell's start-up.
#include "game/session/loop/startup.h"

int main(int argc, char** argv) { return gameMain(argc, argv); }
