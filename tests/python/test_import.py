"""The module imports and reports its version and exports."""
import shacl


def test_version():
    assert shacl.__version__ == "0.3.3"


def test_all_lists_the_six_names_in_order():
    assert shacl.__all__ == [
        "Shapes", "Report", "Result", "validate", "rdfs_closure", "__version__"]
    assert all(hasattr(shacl, name) for name in shacl.__all__)
