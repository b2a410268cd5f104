// The check of a joining character.
#include "game/rules/characters/join_check.h"

#include "game/rules/characters/bag.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/prota.h"
#include "game/rules/base/rule_services.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_text.h"

// An unlearned skill (255) spends nothing and stands at no level.
static int32_t learnedLevel(const prota* p, int skill) {
  int32_t level = skillLevel(p, skill);
  return level == SKILL_UNLEARNED ? 0 : level;
}

int checkCharacter(prota* p) {
  bag& items = p->items;
  // Runs from the last entry down, so a removal that closes the bag up cannot make the loop skip
  // an entry.
  for (int i = items.count - 1; i >= 0; i--) {
    const item& it = items.items[i];
    if (!it.type) continue;
    if (it.type->id == JOIN_REMOVED_TYPE_A || it.type->id == JOIN_REMOVED_TYPE_B)
      removeItemFromBag(&items, &items.items[i], 1);
  }
  // Comes after the removal, so an entry taken out above cannot cause a refusal through its loot
  // flag.
  for (int i = 0; i < items.count; i++) {
    const item& it = items.items[i];
    if (it.type && (it.type->spellFlags & JOIN_FORBIDDEN_LOOT_FLAG)) return JOIN_REFUSED;
  }
  const int32_t level = protaLevel(p);
  int32_t spent = 0;
  for (int s = 0; s < PROTA_SKILLS; s++) {
    if (s == SKILL_REQUIREMENT) continue;
    int32_t v = learnedLevel(p, s);
    if (v > level) return JOIN_REFUSED;
    spent += v;
  }
  // At level 10 the budget is 65.
  const int32_t budget = 6 * level + 5;
  const int32_t points = skillPoints(p);
  if (spent + points <= budget) return JOIN_ACCEPTED;
  // The skills alone fit, so only the unspent points are cut: at level 10 with 60 spent and 9
  // unspent, 5 remain.
  if (budget - spent >= 0) {
    setSkillPoints(p, budget - spent);
    return JOIN_ACCEPTED;
  }
  // Here the skills alone exceed the budget. At level 10 a sum of 66 to 69 still passes unchanged,
  // and 70 leads to the reset below.
  if (spent + points <= budget + JOIN_SKILL_TOLERANCE) return JOIN_ACCEPTED;
  ruleServices.showNotice(gameText(DICTIO_COMMON, 939));
  for (int s = 0; s < PROTA_SKILLS; s++) setSkillLevel(p, s, s < 12 ? 1 : 0);
  // The requirement skill counts for nothing here and stays fixed in multiplayer.
  setSkillLevel(p, SKILL_REQUIREMENT, gameMode != 0 ? 99 : 0);
  computeProtaStats(p);
  // Worn items whose type has a level go back to carried; those of level 0 stay on.
  for (int i = 0; i < items.count; i++) {
    item& it = items.items[i];
    if (it.state == ITEM_WORN && it.type && it.type->level != 0) it.state = ITEM_CARRIED;
  }
  p->shortcutsA.count = 0;
  p->shortcutsA.changed = 1;
  p->shortcutsB.count = 0;
  p->shortcutsB.changed = 1;
  // Level 10 restarts with 54 points, level 1 with none.
  setSkillPoints(p, 6 * level - 6);
  return JOIN_ACCEPTED;
}
