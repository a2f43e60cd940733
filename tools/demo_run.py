#!/usr/bin/env python3
"""Runs VORNI040.EXE from C:\\SUITE in DOSBox on the demo's drives, takes a
screenshot while it runs and one after it has ended, and leaves the exit code
in D:\\EXIT.TXT. Uses the display in DISPLAY when there is one, else Xvfb."""
import os
import subprocess
import sys
import time
from pathlib import Path

demo = Path(sys.argv[1])
shots = demo / "shots"

ladder = ["@echo off", "cd \\SUITE", "VORNI040.EXE"]
ladder += [f"if errorlevel {n} goto e{n}" for n in range(255, -1, -1)]
for n in range(255, -1, -1):
    ladder += [f":e{n}", f"echo {n}> D:\\EXIT.TXT", "goto done"]
ladder += [":done"]
(demo / "d" / "RUN.BAT").write_bytes(("\r\n".join(ladder) + "\r\n").encode())
(demo / "dosbox.conf").write_text(f"""[cpu]
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount c "{demo / 'c'}"
mount d "{demo / 'd'}"
c:
call d:\\run.bat
exit
""")

xvfb = None
display = os.environ.get("DISPLAY")
if not display:
    display = ":93"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "800x600x24"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")


def screenshot(name):
    subprocess.run(["import", "-window", "root", "-crop", "640x480+0+0", str(shots / name)],
                   env=env, stderr=subprocess.DEVNULL)


try:
    box = subprocess.Popen(["dosbox", "-conf", str(demo / "dosbox.conf")], env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(2.5)
    screenshot("during-run.png")
    try:
        box.wait(timeout=60)
    except subprocess.TimeoutExpired:
        box.kill()
        print("DOSBox did not end within 60 s")
finally:
    if xvfb:
        xvfb.terminate()
