#!/bin/sh
# Lays the bundled sample suite out in build/demo/ with the stand-in main
# program MAINPROB.EXE as its TOVRIKAN.EXE and the stand-in command
# interpreter CMDPROBE.EXE, runs the real VORNI040.EXE on it in DOSBox (in a
# window when there is a display, under Xvfb otherwise), then shows what
# changed, what the main program was started with, the exit code and the
# screenshots.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
# VORNI_DOS_BUILD and VORNI_DEMO_DIR point elsewhere than build/dos and
# build/demo when given.
dos_build="${VORNI_DOS_BUILD:-$top/build/dos}"
exe="$dos_build/VORNI040.EXE"
main_probe="$dos_build/MAINPROB.EXE"
interpreter_probe="$dos_build/CMDPROBE.EXE"
demo="${VORNI_DEMO_DIR:-$top/build/demo}"
for f in "$exe" "$main_probe" "$interpreter_probe"; do
    [ -f "$f" ] || { echo "missing $f: run make dos first"; exit 1; }
done

rm -rf "$demo"
mkdir -p "$demo/before" "$demo/c" "$demo/d" "$demo/shots"
cp -r "$top/tests/sample-suite/." "$demo/before/"
cp "$exe" "$demo/before/SUITE/VORNI040.EXE"
cp "$main_probe" "$demo/before/SUITE/TOVRIKAN.EXE"
cp "$interpreter_probe" "$demo/before/CMDPROBE.EXE"
cp -r "$demo/before/." "$demo/c/"
python3 "$top/tools/demo_run.py" "$demo"

echo
echo "Exit code: $(cat "$demo/d/EXIT.TXT" 2>/dev/null || echo '(none)')"
echo "What changed on drive C (before: build/demo/before, after: build/demo/c):"
diff -rq "$demo/before" "$demo/c" | sed "s|$demo/||g" || true
echo "The main program was started with (C:\\MAINPROB.TXT):"
cat "$demo/c/MAINPROB.TXT" 2>/dev/null | tr -d '\r' || echo '(it did not start)'
echo "The command lines and the memory the interpreter got (C:\\CMDPROBE.TXT):"
cat "$demo/c/CMDPROBE.TXT" 2>/dev/null | tr -d '\r' || true
echo "Screenshots: $demo/shots/"
ls "$demo/shots"
