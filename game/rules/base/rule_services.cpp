/*
 * Fills the record with functions that do nothing, so a rule can call an entry without testing for
 * null.
 */
#include "game/rules/base/rule_services.h"

namespace {
void noNotice(const wchar*) {}
void noMessage(const wchar*, const wchar*) {}
void noLine(const wchar*, uint32_t) {}
void noKeyTags(wchar*, int) {}
void noBanner(int) {}
}  // namespace

t_ruleServices ruleServices = {noNotice, noMessage, noLine, noKeyTags, noBanner};
