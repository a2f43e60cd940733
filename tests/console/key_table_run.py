#!/usr/bin/env python3
"""The keyboard watch's key table on a real console, with the real program:
DOSBox 0.74 on an X display (keys from xdotool) and FreeDOS in qemu (keys
through QMP), with the BIOS keyboard intercept (DOS 5) or, under DOS 3.20,
the keyboard interrupt hooked by the watch itself.

The run is held by the Pause key as soon as the graphics screen is up, and
the fade of its background tells, picture by picture, whether it goes on:
two pictures a moment apart are the same only while it is paused. Keys
typed in one such moment are told apart by what follows them. KEYPROBE.EXE
writes the BIOS's keyboard state before and after the program into
D:\\KEYS.TXT, and after it no key may be down, no prefix pending, and the
lock keys must stand as the keys that went on to the BIOS left them.

  paused   while paused: each key that does not end a pause, alone, twice
           and held: the run stays paused; Ctrl+Break alone and held, on
           qemu the Break key (E0h 46h), and Ctrl+PrtSc each end the pause and
           nothing more, and Ctrl+Num Lock, the Pause key twice and Ctrl+Pause
           each hold the run again; then a letter, and the run goes on to its
           end. The state after it is the state before, and with Ctrl+PrtSc
           the printer (qemu's LPT1) got the lines after it.
  running  while running: Ctrl+Num Lock twice and Ctrl+Pause twice hold the
           run; the keys that do not end a pause, alone and twice, go on and
           do not stop the run, which goes on to its end. The locks stand as
           those keys toggled them.
  held     Ctrl+Num Lock held holds the run; Caps Lock and right Alt held go
           on; Ctrl+Break held ends the run with the break stop.
  faults   the issue's faults: Pause, Pause again, Ctrl+Break ends the
           pause; Ctrl+Pause (Ctrl+Num Lock on qemu), a letter, then Scroll
           Lock alone does not break the run; Ctrl+Break after a right Alt
           and a letter typed while paused breaks it, no Ctrl left down.

usage: key_table_run.py --engine dosbox|freedos --case CASE [--dos320]
                        --exe VORNI040.EXE --main-program MAINPROB.EXE
                        --probe KEYPROBE.EXE --suite DIR --artifacts DIR
"""
import pathlib
import subprocess
import sys
import time
from functools import partial

import freedos_keys
import keyboard_run
from console_run import HEIGHT, WIDTH, Failure, case_parser, missing, play_case, report, wait_for
from scenario import Setup

SKIPPED = 77
LETTER = "letter"

# Each key as (modifiers, key) in xdotool's and in qemu's names; None where
# the machine cannot send it (DOSBox has no Break key of its own, qemu's
# Ctrl+Pause is the Break key).
KEYS = {
    "Pause key": {"dosbox": ([], "Pause"), "freedos": ([], "pause")},
    "Ctrl+Num Lock": {"dosbox": (["ctrl"], "Num_Lock"), "freedos": (["ctrl"], "num_lock")},
    "Ctrl+Pause": {"dosbox": (["ctrl"], "Pause"), "freedos": None},
    "Ctrl+Break": {"dosbox": (["ctrl"], "Scroll_Lock"), "freedos": (["ctrl"], "scroll_lock")},
    "Break key": {"dosbox": None, "freedos": (["ctrl"], "pause")},
    "Ctrl+PrtSc": {"dosbox": (["ctrl"], "KP_Multiply"), "freedos": (["ctrl"], "print")},
    "Ins": {"dosbox": ([], "Insert"), "freedos": ([], "insert")},
    "Caps Lock": {"dosbox": ([], "Caps_Lock"), "freedos": ([], "caps_lock")},
    "Num Lock": {"dosbox": ([], "Num_Lock"), "freedos": ([], "num_lock")},
    "Scroll Lock": {"dosbox": ([], "Scroll_Lock"), "freedos": ([], "scroll_lock")},
    "Alt": {"dosbox": ([], "Alt_L"), "freedos": ([], "alt")},
    "right Alt": {"dosbox": ([], "Alt_R"), "freedos": ([], "alt_r")},
    "Ctrl": {"dosbox": ([], "Control_L"), "freedos": ([], "ctrl")},
    "right Ctrl": {"dosbox": ([], "Control_R"), "freedos": ([], "ctrl_r")},
    "Shift": {"dosbox": ([], "Shift_L"), "freedos": ([], "shift")},
    LETTER: {"dosbox": ([], "a"), "freedos": ([], "a")},
}
NOT_ENDING = [
    "Ins",
    "Caps Lock",
    "Num Lock",
    "Scroll Lock",
    "Alt",
    "right Alt",
    "Ctrl",
    "right Ctrl",
    "Shift",
]
HELD_RUNNING = ["Caps Lock", "right Alt"]
LOCKS = {"Caps Lock": 0x40, "Num Lock": 0x20, "Scroll Lock": 0x10}
HOLD_S = 0.3  # past KEYPROBE T's typematic delay of 250 ms: a repeat or two

