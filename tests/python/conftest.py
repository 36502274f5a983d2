"""Shared fixtures of the Python tests."""
import pytest

import shacl


@pytest.fixture
def empty_shapes():
    """A Shapes object with no compiled shape."""
    probe = pytest.importorskip("_guard_probe")
    return probe.new_instance(shacl.Shapes)
