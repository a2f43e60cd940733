"""DOSBox on two drives for the tool scripts (demo and bench): D:\\RUN.BAT
with the given lines, a quiet configuration that mounts C: and D:, runs it
and exits, and the environment for a run without a display of its own."""
import os
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "scenarios" / "runner"))
sys.dont_write_bytecode = True  # the runner lives in the source tree
from engine_dosbox import cpu_section  # noqa: E402


def write_batch_run(
    work: Path, c: Path, d: Path, lines: list[str], fixed_cycles: int | None = None
) -> Path:
    """Writes D:\\RUN.BAT and the configuration that calls it, a counted run
    with fixed_cycles (engine_dosbox.cpu_section); returns the
    configuration's path, for `dosbox -conf`."""
    (d / "RUN.BAT").write_bytes(("\r\n".join(lines) + "\r\n").encode())
    conf = work / "dosbox.conf"
    conf.write_text(
        f"""{cpu_section(fixed_cycles)}[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount c "{c}"
mount d "{d}"
c:
call d:\\run.bat
exit
"""
    )
    return conf


def headless_environment() -> dict:
    return dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