FADE_PASSES = 32
SETTLE_PASSES = 2  # how far the fade may go on after the first picture before a key holds it


def fade_passes(first, second):
    """The passes of the fade between two pictures, by the red of their
    background (6 bits, 2 a pass)."""
    return abs((first[-1][0] >> 2) - (second[-1][0] >> 2)) // 2


def poll(condition, seconds, what):
    """The first true value of condition(), tried every 10 ms."""
    return wait_for(condition, seconds, what, every_s=0.01)


class Machine:
    """A console run of the program, wrapped: the machine of a case."""

    def __enter__(self):
        self.run.__enter__()
        return self

    def __exit__(self, *exc):
        self.run.__exit__(*exc)

    def wait_for_graphics(self):
        self.run.wait_for_graphics()


class Dosbox(Machine):
    name = "dosbox"

    def __init__(self, args):
        self.run = keyboard_run.ConsoleRun(
            args.exe,
            args.main_program,
            args.suite,
            args.artifacts,
            (3, 20) if args.dos320 else None,
            probe=args.probe,
        )

    def type(self, actions):
        """actions: (kind, modifiers, key) with kind "tap", "twice" or "hold"."""
        words = []
        for kind, modifiers, key in actions:
            combination = "+".join(modifiers + [key])
            if kind == "hold":
                words += [w for m in modifiers + [key] for w in ("keydown", m)]
                words += ["sleep", str(HOLD_S)]
                words += [w for m in reversed(modifiers + [key]) for w in ("keyup", m)]
            else:
                words += ["key", "--delay", "15"] + [combination] * (2 if kind == "twice" else 1)
        subprocess.run(
            ["xdotool", "windowfocus", self.run.window, *words], env=self.run.screen.env, check=True
        )

    def pixels(self):
        return self.run.screen.pixels()

    def keep_picture(self, name):
        self.run.shot(f"{name}.png")

    def finish(self, break_expected):
        code = self.run.exit_code(["space"] * 3 if break_expected else [])
        poll(lambda: (self.run.d / "DONE.TXT").exists(), 20, "the batch file to end")
        return code, (self.run.d / "KEYS.TXT").read_text()

    def module_installed(self):
        return (self.run.c / "SUITE" / "MORVAK02.EXE").exists()

    def printed(self):
        return None  # DOSBox 0.74 has no printer to look at


