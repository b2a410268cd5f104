// Humanoid skeleton animation: the record table, its playback, and the pose of a jointed body.
// Everything here runs in the update pass; the renderers draw the layer sprites it leaves.
#include "game/view/presentation/humanoid_skeleton.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <strings.h>
#include <utility>

#include "engine/audio/audio.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/utils.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/view/effects/effect_manager.h"
#include "game/view/effects/floating_texts.h"
#include "game/view/effects/hit_effects.h"
#include "game/view/effects/magic_effects.h"
#include "game/view/effects/room_effects.h"
#include "game/view/effects/view_random.h"
#include "game/view/presentation/bicho_client.h"
#include "game/view/presentation/creature_pose.h"
#include "game/rules/base/config_record.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_utils.h"
#include "game/rules/base/shared_images.h"
#include "game/view/base/sound.h"
#include "game/view/room/room_display.h"
#include "game/rules/world/world_map.h"

// ---- the records

namespace {

using pose19 = std::array<float, ANIM_CHANNELS>;

// Channels: 0 rootX, 1 rootY, 2 torso, 3 front upper arm, 4 front forearm, 5 back upper arm,
// 6 back forearm, 7 front thigh, 8 front shin, 9 back thigh, 10 back shin, 11 head, 12 head x,
// 13 head y, 14 weapon, 15 front forearm stretch, 16 and 17 thigh stretches, 18 torso width.
// Angles in degrees for a body facing right; a hanging limb turns forward with a positive
// angle, the torso leans back with one.
enum { C_RX, C_RY, C_TORSO, C_FUA, C_FFA, C_BUA, C_BFA, C_FTH, C_FSH, C_BTH, C_BSH, C_HEAD, C_HX, C_HY, C_WEAPON,
       C_FFA_STRETCH, C_FTH_STRETCH, C_BTH_STRETCH, C_TORSO_WIDTH };

// Values stand in channel order, so a channel added to the enum needs a value here too. The four
// stretches at the end multiply a part's scale; left out, they would be zero and flatten the part.
constexpr pose19 STAND = {0, 0, 0, -30, 60, -15, 75, 0, 0, 0, 0, 0, 0, 0, -60, 0.6f, 1, 1, 1};

// Takes the base by value, so STAND or AIM stays as it was. If a channel is listed twice the later
// pair wins. In the constexpr tables below, a channel outside the array fails to compile.
constexpr pose19 with(pose19 p, std::initializer_list<std::pair<int, float>> changes) {
  for (auto& [channel, value] : changes) p[size_t(channel)] = value;
  return p;
}

// Frames given one pose after the other, stored channel after channel.
template <size_t N>
constexpr std::array<float, ANIM_CHANNELS * N> frames(const pose19 (&poses)[N]) {
  // Channel c of frame f goes to c * N + f, the layout animValue reads. With two frames, channel 3
  // fills places 6 and 7.
  std::array<float, ANIM_CHANNELS * N> out{};
  for (size_t f = 0; f < N; f++)
    for (size_t c = 0; c < ANIM_CHANNELS; c++) out[c * N + f] = poses[f][c];
  return out;
}

// One pose per frame, changing only a few channels of a base pose: each row is (channel, the
// values of every frame).
template <size_t N>
constexpr std::array<float, ANIM_CHANNELS * N> track(pose19 base,
                                                     std::initializer_list<std::pair<int, std::array<float, N>>> rows) {
  std::array<float, ANIM_CHANNELS * N> out{};
  for (size_t f = 0; f < N; f++)
    for (size_t c = 0; c < ANIM_CHANNELS; c++) out[c * N + f] = base[c];
  // Rows go in after the base has filled all frames, so a row beats the same channel in the base.
  // V_SLEEP relies on this: its base tilts the head 25, and its row then makes that 25 and 30.
  for (auto& [channel, values] : rows)
    for (size_t f = 0; f < N; f++) out[size_t(channel) * N + f] = values[f];
  return out;
}

constexpr auto V_STAND = frames({STAND});
// Knees drawn up, arms spread for balance.
constexpr auto V_RISE = frames({with(STAND, {{C_FUA, -70}, {C_FFA, -20}, {C_BUA, 50}, {C_BFA, 90}, {C_FTH, 75},
                                             {C_FSH, -5}, {C_BTH, 35}, {C_BSH, -45}, {C_HEAD, -5}})});
constexpr auto V_FALL = frames({with(STAND, {{C_TORSO, 5}, {C_FUA, -120}, {C_FFA, -80}, {C_BUA, -140},
                                             {C_BFA, -100}, {C_FTH, 60}, {C_FSH, -15}, {C_BTH, 25}, {C_BSH, -50},
                                             {C_HEAD, 5}})});
constexpr auto V_SLEEP = track<2>(with(STAND, {{C_FUA, 5}, {C_FFA, 15}, {C_BUA, 0}, {C_BFA, 10}, {C_HEAD, 25},
                                               {C_WEAPON, -110}}),
                                  {{C_RY, {0, 1}}, {C_HEAD, {25, 30}}});
constexpr auto V_SHIVER = track<2>(with(STAND, {{C_FUA, 25}, {C_FFA, 150}, {C_BUA, 15}, {C_BFA, 140}}),
                                   {{C_TORSO, {-4, 4}}, {C_HEAD, {-5, 5}}});
constexpr auto V_BUSY18A = track<2>(STAND, {{C_FUA, {-160, -150}}, {C_FFA, {-170, -150}}, {C_BUA, {160, 150}},
                                            {C_BFA, {170, 150}}});
constexpr auto V_BUSY18B = track<2>(STAND, {{C_FUA, {-150, -160}}, {C_FFA, {-140, -170}}, {C_BUA, {150, 160}},
                                            {C_BFA, {140, 170}}, {C_HEAD, {-10, -15}}});
// Kneeling down and staying down.
constexpr auto V_BUSY14 = track<6>(STAND, {{C_RY, {0, 2, 4, 6, 8, 8}},
                                           {C_FTH, {0, 20, 40, 60, 80, 80}},
                                           {C_FSH, {0, -10, -20, -30, -40, -40}},
                                           {C_BTH, {0, -10, -20, -20, -20, -20}},
                                           {C_BSH, {0, -30, -60, -80, -90, -90}},
                                           {C_FUA, {-30, 0, 30, 50, 60, 60}},
                                           {C_FFA, {60, 70, 80, 90, 90, 90}}});
constexpr auto V_BUSY = track<2>(STAND, {{C_FUA, {40, 70}}, {C_FFA, {90, 120}}, {C_BUA, {70, 40}},
                                         {C_BFA, {120, 90}}});
constexpr auto V_BUSY11 = track<2>(STAND, {{C_BUA, {40, 70}}, {C_BFA, {100, 110}}});
// The item raised in the back hand, then shown.
constexpr auto V_USE_ITEM = track<6>(STAND, {{C_BUA, {-15, 20, 50, 80, 90, 90}},
                                             {C_BFA, {75, 100, 120, 140, 150, 150}},
                                             {C_HEAD, {0, 0, -5, -10, -10, -10}}});
// The bottle to the mouth, the head tipped back.
constexpr auto V_DRINK = track<6>(STAND, {{C_BUA, {-15, 30, 80, 110, 125, 125}},
                                          {C_BFA, {75, 120, 155, 170, 175, 175}},
                                          {C_HEAD, {0, 0, -10, -20, -25, -25}}});
// Both hands hold the scroll out and read.
constexpr auto V_READ_SCROLL = track<10>(STAND, {{C_FUA, {-30, 20, 50, 55, 55, 55, 55, 55, 55, 55}},
                                                 {C_FFA, {60, 80, 90, 95, 95, 95, 95, 95, 95, 95}},
                                                 {C_BUA, {-15, 20, 50, 55, 55, 55, 55, 55, 55, 55}},
                                                 {C_BFA, {75, 80, 90, 95, 95, 95, 95, 95, 95, 95}},
                                                 {C_HEAD, {0, 5, 10, 10, 10, 12, 10, 8, 10, 10}}});
constexpr auto V_BUSY13 = track<2>(STAND, {{C_TORSO, {-5, 5}}, {C_FUA, {20, 40}}, {C_FFA, {80, 100}}});
// On a ladder seen from behind: one hand up on a rung, the other lower, one knee raised.
constexpr auto V_CLIMB_A = frames({with(STAND, {{C_FUA, 10}, {C_FFA, 175}, {C_BUA, 0}, {C_BFA, 170}, {C_FTH, 45},
                                                {C_FSH, -5}, {C_BTH, 0}, {C_BSH, 0}, {C_WEAPON, 0},
                                                {C_FFA_STRETCH, 1}})});
constexpr auto V_CLIMB_B = frames({with(STAND, {{C_FUA, 0}, {C_FFA, 170}, {C_BUA, 10}, {C_BFA, 175}, {C_FTH, 0},
                                                {C_FSH, 0}, {C_BTH, 45}, {C_BSH, -5}, {C_WEAPON, 0},
                                                {C_FFA_STRETCH, 1}})});
// Walking: thighs in counter-phase, the back thigh three frames after the front one, each arm
// swinging against its leg.
constexpr auto V_WALK = track<6>(with(STAND, {{C_FFA_STRETCH, 0.8f}}),
                                 {{C_RY, {0, -1, 0, 0, -1, 0}},
                                  {C_FTH, {50, 20, -20, -50, -15, 30}},
                                  {C_FSH, {0, -5, -25, -60, -40, 0}},
                                  {C_BTH, {-50, -15, 30, 50, 20, -20}},
                                  {C_BSH, {-60, -40, 0, 0, -5, -25}},
                                  {C_FUA, {-35, -15, 15, 35, 10, -20}},
                                  {C_FFA, {5, 25, 55, 75, 50, 20}},
                                  {C_BUA, {35, 10, -20, -35, -15, 15}},
                                  {C_BFA, {75, 50, 20, 5, 25, 55}},
                                  {C_WEAPON, {-50, -55, -60, -65, -60, -55}}});
constexpr auto V_WALK_ALT = track<6>(with(STAND, {{C_TORSO, -10}, {C_FFA_STRETCH, 0.8f}}),
                                     {{C_FTH, {40, 15, -15, -40, -10, 25}},
                                      {C_FSH, {-10, -15, -30, -60, -40, -10}},
                                      {C_BTH, {-40, -10, 25, 40, 15, -15}},
                                      {C_BSH, {-60, -40, -10, -10, -15, -30}},
                                      {C_FUA, {10, 20, 30, 20, 10, 0}},
                                      {C_FFA, {80, 90, 100, 90, 80, 70}}});
constexpr auto V_RUN = track<6>(with(STAND, {{C_TORSO, -8}, {C_FFA_STRETCH, 0.8f}}),
                                {{C_RY, {0, -2, -1, 0, -2, -1}},
                                 {C_FTH, {90, 45, -45, -65, 40, 75}},
                                 {C_FSH, {20, 0, -60, -110, -40, 10}},
                                 {C_BTH, {-65, 40, 75, 90, 45, -45}},
                                 {C_BSH, {-110, -40, 10, 20, 0, -60}},
                                 {C_FUA, {-60, -30, 30, 50, -20, -50}},
                                 {C_FFA, {10, 40, 100, 120, 50, 20}},
                                 {C_BUA, {50, -20, -50, -60, -30, 30}},
                                 {C_BFA, {120, 50, 20, 10, 40, 100}},
                                 {C_WEAPON, {-40, -45, -50, -55, -50, -45}}});
constexpr auto V_CAST = frames({with(STAND, {{C_FUA, 60}, {C_FFA, 80}, {C_BUA, 40}, {C_BFA, 70}})});
constexpr auto V_STATE105 = frames({with(STAND, {{C_RY, 6}, {C_TORSO, -10}, {C_FTH, 80}, {C_FSH, -10},
                                                 {C_BTH, 70}, {C_BSH, -20}, {C_FUA, 10}, {C_FFA, 70}})});
constexpr auto V_STATE105_LAMP = frames({with(STAND, {{C_RY, 6}, {C_TORSO, -10}, {C_FTH, 80}, {C_FSH, -10},
                                                      {C_BTH, 70}, {C_BSH, -20}, {C_BUA, 40}, {C_BFA, 40}})});
constexpr pose19 AIM = with(STAND, {{C_FUA, 70}, {C_FFA, 95}, {C_BUA, 20}, {C_BFA, 60}, {C_FTH, 15}, {C_BTH, -15},
                                    {C_BSH, -10}, {C_FFA_STRETCH, 1}});
constexpr auto V_AIM1A = frames({with(AIM, {{C_FUA, -120}, {C_FFA, -150}, {C_WEAPON, 120}, {C_TORSO, 5}})});
constexpr auto V_AIM2A = frames({with(AIM, {{C_FUA, 80}, {C_FFA, 90}, {C_WEAPON, -90}, {C_TORSO, -10}})});
constexpr auto V_AIM1B = frames({with(AIM, {{C_FUA, -60}, {C_FFA, -100}, {C_WEAPON, 150}})});
constexpr auto V_AIM2B = frames({with(AIM, {{C_TORSO, 5}, {C_FUA, -100}, {C_FFA, -30}, {C_BUA, -70}, {C_BFA, 20},
                                            {C_FTH, 10}, {C_BTH, -10}, {C_BSH, 0}, {C_WEAPON, -150}})});
constexpr auto V_AIM1C = frames({with(AIM, {{C_FUA, 30}, {C_FFA, 60}, {C_WEAPON, -20}})});
constexpr auto V_AIM2C = frames({with(AIM, {{C_FUA, 90}, {C_FFA, 90}, {C_WEAPON, -90}, {C_TORSO, -12}})});
constexpr auto V_AIM_BEAM = frames({with(AIM, {{C_FUA, 90}, {C_FFA, 90}, {C_BUA, 60}, {C_BFA, 80}})});
// Just the back forearm moves over the three frames. BOW_SQUASH and BOW_FRONT_STRETCH are read
// with the same frame number, so a change in the frame count must be made in those tables as well.
constexpr auto V_AIM1_BOW = track<3>(with(AIM, {{C_FUA, 90}, {C_FFA, 90}, {C_BUA, 90}, {C_BFA, 90}}),
                                     {{C_BFA, {90, 100, 120}}});
constexpr auto V_AIM2_BOW = frames({with(AIM, {{C_FUA, 90}, {C_FFA, 90}, {C_BUA, 80}, {C_BFA, 60}})});
constexpr auto V_AIM_ALT = frames({with(AIM, {{C_TORSO, -15}, {C_FUA, 60}, {C_FFA, 70}})});
constexpr auto V_STRIKE_START = frames({with(AIM, {{C_FUA, -140}, {C_FFA, -160}, {C_WEAPON, 140}, {C_TORSO, 8}})});
constexpr auto V_STRIKE_MID = frames({with(AIM, {{C_FUA, 20}, {C_FFA, 40}, {C_WEAPON, -10}, {C_TORSO, -5}})});
constexpr auto V_STRIKE_END = frames({with(AIM, {{C_FUA, 80}, {C_FFA, 80}, {C_WEAPON, -80}, {C_TORSO, -12}})});
constexpr auto V_MAGIC_START = frames({with(AIM, {{C_FUA, -150}, {C_FFA, -160}, {C_BUA, -150}, {C_BFA, -160}})});
constexpr auto V_MAGIC_END = frames({with(AIM, {{C_FUA, 90}, {C_FFA, 90}, {C_BUA, 80}, {C_BFA, 85}})});
constexpr auto V_STRIKE25 = frames({with(AIM, {{C_FUA, 100}, {C_FFA, 110}, {C_WEAPON, -100}})});

// The frame count comes from the array size: a six-frame track holds 6 * 19 = 114 values, which
// gives 6. The parameters come in another order than the fields (ms before start here, start
// before ms in the record). The record keeps the pointer, so the values must outlive it.
constexpr animRecord record(float mode, float ms, float start, float speed, const float* values, size_t count) {
  return animRecord{mode, float(count / ANIM_CHANNELS), start, ms, speed, ANIM_CHANNELS, values};
}
#define ANIM(values, mode, ms, start, speed) record(mode, ms, start, speed, values.data(), values.size())

// advanceAnimFrame compares the mode with 1 to wrap round; any other value stops on the last
// frame.
constexpr float LOOP = 1, HOLD = 0;

// The fixed arrays that replace channels.
constexpr float LIGHT_STAND_ARM[2] = {80, 120};
// One value for each of the six walking frames, used in place of the back arm's channels while
// that arm carries a light.
constexpr float LIGHT_WALK_UPPER[6] = {100, 70, 50, 30, 50, 70};
constexpr float LIGHT_WALK_FORE[6] = {140, 110, 90, 70, 90, 110};
// Target angle of the shown item by frame: level until the last frame, then turned over.
// smoothPose eases toward it, so the turn isn't a jump.
constexpr float USE_ITEM_SHOWN[6] = {0, 0, 0, 0, 0, 135};
constexpr float DRINK_SHOWN[6] = {0, 0, 0, 0, 0, 180};
constexpr float LAMP_LOWERED = -60;
constexpr float BOW_SQUASH[3] = {1, 1, 2};
constexpr float BOW_FRONT_STRETCH[3] = {-1, -1, 1};

}  // namespace

