#!/usr/bin/env bash
# Makes docs/screenshot.png again: the real window on an X server of its own
# (Xvfb, openbox), a small result in the grid and the snippet menu open. With
# --long-work, docs/stopping.png instead: a statement that runs for ever,
# its progress strip over the grid, then Esc.
#   scripts/screenshot.sh [BUILD] [--long-work]      (build folder, default build)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
program=$repo/${1:-build}/app/velmora
long_work=${2:-}
out=$repo/docs/screenshot.png
[ "$long_work" = --long-work ] && out=$repo/docs/stopping.png
for tool in Xvfb openbox xdotool import sqlite3; do
    command -v "$tool" >/dev/null || { echo "screenshot: $tool is not installed" >&2; exit 1; }
done
[ -x "$program" ] || { echo "screenshot: no program at $program; build first" >&2; exit 1; }

work=$(mktemp -d /tmp/velmora-shot.XXXXXX)
pids=()
cleanup() {
    # The program first, the X server last.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A free display, chosen by the server itself; a plain black desktop, so the
# picture can be cut down to the window and its menu.
exec 3< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -br -nolisten tcp 2>/dev/null)
pids+=($!)
read -r -t 15 number <&3
export DISPLAY=:$number
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
openbox >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done

# The standard database in the folder the program starts from, with a table.
sqlite3 "$work/velmora.db" <<'SQL'
CREATE TABLE orders (id INTEGER PRIMARY KEY, customer TEXT, total REAL);
INSERT INTO orders VALUES (1, 'Anna', 120.5), (2, 'Boris', 99.9), (3, 'Vera', 310), (4, 'Gleb', 42.75);
SQL
(cd "$work" && exec env XDG_RUNTIME_DIR="$work" "$program") &
pids+=($!)
window=$(xdotool search --sync --onlyvisible --name '^Velmora 1.0$' | head -n1)
xdotool windowactivate --sync "$window"
sleep 0.3

# The editor is at 8,176 of the client area, "SQL-Запрос" at 8,272.
if [ "$long_work" = --long-work ]; then
    xdotool mousemove --window "$window" 60 200 click 1
    xdotool type --delay 5 'SELECT count(*) FROM (WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c) SELECT i FROM c)'
    xdotool mousemove --window "$window" 44 284 click 1
    sleep 2.3
    import -window root "$work/root.png"
    xdotool key Escape
    /usr/bin/convert "$work/root.png" -trim +repage -colors 64 +dither -strip "$out"
    echo "$out: $(identify -format '%wx%h' "$out"), $(stat -c %s "$out") bytes"
    exit 0
fi
xdotool mousemove --window "$window" 60 200 click 1
xdotool type --delay 10 'SELECT * FROM orders'
xdotool mousemove --window "$window" 44 284 click 1
sleep 0.5
xdotool mousemove --window "$window" 150 240 click 3
sleep 0.3
# Into the second group, "Отбор данных из таблиц", so a submenu shows too.
xdotool key Down Down Right
sleep 0.5

import -window root "$work/root.png"
# Cut to what is not desktop, and fewer colours: a few tens of kilobytes.
/usr/bin/convert "$work/root.png" -trim +repage -colors 64 +dither -strip "$out"
echo "$out: $(identify -format '%wx%h' "$out"), $(stat -c %s "$out") bytes"
