"""The module's surface: classes, functions, docstrings and the execution step."""
import importlib
import importlib.util
import inspect
import sys
import weakref

import pytest

import shacl

CLASSES = [
    ("Shapes", "A compiled shapes graph, ready to validate against."),
    ("Report", "The outcome of a validation run."),
    ("Result", "One validation result."),
]
CLASS_NAMES = [name for name, _ in CLASSES]

Py_TPFLAGS_BASETYPE = 1 << 10


@pytest.mark.parametrize("name, summary", CLASSES)
def test_class_names_and_docstrings(name, summary):
    cls = getattr(shacl, name)
    assert cls.__module__ == "builtins"
    assert cls.__name__ == name
    assert cls.__qualname__ == name
    assert cls.__doc__.split("\n")[0] == summary
    assert cls.__text_signature__ is None


def test_report_and_result_docstrings_are_exact():
    assert shacl.Report.__doc__ == "The outcome of a validation run."
    assert shacl.Result.__doc__ == "One validation result."


def test_shapes_docstring_has_two_paragraphs_after_the_summary():
    paragraphs = [" ".join(p.split()) for p in shacl.Shapes.__doc__.split("\n\n")]
    assert len(paragraphs) == 3
    assert "shared across threads without a lock" in paragraphs[1]
    assert "only comparable within one store" in paragraphs[2]


@pytest.mark.parametrize("name", CLASS_NAMES)
def test_calling_a_class_is_refused(name):
    cls = getattr(shacl, name)
    message = f"cannot create 'builtins.{name}' instances"
    for create in (lambda: cls(), lambda: cls(1, key=2), lambda: cls.__new__(cls),
                   lambda: cls.__new__(cls, "ignored")):
        with pytest.raises(TypeError) as info:
            create()
        assert str(info.value) == message


@pytest.mark.parametrize("name", CLASS_NAMES)
def test_object_new_cannot_bypass_the_refusal(name):
    with pytest.raises(TypeError):
        object.__new__(getattr(shacl, name))


@pytest.mark.parametrize("name", CLASS_NAMES)
def test_classes_cannot_be_derived_from(name):
    with pytest.raises(TypeError, match="not an acceptable base type"):
        type("Derived", (getattr(shacl, name),), {})


@pytest.mark.parametrize("name", CLASS_NAMES)
def test_instances_have_no_dict_and_no_weak_references(name):
    cls = getattr(shacl, name)
    assert not cls.__flags__ & Py_TPFLAGS_BASETYPE
    assert cls.__dictoffset__ == 0
    assert cls.__weakrefoffset__ == 0
    assert "__dict__" not in dir(cls)


@pytest.mark.parametrize("name", CLASS_NAMES)
def test_classes_compare_hash_and_print_as_object_does(name):
    cls = getattr(shacl, name)
    assert cls.__eq__ is object.__eq__
    assert cls.__hash__ is object.__hash__
    assert cls.__str__ is object.__str__


@pytest.mark.parametrize("name", CLASS_NAMES)
def test_class_objects_cannot_be_changed(name):
    # Otherwise a replaced __new__ could make an instance that holds no value.
    cls = getattr(shacl, name)
    with pytest.raises(TypeError):
        cls.__new__ = lambda c: object.__new__(c)
    with pytest.raises(TypeError):
        cls.extra = 1
    with pytest.raises(TypeError):
        del cls.__doc__
    with pytest.raises(TypeError):
        cls()


# The module functions: signatures from their docstrings, the first line of the body, and what the
# call raises until the work exists.
FUNCTIONS = [
    ("validate",
     '(data_path, shapes_path=None, inference="none", max_results=None, allow_warnings=False)',
     "Validates `data_path` against `shapes_path` in one call."),
    ("rdfs_closure",
     '(text, base="http://shacl.example/data")',
     "The RDFS closure of a Turtle document, as Turtle."),
]


@pytest.mark.parametrize("name, signature, summary", FUNCTIONS)
def test_function_signature_and_docstring(name, signature, summary):
    function = getattr(shacl, name)
    assert function.__module__ == "shacl"
    assert function.__name__ == name
    assert str(inspect.signature(function)) == signature.replace('"', "'")
    assert function.__text_signature__ == signature
    assert function.__doc__.split("\n")[0] == summary
    for parameter in inspect.signature(function).parameters.values():
        assert parameter.kind is inspect.Parameter.POSITIONAL_OR_KEYWORD


SHAPES = ("@prefix sh: <http://www.w3.org/ns/shacl#> .\n"
          "<http://example.org/S> a sh:NodeShape ; sh:targetNode <http://example.org/x> .\n")