static const float SNAKE_REST_VALUES[SNAKE_ANIM_CHANNELS] = {0, 0, 1.0f};
static const float SNAKE_AIM2_VALUES[SNAKE_ANIM_CHANNELS] = {-80, 0, 1.4f};
static const float SNAKE_AIM1_VALUES[SNAKE_ANIM_CHANNELS] = {30, 0, 1.0f};
// Built by hand, because record() divides by the humanoid channel count. With a single frame, the
// place of a value is simply its channel number.
const animRecord snakeRest = {0, 1, 0, 0, 0, SNAKE_ANIM_CHANNELS, SNAKE_REST_VALUES};
const animRecord snakeAim2 = {0, 1, 0, 0, 0, SNAKE_ANIM_CHANNELS, SNAKE_AIM2_VALUES};
const animRecord snakeAim1 = {0, 1, 0, 0, 0, SNAKE_ANIM_CHANNELS, SNAKE_AIM1_VALUES};

// Records are told apart by address, not by content. animAim1Bow and animAim1Bow2 hold the same
// values, yet smoothPose tilts the body with the aim for the first and not the second, so merging
// equal records would change behaviour.
const animRecord animStand = ANIM(V_STAND, HOLD, 0, 0, 0);
const animRecord animRise = ANIM(V_RISE, HOLD, 0, 0, 0);
const animRecord animSleep = ANIM(V_SLEEP, LOOP, 1000, 0, 0);
const animRecord animShiver = ANIM(V_SHIVER, HOLD, 200, 0, 0);
const animRecord animBusy18a = ANIM(V_BUSY18A, LOOP, 200, 0, 0);
const animRecord animBusy18b = ANIM(V_BUSY18B, LOOP, 200, 0, 0);
// The explicit speed 20 replaces the derived one, which for 200 ms frames would be 22 - 12 = 10,
// so the joints keep closer to the frames.
const animRecord animBusy14 = ANIM(V_BUSY14, HOLD, 200, 0, 20);
const animRecord animBusy = ANIM(V_BUSY, LOOP, 200, 0, 0);
const animRecord animBusy11 = ANIM(V_BUSY11, HOLD, 200, 0, 0);
const animRecord animUseItem = ANIM(V_USE_ITEM, HOLD, 300, 0, 16);
const animRecord animDrink = ANIM(V_DRINK, HOLD, 300, 0, 16);
const animRecord animReadScroll = ANIM(V_READ_SCROLL, HOLD, 300, 0, 16);
const animRecord animBusy13 = ANIM(V_BUSY13, LOOP, 150, 0, 0);
const animRecord animClimbA = ANIM(V_CLIMB_A, HOLD, 0, 0, 0);
const animRecord animClimbB = ANIM(V_CLIMB_B, HOLD, 0, 0, 0);
// Starts on frame 5, so the first change wraps to frame 0. A full cycle is 6 * 120 ms = 0.72 s.
const animRecord animWalk = ANIM(V_WALK, LOOP, 120, 5, 0);
const animRecord animWalkAlt = ANIM(V_WALK_ALT, LOOP, 120, 5, 0);
const animRecord animRun = ANIM(V_RUN, LOOP, 100, 5, 0);
const animRecord animFall = ANIM(V_FALL, HOLD, 0, 0, 0);
const animRecord animCast = ANIM(V_CAST, HOLD, 0, 0, 0);
const animRecord animState105 = ANIM(V_STATE105, HOLD, 0, 0, 0);
const animRecord animState105Lamp = ANIM(V_STATE105_LAMP, HOLD, 0, 0, 0);
const animRecord animAim1a = ANIM(V_AIM1A, HOLD, 0, 0, 0);
const animRecord animAim2a = ANIM(V_AIM2A, HOLD, 0, 0, 0);
const animRecord animAim1b = ANIM(V_AIM1B, HOLD, 0, 0, 0);
const animRecord animAim2b = ANIM(V_AIM2B, HOLD, 0, 0, 0);
const animRecord animAim1c = ANIM(V_AIM1C, HOLD, 0, 0, 0);
const animRecord animAim2c = ANIM(V_AIM2C, HOLD, 0, 0, 0);
const animRecord animAim1Beam = ANIM(V_AIM_BEAM, HOLD, 0, 0, 0);
const animRecord animAim2Beam = ANIM(V_AIM_BEAM, HOLD, 0, 0, 0);
const animRecord animAim1Bow = ANIM(V_AIM1_BOW, HOLD, 200, 0, 0);
const animRecord animAim2Bow = ANIM(V_AIM2_BOW, HOLD, 0, 0, 0);
const animRecord animAim1Bow2 = ANIM(V_AIM1_BOW, HOLD, 200, 0, 0);
const animRecord animAim2Bow2 = ANIM(V_AIM2_BOW, HOLD, 0, 0, 0);
const animRecord animAim1Alt = ANIM(V_AIM_ALT, HOLD, 0, 0, 0);
const animRecord animAim2Alt = ANIM(V_AIM_ALT, HOLD, 0, 0, 0);
const animRecord animStrikeStart = ANIM(V_STRIKE_START, HOLD, 0, 0, 0);
const animRecord animStrikeMid = ANIM(V_STRIKE_MID, HOLD, 0, 0, 0);
const animRecord animStrikeEnd = ANIM(V_STRIKE_END, HOLD, 0, 0, 0);
const animRecord animStrikeMagicStart = ANIM(V_MAGIC_START, HOLD, 0, 0, 0);
const animRecord animStrikeMagicEnd = ANIM(V_MAGIC_END, HOLD, 0, 0, 12);
const animRecord animStrike25 = ANIM(V_STRIKE25, HOLD, 0, 0, 8);

