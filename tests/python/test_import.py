"""The module imports and reports its version and exports."""
import shacl


def test_version():
    assert shacl.__version__ == "0.3.3"


def test_all_lists_the_six_names_in_order():
    assert shacl.__all__ == [
        "Shapes", "Report", "Result", "validate", "rdfs_closure", "__version__"]
    assert all(hasattr(shacl, name) for name in shacl.__all__)


def test_the_internal_failure_class_is_an_attribute_outside_all():
    failure = shacl.InternalFailure
    assert failure.__bases__ == (BaseException,)
    assert (failure.__module__, failure.__name__) == ("shacl", "InternalFailure")
    assert "InternalFailure" not in shacl.__all__
    assert not issubclass(failure, Exception)
