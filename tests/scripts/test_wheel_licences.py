"""scripts/wheel_licences check on small wheels: the project's LICENSE and one licence per family
of bundled libraries, each in the dist-info and in RECORD, or the check fails naming what lacks."""
import subprocess
import sys
import zipfile
from pathlib import Path

import pytest

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "wheel_licences"
INFO = "shacl-1.0.dist-info"
LIBS = ["shacl.libs/libabsl_city-62976dd2.so.20220623.0.0",
        "shacl.libs/libabsl_hash-f374ff72.so.20220623.0.0",
        "shacl.libs/libre2-d7184d99.so.9.0.0"]
LICENCES = {f"{INFO}/licenses/LICENSE": "MIT", f"{INFO}/licenses/Abseil.txt": "Apache-2.0",
            f"{INFO}/licenses/RE2.txt": "BSD-3-clause"}


def wheel(tmp_path, libs, licences, unrecorded=()):
    path = tmp_path / "shacl-1.0-cp311-abi3-manylinux_2_36_x86_64.whl"
    files = {"shacl.abi3.so": "module", **{lib: "library" for lib in libs}, **licences}
    with zipfile.ZipFile(path, "w") as archive:
        for name, text in files.items():
            archive.writestr(name, text)
        archive.writestr(f"{INFO}/RECORD", "".join(
            f"{name},,\n" for name in files if name not in unrecorded) + f"{INFO}/RECORD,,\n")
    return path


def check(path):
    return subprocess.run([sys.executable, str(SCRIPT), "check", str(path)], capture_output=True,
                          text=True)


def without(name):
    return {k: v for k, v in LICENCES.items() if k != name}


@pytest.mark.parametrize("libs, licences, unrecorded, fault", [
    (LIBS, without(f"{INFO}/licenses/RE2.txt"), (), "lacks shacl-1.0.dist-info/licenses/RE2.txt"),
    (LIBS, without(f"{INFO}/licenses/LICENSE"), (), "lacks shacl-1.0.dist-info/licenses/LICENSE"),
    (LIBS, {**LICENCES, f"{INFO}/licenses/Abseil.txt": "\n"}, (), "licenses/Abseil.txt"),
    (LIBS, LICENCES, (f"{INFO}/licenses/RE2.txt",), "lacks shacl-1.0.dist-info/licenses/RE2.txt"),
    (LIBS + ["shacl.libs/libexpat-0123abcd.so.1"], LICENCES, (),
     "carries libexpat-0123abcd.so.1, whose licence is not named"),
], ids=["a library's licence missing", "the project's LICENSE missing", "an empty licence",
        "a licence outside RECORD", "a library with no licence named"])
def test_an_incomplete_wheel_fails(tmp_path, libs, licences, unrecorded, fault):
    done = check(wheel(tmp_path, libs, licences, unrecorded))
    assert done.returncode != 0
    assert fault in done.stderr


def test_a_complete_wheel_passes(tmp_path):
    done = check(wheel(tmp_path, LIBS, LICENCES))
    assert done.returncode == 0, done.stderr
    assert done.stdout.split(": ", 1)[1].split() == ["LICENSE,", "Abseil.txt,", "RE2.txt"]