// Finds the name by address. Null, or a record not in the table, gives "?", so a new record needs
// its own line here.
const char* animRecordName(const animRecord* r) {
  static const struct {
    const animRecord* record;
    const char* name;
  } NAMES[] = {
      {&animStand, "animStand"}, {&animRise, "animRise"}, {&animSleep, "animSleep"}, {&animShiver, "animShiver"},
      {&animBusy18a, "animBusy18a"}, {&animBusy18b, "animBusy18b"}, {&animBusy14, "animBusy14"},
      {&animBusy, "animBusy"}, {&animBusy11, "animBusy11"}, {&animUseItem, "animUseItem"},
      {&animDrink, "animDrink"}, {&animReadScroll, "animReadScroll"}, {&animBusy13, "animBusy13"},
      {&animClimbA, "animClimbA"}, {&animClimbB, "animClimbB"}, {&animWalk, "animWalk"},
      {&animWalkAlt, "animWalkAlt"}, {&animRun, "animRun"}, {&animFall, "animFall"}, {&animCast, "animCast"},
      {&animState105, "animState105"}, {&animState105Lamp, "animState105Lamp"}, {&animAim1a, "animAim1a"},
      {&animAim2a, "animAim2a"}, {&animAim1b, "animAim1b"}, {&animAim2b, "animAim2b"}, {&animAim1c, "animAim1c"},
      {&animAim2c, "animAim2c"}, {&animAim1Beam, "animAim1Beam"}, {&animAim2Beam, "animAim2Beam"},
      {&animAim1Bow, "animAim1Bow"}, {&animAim2Bow, "animAim2Bow"}, {&animAim1Bow2, "animAim1Bow2"},
      {&animAim2Bow2, "animAim2Bow2"}, {&animAim1Alt, "animAim1Alt"}, {&animAim2Alt, "animAim2Alt"},
      {&animStrikeStart, "animStrikeStart"}, {&animStrikeMid, "animStrikeMid"},
      {&animStrikeEnd, "animStrikeEnd"}, {&animStrikeMagicStart, "animStrikeMagicStart"},
      {&animStrikeMagicEnd, "animStrikeMagicEnd"}, {&animStrike25, "animStrike25"}, {&snakeRest, "snakeRest"},
      {&snakeAim1, "snakeAim1"}, {&snakeAim2, "snakeAim2"},
  };
  for (auto& n : NAMES)
    if (n.record == r) return n.name;
  return "?";
}

// ---- playback

float animValue(const animRecord* r, int channel, int frame) {
  // A null record or a channel it doesn't have reads as 0. That lets records with fewer channels
  // pass through the same reader.
  if (!r || channel < 0 || channel >= r->channels) return 0;
  int n = int(r->frames);
  if (n <= 0) return 0;
  // A frame outside the record takes the nearest end instead of reading a neighbouring channel.
  // For animWalk, channel 7 at frame 2 is place 7 * 6 + 2 = 44, the value -20.
  frame = std::clamp(frame, 0, n - 1);
  return r->values[channel * n + frame];
}

// Called each frame with the chosen record. It restarts playback and returns true just when the
// record differs from the previous one; the same record runs on. The aim kind stored at a start is
// what chooseAttackVariant later compares, so it must not be refreshed in between.
bool startAnimRecord(humanoidPoseState* s, const animRecord* record, int32_t state, int32_t aimKind) {
  s->record = record;
  if (record == s->previousRecord) return false;
  s->frameTime = 0;
  s->frame = record ? int32_t(record->startFrame) : 0;
  s->startState = state;
  s->startAimKind = aimKind;
  s->previousRecord = record;
  return true;
}

// Returns the frame from before the step, which frameEvents compares with the new one to fire its
// one-time sounds and effects. A record of one frame, or none, never advances.
int32_t advanceAnimFrame(humanoidPoseState* s, float dt) {
  int32_t before = s->frame;
  const animRecord* r = s->record;
  if (!r || r->frames <= 1) return before;
  int32_t n = int32_t(r->frames);
  s->frameTime += dt;
  if (s->frameTime > r->frameMs / 1000.0f) {
    // The remainder is dropped and at most one frame passes per call. A long dt therefore slows
    // the animation but can't jump over a frame that carries an event.
    s->frameTime = 0;
    s->frame++;
    // A held record steps to n and is put straight back to n - 1, so the caller sees no change and
    // the events of the last frame don't repeat.
    if (s->frame >= n) s->frame = r->mode == 1 ? 0 : n - 1;
  }
  return before;
}

