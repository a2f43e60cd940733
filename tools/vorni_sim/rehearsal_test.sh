#!/bin/sh
# The rehearsal options of vorni-sim (and its frames) on a fresh copy of the sample suite per
# case: the exit code and the text each case must give, and what the files
# or the trace must then hold.
# usage: rehearsal_test.sh VORNI_SIM SAMPLE_SUITE_DIR
set -u
sim=$1 suite=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '# a break before the third action check\n3:ctrl+break\n' > "$work/keys.txt"
failed=0

# rehearse EXIT TEXT OPTION... : one run, its exit code and a text of its output.
rehearse() {
    want_exit=$1 want_text=$2
    shift 2
    rm -rf "$work/C" && cp -r "$suite" "$work/C"
    "$sim" --drive C="$work/C" --cwd 'C:\SUITE' "$@" > "$work/out" 2>&1
    got=$?
    if [ "$got" -ne "$want_exit" ] || ! grep -qF -- "$want_text" "$work/out"; then
        echo "FAILED: $* gave exit $got (wanted $want_exit and '$want_text'):"
        cat "$work/out"
        failed=1
    fi
}

# holds FILE TEXT: a file the last run left holds the text.
holds() {
    grep -qF -- "$2" "$1" || { echo "FAILED: $1 does not hold '$2'"; failed=1; }
}

rehearse 255 "File not found in line" --fail open:1:2 --trace "$work/trace"
holds "$work/trace" "21h/3Dh open 'C:\\SUITE\\PATH.DAT' read -> error 2"
# --place leads from the report's location to the source line that opens it.
location=$(grep -ao 'at address [0-9A-F]*:[0-9A-F]*' "$work/out" | cut -c12-)
"$sim" --place "$location" > "$work/place"
holds "$work/place" "upgrade/locations.cpp line "
line=$(sed -n 's/.* line //p' "$work/place")
sed -n "${line}p" "$suite/../../upgrade/locations.cpp" > "$work/source_line"
holds "$work/source_line" "read_first_field(constant_text(release::location_file))"
rehearse 125 "no source file of this build has the file id 0000" --place 0000:0001
# The BIOS side of the same run: mode 12h set, the fade's first DAC write,
# a clock reading of the fade's pace, the start message's first character.
holds "$work/trace" "10h/00h set mode 12h"
holds "$work/trace" "port 03C9h <- 01h"
holds "$work/trace" "21h/2Ch time of day -> "
holds "$work/trace" "10h/09h write 20h colour 15 page 0 count 1"
# The queries and the equipment byte are BIOS video calls too.
holds "$work/trace" "10h/0Fh video mode -> mode 03h columns 80 page 0"
holds "$work/trace" "10h/11h AL=30h font information -> last row 24"
holds "$work/trace" "10h/03h cursor page 0 -> row 0 column 0 shape 06h 07h"
holds "$work/trace" "10h/1Bh state information -> display code 08h state 00h modes FFh E0h 0Fh"
holds "$work/trace" "BIOS data 0040h:0010h equipment -> 20h"
holds "$work/trace" "BIOS data 0040h:0010h equipment <- 20h"
rehearse 255 "Illegal function call" --display ega --trace "$work/trace"
holds "$work/trace" "10h/1Bh state information -> not answered"
rehearse 255 "Permission denied in line" --fail write:1:int24:00
rehearse 124 "power cut after DOS call 108" --power-cut 108 --write-back
holds "$work/C/SUITE/_DAT/STELMIDA.DAT" '"diahir","1"'
rehearse 0 "*Break*" --keys "$work/keys.txt"
rehearse 255 "Out of paper in line" --printer paper --key 1:ctrl+prtsc
rehearse 125 "--clock takes HH:MM:SS.CC" --clock 24:00:00.00
# Frames: the start, the start message, two copies, the end message, the
# self-removal's message, before the mode change back, the end.
mkdir "$work/frames"
rehearse 0 "1 file(s) copied" --frames "$work/frames"
frames=$(ls "$work/frames" | wc -l)
[ "$frames" -ge 7 ] || { echo "FAILED: $frames frames, wanted 7 or more"; failed=1; }
# Numbered so that a listing sorts them.
ls "$work/frames" | grep -vx 'frame-[0-9][0-9][0-9][0-9]\.png' &&
    { echo "FAILED: frame names that do not sort"; failed=1; }
# The last frame on the faded-in background (63,37,37) shows the end message
# (row 6, columns 2-18), taken before the fade-out darkens it.
for frame in "$work/frames"/*.png; do
    [ "$(convert "$frame" -format '%[pixel:p{639,479}]' info:)" = "srgb(255,150,150)" ] &&
        last_faded_in=$frame
done
convert "${last_faded_in:-none}" -crop 136x16+8+80 +repage -unique-colors txt:- 2>/dev/null |
    grep -q '#FFFFFF' ||
    { echo "FAILED: ${last_faded_in:-no frame} on the faded-in background lacks the end message"; failed=1; }
# On a terminal (script(1) gives it one) a progress line follows the calls.
rm -rf "$work/C" && cp -r "$suite" "$work/C"
script -qec "'$sim' --drive C='$work/C' --cwd 'C:\\SUITE'" /dev/null < /dev/null > "$work/tty"
grep -q "vorni-sim: call [0-9]* 21h/4Ch end" "$work/tty" ||
    { echo "FAILED: no progress line on a terminal"; failed=1; }
exit $failed
