// Decoration types and room decoration lists: list operations and the "DECT" and "DECO" chunks.
#include "game/rules/world/decorations.h"

#include <cmath>
#include <cstring>

#include "engine/core/alloc.h"
#include "engine/core/error.h"
#include "engine/core/utils.h"
#include "engine/core/clock.h"
#include "engine/files/file.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "game/session/editors/editor.h"
#include "game/rules/base/shared_images.h"
#include "game/view/room/emitters.h"
#include "game/view/room/lighting.h"
#include "game/view/room/lit_sprites.h"
#include "game/view/room/room_draw.h"
#include "game/rules/base/game_state.h"
#include "game/rules/stream/chunk_tags.h"
#include "game/rules/world/map_file.h"

int decoTypeNum = 0;
decoTypeTable decoTypes = {};

decoItem* addDeco(decoList& list, int32_t x, int32_t y, int32_t, uint16_t type, int32_t) {
  if (!list.items) {
    list.items = pallocArray<decoItem>(DECOMAX, "lista decos");
    list.capacity = DECOMAX;
    list.count = 0;
  }
  if (list.borrowed && list.count + 1 >= list.capacity) {
    decoItem* own = pallocArray<decoItem>(list.capacity, "lista decos load editor", false);
    std::memcpy(static_cast<void*>(own), list.items, sizeof(decoItem) * size_t(list.capacity));
    list.items = own;
    list.borrowed = 0;
  }
  checkList(&list.items, list.count + 1, &list.capacity, DECO_GROW);
  decoItem* item = &list.items[list.count++];
  *item = decoItem{int16_t(type), 0, float(x), float(y)};
  return item;
}

void removeDeco(decoList& list, int index) {
  if (index < 0 || index >= list.count) appError("ERROR: intentando quitar un deco fuera de rango!");
  std::memmove(&list.items[index], &list.items[index + 1], sizeof(decoItem) * size_t(list.count - index - 1));
  list.count--;
}

void decoToForeground(decoList& list, int index) {
  if (index < 0 || index >= list.count) return;
  decoItem item = list.items[index];
  std::memmove(&list.items[index], &list.items[index + 1], sizeof(decoItem) * size_t(list.count - index - 1));
  list.items[list.count - 1] = item;
}

void decoToBackground(decoList& list, int index) {
  if (index < 0 || index >= list.count) return;
  decoItem item = list.items[index];
  std::memmove(&list.items[1], &list.items[0], sizeof(decoItem) * size_t(index));
  list.items[0] = item;
}

void freeDecoList(decoList& list) {
  if (list.items && !list.borrowed) pfree2(list.items, 3113);
  list.items = nullptr;
  list.count = 0;
  list.capacity = 0;
  list.borrowed = 0;
}

void allocDecoTypes(decoTypeTable& table) {
  if (table.types) return;
  table.types = pallocArray<decoType>(DECO_TYPE_TABLE_MAX, "lista deco types");
  table.count = decoTypeNum;
  if (table.count >= DECO_TYPE_TABLE_MAX) appError("Too many decoTypeNum");
}

void freeDecoTypes(decoTypeTable& table) {
  if (table.types) pfree2(table.types, 3114);
  table.types = nullptr;
  table.count = 0;
}

// For the file or, in the chunk's loop, a span of it: a full map holds tens of thousands.
template <typename File>
static inline void exchangeDecoItem(decoItem& item, File& file) {
  int before = file.tell();
  uint16_t type = uint16_t(item.type);
  file.exchange(type);
  item.type = int16_t(type);
  file.exchange(item.flags);
  file.exchange(item.x);
  file.exchange(item.y);
  if (file.tell() - before != DECO_ITEM_BYTES) appError("decoItem load missmatch");
}

void serializeDecoItem(decoItem& item, qv_file& file) { exchangeDecoItem(item, file); }

void serializeDecoType(decoType& r, qv_file& file) {
  file.exchange(r.layer);
  file.exchange(r.shadowKind);
  file.exchange(r.alignX);
  file.exchange(r.lighting);
  file.exchange(r.offsetX);
  file.exchange(r.offsetY);
  file.exchange(r.spinSpeed);
  file.exchange(r.sway);
  file.exchange(r.visibility);
  file.exchange(r.drawKind);
  file.exchange(r.texInset);
  file.exchange(r.lightKind);
  file.exchange(r.locked);
}