// How fast joints follow their targets: a record's own nonzero speed, or one derived from its
// frame time. Slower frames get softer motion: 0 ms gives 22, 200 ms gives 10, and from 300 ms up
// it stays at the floor of 4.
float animSmoothingSpeed(const animRecord* r) {
  if (r && r->speed != 0) return r->speed;
  float ms = r ? r->frameMs : 0;
  return std::max(4.0f, 22.0f - 60.0f * ms / 1000.0f);
}

// Speed of the draw with a weapon: 10 plus the record's own speed, less a share of heldVariant,
// three times larger for variants 6 and 7. The byte is read as signed, so 255 counts as -1 and
// speeds the draw up a little.
float aimSmoothingSpeed(const animRecord* r, int32_t variant, uint8_t heldVariant) {
  float v = float(int8_t(heldVariant));
  float speed = (r ? r->speed : 0) + 10.0f - v * (variant == 6 || variant == 7 ? 0.75f : 0.25f);
  // A negative speed would drive every joint away without bound.
  if (speed > 0) return speed;
  // With heldVariant 14 and variant 6 the result is 10 - 10.5 = -0.5, and the speed falls back to
  // the frame-time formula. The copy has its speed cleared, since animSmoothingSpeed would
  // otherwise return that field and not derive one.
  animRecord derived = r ? *r : animRecord{};
  derived.speed = 0;
  return animSmoothingSpeed(&derived);
}

int bodyPartImagesExist(int32_t body) {
  if (body < 0 || !partsImages) return 0;
  // The whole set must fit, not just its first image. The product is taken in 64 bits so a huge
  // body number can't wrap round and pass the test.
  return int64_t(body) * BODY_PART_IMAGES + BODY_PART_IMAGES <= partsImages->imgs.count;
}

// ---- the pose of a jointed body

