#!/usr/bin/env python3
"""Reads the manifest out of a built program as Windows does (resource RT_MANIFEST, ID 1, parsed as XML
with namespaces) and checks that every setting the program relies on sits at the element path Windows reads:
a misnamed or misplaced element is ignored by Windows without a word, and fails here.
Usage: check_manifest.py PROGRAM VERSION"""
import struct
import sys
import xml.etree.ElementTree as ElementTree

RT_MANIFEST = 24
CREATEPROCESS_MANIFEST_RESOURCE_ID = 1
RESOURCE_DIRECTORY_INDEX = 2

NS = {
    "asmv1": "urn:schemas-microsoft-com:asm.v1",
    "asmv3": "urn:schemas-microsoft-com:asm.v3",
    "ws2005": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
    "ws2016": "http://schemas.microsoft.com/SMI/2016/WindowsSettings",
    "compat": "urn:schemas-microsoft-com:compatibility.v1",
}
# What Windows reads under application/windowsSettings, and nothing else may stand there.
KNOWN_WINDOWS_SETTINGS = {
    "{%s}dpiAware" % NS["ws2005"],
    "{%s}dpiAwareness" % NS["ws2016"],
    "{%s}longPathAware" % NS["ws2016"],
}
WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"


def manifest_of(image: bytes) -> bytes:
    """The data of resource RT_MANIFEST / 1 (any language), found through the PE resource directory."""
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE image")
    sections, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", image, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    resources_rva = struct.unpack_from("<I", image, directories + 8 * RESOURCE_DIRECTORY_INDEX)[0]
    section_table = optional + optional_size

    def file_offset(rva):
        for i in range(sections):
            virtual_size, virtual_address, raw_size, raw_offset = struct.unpack_from("<IIII", image, section_table + 40 * i + 8)
            if virtual_address <= rva < virtual_address + max(virtual_size, raw_size):
                return rva - virtual_address + raw_offset
        raise ValueError("RVA %#x lies in no section" % rva)

    base = file_offset(resources_rva)

    def entry(directory, wanted):
        named, numbered = struct.unpack_from("<HH", image, base + directory + 12)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", image, base + directory + 16 + 8 * i)
            if wanted is None or (not name & 0x80000000 and name == wanted):
                return target
        raise LookupError("no resource entry %s" % wanted)

    languages = entry(entry(0, RT_MANIFEST) & 0x7FFFFFFF, CREATEPROCESS_MANIFEST_RESOURCE_ID) & 0x7FFFFFFF
    data_rva, size = struct.unpack_from("<II", image, base + entry(languages, None))
    start = file_offset(data_rva)
    return image[start:start + size]


def main(program, version):
    with open(program, "rb") as f:
        root = ElementTree.fromstring(manifest_of(f.read()))
    failures = []

    def expect(condition, what):
        print(("ok: " if condition else "wrong: ") + what)
        if not condition:
            failures.append(what)

    def text(path):
        element = root.find(path, NS)
        return None if element is None or element.text is None else element.text.strip()

    expect(root.tag == "{%s}assembly" % NS["asmv1"] and root.get("manifestVersion") == "1.0", "an asm.v1 assembly, version 1.0")
    identity = root.find("asmv1:assemblyIdentity", NS)
    expect(identity is not None and identity.get("version") == version, "the assembly's version is " + version)
    controls = root.find("asmv1:dependency/asmv1:dependentAssembly/asmv1:assemblyIdentity", NS)
    expect(controls is not None and controls.get("name") == "Microsoft.Windows.Common-Controls"
           and controls.get("version") == "6.0.0.0", "common controls version 6")
    level = root.find("asmv3:trustInfo/asmv3:security/asmv3:requestedPrivileges/asmv3:requestedExecutionLevel", NS)
    expect(level is not None and level.get("level") == "requireAdministrator", "runs as administrator")

    settings = root.find("asmv3:application/asmv3:windowsSettings", NS)
    expect(settings is not None, "application/windowsSettings, as Windows reads it")
    if settings is not None:
        unknown = [child.tag for child in settings if child.tag not in KNOWN_WINDOWS_SETTINGS]
        expect(not unknown, "nothing under windowsSettings that Windows ignores: %s" % (unknown or "none"))
    awareness = text("asmv3:application/asmv3:windowsSettings/ws2016:dpiAwareness")
    expect(awareness is not None and awareness.split(",")[0].strip().lower() == "permonitorv2",
           "per-monitor (v2) DPI awareness first: %r" % awareness)
    expect((text("asmv3:application/asmv3:windowsSettings/ws2005:dpiAware") or "").lower() == "true",
           "system DPI awareness for Windows before 10 version 1607")
    expect((text("asmv3:application/asmv3:windowsSettings/ws2016:longPathAware") or "").lower() == "true",
           "long paths")
    supported = [os.get("Id") for os in root.findall("compat:compatibility/compat:application/compat:supportedOS", NS)]
    expect(WINDOWS_10 in supported, "Windows 10 and 11 among the supported systems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
