#!/usr/bin/env bash
# The include check on a small planted tree: it passes on downward and same-tier includes and
# fails, naming the line, on an upward include and on a rules file that includes the window.
set -euo pipefail
check="$(cd "$(dirname "$0")" && pwd)/check_includes.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/game/{rules/world,rules/creatures,view/room,session/menus}
printf '#include "game/rules/creatures/b.h"\n' >"$tree/game/rules/world/a.cpp"
printf '#include "game/rules/world/a.h"\n#include "engine/core/log.h"\n' >"$tree/game/rules/creatures/b.h"
printf '#include "game/rules/world/a.h"\n#include "engine/render/font.h"\n' >"$tree/game/view/room/c.cpp"
printf '#include "game/view/room/c.h"\n' >"$tree/game/session/menus/d.cpp"
: >"$tree/game/rules/world/a.h"; : >"$tree/game/view/room/c.h"
"$check" "$tree" || { echo "FAIL: the clean tree was refused"; exit 1; }
printf '#include "game/session/menus/d.h"\n' >>"$tree/game/rules/world/a.cpp"
: >"$tree/game/session/menus/d.h"
if out=$("$check" "$tree"); then echo "FAIL: the upward include passed"; exit 1; fi
grep -q 'game/rules/world/a.cpp: game/session/menus/d.h: runs upward (tier 3 includes tier 6)' <<<"$out" ||
  { echo "FAIL: unexpected report: $out"; exit 1; }
sed -i '$d' "$tree/game/rules/world/a.cpp"
printf '#include "engine/platform/window.h"\n' >>"$tree/game/rules/creatures/b.h"
if out=$("$check" "$tree"); then echo "FAIL: the window include passed"; exit 1; fi
grep -q 'game/rules/creatures/b.h: engine/platform/window.h' <<<"$out" || { echo "FAIL: unexpected report: $out"; exit 1; }
echo "include check: planted cases pass"