void exchangeDecoChunk(decoList& list, qv_file& file, int roomY, void** listChain) {
  bool reading = file.reading();
  exchangeChunkHeader("DECO", file);
  uint32_t n = uint32_t(list.count);
  if (reading) std::memset(static_cast<void*>(&list), 0, sizeof(list));
  file.exchange(n);
  uint32_t kept = n;
  if (reading) {
    requireMapBytes(file, int64_t(n) * DECO_ITEM_BYTES);
    int capacity;
    if (editModeWorld || (gameMode != 0 && (roomY == 0 || roomY == 1)))
      capacity = DECOMAX;
    else
      capacity = int(n);
    if (capacity) {
      // The slots the items fill are not zeroed first: the rest are, after them.
      list.items = listChain ? carveChainArray<decoItem>(*listChain, capacity, "lista decos load editor", false)
                             : pallocArray<decoItem>(capacity, "lista decos load editor", false);
      list.capacity = capacity;
      list.borrowed = listChain ? 1 : 0;
    }
    kept = n < uint32_t(capacity) ? n : uint32_t(capacity);
  }
  qv_spanRead span;
  if (reading && span.open(file, int64_t(kept) * DECO_ITEM_BYTES)) {
    // A read item of an unknown type is left in the free slot, to be overwritten or cleared.
    // The count and the slots in locals: the stores to the items could otherwise alias them.
    decoItem* items = list.items;
    const int types = decoTypeNum;
    int count = 0;
    for (uint32_t i = 0; i < kept; i++) {
      decoItem& item = items[count];
      exchangeDecoItem(item, span);
      count += item.type >= 0 && item.type < types;
    }
    list.count = count;
    span.close();
  } else {
    for (uint32_t i = 0; i < kept; i++) {
      decoItem copy = reading ? decoItem{} : list.items[i];
      decoItem& item = reading ? list.items[list.count] : copy;
      exchangeDecoItem(item, file);
      if (reading && item.type >= 0 && item.type < decoTypeNum) list.count++;
    }
  }
  if (reading) {
    if (list.count < list.capacity)
      std::memset(static_cast<void*>(list.items + list.count), 0,
                  sizeof(decoItem) * size_t(list.capacity - list.count));
    if (n > kept) file.skip(int(n - kept) * DECO_ITEM_BYTES);
  }
  exchangeChunkFooter("deco", file);
}

void exchangeDecoTypesChunk(decoTypeTable& table, qv_file& file, int keep) {
  bool reading = file.reading();
  exchangeChunkHeader("DECT", file);
  uint32_t n = uint32_t(table.count);
  if (reading) freeDecoTypes(table);
  file.exchange(n);
  if (reading) {
    requireMapBytes(file, int64_t(n) * DECO_TYPE_BYTES);
    table.count = decoTypeNum;
    if (table.count) table.types = pallocArray<decoType>(table.count, "lista deco types load game");
  }
  for (uint32_t i = 0; i < n; i++) {
    if (!reading) {
      decoType record = table.types ? table.types[i] : decoType{};
      serializeDecoType(record, file);
    } else if (i < uint32_t(decoTypeNum) && keep) {
      serializeDecoType(table.types[i], file);
    } else {
      file.skip(DECO_TYPE_BYTES);
    }
  }
  exchangeChunkFooter("dect", file);
}

// Drawing: decorations in their layers, lit through the room light object, with the glows and
// particles of their images' markers.
namespace {

constexpr int DECO_SEGMENTS_SWAY = 16;
constexpr int DECO_SEGMENTS_WAVE = 32;
constexpr int DECO_TYPE_MIRROR_TWIN = 227;
constexpr int DECO_TYPE_WARM_PARTICLES = 115;

const decoType* typeOf(const decoItem& item) {
  if (!decoTypes.types || item.type < 0 || item.type >= decoTypes.count) return nullptr;
  return &decoTypes.types[item.type];
}

int highestBit(unsigned bits) {
  int n = -1;
  for (int i = 0; bits >> i; i++)
    if (bits >> i & 1) n = i;
  return n;
}

bool shownThisSecond(const decoItem& item) {
  return decoBlinkShown(item.flags, int64_t(engineClock.total));
}

struct decoLightRow {
  int radius, value;
  uint32_t colour;
  int flicker;
};
const decoLightRow DECO_LIGHTS[10] = {
    {0, 0, 0, 0},           {250, 250, 0xB47BD5, 1}, {180, 180, 0xFFC060, 1}, {250, 250, 0xFFC060, 0},
    {150, 150, 0x000080, 0}, {350, 300, 0xDDDDFF, 1}, {500, 500, 0xFFC060, 1}, {150, 100, 0xFD3D9D, 0},
    {250, 250, 0x57C2FD, 0}, {250, 100, 0x3A995A, 0},
};

// The texture rectangle pulled in by a fraction of a texel on every side, with the mirroring.
void insetTexture(t_sprite& s) {
  s.updateVertices();
  if (!s.curImage || !s.curImage->texture) return;
  uint32_t side = s.curImage->texture->width;
  float d = side == 256 ? 0.002f : side == 512 ? 0.001f : 0.0005f;
  float du = s.uRight >= s.uLeft ? d : -d, dv = s.vBottom >= s.vTop ? d : -d;
  s.uLeft += du;
  s.uRight -= du;
  s.vTop += dv;
  s.vBottom -= dv;
}

}  // namespace

bool decoBlinkShown(uint16_t flags, int64_t seconds) {
  int phase = highestBit((flags >> 4) & 63);
  if (phase < 0) return true;
  int period = highestBit((flags >> 12) & 15);
  period = period < 0 ? 2 : period + 3;
  return seconds % period == phase;
}

