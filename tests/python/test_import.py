"""The module imports and reports its version."""
import shacl


def test_version():
    assert shacl.__version__ == "0.3.3"
