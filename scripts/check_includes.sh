#!/usr/bin/env bash
# Fails when a file of game/ includes a header of a higher tier: the table below is the layout of
# DEVELOPERS.md ("Tiers of game/"). Includes go to the same tier or a lower one; the rules (tiers
# 1 to 3) include no engine header of the window, GL, sound or the network.
#   scripts/check_includes.sh [source-root]     (default: the tree this script is in)
set -euo pipefail
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
TIERS='
1 rules/stream
2 rules/base
3 rules/world
3 rules/creatures
3 rules/characters
4 view/base
5 view/effects
5 view/presentation
5 view/room
6 session/menus
6 session/multiplayer
6 session/editors
6 session/hud
6 session/shell
7 session/loop
'
RULES_FORBIDDEN='^engine/(platform/(window|input|net|sound_device|msgbox|virtual_pad|vkeys)\.h|audio/|http/|render/(font|shown_log|text_input)\.h)'
cd "$root"
grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"(game|engine)/' game --include='*.h' --include='*.cpp' |
awk -v tiers="$TIERS" -v forbidden="$RULES_FORBIDDEN" '
  BEGIN { n = split(tiers, l, "\n"); for (i = 1; i <= n; i++) if (split(l[i], f, " ") == 2) tier[f[2]] = f[1] + 0 }
  function tierOf(path,   s, p) { s = path; sub(/^game\//, "", s); split(s, p, "/"); return (p[1] "/" p[2]) in tier ? tier[p[1] "/" p[2]] : 0 }
  {
    file = $0; sub(/:.*/, "", file)
    match($0, /"[^"]+"/); inc = substr($0, RSTART + 1, RLENGTH - 2)
    if (file == "game/main.cpp") next
    a = tierOf(file)
    if (!a) { print file ": the file is in no tier folder"; bad = 1; next }
    if (inc ~ /^engine\//) {
      if (a <= 3 && inc ~ forbidden) { print file ": " inc ": the rules include no window, GL, sound or network"; bad = 1 }
      next
    }
    b = tierOf(inc)
    if (!b) { print file ": " inc ": the header is in no tier folder"; bad = 1; next }
    if (b > a) { print file ": " inc ": runs upward (tier " a " includes tier " b ")"; bad = 1 }
  }
  END { exit bad }'