class Freedos(Machine):
    name = "freedos"

    def __init__(self, args):
        self.run = freedos_keys.FreedosRun(
            args.exe,
            args.main_program,
            args.suite,
            True,
            Setup(dos_version=(3, 20) if args.dos320 else None),
            probe=args.probe,
        )
        self.artifacts = args.artifacts

    def type(self, actions):
        """One batch of events a key: qemu's keyboard holds 16 bytes, and a
        held key is pressed three times."""
        for kind, modifiers, key in actions:
            for count in {"tap": [1], "twice": [1, 1], "hold": [3]}[kind]:
                events = [(m, True) for m in modifiers] + [(key, True)] * count + [(key, False)]
                self.run.qmp.keys(events + [(m, False) for m in reversed(modifiers)])
                time.sleep(0.03)

    def pixels(self, name="key-table"):
        shot = self.run.work / f"{name}.ppm"
        shot.unlink(missing_ok=True)
        self.run.monitor.command(f"screendump {shot}")
        size = WIDTH * HEIGHT * 3
        data = poll(
            lambda: shot.exists() and len(shot.read_bytes()) >= size and shot.read_bytes(),
            5,
            "the screendump",
        )
        raw = data[-size:]
        return [tuple(raw[i : i + 3]) for i in range(0, size, 3)]

    def keep_picture(self, name):
        shot = self.run.work / f"{name}.ppm"
        self.pixels(name)
        subprocess.run(["convert", str(shot), str(self.artifacts / f"{name}.png")], check=False)

    def finish(self, break_expected):
        code = self.run.end(key_every_s=0.5 if break_expected else None)
        return code, (self.run.d / "KEYS.TXT").read_text()

    def module_installed(self):
        return self.run.module_installed()

    def printed(self):
        return self.run.printout.read_bytes() if self.run.printout.exists() else b""


class KeyTable:
    """The run and what has been seen of it; a picture of the screen is kept
    in the artefacts at each failure."""

    def __init__(self, machine, name):
        self.machine = machine
        self.name = name
        self.errors = []
        self.held = None  # the picture of the run while it is held
        self.fading_out = False
        self.last_red = 0

    def actions(self, kind, name):
        modifiers, key = KEYS[name][self.machine.name]
        return [(kind, list(modifiers), key)]

    def can_send(self, name):
        return KEYS[name][self.machine.name] is not None

    def picture(self):
        pixels = self.machine.pixels()
        red = pixels[-1][0]
        if red < self.last_red:
            self.fading_out = True
        self.last_red = red
        return pixels

    def still(self):
        """The picture once two taken a moment apart are the same, if no break
        report stands in row 1; None when the fade goes on more than
        SETTLE_PASSES past the picture taken first. The run takes a key at
        its next check, and on a loaded machine the first picture can come
        before that: the hold shows a pass later."""
        first = second = self.picture()
        deadline = time.monotonic() + 10
        while fade_passes(first, second) <= SETTLE_PASSES and time.monotonic() < deadline:
            time.sleep(0.2)
            previous, second = second, self.picture()
            if second == previous:
                background = second[-1]
                row_1 = all(p == background for p in second[: 16 * WIDTH])
                return second if row_1 else None
        return None

    def room(self):
        """Passes of the fade still to come in the fade it is in."""
        red_6 = self.last_red >> 2
        return red_6 // 2 if self.fading_out else FADE_PASSES - (red_6 + 1) // 2

    def fail(self, text):
        self.errors.append(text)
        self.machine.keep_picture(f"key-table-{self.name}-{len(self.errors)}")

    def expect_held(self, what):
        picture = self.still()
        if picture is None:
            self.fail(f"{what}: the run is not held")
        self.held = picture
        print(f"  {what}: {self.room()} passes left{' in the fade-out' if self.fading_out else ''}")

    def expect_still_held(self, what):
        picture = self.still()
        if picture is None or picture != self.held:
            self.fail(f"{what}: the run went on")
            self.held = picture

    def expect_going(self, what):
        first = self.picture()
        try:
            poll(lambda: self.picture() != first, 3, "the run to go on")
        except Failure:
            self.fail(f"{what}: the run does not go on")

    def make_room(self, passes):
        """From held: when the fade in progress has less than `passes` to
        come, lets the run go on into the fade-out and holds it there."""
        if self.room() >= passes:
            return
        if self.fading_out:
            raise Failure(f"the fade-out has {self.room()} passes left, {passes} needed")
        self.machine.type(self.actions("tap", LETTER))
        poll(lambda: self.picture() and self.fading_out, 10, "the fade-out")
        self.machine.type(self.actions("tap", "Pause key"))
        self.held = None
        self.expect_held("the Pause key during the fade-out")

    def let_go(self, what, keys):
        """From held: `keys` let the run go on, as the picture shows. Only
        then do later keys come: two toggles of the pause that the run takes
        at one check are one."""
        self.machine.type(keys)
        try:
            poll(lambda: self.picture() != self.held, 3, "the run to go on")
        except Failure:
            self.fail(f"{what}: the run did not go on")

    def window(self, what, keys, then, passes=6):
        """From held: `keys` let the run go on, `then` holds it again."""
        self.make_room(passes)
        self.let_go(what, keys)
        self.machine.type(then)
        self.expect_held(what)


