"""The module is built against the limited C API: one abi3 binary for every CPython 3.11+."""
import re
import shutil
import subprocess
import sysconfig
from pathlib import Path

import pytest

import shacl

LIMITED_API = "0x030B0000"


def test_module_file_is_abi3():
    assert Path(shacl.__file__).name == "shacl.abi3.so"


def limited_api_names():
    """Every identifier that Python.h declares when only the limited API is asked for."""
    include = Path(sysconfig.get_paths()["include"])
    compiler = shutil.which("cc") or shutil.which("gcc")
    if compiler is None or not (include / "Python.h").exists():
        pytest.skip("needs a C compiler and the Python headers")
    text = subprocess.run(
        [compiler, "-E", "-x", "c", f"-DPy_LIMITED_API={LIMITED_API}", f"-I{include}", "-"],
        input="#include <Python.h>\n", capture_output=True, text=True, check=True).stdout
    return set(re.findall(r"\b_?Py\w+", text))


def dynamic_symbols(which):
    """The symbols the module imports ("--undefined-only") or exports ("--defined-only")."""
    nm = shutil.which("nm")
    if nm is None:
        pytest.skip("needs nm")
    out = subprocess.run([nm, "-D", which, shacl.__file__],
                         capture_output=True, text=True, check=True).stdout
    return [line.split()[-1].split("@")[0] for line in out.splitlines() if line.strip()]


def python_symbols(which):
    """The Python symbols the module imports or exports."""
    return {s for s in dynamic_symbols(which) if re.match(r"_?Py", s)}


def test_only_limited_api_symbols_are_imported():
    imported = python_symbols("--undefined-only")
    assert "PyModuleDef_Init" in imported
    names = limited_api_names()
    assert "_PyObject_GetAttrId" not in names  # the check tells the APIs apart
    assert imported - names == set()


def test_the_init_function_is_the_one_python_symbol_exported():
    assert python_symbols("--defined-only") == {"PyInit_shacl"}



def test_the_init_function_is_the_only_symbol_exported():
    # The validator's C++ symbols stay inside the module: exported, they could clash with those of
    # another library loaded into the same process.
    assert dynamic_symbols("--defined-only") == ["PyInit_shacl"]
