"""The package's build backend (PEP 517, with PEP 660 for editable installs), written with the
standard library alone, so that `pip install ./python` needs nothing that is not already there:
no setuptools, no wheel, no download. It reads pyproject.toml and writes the wheel or the sdist
straight into the directory pip names, leaving nothing behind in the source tree.

A pure-Python wheel is a zip of the package and a .dist-info directory (METADATA, WHEEL,
RECORD, and the licence under licenses/); that is all this builds. The licence is the project's
LICENSE, at the top of the source tree (the directory above this package's), or beside
pyproject.toml in an sdist, which carries it there.
"""

from __future__ import annotations

import base64
import hashlib
import io
import os
import re
import sys
import tarfile
import time
import zipfile
from pathlib import Path
from typing import Any, Dict, List, Optional, Tuple

ROOT = Path(__file__).resolve().parent.parent
# Reproducible archives: the time of SOURCE_DATE_EPOCH where set, else the zip format's first day.
EPOCH = int(os.environ.get("SOURCE_DATE_EPOCH", "315532800"))
TAG = "py3-none-any"


def _project() -> Dict[str, Any]:
    # Checked by version, not by ImportError, so that a type checker reads only the branch of the
    # Python it checks for, whether or not tomli happens to be installed.
    if sys.version_info >= (3, 11):
        import tomllib
    else:  # older: get_requires_for_build_* asked pip for tomli
        import tomli as tomllib
    with open(ROOT / "pyproject.toml", "rb") as f:
        project: Dict[str, Any] = tomllib.load(f)["project"]
    return project


def _needs() -> List[str]:
    return [] if sys.version_info >= (3, 11) else ["tomli>=1.1"]


def get_requires_for_build_wheel(config_settings: Optional[Dict[str, Any]] = None) -> List[str]:
    return _needs()


def get_requires_for_build_sdist(config_settings: Optional[Dict[str, Any]] = None) -> List[str]:
    return _needs()


def get_requires_for_build_editable(
        config_settings: Optional[Dict[str, Any]] = None) -> List[str]:
    return _needs()


def _license() -> Path:
    """The project's LICENSE: beside pyproject.toml (an sdist), else at the top of the tree."""
    for candidate in (ROOT / "LICENSE", ROOT.parent / "LICENSE"):
        if candidate.is_file():
            return candidate
    raise FileNotFoundError(f"no LICENSE in {ROOT} or {ROOT.parent}: the package may not be "
                            "distributed without it")


def _name(project: Dict[str, Any]) -> str:
    return re.sub(r"[-_.]+", "_", project["name"]).lower()


def _metadata(project: Dict[str, Any]) -> str:
    lines = ["Metadata-Version: 2.1", f"Name: {project['name']}",
             f"Version: {project['version']}"]
    if "description" in project:
        lines.append(f"Summary: {project['description']}")
    license = project.get("license")
    if isinstance(license, dict):
        license = license.get("text")
    if license:
        lines.append(f"License: {license}")
    lines.append("License-File: LICENSE")
    if "requires-python" in project:
        lines.append(f"Requires-Python: {project['requires-python']}")
    for requirement in project.get("dependencies", []):
        lines.append(f"Requires-Dist: {requirement}")
    for classifier in project.get("classifiers", []):
        lines.append(f"Classifier: {classifier}")
    for label, url in project.get("urls", {}).items():
        lines.append(f"Project-URL: {label}, {url}")
    text = "\n".join(lines) + "\n"
    readme = project.get("readme")
    if readme:
        text += "Description-Content-Type: text/markdown\n\n"
        text += (ROOT / readme).read_text(encoding="utf-8")
    return text


def _package_files(project: Dict[str, Any]) -> List[Path]:
    """The package's files, relative to the source root: no caches."""
    package = ROOT / _name(project)
    return sorted(p.relative_to(ROOT) for p in package.rglob("*")
                  if p.is_file() and "__pycache__" not in p.parts and p.suffix != ".pyc")


def _dist_info(project: Dict[str, Any]) -> str:
    return f"{_name(project)}-{project['version']}.dist-info"


def _dist_info_files(project: Dict[str, Any]) -> List[Tuple[str, bytes]]:
    wheel = f"Wheel-Version: 1.0\nGenerator: paragon_backend\nRoot-Is-Purelib: true\nTag: {TAG}\n"
    info = _dist_info(project)
    return [(f"{info}/METADATA", _metadata(project).encode("utf-8")),
            (f"{info}/WHEEL", wheel.encode("ascii")),
            (f"{info}/licenses/LICENSE", _license().read_bytes())]


def _write_wheel(directory: str, entries: List[Tuple[str, bytes]],
                 project: Dict[str, Any]) -> str:
    """A wheel of the entries and the dist-info, with its RECORD; returns its file name."""
    entries = entries + _dist_info_files(project)
    record = f"{_dist_info(project)}/RECORD"
    rows = []
    for path, data in entries:
        digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
        rows.append(f"{path},sha256={digest},{len(data)}")
    rows.append(f"{record},,")
    entries.append((record, ("\n".join(rows) + "\n").encode("utf-8")))
    name = f"{_name(project)}-{project['version']}-{TAG}.whl"
    stamp = time.gmtime(max(EPOCH, 315532800))[:6]
    with zipfile.ZipFile(os.path.join(directory, name), "w", zipfile.ZIP_DEFLATED) as wheel:
        for path, data in entries:
            item = zipfile.ZipInfo(path, date_time=stamp)
            item.external_attr = 0o644 << 16
            item.compress_type = zipfile.ZIP_DEFLATED
            wheel.writestr(item, data)
    return name


def build_wheel(wheel_directory: str, config_settings: Optional[Dict[str, Any]] = None,
                metadata_directory: Optional[str] = None) -> str:
    project = _project()
    entries = [(p.as_posix(), (ROOT / p).read_bytes()) for p in _package_files(project)]
    return _write_wheel(wheel_directory, entries, project)


def build_editable(wheel_directory: str, config_settings: Optional[Dict[str, Any]] = None,
                   metadata_directory: Optional[str] = None) -> str:
    """A wheel whose only content is a .pth file naming this source tree: the package is
    imported from here, edits take effect at once."""
    project = _project()
    pth = (f"_{_name(project)}_editable.pth", (str(ROOT) + "\n").encode("utf-8"))
    return _write_wheel(wheel_directory, [pth], project)


def build_sdist(sdist_directory: str, config_settings: Optional[Dict[str, Any]] = None) -> str:
    project = _project()
    base = f"{_name(project)}-{project['version']}"
    files = [Path("pyproject.toml"), Path(project.get("readme", "README.md"))]
    files += sorted(p.relative_to(ROOT) for p in (ROOT / "backend").glob("*.py"))
    files += _package_files(project)
    name = f"{base}.tar.gz"

    def add(archive: tarfile.TarFile, path: str, data: bytes) -> None:
        item = tarfile.TarInfo(f"{base}/{path}")
        item.size, item.mtime, item.mode = len(data), EPOCH, 0o644
        archive.addfile(item, io.BytesIO(data))

    with tarfile.open(os.path.join(sdist_directory, name), "w:gz",
                      format=tarfile.PAX_FORMAT) as archive:
        for path in files:
            add(archive, path.as_posix(), (ROOT / path).read_bytes())
        add(archive, "LICENSE", _license().read_bytes())
        add(archive, "PKG-INFO", _metadata(project).encode("utf-8"))
    return name