namespace {

enum {
  FX_ASLEEP = 32, FX_SHIVER = 68, FX_MASKED_FACE = 91, FX_BIGGER = 103,
};
// Indices into the replica's layers array. Under a robe the two shin layers hold the feet instead.
enum {
  L_TORSO, L_FRONT_UPPER_ARM, L_FRONT_FOREARM, L_BACK_UPPER_ARM, L_BACK_FOREARM, L_FRONT_THIGH, L_FRONT_SHIN,
  L_BACK_THIGH, L_BACK_SHIN, L_WEAPON_HAND, L_SHOWN_HAND, L_HEAD, L_NECK, L_ROBE,
};
// Offsets from a body's first part image. For a robed body the thigh image is the robe and the
// shin image is the robe on a ladder.
enum { PART_TORSO, PART_UPPER_ARM, PART_FOREARM, PART_HAND, PART_THIGH, PART_SHIN, PART_BACK_TORSO };

// Size of one expression set in the face images. An expression is picked by adding whole sets to
// the head's index.
constexpr int FACES_PER_SET = 76;
// A body's first image is its number times the images per body: 64 * 7 = 448, and likewise 68 * 7
// = 476 below.
constexpr int EDITING_PART_BASE = 448;     // body 64
constexpr int YOUNGER_PART_BASE = 476;     // body 68
constexpr int YOUNGER_SKIN = 3;
constexpr int MASKED_HEAD = 34;
constexpr int EDITING_HEAD = 45;
constexpr int FOOT_IMAGE = 69;
// The mark on a limb image where the next part hangs: elbow, hand, knee.
constexpr int JOINT_HOT_SPOT = 7;
constexpr uint32_t TORSO_LIFT_MARK = 0xFF8800;
constexpr int32_t CARRIED_LIGHT_CLASS = 16;
constexpr int TALL_TORSO = 26;
constexpr int SHOWN_WITHOUT_SOUND = 232;
constexpr uint32_t SCROLL_LIGHT = 0xFFC16A, SCROLL_DARK = 0x987628;

// Type flag words: 1 displayFlags, 2 typeFlags, 3 behaviourFlags.
constexpr uint32_t DISPLAY_WEAPON_RAISED = 1u << 4;
constexpr uint32_t DISPLAY_ALT_GAIT = 1u << 16;
constexpr uint32_t TYPE_NARROW_TORSO = 1u << 9;
constexpr uint32_t TYPE_LOOKS_AT_PLAYERS = 1u << 27;
constexpr uint32_t BEHAVIOUR_WEAPON_BY_SUBTYPE = 1u << 2;
constexpr int32_t FLIGHT_LOWERED_LAMP = 1 << 23;
constexpr int32_t FLIGHT_STRIKE_AIM = 1 << 29;
constexpr int32_t FLIGHT_STRIKE_AIM_C = 1 << 30;
constexpr int32_t CAST_FX_STRIKE_AIM = 1 << 0;

float typeScale(const bichoType* t) { return t && t->scale != 0 ? t->scale : 1.0f; }

// Parts and faces logged as missing, once per type and image.
struct missingPart {
  const bichoType* type;
  int32_t image;
  int32_t faces;
};
// Once the table is full, further missing images go unlogged.
constexpr int MISSING_PARTS_MAX = 64;
missingPart missingParts[MISSING_PARTS_MAX];
int missingPartCount = 0;

// Posing runs every frame, so without this table a missing image would write a log line each time.
// An entry is the type, the image and whether it is a face, because body parts and faces are
// numbered separately.
void logMissingPart(const bichoType* type, int32_t image, int32_t faces) {
  for (int i = 0; i < missingPartCount; i++)
    if (missingParts[i].type == type && missingParts[i].image == image && missingParts[i].faces == faces) return;
  if (missingPartCount >= MISSING_PARTS_MAX) return;
  missingParts[missingPartCount++] = missingPart{type, image, faces};
  logMisc.writeLinef("log_view.txt", USER_FOLDER, faces ? "creature %s: no face %d in image/caras.idb"
                                                        : "creature %s: no body parts from image %d in image/parts.idb",
                     type ? type->name : "?", int(image));
}

bool partsExist(int32_t base) {
  // The range is tested before getImage is asked for the first and last image of the set.
  return partsImages && base >= 0 && int64_t(base) + BODY_PART_IMAGES <= partsImages->imgs.count &&
         partsImages->getImage(base) && partsImages->getImage(base + BODY_PART_IMAGES - 1);
}

// The item type of that name, or null: a shown item comes from another machine, so a name the
// table lacks must not stop the game.
itemType* itemTypeNamed(const char* name) {
  for (int i = 0; i < itemTypes.count; i++)
    if (strcasecmp(itemTypes.records[i].name, name) == 0) return &itemTypes.records[i];
  return nullptr;
}

// Working values of one poseHumanoid call: the replica, its lasting pose state, the body scale,
// the facing as 1 or -1, the smoothing speed, and the first part image. The last two start at 0
// and must be filled in before smoothPose and placePart respectively.
struct poseContext {
  bichoClient* c;
  humanoidPoseState* p;
  float s;
  int32_t f;
  float k;
  int32_t B;
};

float approach(const poseContext& x, float target, float current) { return approachValue(target, current, x.k); }
// Stretches settle on ten times their value, to within a tenth.
float approachStretch(const poseContext& x, float target, float current) {
  return approachValue(target * 10.0f, current * 10.0f, x.k) / 10.0f;
}

bool offhandIsLight(const bichoClient* c) { return c->offhandItem && c->offhandItem->classWord == CARRIED_LIGHT_CLASS; }

// Picks the variant once per draw. While the running record was started with aim kind 1 it returns
// early, so a random choice doesn't flicker from frame to frame. The number is kept when the aim
// kind becomes 2, which pairs the release pose with its draw. Must run before chooseRecord, which
// reads it.
void chooseAttackVariant(bichoClient* c, humanoidPoseState* p) {
  if (c->aimKind != 1 || c->aimKind == p->startAimKind) return;
  p->attackVariant = 1;
  const itemType* held = itemTypeAt(c->heldItemType);
  switch (held ? held->subtype : 0) {
    // One is added to the draw because entry 0 of the aim tables is null.
    case 1: case 3: case 7: p->attackVariant = viewRnd(2) + 1; break;
    case 2: p->attackVariant = 1; break;
    case 4: case 10: case 5: p->attackVariant = 3; break;
    // 6 and 7 show the same bow poses, but smoothPose tilts the body with the aim just for 6, so a
    // crouching archer stays level.
    case 6: p->attackVariant = c->state == BICHO_CROUCHING ? 7 : 6; break;
    case 11: p->attackVariant = 5; break;
    default: break;
  }
}

// Looks at the tile under the feet's row, two tiles ahead of the body. Taking y - 1 keeps feet on
// a tile edge in the row above it: y = 160 gives row 9, so row 10 is tested. From row 29 down the
// answer is yes without reading a tile.
bool solidBelowLamp(const bichoClient* c) {
  int r = int(std::trunc((c->y - 1) / 16.0f));
  if (r >= 29) return true;
  int col = int(std::trunc((c->x + 32.0f * float(c->facing)) / 16.0f));
  return tileAt(theRoomDisplay.terrain, col, r + 1) != 0;
}

// Works by overwriting: each later block beats the earlier ones, so the order of the blocks is the
// priority. It also hides or shows items, spawns effects and runs a timer, so it must be called
// once per frame. The type must not be null.
const animRecord* chooseRecord(bichoClient* c, humanoidPoseState* p) {
  const bichoType* type = c->type;
  const animRecord* r = &animStand;
  p->backView = 0;
  switch (c->state) {
    case BICHO_WALKING:
      r = &animRun;
      // The limit between walking and running grows with the body: 40 at scale 1, 60 at scale 1.5.
      // The alternative gait on the next line replaces both.
      if (std::fabs(c->vx) <= 40.0f * typeScale(type)) r = &animWalk;
      if (type->displayFlags & DISPLAY_ALT_GAIT) r = &animWalkAlt;
      break;
    case BICHO_IN_AIR: r = &animFall; break;
    case BICHO_FALLING_OFF: r = &animRise; break;
    case BICHO_ON_STAIRS:
      r = &animCast;
      c->shownItemVisible = 0;
      if (c->aimKind == 0) c->weaponVisible = 0;
      break;
    case BICHO_CROUCHING:
      r = &animState105;
      if (offhandIsLight(c) && !solidBelowLamp(c)) r = &animState105Lamp;
      break;
    case BICHO_ON_LADDER:
      // The pose follows the height climbed and not time, so a body that stops on the ladder stops
      // moving its limbs. It changes every 12 pixels: y 0 to 11 gives A, 12 to 23 gives B.
      r = int64_t(std::trunc(c->y)) % 24 < 12 ? &animClimbA : &animClimbB;
      p->backView = 1;
      break;
    default: break;
  }
  static const animRecord* const AIM1[8] = {nullptr, &animAim1a, &animAim1b, &animAim1c, nullptr,
                                            &animAim1Beam, &animAim1Bow, &animAim1Bow2};
  static const animRecord* const AIM2[8] = {nullptr, &animAim2a, &animAim2b, &animAim2c, nullptr,
                                            &animAim2Beam, &animAim2Bow, &animAim2Bow2};
  // The range check protects both table reads. A null entry, such as variant 4, leaves the record
  // picked for the state.
  int v = p->attackVariant;
  if (v >= 1 && v <= 7) {
    if (c->aimKind == 1 && AIM1[v]) r = AIM1[v];
    if (c->aimKind == 2 && AIM2[v]) r = AIM2[v];
  }
  if (c->state == BICHO_CAST_REPEAT) r = &animStrikeEnd;
  if (c->mood == 2 || clientEffectActive(c, FX_ASLEEP)) r = &animSleep;
  // Placed after the sleep test, so for these types an aim pose wins over sleep.
  if (type->displayFlags & DISPLAY_ALT_GAIT) {
    if (c->aimKind == 1) r = &animAim1Alt;
    if (c->aimKind == 2) r = &animAim2Alt;
  }
  if (c->state == BICHO_CASTING) {
    c->weaponVisible = c->shownItemVisible = 0;
    float t = c->stateTimer;
    // The strike runs through its poses as the timer falls: 0.5 shows the start, 0.2 the middle,
    // 0.05 the end.
    r = t >= 0.4f ? &animStrikeStart : t >= 0.1f ? &animStrikeMid : &animStrikeEnd;
    const itemType* w = itemTypeAt(c->weaponType);
    if (w) {
      // These item tests run from general to particular and the last match stands. Without a
      // weapon type the plain strike above is kept.
      if (w->effectId != 0 || w->useMode == 5) r = t < 0.3f ? &animStrikeMagicEnd : &animStrikeMagicStart;
      if (w->subtype == 25) r = &animStrike25;
      if (w->subtype == 45 || w->subtype == 51 || w->subtype == 46) {
        r = &animAim1Beam;
        c->weaponVisible = 1;
      }
      // Replaces the pose just for the last 0.4 of the timer; until then the one chosen above
      // stays. The castFxFlags test further down has no such limit and covers the whole cast.
      if (w->flightFlags & FLIGHT_STRIKE_AIM) {
        if (t < 0.4f) r = t < 0.1f ? &animAim2a : &animAim1a;
        c->weaponVisible = 1;
      }
      if (w->flightFlags & FLIGHT_STRIKE_AIM_C) {
        if (t < 0.4f) r = &animAim1c;
        c->weaponVisible = 1;
      }
      if (w->castFxFlags & CAST_FX_STRIKE_AIM) {
        r = t < 0.1f ? &animAim2a : &animAim1a;
        c->weaponVisible = 1;
      }
    }
  }
  if (c->state == BICHO_BUSY) {
    // Busy bodies are seen from behind unless their mood turns them round below.
    p->backView = 1;
    r = &animBusy;
    switch (c->mood) {
      case 6: r = &animUseItem; p->backView = 0; c->weaponVisible = 0; break;
      case 7: r = &animDrink; p->backView = 0; c->weaponVisible = 0; break;
      case 10:
        r = &animReadScroll;
        p->backView = 0;
        c->weaponVisible = 0;
        // The frame is this record's only once it runs: a record just chosen starts at 0.
        if (p->previousRecord == &animReadScroll && p->frame > 1) c->shownItemVisible = 0;
        break;
      case 11: r = &animBusy11; p->backView = 0; c->shownItemVisible = 1; break;
      case 14: r = &animBusy14; p->backView = 1; break;
      case 13: r = &animBusy13; p->backView = 0; c->weaponVisible = 0; break;
      case 12:
        // Effects appear just on frames where this counter is zero. The body is also turned to the
        // side where the dust lands, so it seems to work there.
        if (cycle250ms == 0) {
          int32_t dx = int32_t(std::trunc(c->x - 8 + float(viewRand() % 16)));
          int32_t dy = int32_t(std::trunc(c->y - 16 - float(viewRand() % 16)));
          c->facing = c->x <= float(dx) ? 1 : -1;
          spawnFxDust(curEffectManager, dx, dy, c->facing);
          spawnFxEmitterMote(curEffectManager, int32_t(std::trunc(c->x - 32 + float(viewRand() % 64))),
                             int32_t(std::trunc(c->y - 64 + float(viewRand() % 54))), 0, 0, 0, 0, 0);
        }
        break;
      case 18: {
        p->backView = 0;
        c->weaponVisible = 0;
        // Swaps the two poses each time gameTime grows by 2. The x term shifts the moment, so
        // bodies standing 10 pixels apart are out of step.
        r = int64_t(std::trunc(0.1f * c->x + 0.5f * gameTime)) % 2 == 0 ? &animBusy18a : &animBusy18b;
        c->stateTimer -= engineClock.dt;
        // Plays the sound once: as the timer falls into the window between 4 and 5 it is set to
        // 999, which takes it out of the window again.
        if (c->stateTimer > 4 && c->stateTimer < 5) {
          c->stateTimer = 999;
          // Both settings are percentages and multiply: 80 and 50 give 0.4.
          float volume = float(config.volume) / 100.0f * (float(config.volumeFx) / 100.0f);
          if (type->spawnSound > 0 && type->spawnSound < SOUND_ID_MAX) qbrAudio.play(type->spawnSound, 0, volume, 0);
        }
        break;
      }
      default: break;
    }
  }
  // Must follow the state and mood blocks, since just then is it settled which side is seen. From
  // behind, nothing held is drawn.
  if (p->backView) c->weaponVisible = c->shownItemVisible = 0;
  if (editModeWorld) c->weaponVisible = 0;
  // Frozen beats the poses above, sleep included. The shiver below asks for the idle or walking
  // state, so it can't undo this.
  if (c->state == BICHO_FROZEN) r = &animStand;
  if (clientEffectActive(c, FX_SHIVER) && c->aimKind == 0 && (c->state == BICHO_IDLE || c->state == BICHO_WALKING)) {
    r = &animShiver;
    // The shiver record holds its last frame, so forgetting the previous record is what makes
    // startAnimRecord play it again from frame 0 when the body is hurt.
    if (c->hurt) p->previousRecord = nullptr;
  }
  return r;
}

// The look toward the target: at most 30 degrees, none at a target behind.
float headLook(const bichoClient* c) {
  // targetId must be set even for types that look at players, although their target is then found
  // by playerId.
  if (!c->targetId || c->mood == 2 || clientEffectActive(c, FX_ASLEEP)) return 0;
  bichoClientList* list = &theRoomDisplay.bichos;
  const bichoClient* target = nullptr;
  if (c->type->typeFlags & TYPE_LOOKS_AT_PLAYERS) {
    // The loop runs to the end, so with several standing players the last in the list is the one
    // looked at.
    for (int i = 0; list->records && i < list->count; i++)
      if (list->records[i].playerId != 0 && list->records[i].state != BICHO_FALLEN) target = &list->records[i];
  } else {
    target = findClientBicho(list, c->targetId);
  }
  if (!target || target == c) return 0;
  float dx = target->x - c->x, dy = target->y - c->y;
  float a = -radToDeg(vectorAngle(dx, dy));
  bool left = dx < 0;
  // Turns the angle of a target on the left by half a circle, so that it too is measured as a tilt
  // from the horizontal before the limit of 30 is applied.
  if (left) a += 180;
  if ((left && c->facing == 1) || (!left && c->facing == -1)) a = 0;
  return std::clamp(a, -30.0f, 30.0f);
}

// Moves each stored joint value part of the way toward the record's target for the current frame.
// The values live in the pose state between frames, so a change of record bends the body over
// instead of snapping it. Angles and x offsets are multiplied by the facing; y offsets and
// stretches are not. x.k must be set and the frame already advanced.
void smoothPose(poseContext& x, const animRecord* r) {
  bichoClient* c = x.c;
  humanoidPoseState* p = x.p;
  const bichoType* type = c->type;
  float f = float(x.f);
  int fr = p->frame;
  auto v = [&](int channel) { return animValue(r, channel, fr); };
  float aim = c->aimAngle;
  // animAim1Bow2 and animAim2Bow2 are left out on purpose: they take the bow's stretches below but
  // don't follow the aim angle.
  bool bow = r == &animAim1Bow || r == &animAim2Bow;
  bool beam = r == &animAim1Beam || r == &animAim2Beam;
  float torsoT = v(C_TORSO) * f, fuaT = v(C_FUA) * f, ffaT = v(C_FFA) * f, buaT = v(C_BUA) * f, bfaT = v(C_BFA) * f;
  if (bow) {
    torsoT += aim;
    fuaT += aim;
    ffaT += aim;
    buaT += aim;
    bfaT += aim;
  } else if (beam) {
    // The torso takes half of the aim and the front arm all of it. Facing right with an aim of
    // -20, the arm's 90 becomes 70 and the torso's 0 becomes -10. The back arm keeps its pose.
    torsoT += aim / 2;
    fuaT += aim;
    ffaT += aim;
  }
  // Comes after the aim was added, so a carried light replaces the back arm's targets outright. A
  // standing body holding an item of subtype 6 keeps the record's arm.
  if (offhandIsLight(c)) {
    const itemType* held = itemTypeAt(c->heldItemType);
    if (c->state == BICHO_IDLE && (!held || held->subtype != 6)) {
      buaT = LIGHT_STAND_ARM[0] * f;
      bfaT = LIGHT_STAND_ARM[1] * f;
    } else if (c->state == BICHO_WALKING) {
      int i = std::clamp(fr, 0, 5);
      buaT = LIGHT_WALK_UPPER[i] * f;
      bfaT = LIGHT_WALK_FORE[i] * f;
    }
  }
  // With a bow the upper body is moved twice per frame, so it keeps closer to the aim than the
  // legs do to their targets.
  for (int pass = 0; pass < (bow ? 2 : 1); pass++) {
    p->torsoAngle = approach(x, torsoT, p->torsoAngle);
    p->frontUpperArm = approach(x, fuaT, p->frontUpperArm);
    p->frontForearm = approach(x, ffaT, p->frontForearm);
    p->backUpperArm = approach(x, buaT, p->backUpperArm);
    p->backForearm = approach(x, bfaT, p->backForearm);
  }
  p->rootX = approach(x, v(C_RX) * f, p->rootX);
  p->rootY = approach(x, v(C_RY), p->rootY);
  // A robe hides the legs, so their values stay as they were and aren't smoothed.
  if (!p->robe) {
    p->frontThigh = approach(x, v(C_FTH) * f, p->frontThigh);
    p->frontShin = approach(x, v(C_FSH) * f, p->frontShin);
    p->backThigh = approach(x, v(C_BTH) * f, p->backThigh);
    p->backShin = approach(x, v(C_BSH) * f, p->backShin);
    p->frontThighStretch = approachStretch(x, v(C_FTH_STRETCH), p->frontThighStretch);
    p->backThighStretch = approachStretch(x, v(C_BTH_STRETCH), p->backThighStretch);
  }
  p->headAngle = approach(x, v(C_HEAD) * f + headLook(c), p->headAngle);
  p->headX = approach(x, v(C_HX) * f, p->headX);
  p->headY = approach(x, v(C_HY), p->headY);
  p->frontForearmStretch = approachStretch(x, v(C_FFA_STRETCH), p->frontForearmStretch);
  p->torsoWidth = approachStretch(x, v(C_TORSO_WIDTH), p->torsoWidth);

  // Kept as for a body facing right until it is multiplied by the facing below, so the overrides
  // between need no sign of their own.
  float weaponT = v(C_WEAPON);
  if (r == &animStand) {
    if (type->displayFlags & DISPLAY_WEAPON_RAISED) weaponT = -25;
    const itemType* held = itemTypeAt(c->heldItemType);
    if (held && (type->behaviourFlags & BEHAVIOUR_WEAPON_BY_SUBTYPE)) {
      if (held->subtype == 1) weaponT = -90;
      else if (held->subtype == 2 || held->subtype == 3) weaponT = 10;
      else if (held->subtype == 10) weaponT -= 25;
    }
  }
  p->weaponAngle = approach(x, weaponT * f, p->weaponAngle);
  c->weaponAngle = p->weaponAngle;

  float frontStretchT = 1, backStretchT = 1;
  // On the ladder the upper arms are shortened to half, one of them with a negative stretch that
  // turns it over, and the two swap roles between the poses. With other records both return to 1.
  if (r == &animClimbA) frontStretchT = 0.5f, backStretchT = -0.5f;
  if (r == &animClimbB) frontStretchT = -0.5f, backStretchT = 0.5f;
  if (r == &animAim1Bow || r == &animAim1Bow2) frontStretchT = BOW_FRONT_STRETCH[std::clamp(fr, 0, 2)];
  p->frontUpperArmStretch = approachStretch(x, frontStretchT, p->frontUpperArmStretch);
  p->backUpperArmStretch = approachStretch(x, backStretchT, p->backUpperArmStretch);

  if (r == &animUseItem || r == &animDrink) {
    const float* a = r == &animUseItem ? USE_ITEM_SHOWN : DRINK_SHOWN;
    p->shownAngle = approach(x, a[std::clamp(fr, 0, 5)] * f, p->shownAngle);
  } else if (r == &animState105Lamp) {
    // Without this flag on the light, the angle simply stays where it was.
    if (c->offhandItem && (c->offhandItem->flightFlags & FLIGHT_LOWERED_LAMP))
      p->shownAngle = approach(x, LAMP_LOWERED * f, p->shownAngle);
  } else if (r == &animAim2Bow || r == &animAim2Bow2) {
    // On release the angle and squash are set outright and not eased, so the bow springs back at
    // once.
    c->weaponVisible = 0;
    p->shownAngle = 0;
    p->shownSquash = 1;
    c->showItem = 1;
  } else if (r == &animAim1Bow || r == &animAim1Bow2) {
    p->shownAngle = approach(x, 0, p->shownAngle);
    p->shownSquash = approachStretch(x, BOW_SQUASH[std::clamp(fr, 0, 2)], p->shownSquash);
    c->showItem = 1;
  } else if (r != &animClimbA && r != &animClimbB) {
    // The resting case. The off-hand item's damage field is used here as an angle in degrees, so
    // changing that value on an item also turns it in the hand. The ladder records are excluded
    // and leave both values untouched.
    p->shownSquash = 1;
    float held = c->offhandItem ? float(c->offhandItem->damage) * f : 0;
    p->shownAngle = approach(x, held, p->shownAngle);
  }
  // Copies for the code that reads the replica rather than its pose state.
  c->shownAngle = p->shownAngle;
  c->shownSquash = p->shownSquash;
  // Done after smoothing so the arm goes straight up at once. 0 hangs down, so 180 points up
  // whichever way the body faces.
  if (c->state == BICHO_ON_STAIRS && c->aimKind != 0) p->backUpperArm = p->backForearm = 180;
}

// A part image of the body at a point, centred, snapped, mirrored with the facing.
void placePart(poseContext& x, t_sprite& s, int part, float px, float py, float angle, float sx, float sy, bool flip) {
  s.init();
  setPoseImage(s, partsImages, x.B + part, x.c->type);
  s.setAlign(2, 2);
  s.setPixelSnap(1);
  s.setPos(px, py);
  s.setAngle(angle);
  s.setScaleXY(sx, sy);
  s.setFlipX(flip);
}

void hotSpotOf(t_sprite& s, int n, float& x, float& y) {
  // A part without an image gives the point 0, 0, so the limb after it is placed there rather than
  // at a leftover position.
  x = y = 0;
  if (s.image) spriteHotSpot(s, n, &x, &y);
}

// Draws the robe as one image whose corners are moved by hand: the top two are pinned to the
// torso's hip marks, the bottom two swing with the action. The feet are then hung from marks on
// the robe.
void placeRobe(poseContext& x, const float hip3[2], const float hip4[2]) {
  bichoClient* c = x.c;
  humanoidPoseState* p = x.p;
  float s = x.s;
  t_sprite& robe = c->layers[L_ROBE];
  robe.init();
  setPoseImage(robe, partsImages, x.B + (c->state == BICHO_ON_LADDER ? PART_SHIN : PART_THIGH), c->type);
  robe.setAlign(2, 1);
  robe.setPos(c->x, c->y + 1);
  robe.setScale(s);
  robe.setFlipX(x.f == -1);
  // The width swings between half and one and a half times with the distance walked, about once
  // every 25 pixels, so it stops when the body does.
  if (c->state == BICHO_WALKING) robe.setScaleX((1 + 0.5f * std::cos(c->x / 4)) * s);
  if (!robe.image) return;
  // The corners are computed first and then changed. Any call after this that recomputes them
  // would lose the changes.
  robe.updateVertices();
  // Turns pixels into device coordinates from -1 to 1, with y pointing up. In a view 800 wide, 400
  // becomes 0. A view without a size gives 0 and not a division by zero.
  auto devX = [](float px) { return renderView.viewWidth > 0 ? px * 2 / renderView.viewWidth - 1 : 0.0f; };
  auto devY = [](float py) { return renderView.viewHeight > 0 ? 1 - py * 2 / renderView.viewHeight : 0.0f; };
  robe.devX[0] = devX(hip3[0]);
  robe.devY[0] = devY(hip3[1]);
  robe.devX[1] = devX(hip4[0]);
  robe.devY[1] = devY(hip4[1]);
  // Lifts of the two bottom corners in device units, where the view is 2 high: 0.02 raises a
  // corner by a hundredth of the view.
  float R = 0, L = 0;
  const animRecord* r = p->record;
  if (c->state == BICHO_WALKING) {
    float w = 0.02f * std::cos(c->x / 4);
    R = std::max(w, 0.0f);
    L = r == &animWalk ? 0 : std::max(-w, 0.0f);
  }
  // The order counts. Aim kind 1 matches here and again on the next line, so it ends at 0.02, and
  // 0.01 remains for animStrikeStart alone.
  if (c->aimKind == 1 || r == &animStrikeStart) R = 0.01f;
  if (c->aimKind == 1 || r == &animStrikeMid) R = 0.02f;
  if (c->aimKind == 2 || r == &animStrikeEnd) L = 0.01f;
  if (c->state == BICHO_IN_AIR) R = 0.02f, L = -0.02f;
  if (c->state == BICHO_ON_LADDER) R = 0.02f * std::cos(c->y / 4), L = -R;
  if (x.f == -1) std::swap(R, L);
  robe.devY[2] += R;
  robe.devY[3] += L;
  if (x.f == -1) {
    // x and y are exchanged together, so each corner keeps its own point.
    std::swap(robe.devX[2], robe.devX[3]);
    std::swap(robe.devY[2], robe.devY[3]);
  }
  // The feet under the robe's hem.
  for (int i = 0; i < 2; i++) {
    t_sprite& foot = c->layers[i == 0 ? L_FRONT_SHIN : L_BACK_SHIN];
    float fx = 0, fy = 0;
    t_sprite hem = robe;
    // The flag is set on a copy, so looking up the marks can't disturb the corners just placed on
    // the robe itself.
    hem.dirtyGeometry = 1;
    spriteHotSpot(hem, i == 0 ? 3 : 4, &fx, &fy);
    foot.init();
    setPoseImage(foot, miscImages, FOOT_IMAGE, c->type);
    foot.setAlign(2, 1);
    foot.setPos(fx, fy);
    foot.setScale(s);
    foot.setFlipX(x.f == -1);
  }
}

// Fires sounds and effects once, on the call where the frame changes. The frame a record starts on
// fires nothing then, because the earlier frame is read after the restart. It uses hand positions,
// so the pose must be finished first.
void frameEvents(poseContext& x, const animRecord* r, int32_t before) {
  bichoClient* c = x.c;
  humanoidPoseState* p = x.p;
  int32_t fr = p->frame;
  if (fr == before) return;
  if ((r == &animUseItem || r == &animDrink) && fr == 3) {
    if (!c->shownItem || c->shownItem->imageIndex != SHOWN_WITHOUT_SOUND) playSound(gameSound.named[0], 1, 0, 0, 0);
  }
  if (r == &animReadScroll) {
    if (fr == 3) playSound(gameSound.named[36], 1, 0, 0, 0);
    if (fr == 4) playSound(gameSound.named[54], 1, 0, 0, 0);
    // Bursts at half height between the hands, on the last frame of the scroll record. That record
    // holds, so it happens once per reading.
    if (fr == 9) spawnFxStoneBurst(curEffectManager, c->shownX, (c->shownY + c->weaponY) / 2);
  }
  if (r == &animDrink && fr == 5)
    spawnFxDrip(curEffectManager, c->shownX, c->shownY, c->shownItem ? uint32_t(c->shownItem->layerColour) : 0);
  // The two frames are half a cycle apart, one for each foot, so steps fall about 0.3 s apart.
  if (r == &animRun && (fr == 2 || fr == 5)) {
    int32_t tx = int32_t(std::trunc(c->x)), ty = int32_t(std::trunc(c->y));
    // Terrain pieces are 48 by 80 pixels. With y - 1, feet exactly on a boundary belong to the
    // piece above it: y = 160 gives row 1.
    int col = int(std::trunc(c->x / 48.0f)), row = int(std::trunc((c->y - 1) / 80.0f));
    bool water = piezaWater(theRoomDisplay.terrain.piezas, col, row) != 0;
    if (!water) {
      if (playStepSound(viewRnd(3), tx, ty) == 3) spawnFxMiscFloat190(curEffectManager, float(tx), float(ty));
    } else if (fr == 2) {
      // In water there is one splash per cycle, not one per foot.
      playSoundAt(gameSound.named[7], tx, ty, 0, 0);
    }
  }
}

}  // namespace

