/*
 * Draws a room's placed decorations and registers the lights they give off. Both walks resolve an
 * item through its type row and apply the same blink test, so a blinked-off decoration loses its
 * picture and its light together. Drawing builds one sprite per item, then puts down glows,
 * picture and particles in that order. The silhouette pass runs through the same loop and leaves
 * out what casts no shadow, using the shadow strength held in the shared room light, which is set
 * and restored around each item.
 */
#include "game/view/room/deco_draw.h"

#include <cmath>
#include <cstring>

#include "engine/core/clock.h"
#include "engine/core/utils.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "game/rules/base/editor_state.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/shared_images.h"
#include "game/view/room/emitters.h"
#include "game/view/room/lighting.h"
#include "game/view/room/lit_sprites.h"
#include "game/view/room/room_draw.h"

// Drawing: decorations in their layers, lit through the room light object, with the glows and
// particles of their images' markers.
namespace {

constexpr int DECO_SEGMENTS_SWAY = 16;
constexpr int DECO_SEGMENTS_WAVE = 32;
constexpr int DECO_TYPE_MIRROR_TWIN = 227;
constexpr int DECO_TYPE_WARM_PARTICLES = 115;

// Null when the table is not loaded or the type is outside it, so callers must test the result
// before reading a field.
const decoType* typeOf(const decoItem& item) {
  if (!decoTypes.types || item.type < 0 || item.type >= decoTypes.count) return nullptr;
  return &decoTypes.types[item.type];
}

// The clock is cut to a whole number, so the answer can change only when that number does.
bool shownThisSecond(const decoItem& item) {
  return decoBlinkShown(item.flags, int64_t(engineClock.total));
}

struct decoLightRow {
  int radius, value;
  uint32_t colour;
  int flicker;
};
// Indexed directly by a type's lightKind. Row 0 only keeps the numbering aligned, because
// addDecoLights rejects kinds outside 1 to 9.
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
  // About half a texel: 1/256 is 0.0039, so a 256 texture gets 0.002.
  float d = side == 256 ? 0.002f : side == 512 ? 0.001f : 0.0005f;
  // A mirrored sprite has its edges swapped, so the step changes sign; otherwise the rectangle
  // would grow instead of shrink.
  float du = s.uRight >= s.uLeft ? d : -d, dv = s.vBottom >= s.vTop ? d : -d;
  s.uLeft += du;
  s.uRight -= du;
  s.vTop += dv;
  s.vBottom -= dv;
}

}  // namespace

// Layer -1 draws all layers in list order.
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
      // The position shifts the phase, so neighbours do not bob in step. Pixel snapping goes off
      // because it would turn the slow motion into jumps.
      y += 4 * std::cos(3 * g + x + y);
      s.setPixelSnap(0);
    }
    s.setPos(x, y);
    s.setImage(decoImages, item.type);
    s.setFlipX(mirrorX);
    s.setFlipY(mirrorY);
    float scale = item.flags & 4 ? 0.5f : 1.0f;
    s.setScale(scale);
    // The scale in this width cancels against the factor in the angle, so a half-size item turns
    // as fast as a full one: speed 3, 2 seconds and a 100 pixel image give 3 * 2000 / 100 = 60
    // either way.
    float width = s.image->width() * scale;
    // A zero width gives no spin rather than a NaN angle.
    float angle = t->spinSpeed != 0 && width > 0 ? float(t->spinSpeed) * (1000 * g) / width * scale : 0;
    if (mirrorX) angle = -angle;
    // Added after the mirroring, so the quarter turn keeps its direction on mirrored items.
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
    // Outside the editor, visibility 1 is hidden and 2 needs the season; the editor shows them
    // all.
    if (!gEditor.running)
      visible = t->visibility == 0 || t->visibility == 3 || (t->visibility == 2 && seasonal);
    if (visible) {
      bool draw = true;
      switch (t->drawKind) {
        case 1: {
          draw = false;
          if (silhouettePass) break;
          // Varies neighbours by list index: item 6 gives k = 2, so alpha 0.8 and 1.4 times the
          // height.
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
            // The shift depends only on an edge's height, so two pieces meeting at the same height
            // move together and the strip stays joined.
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
    // The twin copies the finished sprite, including its angle and scale, and fades between 0 and
    // 1 over it.
    if (item.type == DECO_TYPE_MIRROR_TWIN && !silhouettePass) {
      t_sprite twin = s;
      twin.setFlipX(!s.flipX);
      twin.setAlpha(0.5f + 0.5f * std::cos(3 * T));
      putSprite(twin);
    }
    drawEmitterParticles(0, s, item.type == DECO_TYPE_WARM_PARTICLES ? 0xF6C373 : 0, 0);
    // Undoes the shadow kind's strength, since kinds without a case above rely on finding 1.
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
