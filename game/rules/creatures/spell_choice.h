// Spell choice: which of its three spells a creature ready to cast uses now, and at whom.
#pragma once

#include <cstdint>

struct bicho;

// Walks the fixed list of spell rules and stops at the first that applies: stores the spell in
// castSpellType (and, as the rule says, attackTargetId and targetId) and gives 1; 0 when no
// spell applies. Rare casters (type intParam364 1) pass three calls in four with 0.
int32_t chooseSpell(bicho* caster);
