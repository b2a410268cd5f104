// What things cost: the value of a stack of items of one type, the cost of restoring an item's
// quality, and the shop prices built on them.
#pragma once

#include <cstdint>

struct itemType;
struct item;

// The value of quantity items of the type with that many charges; doubled doubles a derived
// value (a fixed price ignores it). Pure.
int32_t getItemValue(const itemType* type, int32_t doubled, int32_t quantity, int32_t charges);
// The cost of bringing an item of that modifier and quality back to quality 100. Pure.
uint32_t getServiceCost(const itemType* type, int32_t modifier, int32_t quality);

// A shop's price of quantity items of the type: the display currency's own price when it names
// one, else the value; x 0.9 with the first discount, 0.2 off that factor for the currencies
// 5000..5007 with the second; at least 1.
int32_t shopBuyPrice(itemType* type, int32_t quantity, bool firstDiscount, bool secondDiscount);
// The lowest price shopBuyPrice can give for the type and quantity: both discounts, x 0.7.
int32_t shopLowestBuyPrice(itemType* type, int32_t quantity);
// What a shop pays for the whole entry: its value / 3, at least 1.
int32_t shopSellPrice(const item* entry);
