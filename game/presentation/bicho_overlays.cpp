// Status-effect overlays. Least body: the icons are not drawn yet; the calls are recorded.
#include "game/presentation/bicho_overlays.h"

#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "game/presentation/bicho_client.h"

t_statusIconCalls statusIconCalls;

void drawBichoStatusIcons(bichoClient* c, t_sprite& s) {
  statusIconCalls.calls++;
  statusIconCalls.lastId = c ? c->id : 0;
  statusIconCalls.lastImage = s.idb && s.image ? int32_t(s.image - s.idb->imgs.list) : -1;
}
