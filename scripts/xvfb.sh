# Sourced by play.sh, test.sh and the measuring scripts: startXvfb starts an Xvfb of our own on
# a display number it picks itself (so it never lands on a server another run is using), sets
# display, and stops the server when the script exits.
startXvfb() {
  local numberFile
  numberFile="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numberFile" >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true' EXIT
  for _ in $(seq 100); do [ -s "$numberFile" ] && break; sleep 0.1; done
  if [ ! -s "$numberFile" ]; then
    rm -f "$numberFile"
    echo "error: Xvfb did not start" >&2
    exit 1
  fi
  display=":$(head -n1 "$numberFile")"
  rm -f "$numberFile"
  for _ in $(seq 50); do DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
}

# freshPlayFolder CONTENT: a new folder (in dir) that links the content's data folders and holds
# its default config with English chosen, so that the program there makes a later start.
freshPlayFolder() {
  local content=$1 f
  dir=$(mktemp -d /tmp/morvak_play_XXXX)
  for f in data image mask sound voices maps; do [ -e "$content/$f" ] && ln -s "$content/$f" "$dir/$f"; done
  sed 's#<languageGame>0</languageGame>#<languageGame>2</languageGame>#' "$content/config_default.cfg" > "$dir/config.cfg"
}