def case_paused(table):
    """The keys that do not end a pause; then each key that ends one, with a
    key that pauses the running run after it."""
    m = table.machine
    m.type(table.actions("tap", "Pause key"))
    table.expect_held("the Pause key")
    for name in NOT_ENDING + ["Pause key", "Ctrl+Num Lock", "Ctrl+Pause"]:
        if not table.can_send(name):
            continue
        kinds = ["tap", "twice"] + ([] if "Pause" in name else ["hold"])
        for kind in kinds:
            m.type(table.actions(kind, name))
        table.expect_still_held(f"{name} {', '.join(kinds)} while paused")
    # Each pause ender once: twice would be a break, its second press coming
    # when the run goes on. The Break key sends its release with its press
    # and never repeats. The Pause key and Ctrl+Pause hold the run again.
    enders = [
        ("tap", "Ctrl+Break"),
        ("hold", "Ctrl+Break"),
        ("tap", "Break key"),
        ("tap", "Ctrl+PrtSc"),
    ]
    pausers = [
        ("tap", "Ctrl+Num Lock"),
        ("twice", "Pause key"),
        ("tap", "Ctrl+Pause"),
        ("tap", "Pause key"),
    ]
    for (kind, ender), (pauser_kind, pauser) in zip(enders, pausers):
        if not table.can_send(ender):
            continue
        if not table.can_send(pauser):
            pauser_kind, pauser = "twice", "Ctrl+Num Lock"
        table.window(
            f"{ender} {kind} while paused, then {pauser} {pauser_kind}",
            table.actions(kind, ender),
            table.actions(pauser_kind, pauser),
            passes=12 if kind == "hold" else 6,
        )
    m.type(table.actions("tap", LETTER))
    return False


def case_running(table):
    """The keys that pause the run, twice; the keys that do not end a pause,
    while the run goes on."""
    m = table.machine
    letter = table.actions("tap", LETTER)
    m.type(table.actions("tap", "Pause key"))
    table.expect_held("the Pause key")
    for name in ["Ctrl+Num Lock", "Ctrl+Pause"]:
        if table.can_send(name):
            table.window(f"a letter, then {name} twice", letter, table.actions("twice", name))
    taps = [a for name in NOT_ENDING for a in table.actions("tap", name)]
    table.make_room(20)
    m.type(letter + taps + table.actions("twice", "Scroll Lock"))
    table.expect_going("the keys that do not end a pause, alone and twice, while running")
    m.type(table.actions("tap", "Pause key"))
    table.expect_held("the Pause key after them")
    m.type(letter)
    return False


def case_held(table):
    m = table.machine
    letter = table.actions("tap", LETTER)
    m.type(table.actions("tap", "Pause key"))
    table.expect_held("the Pause key")
    table.window(
        "a letter, then Ctrl+Num Lock held",
        letter,
        table.actions("hold", "Ctrl+Num Lock"),
        passes=10,
    )
    table.make_room(20)
    m.type(letter + [a for name in HELD_RUNNING for a in table.actions("hold", name)])
    table.expect_going(f"{', '.join(HELD_RUNNING)} held while running")
    m.type(table.actions("hold", "Ctrl+Break"))
    return True


