// The session's side of the tiers: the rules and the view call upward only through hook records
// and object pointers of their own tier, each with a do-nothing default. This fills them with the
// session's and the view's functions and objects, so the game behaves as one program.
#pragma once

// Sets every hook and pointer; cheap and idempotent (pointer stores only). The program calls it
// first thing in initApp; test, bench, tool and fuzz programs call it before their first game call.
void installSessionHooks();
