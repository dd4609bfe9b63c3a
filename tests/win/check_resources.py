"""Checks a Windows program's resources as Windows reads them from its PE file: the version
(VS_VERSIONINFO, fixed part and strings) is the project's, the icon is there, and the manifest
runs the program as its invoker.

Usage: check_resources.py VERSION PROGRAM.exe..."""

import struct
import sys

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24


def resources(path):
    """{type id: [the bytes of each resource of that type]} from the file's resource section."""
    with open(path, "rb") as f:
        data = f.read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise AssertionError(path + ": not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    magic = struct.unpack_from("<H", data, pe + 24)[0]
    directories = pe + 24 + (112 if magic == 0x20B else 96)
    rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]  # the resource directory
    if rva == 0:
        raise AssertionError(path + ": no resources")
    table = pe + 24 + optional_size
    for i in range(sections):
        size, address, _, raw = struct.unpack_from("<IIII", data, table + 40 * i + 8)
        if address <= rva < address + size:
            base = raw + rva - address
            break
    else:
        raise AssertionError(path + ": the resource directory is in no section")

    def entries(offset):
        named, numbered = struct.unpack_from("<HH", data, base + offset + 12)
        for n in range(named + numbered):
            name, target = struct.unpack_from("<II", data, base + offset + 16 + 8 * n)
            yield name, target

    def leaves(target):
        if target & 0x80000000:
            for _, below in entries(target & 0x7FFFFFFF):
                yield from leaves(below)
        else:
            where, size = struct.unpack_from("<II", data, base + target)
            yield data[raw + where - address:raw + where - address + size]

    return {kind: list(leaves(target)) for kind, target in entries(0)}


def version_strings(block):
    """The StringFileInfo's values of a VS_VERSIONINFO, by their names."""
    text = block.decode("utf-16-le", errors="replace")
    found = {}
    for name in ("FileVersion", "ProductVersion", "ProductName", "OriginalFilename"):
        at = text.find(name + "\0")
        if at >= 0:
            rest = text[at + len(name) + 1:].lstrip("\0")
            found[name] = rest[:rest.find("\0")]
    return found


def check(path, version):
    found = resources(path)
    for kind, what in ((RT_VERSION, "version"), (RT_GROUP_ICON, "icon"), (RT_ICON, "icon image"),
                       (RT_MANIFEST, "manifest")):
        if not found.get(kind):
            raise AssertionError("%s: no %s resource" % (path, what))
    block = found[RT_VERSION][0]
    fixed = block.find(struct.pack("<I", 0xFEEF04BD))
    if fixed < 0:
        raise AssertionError(path + ": no VS_FIXEDFILEINFO")
    ms, ls = struct.unpack_from("<II", block, fixed + 8)
    major, minor, patch = (int(p) for p in version.split("."))
    if (ms, ls) != ((major << 16) | minor, patch << 16):
        raise AssertionError("%s: file version %d.%d.%d.%d, not %s"
                             % (path, ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF, version))
    strings = version_strings(block)
    for name in ("FileVersion", "ProductVersion"):
        if strings.get(name) != version:
            raise AssertionError("%s: %s is %r, not %s" % (path, name, strings.get(name), version))
    manifest = found[RT_MANIFEST][0].decode()
    if 'level="asInvoker"' not in manifest:
        raise AssertionError(path + ": the manifest does not say asInvoker")
    print("%s: version %s (%s), icon, manifest" % (path, version, strings.get("OriginalFilename")))


if __name__ == "__main__":
    for program in sys.argv[2:]:
        check(program, sys.argv[1])
