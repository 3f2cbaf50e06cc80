#!/usr/bin/env bash
# Starts the real Install binary in a real window under a virtual X display on
# a temporary drive layout, waits for its window by title, takes a screenshot
# that must not be blank, then presses "Avsluta" and expects the program to end.
set -euo pipefail
program="$1"
demo_data="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/prefix/dosdevices" "$work/drive_c/Morvalla" "$work/drive_c/Netdir" \
         "$work/drive_c/Ve280/Repback"
ln -s "$work/drive_c" "$work/prefix/dosdevices/c:"
cp "$demo_data"/* "$work/drive_c/Morvalla/"

cat > "$work/inner.sh" <<'INNER'
set -euo pipefail
program="$1"; work="$2"
cd "$work/drive_c/Morvalla"
WINEPREFIX="$work/prefix" "$program" >"$work/out.log" 2>&1 &
pid=$!
window=""
for _ in $(seq 1 100); do
  window="$(xdotool search --name 'Installationsparametrar för Morvalla' 2>/dev/null | head -n 1 || true)"
  [ -n "$window" ] && break
  sleep 0.2
done
if [ -z "$window" ]; then echo "FAIL: no window appeared"; cat "$work/out.log"; kill "$pid" || true; exit 1; fi
sleep 1.5
import -window root "$work/shot.png"
colours="$(convert "$work/shot.png" -format '%k' info:)"
echo "window $window, screenshot with $colours colours"
if [ "$colours" -lt 50 ]; then echo "FAIL: the screenshot looks blank"; kill "$pid"; exit 1; fi
# "Avsluta" is at 716,392 (114 x 25) in the window's client area.
xdotool mousemove --window "$window" 773 404 click 1
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$pid" 2>/dev/null; then echo "FAIL: Avsluta did not end the program"; kill "$pid"; exit 1; fi
wait "$pid"
INNER
xvfb-run -a -s "-screen 0 1024x800x24" bash "$work/inner.sh" "$program" "$work"
echo "PASS"
