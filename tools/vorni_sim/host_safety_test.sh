#!/bin/sh
# vorni-sim on the trees a vendor's disk may hold: links of every kind, hard
# links, FIFOs, devices, case twins, huge files, overlapping drives, outputs
# inside a drive, options that never take effect, a read-only directory.
# Each case runs on a fresh copy of the sample suite beside an outside
# directory (the sentinel) that must be left byte for byte and mode for
# mode as it was; a run that vorni-sim refuses, a dry run and a failed
# write-back must leave the copy as it was too. Runs under a time limit, as
# root and, for the permission cases, as the user nobody.
# usage: host_safety_test.sh VORNI_SIM SAMPLE_SUITE_DIR
set -u
sim=$1 suite=$2
work=$(mktemp -d)
chmod 755 "$work"
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT
# A copy the user nobody can run wherever the build directory lies (a
# checkout under a private directory is closed to it).
cp "$sim" "$work/vorni-sim" && chmod 755 "$work/vorni-sim" && sim=$work/vorni-sim
failed=0

# The state of a directory: every entry's name, type, mode, size, times,
# inode and link target, and the bytes of its files (of those under 2 MB:
# the huge sparse file's size and times say enough).
state() {
    (cd "$1" && find . -printf '%p %y %m %s %T@ %i %l\n' | sort &&
        find . -type f -size -2M -exec md5sum {} + | sort)
}

fail() {
    echo "FAILED: $*"
    failed=1
}

# check [as=nobody] WANT_EXIT WANT_TEXT SETUP OPTION...: a fresh copy in
# $work/C and a fresh sentinel in $work/outside, the shell code SETUP run in
# $work, then vorni-sim on C with the options; its exit code and a text of
# its output. The sentinel must be as it was, and so must the copy unless
# the run exited 0 or 123 with --write-back.
check() {
    as=""
    case $1 in as=nobody)
        as=nobody
        shift
        ;;
    esac
    want_exit=$1 want_text=$2 setup=$3
    shift 3
    chmod -R u+rwx "$work" 2>/dev/null
    rm -rf "$work/C" "$work/outside" "$work/out"
    cp -r "$suite" "$work/C"
    mkdir -p "$work/outside/dir" "$work/out"
    echo outside > "$work/outside/victim.dat"
    echo archive > "$work/outside/dir/X01.ZIP"
    echo read-only > "$work/outside/ro.dat" && chmod 444 "$work/outside/ro.dat"
    (cd "$work" && eval "$setup") || {
        fail "set-up of '$setup'"
        return
    }
    run=""
    if [ "$as" = nobody ] && [ "$(id -u)" -eq 0 ]; then
        chown -R 65534:65534 "$work/C" "$work/outside" "$work/out"
        run="setpriv --reuid=65534 --regid=65534 --clear-groups"
    fi
    outside_before=$(state "$work/outside")
    tree_before=$(state "$work/C")
    $run timeout -s KILL 60 "$sim" --drive C="$work/C" --cwd 'C:\SUITE' "$@" > "$work/log" 2>&1
    got=$?
    if [ "$got" -ne "$want_exit" ] || ! grep -qF -- "$want_text" "$work/log"; then
        fail "'$setup' $* ${as:+as $as }gave exit $got (wanted $want_exit and '$want_text'):"
        cat "$work/log"
    fi
    [ "$(state "$work/outside")" = "$outside_before" ] ||
        fail "'$setup' $* changed the outside directory"
    case " $* " in *" --write-back "*) writes=1 ;; *) writes=0 ;; esac
    if [ $writes -eq 0 ] || { [ "$got" -ne 0 ] && [ "$got" -ne 123 ]; }; then
        [ "$(state "$work/C")" = "$tree_before" ] || fail "'$setup' $* changed the copy"
    fi
}

# holds FILE TEXT: a file the last case left holds the text.
holds() {
    grep -qF -- "$2" "$1" || fail "$1 does not hold '$2'"
}

param=SUITE/_DAT/STELMIDA.DAT

# Entries refused before the run, naming them, even with --write-back.
check 125 "$param: a symbolic link" "rm C/$param && ln -s $work/outside/victim.dat C/$param" --write-back
check 125 "DOWN: a symbolic link" "rm -r C/DOWN && ln -s $work/outside/dir C/DOWN" --write-back
check 125 "STELMIDA.TMP: a symbolic link" "ln -s $work/outside/victim.dat C/SUITE/_TMP/STELMIDA.TMP" \
    --write-back