def test_functions_accept_every_parameter_by_position_and_by_keyword(tmp_path):
    shapes = tmp_path / "shapes.ttl"
    shapes.write_text(SHAPES)
    for call in (lambda: shacl.validate(str(shapes), str(shapes), "rdfs", 3, True),
                 lambda: shacl.validate(data_path=str(shapes), shapes_path=None, inference="none",
                                        max_results=None, allow_warnings=False)):
        assert isinstance(call(), shacl.Report)
    empty = shacl.rdfs_closure("")
    assert shacl.rdfs_closure("", "http://example.org/") == empty
    assert shacl.rdfs_closure(base="http://example.org/", text="") == empty


# Argument-count failures, in CPython's wording; they come before anything else.
ARGUMENT_ERRORS = [
    (lambda: shacl.validate(), "validate() missing 1 required positional argument: 'data_path'"),
    (lambda: shacl.validate(shapes_path="s"),
     "validate() missing 1 required positional argument: 'data_path'"),
    (lambda: shacl.validate(1, 2, 3, 4, 5, 6),
     "validate() takes from 1 to 5 positional arguments but 6 were given"),
    (lambda: shacl.validate("d", data_path="d"),
     "validate() got multiple values for argument 'data_path'"),
    (lambda: shacl.validate("d", shapes="s"),
     "validate() got an unexpected keyword argument 'shapes'"),
    (lambda: shacl.rdfs_closure(), "rdfs_closure() missing 1 required positional argument: 'text'"),
    (lambda: shacl.rdfs_closure("t", "b", "c"),
     "rdfs_closure() takes from 1 to 2 positional arguments but 3 were given"),
    (lambda: shacl.rdfs_closure("t", base="b", text="t"),
     "rdfs_closure() got multiple values for argument 'text'"),
    (lambda: shacl.rdfs_closure("t", **{"bäse": 1}),
     "rdfs_closure() got an unexpected keyword argument 'bäse'"),
]


@pytest.mark.parametrize("call, message", ARGUMENT_ERRORS)
def test_argument_count_errors(call, message):
    with pytest.raises(TypeError) as info:
        call()
    assert str(info.value) == message


def load_fresh_module(prepare=None):
    """Runs the execution step on a new module object, after `prepare` has seen it."""
    spec = importlib.util.spec_from_file_location("shacl", shacl.__file__)
    module = spec.loader.create_module(spec)
    if prepare is not None:
        prepare(module)
    spec.loader.exec_module(module)
    return module


def test_a_second_import_reuses_the_class_objects():
    fresh = load_fresh_module()
    assert fresh is not shacl
    assert fresh.__all__ == shacl.__all__
    for name in CLASS_NAMES:
        assert getattr(fresh, name) is getattr(shacl, name)
    assert fresh.validate is not shacl.validate
    assert fresh.validate.__self__ is fresh


def test_reimport_after_removal_from_sys_modules():
    saved = sys.modules.pop("shacl")
    try:
        again = importlib.import_module("shacl")
        assert again is not saved
        assert again.Shapes is saved.Shapes
        assert again.__version__ == "0.3.3"
    finally:
        sys.modules["shacl"] = saved


def test_an_existing_all_list_is_extended():
    fresh = load_fresh_module(lambda m: setattr(m, "__all__", ["before"]))
    assert fresh.__all__ == ["before", *shacl.__all__]


def test_an_all_that_is_not_a_list_fails_the_import():
    def prepare(module):
        module.__all__ = ("not", "a", "list")

    with pytest.raises(TypeError, match="'tuple' object is not an instance of 'list'"):
        load_fresh_module(prepare)


def test_module_docstring_is_four_sentences_on_free_threading():
    doc = " ".join(shacl.__doc__.split())
    assert doc.count(". ") + doc.endswith(".") == 4
    assert "`python3.14t`" in doc


@pytest.mark.parametrize("name", CLASS_NAMES)
def test_instances_take_no_new_attributes_nor_weak_references(name):
    probe = pytest.importorskip("_guard_probe")
    cls = getattr(shacl, name)
    before = sys.getrefcount(cls)
    instance = probe.new_instance(cls)
    assert type(instance) is cls
    with pytest.raises(AttributeError):
        instance.anything = 1
    with pytest.raises(TypeError):
        weakref.ref(instance)
    assert instance == instance and instance != probe.new_instance(cls)
    assert hash(instance) == object.__hash__(instance)
    assert str(instance) == repr(instance)
    del instance
    # Freeing an instance gives back its reference to the class.
    assert sys.getrefcount(cls) == before
