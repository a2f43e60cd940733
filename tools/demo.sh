#!/bin/sh
# Lays the bundled sample suite out in build/demo/, runs the real
# VORNI040.EXE on it in DOSBox (in a window when there is a display, under
# Xvfb otherwise), then shows what changed, the exit code and the screenshots.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
exe="$top/build/dos/VORNI040.EXE"
demo="$top/build/demo"
[ -f "$exe" ] || { echo "missing $exe: run make dos first"; exit 1; }

rm -rf "$demo"
mkdir -p "$demo/before" "$demo/c" "$demo/d" "$demo/shots"
cp -r "$top/tests/sample-suite/." "$demo/before/"
cp "$exe" "$demo/before/SUITE/VORNI040.EXE"
cp -r "$demo/before/." "$demo/c/"
python3 "$top/tools/demo_run.py" "$demo"

echo
echo "Exit code: $(cat "$demo/d/EXIT.TXT" 2>/dev/null || echo '(none)')"
echo "What changed on drive C (before: build/demo/before, after: build/demo/c):"
diff -rq "$demo/before" "$demo/c" | sed "s|$demo/||g" || true
echo "Screenshots: $demo/shots/"
ls "$demo/shots"