def case_faults(table):
    m = table.machine
    pause = table.actions("tap", "Pause key")
    m.type(pause)
    table.expect_held("the Pause key")
    m.type(pause)
    table.expect_still_held("the Pause key again")
    first_pause_form = "Ctrl+Pause" if table.can_send("Ctrl+Pause") else "Ctrl+Num Lock"
    table.window(
        "Ctrl+Break after Pause, Pause",
        table.actions("tap", "Ctrl+Break"),
        table.actions("tap", first_pause_form),
    )
    table.let_go("a letter", table.actions("tap", LETTER))
    m.type(table.actions("tap", "Scroll Lock"))
    table.expect_going(f"{first_pause_form}, a letter, then Scroll Lock alone")
    m.type(pause)
    table.expect_held("the Pause key")
    m.type(table.actions("tap", "right Alt"))
    table.expect_still_held("right Alt while paused")
    table.let_go("a letter", table.actions("tap", LETTER))
    m.type(table.actions("tap", "Ctrl+Break"))
    return True


CASES = {"paused": case_paused, "running": case_running, "held": case_held, "faults": case_faults}


def flags(line):
    fields = dict(f.split("=", 1) for f in line.split()[1:] if "=" in f)
    return {offset: int(fields[offset], 16) for offset in ("17", "18", "96")}


def lock_toggles(case, machine):
    """The 0040h:0017h bits the keys that went on to the BIOS toggled."""
    if case == "faults":
        return LOCKS["Scroll Lock"]  # the lone Scroll Lock while running
    if case == "held":
        return LOCKS["Caps Lock"]  # once on DOSBox's release, three presses on SeaBIOS
    if case == "running":
        # Each once and Scroll Lock twice more; DOSBox's grey Ins toggles Insert.
        return sum(LOCKS.values()) | (0x80 if machine.name == "dosbox" else 0)
    return 0


def check_end(table, case, breaks):
    m = table.machine
    code, keys_text = m.finish(breaks)
    errors = []
    if code != 0:
        errors.append(f"exit code {code}, expected 0")
    if not breaks and not m.module_installed():
        errors.append("the run did not go on to its end")
    lines = [line for line in keys_text.splitlines() if line.startswith("now ")]
    if len(lines) != 2:
        return errors + [f"KEYPROBE wrote {keys_text!r}"]
    before, after = flags(lines[0]), flags(lines[1])
    expected_17 = (before["17"] & 0xF0) ^ lock_toggles(case, m)
    if after["17"] != expected_17:
        errors.append(
            f"0040h:0017h is {after['17']:02X} after the run, {before['17']:02X} before;"
            f" expected {expected_17:02X}"
        )
    if after["18"] != 0:
        errors.append(f"0040h:0018h is {after['18']:02X} after the run: a key is still down")
    if after["96"] & 0x0F:
        errors.append(
            f"0040h:0096h is {after['96']:02X} after the run: a prefix or a right "
            "Ctrl or Alt is pending"
        )
    printed = m.printed()
    if printed is not None and case == "paused" and b"\r\n" not in printed:
        errors.append("Ctrl+PrtSc while paused did not switch printer echo on")
    return errors


def main():
    parser = case_parser(__doc__, CASES)
    parser.add_argument("--engine", required=True, choices=["dosbox", "freedos"])
    parser.add_argument("--dos320", action="store_true")
    parser.add_argument("--probe", required=True, type=pathlib.Path)
    parser.add_argument("--artifacts", required=True, type=pathlib.Path)
    args = parser.parse_args()
    errors = missing(args.exe, args.main_program, args.probe)
    if errors:
        return report(errors, "")
    args.artifacts.mkdir(parents=True, exist_ok=True)
    if args.engine == "freedos":
        reason = freedos_keys.engine_freedos.FreedosEngine(args.exe).skip_reason()
        if reason:
            print(f"SKIP: {reason}")
            return SKIPPED
    machine_class = Dosbox if args.engine == "dosbox" else Freedos
    what = f"{args.case} on {args.engine}{' under DOS 3.20' if args.dos320 else ''}"
    name = f"{args.engine}-{args.case}{'-dos320' if args.dos320 else ''}"

    def check(machine):
        table = KeyTable(machine, name)
        machine.wait_for_graphics()
        breaks = CASES[args.case](table)
        return table.errors + check_end(table, args.case, breaks)

    errors = play_case(partial(machine_class, args), check)
    return report([f"{what}: {error}" for error in errors], what)


if __name__ == "__main__":
    sys.exit(main())