check 125 "ZERO.DAT: a symbolic link" "ln -s /dev/zero C/SUITE/ZERO.DAT" --write-back
check 125 "UP: a symbolic link" "ln -s ../.. C/SUITE/UP" --write-back
check 125 "$param: a FIFO" "rm C/$param && mkfifo C/$param" --write-back
check 125 "BIG.ZIP: the drive's files pass 2 GB" "truncate -s 4400M C/DOWN/BIG.ZIP" --write-back
check 125 "the same DOS name as" "cp C/$param C/SUITE/_DAT/stelmida.dat" --write-back
check 125 "the same DOS name as" "mkdir C/SUITE/_dat && echo x > C/SUITE/_dat/X.DAT" --write-back
check 125 "not an 8.3 DOS name" "echo x > C/SUITE/LONGNAME.DATA" --write-back
if [ "$(id -u)" -eq 0 ]; then
    check 125 "ZERO.DAT: a character device" "mknod C/SUITE/ZERO.DAT c 1 5" --write-back
else
    echo "skipped: a character device in the tree needs root to be made"
fi

# A hard link to a file outside: the run replaces the tree's name only.
check 0 "" "cp C/$param outside/param.dat && rm C/$param && ln outside/param.dat C/$param" \
    --write-back
holds "$work/C/$param" '"diahir","1"'

# Drives that overlap, and outputs inside a drive, before the run.
check 125 "overlap" "" --drive D="$work/C" --write-back
check 125 "overlap" "" --drive D="$work/C/SUITE" --write-back
check 125 "in the drive directory" "" --trace "$work/C/TRACE.TXT" --write-back
check 125 "in the drive directory" "" --printout "$work/C/SUITE/PRINTOUT.TXT" --write-back
check 125 "in the drive directory" "" --frames "$work/C/FRAMES" --write-back
check 125 "the drive file" "ln -s $work/C/SUITE/PATH.DAT out/trace" --trace "$work/out/trace" \
    --write-back
check 125 "No such file or directory" "" --trace "$work/no/such/dir/trace" --write-back
check 0 "" "" --frames "$work/out/new/frames"
[ -f "$work/out/new/frames/frame-0001.png" ] || fail "--frames did not make its directory"
check 125 "not a plain file" "" --keys "$work/outside/dir"
check 125 "not a plain file" "mkfifo outside/keys" --keys "$work/outside/keys"

# Options that never took effect.
check 123 "--fail open:99:5 never fired" "" --fail open:99:5 --write-back
check 123 "--power-cut 999999999 never came" "" --power-cut 999999999
check 123 "--key 999999999:a was never typed" "" --key 999999999:a
check 123 "--key 999999:a was never typed" "" --key 3:ctrl+prtsc --key 999999:a

# The dry run lists the changes, the parameter file first, with its diff.
check 0 "  change C:\\SUITE\\_DAT\\STELMIDA.DAT" ""
grep -A1 "^vorni-sim: dry run" "$work/log" | tail -n 1 |
    grep -qF "change C:\\SUITE\\_DAT\\STELMIDA.DAT" || fail "the parameter file is not listed first"
holds "$work/log" '-"ekdosi","4.00"'
holds "$work/log" '+"ekdosi","4.10"'
holds "$work/log" '+"diahir","1"'
holds "$work/log" "  create C:\\SUITE\\MORVAK02.EXE"
holds "$work/log" "  delete C:\\DOWN\\A01.ZIP"

# The write-back touches only what the run changed.
check 0 "" "" --write-back
after=$(state "$work/C")
for kept in ./SUITE/PATH.DAT ./SUITE/TOVRIKAN.EXE ./DOWN/U401.ZIP; do
    before_line=$(echo "$tree_before" | grep "^$kept ")
    echo "$after" | grep -qxF -- "$before_line" || fail "the write-back touched $kept"
done
holds "$work/C/$param" '"ekdosi","4.10"'

# As a user without root's rights: a read-only SUITE stops the write-back
# with nothing written, the console output shown; an unreadable directory
# is refused before the run.
check as=nobody 125 "not written" "chmod 555 C/SUITE" --write-back
holds "$work/log" "1 file(s) copied"
holds "$work/log" "MORVAK02.EXE: cannot create it: Permission denied"
check as=nobody 125 "_TMP: Permission denied" "chmod 000 C/SUITE/_TMP" --write-back
exit $failed
