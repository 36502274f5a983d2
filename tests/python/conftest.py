"""Shared fixtures of the Python tests."""
import pytest

import shacl


@pytest.fixture
def empty_shapes():
    """A Shapes object with no compiled shape."""
    return shacl.Shapes.from_turtle("")
