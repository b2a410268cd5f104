// The item stream: the bag record that carries a bag's changed items to the view (the items
// of a room and a character's inventory).
#pragma once

struct bag;

// The bag record into the current stream when the bag has changes; 1 when written, else the
// stream is as before the call. Least body until the item stream is built: nothing is written.
int writeBagSync(bag* b);