void drawDecos(decoList& list, int layer) {
  if (!list.items || !decoImages) return;
  float g = gameTime, T = engineClock.total;
  for (int i = 0; i < list.count; i++) {
    const decoItem& item = list.items[i];
    // A type past the table (addDeco takes any) is skipped, as its lights are.
    const decoType* t = typeOf(item);
    if (!t || !decoImages->getImage(item.type)) continue;
    if (!shownThisSecond(item)) continue;
    if (int(t->layer) != layer && layer != -1) continue;
    if (silhouettePass && (t->layer == 0 || t->shadowKind == 0)) continue;
    bool mirrorX = item.flags & 1, mirrorY = item.flags & 2;
    t_sprite s;
    s.init();
    s.setAlign(int(t->alignX), 1);
    s.setPixelSnap(1);
    float x = item.x + float(mirrorX ? -t->offsetX : t->offsetX);
    float y = item.y + float(mirrorY ? -t->offsetY : t->offsetY);
    if (t->sway) {
      y += 4 * std::cos(3 * g + x + y);
      s.setPixelSnap(0);
    }
    s.setPos(x, y);
    s.setImage(decoImages, item.type);
    s.setFlipX(mirrorX);
    s.setFlipY(mirrorY);
    float scale = item.flags & 4 ? 0.5f : 1.0f;
    s.setScale(scale);
    float width = s.image->width() * scale;
    // A zero width gives no spin rather than a NaN angle.
    float angle = t->spinSpeed != 0 && width > 0 ? float(t->spinSpeed) * (1000 * g) / width * scale : 0;
    if (mirrorX) angle = -angle;
    if (item.flags & 8) angle += 90;
    s.setAngle(angle);
    if (silhouettePass && roomLight) {
      switch (t->shadowKind) {
        case 2: roomLight->shadowStrength = 0.5f; break;
        case 3: roomLight->shadowStrength = 0.33f; break;
        case 4: roomLight->shadowStrength = 0.25f; break;
        default: break;
      }
    }
    drawEmitterGlows(0, s, 0);
    bool visible = true;
    if (!gEditor.running)
      visible = t->visibility == 0 || t->visibility == 3 || (t->visibility == 2 && seasonal);
    if (visible) {
      bool draw = true;
      switch (t->drawKind) {
        case 1: {
          draw = false;
          if (silhouettePass) break;
          int k = i % 4;
          s.setAlpha(0.6f + 0.1f * float(k));
          s.setScaleY(s.scaleY * (1 + 0.2f * float(k)));
          drawSpriteStrip(s, 30 * std::cos(T + x), 30 * std::cos(T - 90 + x), DECO_SEGMENTS_SWAY, nullptr);
          break;
        }
        case 2: {
          draw = false;
          if (silhouettePass) break;
          t_sprite segments[DECO_SEGMENTS_WAVE];
          drawSpriteStrip(s, 0, 0, DECO_SEGMENTS_WAVE, segments);
          for (t_sprite& q : segments) {
            float top = 0.005f * std::cos(30 * q.devY[0] + T), bottom = 0.005f * std::cos(30 * q.devY[2] + T);
            q.devX[0] += top;
            q.devX[1] += top;
            q.devX[2] += bottom;
            q.devX[3] += bottom;
            putSprite(q);
          }
          break;
        }
        case 3:
          s.setPixelSnap(0);
          s.setScaleXY(s.scaleX + 0.1f * std::cos(2 * T), s.scaleY - 0.1f * std::cos(2 * T));
          break;
        default:
          if (t->visibility == 1) s.setAlpha(0.5f);
          else if (t->visibility == 3) s.setAlpha(0.5f + 0.5f * std::cos(T));
          if (t->texInset) insetTexture(s);
          break;
      }
      if (draw) {
        // Unlit decorations have no silhouette: that pass draws silhouettes only.
        if (t->lighting == LIT_NONE) {
          if (!silhouettePass) putSprite(s);
        } else {
          drawSpriteLit(roomLight, s, int(t->lighting));
        }
      }
    }
    if (item.type == DECO_TYPE_MIRROR_TWIN && !silhouettePass) {
      t_sprite twin = s;
      twin.setFlipX(!s.flipX);
      twin.setAlpha(0.5f + 0.5f * std::cos(3 * T));
      putSprite(twin);
    }
    drawEmitterParticles(0, s, item.type == DECO_TYPE_WARM_PARTICLES ? 0xF6C373 : 0, 0);
    if (roomLight) roomLight->shadowStrength = 1.0f;
  }
}

void addDecoLights(decoList& list) {
  if (!list.items || !roomLight) return;
  for (int i = 0; i < list.count; i++) {
    const decoItem& item = list.items[i];
    const decoType* t = typeOf(item);
    if (!t || !shownThisSecond(item)) continue;
    if (t->lightKind < 1 || t->lightKind > 9) continue;
    const decoLightRow& row = DECO_LIGHTS[t->lightKind];
    addLight(roomLight, std::trunc(item.x), std::trunc(item.y), 2, float(row.radius), float(row.value), row.colour, 0,
             row.flicker);
  }
}
