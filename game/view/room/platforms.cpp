// The view's platforms, read from tag 30. Everything the view reads may come from another
// machine, so it is checked before the list is replaced.
#include "game/view/room/platforms.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/utils.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/shared_images.h"
#include "game/view/base/sound.h"
#include "game/view/room/emitters.h"
#include "game/view/room/lighting.h"
#include "game/view/room/lit_sprites.h"

// Takes the moving platforms from the current sync buffer, steps them between their two ends and
// draws them with the room's light. Records pass through readPlatform one by one, and the
// display's list is overwritten only once the whole set has been accepted. After that
// updatePlatforms carries each platform on at its last speed, and drawing just uses the position
// reached. The stop block and log state are kept per id at index id - 1, apart from the records,
// which is why the id range matters.
bool readPlatform(platform* p) {
  syncBuffer* b = currentSyncBuffer;
  std::memset(p, 0, sizeof *p);
  p->id = syncGetByte(b);
  p->x = syncGetFloat(b);
  p->y = syncGetFloat(b);
  p->minY = syncGetFloat(b);
  p->maxY = syncGetFloat(b);
  p->speed = syncGetFloat(b);
  p->kind = syncGetByte(b);
  p->serial = int16_t(syncGetShort(b));
  if (syncFailed(b)) return false;
  if (p->id < 1 || p->id > LIFT_MAX) return syncStreamError(b, "bad lift id");
  for (float v : {p->x, p->y, p->minY, p->maxY, p->speed})
    if (!std::isfinite(v)) return syncStreamError(b, "bad lift value");
  return true;
}

// The count is checked before the loop because it bounds the local array. Only the count and the
// records are replaced, so the stop blocks survive a new list; a count of 0 empties it.
bool readPlatforms(platformDisplay* list) {
  syncBuffer* b = currentSyncBuffer;
  int count = syncGetByte(b);
  if (syncFailed(b)) return false;
  if (count > LIFT_MAX) return syncStreamError(b, "bad lift count");
  platform read[LIFT_MAX];
  for (int i = 0; i < count; i++)
    if (!readPlatform(&read[i])) return false;
  list->count = count;
  std::memcpy(list->platforms, read, sizeof(platform) * size_t(count));
  return true;
}

namespace {

void logPlatformSpeed(platformDisplay* list, const platform* p) {
  // The environment is asked once per process, so setting the variable later has no effect.
  static const bool wanted = std::getenv("MORVAK_VIEW_LOG") != nullptr;
  if (!wanted) return;
  int k = p->id - 1;
  // The logged mark tells a platform never written from one last written at speed 0; after that a
  // line appears only when the speed changes.
  if (list->logged[k] && list->loggedSpeed[k] == p->speed) return;
  list->logged[k] = 1;
  list->loggedSpeed[k] = p->speed;
  logMisc.writeLinef("log_view.txt", USER_FOLDER, "platform %d y %d speed %d", int(p->id), int(p->y), int(p->speed));
}

}  // namespace

void updatePlatform(platformDisplay* list, platform* p) {
  const float before = p->y;
  // The clamp puts y exactly on an end, which is what lets the stop test below compare floats for
  // equality.
  p->y = clampF(p->y + p->speed * gameDt, p->minY, p->maxY);
  // The id was checked when the platform was read; a list built in place may still hold any.
  if (p->id < 1 || p->id > LIFT_MAX) return;
  float& block = list->stopBlock[p->id - 1];
  // The block keeps the stop sound from starting again on each frame a platform rests at its end.
  // Silent kinds set it too.
  if ((p->y == p->minY || p->y == p->maxY) && block <= 0) {
    if (p->kind != LIFT_KIND_SILENT)
      playSoundAt(gameSound.named[SOUND_FIELD_LIFT_STOP], int(p->x), int(p->y), PLATFORM_SOUND_RANGE, 0);
    block = PLATFORM_STOP_BLOCK;
  }
  if (p->kind != LIFT_KIND_SILENT) {
    // Decided by the change in y, not by the speed: a platform pressed against its end still has a
    // speed but stands still, so its loop, known by its serial, is stopped.
    if (p->y != before) playSoundAt(gameSound.named[SOUND_FIELD_LIFT_MOVE], int(p->x), int(p->y), PLATFORM_SOUND_RANGE, p->serial);
    else stopLoopSound(p->serial);
  }
  logPlatformSpeed(list, p);
}

void updatePlatforms(platformDisplay* list) {
  for (int i = 0; i < list->count; i++) updatePlatform(list, &list->platforms[i]);
  // Counted down after the platforms have moved, for every id whether listed or not, and never
  // below 0: 0.05 at steps of 0.02 goes to 0.03, 0.01, 0.
  for (float& block : list->stopBlock) block = block > gameDt ? block - gameDt : 0.0f;
}

void drawPlatform(platform* p) {
  // A kind the database lacks has no picture; setImage would stop the program.
  if (!liftsImages || !liftsImages->getImage(p->kind)) return;
  t_sprite s;
  s.init();
  s.setImage(liftsImages, p->kind);
  s.setAlign(0, 2);
  s.setPos(p->x, p->y);
  drawSpriteLit(roomLight, s, LIT_CORNERS);
  // Uses the sprite as placed above, so the emitter points follow the platform's position of this
  // frame.
  drawEmitterParticles(0, s, 0, 0);
}

void drawPlatforms(platformDisplay& platforms) {
  for (int i = 0; i < platforms.count; i++) drawPlatform(&platforms.platforms[i]);
}
