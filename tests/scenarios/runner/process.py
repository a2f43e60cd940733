"""An emulator or tool run to its end or to a time limit."""

import os
import signal
import subprocess


def run_process(command, timeout_s: float, on_timeout=None, **options) -> tuple[int | None, str]:
    """Runs command in a session of its own, its standard output and error
    together, and returns its status and output; after timeout_s seconds it
    calls on_timeout (the process still running), ends the whole session and
    returns the status None. options go to Popen (cwd, env)."""
    process = subprocess.Popen(
        command,
        stdout=subprocess.PIPE,
        stderr=subprocess.STDOUT,
        start_new_session=True,
        **options,
    )
    try:
        output, _ = process.communicate(timeout=timeout_s)
        status = process.returncode
    except subprocess.TimeoutExpired:
        if on_timeout:
            on_timeout()
        os.killpg(process.pid, signal.SIGKILL)
        output, _ = process.communicate()
        status = None
    return status, output.decode(errors="replace")
