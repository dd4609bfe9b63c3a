"""Runs pytest or mypy with an interpreter that has it: this one, else Debian's own (the
packages python3-pytest and mypy install for it). Without either the test is reported skipped,
with the reason."""

import os
import subprocess
import sys

PACKAGES = {"pytest": "python3-pytest", "mypy": "mypy"}


def interpreter_with(module):
    for python in dict.fromkeys([sys.executable, "/usr/bin/python3"]):
        if os.path.exists(python) and subprocess.run(
                [python, "-c", f"import {module}"], capture_output=True).returncode == 0:
            return python
    return None


def main():
    module, arguments = sys.argv[1], sys.argv[2:]
    python = interpreter_with(module)
    if python is None:
        print(f"skipped: {module} is not installed (Debian package {PACKAGES[module]})")
        return 0
    return subprocess.run([python, "-m", module, *arguments]).returncode


if __name__ == "__main__":
    sys.exit(main())
