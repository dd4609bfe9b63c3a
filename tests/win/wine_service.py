"""Windows programs and the service manager under Wine. PARAGON_WINE_RUN names wine-run.sh, Wine's
loader and the build's prefix, separated by ";"."""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tools"))
from processes import DEADLINE  # noqa: E402

WINE = os.environ["PARAGON_WINE_RUN"].split(";")
PREFIX = WINE[2]
SERVICE = "paragond"
PROGRAM_DATA_STATE = os.path.join(PREFIX, "drive_c", "ProgramData", "paragond")


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def wine(*command, cwd=None):
    """(exit status, what it said on both outputs) of a Windows program run to its end."""
    done = subprocess.run(WINE + list(command), cwd=cwd, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=DEADLINE)
    return done.returncode, (done.stdout + done.stderr).decode(errors="replace")


def service_status():
    """The service's (state name, checkpoint) as sc.exe tells it; None when not installed, or
    when sc.exe could not reach the manager (under Wine it fails so now and then, saying
    nothing)."""
    status, said = wine("sc.exe", "query", SERVICE)
    if status != 0:
        return None
    state = re.search(r"STATE\s*:\s*\d+\s+(\w+)", said)
    checkpoint = re.search(r"CHECKPOINT\s*:\s*0x([0-9a-fA-F]+)", said)
    if not state or not checkpoint:
        raise AssertionError("sc query said: " + said)
    return state.group(1), int(checkpoint.group(1), 16)


def wait_for_state(wanted):
    end = time.monotonic() + DEADLINE
    while (status := service_status()) is None or status[0] != wanted:
        if time.monotonic() > end:
            raise AssertionError("the service is %s, never %s" % (status, wanted))
        time.sleep(0.1)


def registered(value):
    """A value of the service's registry key, as reg.exe prints it."""
    status, said = wine("reg", "query", "HKLM\\System\\CurrentControlSet\\Services\\" + SERVICE,
                        "/v", value)
    match = re.search(r"%s\s+REG_\w+\s+(.*)" % value, said)
    return match.group(1).strip() if status == 0 and match else None


def put_on_port(port, terminal):
    """Points the COM port at the terminal. The prefix's registry names one stable link for the
    port (Wine rebuilds its device links from there when a session starts), and that link is
    pointed anew for each terminal."""
    link = os.path.join(PREFIX + "-serial", port.lower())
    os.makedirs(os.path.dirname(link), exist_ok=True)
    fresh = link + ".new"
    if os.path.lexists(fresh):
        os.unlink(fresh)
    os.symlink(terminal, fresh)
    os.replace(fresh, link)
    status, said = wine("reg", "query", "HKLM\\Software\\Wine\\Ports", "/v", port)
    if status != 0 or link not in said:
        status, said = wine("reg", "add", "HKLM\\Software\\Wine\\Ports", "/v", port, "/d", link,
                            "/f")
        if status != 0:
            raise AssertionError("reg add said: " + said)
    device = os.path.join(PREFIX, "dosdevices", port.lower())
    if not os.path.islink(device) or os.readlink(device) != link:
        if os.path.lexists(device):
            os.unlink(device)
        os.symlink(link, device)
