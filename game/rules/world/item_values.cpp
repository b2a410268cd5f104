// Item values and service costs: pure functions of the item type record and their arguments.
#include "game/rules/world/item_values.h"

#include <cmath>

#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"

namespace {

constexpr int32_t NO_VALUE_TYPE = 5008;
constexpr int32_t FLAG_BUNDLES = 0x2000;
// The range is symmetric and fits int32_t, so a clamped value can be narrowed or negated without
// overflow.
constexpr int64_t VALUE_LIMIT = 0x7FFFFFFF;

// A type sold in bundles always carries a size; a damaged table with 0 must not divide by it.
int64_t bundleDivisor(const itemType* t) {
  if (!(t->itemFlags & FLAG_BUNDLES)) return 1;
  return t->bundleSize < 1 ? 1 : t->bundleSize;
}

// Clamps before converting, since turning an out-of-range double into an integer is undefined.
int64_t clampValue(double v) {
  if (!(v > -double(VALUE_LIMIT))) return -VALUE_LIMIT;  // NaN too
  if (v > double(VALUE_LIMIT)) return VALUE_LIMIT;
  return int64_t(v);  // truncates toward zero
}

int64_t clampValue(int64_t v) { return v > VALUE_LIMIT ? VALUE_LIMIT : v < -VALUE_LIMIT ? -VALUE_LIMIT : v; }

// The single-precision multipliers of the derived value, carried into double arithmetic.
int64_t scaled(int64_t v, float factor) { return clampValue(double(v) * double(factor)); }

}  // namespace

// A type with a fixed price or a price per charge returns early. Base 30 plus 2.5 for each of 4
// charges, times 3 items, is 120, or 12 in bundles of 10. This path has no minimum of 1. Otherwise
// the value is built from damage, class, subtype and bonuses, in that order.
int32_t getItemValue(const itemType* t, int32_t doubled, int32_t quantity, int32_t charges) {
  if (!t || t->id == NO_VALUE_TYPE) return 0;
  if (t->basePrice != 0 || t->pricePerCharge != 0.0f) {
    int64_t value = clampValue((double(t->pricePerCharge) * charges + t->basePrice) * quantity);
    return int32_t(value / bundleDivisor(t));
  }
  int64_t level = itemTypeLevel(t);
  int64_t v = t->damage / 2 + 1;
  switch (t->classWord) {
    case 16: v = 3; break;
    case 512: v = 50; break;
    case 61440: v = 5 * level; break;
    default: break;
  }
  // Some subtypes adjust the class value and others replace it, so this must follow the class
  // switch. Subtype 3 turns 4 into (4 + 10) * 0.8 = 11.2, cut to 11.
  switch (t->subtype) {
    case 1: v += 15; break;
    case 2: v += 20; break;
    case 3: v = scaled(v + 10, 0.8f); break;
    case 4: v = scaled(v + 5, 1.2f); break;
    case 7: v = scaled(v + 5, 0.6f); break;
    case 10: v = scaled(v + 15, 1.4f); break;
    case 11: v = clampValue(4 * level * int64_t(charges)); break;
    case 15: v = 100 * level; break;
    case 26: case 34: case 41:
      v = t->imageIndex == 77 ? 6 : t->imageIndex == 79 ? 9 : 3;
      if (t->linkedItemType) v += 6 * int64_t(itemTypeLevel(t->linkedItemType));
      break;
    case 27: v = 1; break;
    case 31: v += 10 * level; break;
    // Leaves before the bonuses and the minimum of 1, so this subtype is worth nothing.
    case 33: return 0;
    case 36: v = 3 * level; break;
    case 37: v = 20 * level; break;
    default: break;
  }
  for (int i = 0; i < 3; i++) {
    int64_t amount = t->bonusValue[i];
    switch (t->bonusKind[i]) {
      case 1: case 2: case 5: case 8: case 9: v += 5 * amount; break;
      case 3: case 6: v += 10 * amount; break;
      case 4: case 7: v += 15 * amount; break;
      case 13: v += 50 * amount; break;
      default: break;
    }
  }
  if (doubled) v *= 2;
  // The inner clamp keeps the product with any 32-bit quantity inside 64 bits. Dividing by the
  // bundle comes last, so the whole quantity is rounded once.
  v = clampValue(clampValue(v) * int64_t(quantity)) / bundleDivisor(t);
  return int32_t(v < 1 ? 1 : v);
}

// The price grows by 1.3 per level from 500, and the cost is a thousandth of it per missing point
// of quality. Level 2 at quality 40 gives 60 * 845 / 1000 = 50. A unique type then pays 150,
// modifier 0 pays 50, a modifier below 30 pays 100 and a higher one 75.
uint32_t getServiceCost(const itemType* t, int32_t modifier, int32_t quality) {
  if (!t || quality >= 100) return 0;
  float price = 500.0f;
  // Past a few hundred levels the price is infinite anyway; a damaged level must not spin.
  for (int32_t i = 0, level = itemTypeLevel(t); i < level && i < 1000; i++) price = float(price * 1.2999999523162842);
  int64_t cost = clampValue(double(100 - int64_t(quality)) * price / 1000.0);
  if (cost < 1) cost = 1;
  // Capped at a third of the limit so that tripling it for a unique type still fits.
  cost = cost > VALUE_LIMIT / 3 ? VALUE_LIMIT / 3 : cost;
  if (t->unique != 0) return uint32_t(3 * cost);
  if (modifier == 0) return uint32_t(cost);
  if (modifier < 30) return uint32_t(2 * cost);
  return uint32_t(1.5 * double(cost));
}

// A display price other than 0 is returned as it stands, without multiplying by quantity here.
// Otherwise the type is valued with full charges.
static int32_t shopValue(itemType* type, int32_t quantity) {
  int32_t displayPrice = 0;
  itemTypeForDisplay(type, &displayPrice);
  return displayPrice ? displayPrice : getItemValue(type, 0, quantity, type->maxCharges);
}

static int32_t atLeastOne(double price) {
  int64_t p = clampValue(price);
  return int32_t(p < 1 ? 1 : p);
}

// The half is added before the factor and the result is truncated: a value of 10 with the first
// discount is 10.5 * 0.9 = 9.45, so 9. With both discounts on type 5003 it is 7.
int32_t shopBuyPrice(itemType* type, int32_t quantity, bool firstDiscount, bool secondDiscount) {
  double factor = firstDiscount ? 0.9 : 1.0;
  if (secondDiscount && type->id >= 5000 && type->id <= 5007) factor -= 0.2;
  return atLeastOne((shopValue(type, quantity) + 0.5) * factor);
}

// Uses 0.7 whatever the type's id, so it is a lower bound for types the second discount does not
// touch.
int32_t shopLowestBuyPrice(itemType* type, int32_t quantity) {
  return atLeastOne((shopValue(type, quantity) + 0.5) * 0.7);
}

// Values the entry with its own charges, not the type's maximum. A value of 20 pays 6, and 0 to 5
// pay 1.
int32_t shopSellPrice(const item* entry) {
  int32_t value = getItemValue(entry->type, 0, entry->quantity, entry->charges);
  return value / 3 < 1 ? 1 : value / 3;
}