// Poses the whole body for one frame: picks the image set, chooses and advances the record, eases
// the joints, then builds the body outward from the torso. Each part hangs from a mark on the one
// before, so a parent must be fully placed before its child. Without a pose state or a type it
// does nothing.
void poseHumanoid(bichoClient* c) {
  humanoidPoseState* p = c->animState;
  const bichoType* type = c->type;
  if (!p || !type) return;
  poseContext x{c, p, typeScale(type), c->facing < 0 ? -1 : 1, 0, 0};
  // Added, not multiplied: scale 1 becomes 1.25 and scale 2 becomes 2.25.
  if (clientEffectActive(c, FX_BIGGER)) x.s += 0.25f;
  float s = x.s;
  int32_t f = x.f;

  // Body base and robe.
  int32_t body = c->skin != 0 ? c->skin : type->bodyImage;
  x.B = BODY_PART_IMAGES * body;
  p->tint = c->colour;
  // Edit mode comes first and so wins over the younger skin. Both replace the body and drop its
  // tint.
  if (editModeWorld) {
    x.B = EDITING_PART_BASE;
    p->tint = 0;
  } else if (c->skin == YOUNGER_SKIN && config.children) {
    x.B = YOUNGER_PART_BASE;
    p->tint = 0;
  }
  // Without images the layers are emptied, the hand points zeroed and the base marked -1. The
  // return comes before the record is chosen, so the animation stands still meanwhile.
  if (!partsExist(x.B)) {
    logMissingPart(type, x.B, 0);
    p->partBase = -1;
    for (t_sprite& l : c->layers) l.image = l.curImage = nullptr;
    c->weaponX = c->weaponY = c->shownX = c->shownY = 0;
    return;
  }
  p->partBase = x.B;
  if (editModeWorld || (c->skin == YOUNGER_SKIN && config.children)) {
    p->robe = 0;
    p->robeBase = 0;
  } else if (p->robeBase != x.B + 1) {
    // Probes the image set just when it has changed. The remembered key is the base plus one, so
    // the 0 used for no key can't be mistaken for the set starting at image 0.
    t_sprite probe;
    probe.init();
    probe.setImage(partsImages, x.B + PART_SHIN);
    probe.setScale(s);
    float rx = 0, ry = 0;
    // A set counts as robed when its shin image carries mark 4. The mark's x is what gets stored,
    // so one at x = 0 reads as no robe.
    p->robe = spriteHotSpotPixel(probe, 4, &rx, &ry) ? int32_t(rx) : 0;
    p->robeBase = x.B + 1;
  }

  chooseAttackVariant(c, p);
  const animRecord* r = chooseRecord(c, p);
  // startAnimRecord has to stand first in the condition: after the && it would be skipped for
  // other records and they would never start. Playing on the A pose alone gives one sound per 24
  // pixels climbed.
  if (startAnimRecord(p, r, c->state, c->aimKind) && r == &animClimbA)
    playSoundAt(gameSound.named[79 + viewRnd(4)], int32_t(std::trunc(c->x)), int32_t(std::trunc(c->y)), 0, 0);
  int32_t before = advanceAnimFrame(p, gameDt);

  x.k = animSmoothingSpeed(r);
  int v = p->attackVariant;
  // Variant 5, the beam, isn't listed and keeps the ordinary speed.
  if (c->aimKind == 1 && (v == 1 || v == 2 || v == 3 || v == 6 || v == 7)) x.k = aimSmoothingSpeed(r, v, c->heldVariant);
  smoothPose(x, r);

  // Torso.
  float rootX = std::trunc(std::trunc(c->x) + p->rootX * s);
  // Cut to whole pixels before and after the offset, so the body doesn't shimmer between pixels.
  float rootY = std::trunc(std::trunc(c->y) + p->rootY * s);
  t_sprite& torso = c->layers[L_TORSO];
  torso.init();
  setPoseImage(torso, partsImages, x.B + (p->backView ? PART_BACK_TORSO : PART_TORSO), type);
  float mx = 0, my = 0;
  // A torso image with this mark is raised by the mark's height times the scale, which lets images
  // of different shapes share one root.
  if (spriteHotSpotOfColor(torso, TORSO_LIFT_MARK, &mx, &my, 0)) rootY = std::trunc(rootY - s * my);
  // A tremble of at most one pixel. The x in the phase keeps neighbours from shaking together.
  if (r == &animBusy18a || r == &animBusy18b) rootY = std::trunc(rootY + std::cos(30.0f * gameTime + rootX));
  torso.setAlign(2, 2);
  torso.setPixelSnap(1);
  torso.setScale(s);
  if (!(type->typeFlags & TYPE_NARROW_TORSO)) torso.setScaleX(p->torsoWidth * s);
  torso.setAngle(p->torsoAngle);
  torso.setFlipX(f == -1);
  torso.setPos(rootX, rootY);
  // A tall torso turns about a point 13 image pixels above its bottom instead of its centre. This
  // uses the scale, so it must follow the scale calls, and it must come before the marks are read.
  if (torso.image && torso.image->height() > TALL_TORSO) {
    float w = torso.image->width(), h = torso.image->height();
    torso.setPivot(w * torso.scaleX / 2, (h - 13) * torso.scaleY);
  }
  // Numbered like the marks, so entry 0 goes unused: 1 and 2 are the shoulders, 3 and 4 the hips,
  // 5 the head.
  float spot[6][2] = {};
  for (int n = 1; n <= 5; n++) hotSpotOf(torso, n, spot[n][0], spot[n][1]);

  // Arms.
  bool mirror = f == -1;
  t_sprite& fua = c->layers[L_FRONT_UPPER_ARM];
  placePart(x, fua, PART_UPPER_ARM, spot[1][0], spot[1][1], p->frontUpperArm, s, p->frontUpperArmStretch * s, mirror);
  float ex, ey;
  hotSpotOf(fua, JOINT_HOT_SPOT, ex, ey);
  t_sprite& ffa = c->layers[L_FRONT_FOREARM];
  placePart(x, ffa, PART_FOREARM, ex, ey, p->frontForearm, s, p->frontForearmStretch * s, mirror);
  // The end of the front forearm is the weapon's point; the back forearm below gives the shown
  // item's. Hands, scroll and frame events all use them.
  hotSpotOf(ffa, JOINT_HOT_SPOT, c->weaponX, c->weaponY);
  t_sprite& bua = c->layers[L_BACK_UPPER_ARM];
  placePart(x, bua, PART_UPPER_ARM, spot[2][0], spot[2][1], p->backUpperArm, s, p->backUpperArmStretch * s, mirror);
  hotSpotOf(bua, JOINT_HOT_SPOT, ex, ey);
  t_sprite& bfa = c->layers[L_BACK_FOREARM];
  // From the side the back forearm has a fixed shortening of 0.65 and isn't eased like the front
  // one.
  placePart(x, bfa, PART_FOREARM, ex, ey, p->backForearm, s, p->backView ? s : 0.65f * s, mirror);
  hotSpotOf(bfa, JOINT_HOT_SPOT, c->shownX, c->shownY);

  // Legs or robe.
  if (!p->robe) {
    // From behind, the two legs must mirror each other, so the front one is flipped against the
    // back one.
    bool frontMirror = p->backView ? !mirror : mirror;
    t_sprite& fth = c->layers[L_FRONT_THIGH];
    placePart(x, fth, PART_THIGH, spot[3][0], spot[3][1], p->frontThigh, s, p->frontThighStretch * s, frontMirror);
    hotSpotOf(fth, JOINT_HOT_SPOT, ex, ey);
    placePart(x, c->layers[L_FRONT_SHIN], PART_SHIN, ex, ey, p->frontShin, s, s, frontMirror);
    t_sprite& bth = c->layers[L_BACK_THIGH];
    placePart(x, bth, PART_THIGH, spot[4][0], spot[4][1], p->backThigh, s, p->backThighStretch * s, mirror);
    hotSpotOf(bth, JOINT_HOT_SPOT, ex, ey);
    placePart(x, c->layers[L_BACK_SHIN], PART_SHIN, ex, ey, p->backShin, s, s, mirror);
  } else {
    placeRobe(x, spot[3], spot[4]);
  }

  // Hands.
  t_sprite& weaponHand = c->layers[L_WEAPON_HAND];
  placePart(x, weaponHand, PART_HAND, c->weaponX, c->weaponY, 0, s, s, p->backView ? false : f == 1);
  t_sprite& shownHand = c->layers[L_SHOWN_HAND];
  placePart(x, shownHand, PART_HAND, c->shownX, c->shownY, 0, s, s, p->backView ? true : f == -1);
  if (p->backView) {
    weaponHand.setFlipY(1);
    shownHand.setFlipY(1);
  }

  // The scroll between the hands.
  if (c->mood == 10 && r == &animReadScroll && p->frame > 1 && curEffectManager) {
    t_sprite scroll;
    scroll.init();
    scroll.setSize(3, c->shownY - c->weaponY);
    scroll.setAlign(2, 0);
    scroll.setPos((c->shownX + c->weaponX) / 2, c->weaponY);
    scroll.setColors(SCROLL_LIGHT, SCROLL_DARK, SCROLL_DARK, SCROLL_LIGHT);
    addFxSprite(curEffectManager, scroll, 3);
  }

  // Face.
  if (clientEffectActive(c, FX_MASKED_FACE)) c->headImage = MASKED_HEAD;
  if (editModeWorld) c->headImage = EDITING_HEAD;
  // Expression set: 0 plain, 1 from behind, 2 and 3 the others. Later tests overwrite earlier
  // ones.
  int set = 0;
  if (p->backView) set = 1;
  if (r == &animShiver || r == &animBusy18a || r == &animBusy18b) set = 2;
  if (c->mood == 13 && c->stateTimer < 4) set = 2;
  if (c->state == BICHO_FROZEN) set = 2;
  if (c->mood == 1 && c->state == BICHO_IDLE) {
    // One number holds both the phase and the time in it: below 0.15 the plain face, up to 0.3 set
    // 2, beyond that set 3.
    float& t = c->faceTime;
    if (t < 0.15f) {
      t += gameDt;
      // Jumping to 0.15 or 0.3 chooses at random which of the two faces comes next. Each runs 0.15
      // and then returns to 0.
      if (t >= 0.15f) t = viewRnd(2) ? 0.3f : 0.15f;
    } else if (t < 0.3f) {
      set = 2;
      t += gameDt;
      if (t >= 0.3f) t = 0;
    } else {
      set = 3;
      t += gameDt;
      if (t >= 0.45f) t = 0;
    }
  }
  t_sprite& head = c->layers[L_HEAD];
  head.init();
  // Heads count from 1, and 0 also takes the first face. Head 34 in set 2 is 33 + 2 * 76 = 185.
  int face = std::max(0, c->headImage - 1) + FACES_PER_SET * set;
  if (!facesImages || face >= facesImages->imgs.count) {
    // A missing face empties just this layer; the rest of the body is still drawn.
    logMissingPart(type, face, 1);
    head.image = head.curImage = nullptr;
  } else {
    setPoseImage(head, facesImages, face, type);
    head.setAlign(2, 1);
    head.setPixelSnap(1);
    head.setPos(spot[5][0] + p->headX, spot[5][1] + p->headY);
    head.setAngle(p->headAngle);
    head.setScale(s);
    head.setFlipX(f == -1);
  }

  frameEvents(x, r, before);

  // The emptied potion.
  if (r == &animDrink && p->frame >= 5 && c->shownItem) {
    // The swap must follow frameEvents: the drip on frame 5 takes its colour from the bottle while
    // it is still the full one.
    const char* empty = nullptr;
    switch (c->shownItem->imageIndex) {
      case 75: empty = "pocion peq vacia"; break;
      case 77: empty = "pocion mediana vacia"; break;
      case 79: empty = "pocion grande vacia"; break;
      default: break;
    }
    if (empty) {
      itemType* bottle = itemTypeNamed(empty);
      // If the table lacks the empty bottle, the full one stays in the hand.
      if (bottle) c->shownItem = bottle;
    }
  }
}
