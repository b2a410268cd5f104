// Lift definitions: the map file's lift record.
#include "game/world/lifts.h"

#include "engine/files/file.h"
#include "game/shell/chunk_tags.h"

void exchangeLiftDef(liftDef& lift, qv_file& file) {
  if (file.reading())
    readChunkFooter("LIFT", file);
  else
    writeChunkTag("LIFT", file);
  file.exchange(lift.kind);
  file.exchange(lift.roomX);
  file.exchange(lift.roomY);
  file.exchange(lift.roomZ);
  file.exchange(lift.x);
  file.exchange(lift.y);
  if (file.reading())
    readChunkFooter("lift", file);
  else
    writeChunkTag("lift", file);
}

int writeRoomLiftsSync(t_rooms*, int) { return 0; }
