// What the view asks of the multiplayer client: a message of one id to the host (a client's room
// display asks for the new room whole). The session fills this record; without it nothing is sent.
#pragma once

struct t_clientLink {
  void (*sendId)(int id);
};
extern t_clientLink clientLink;
