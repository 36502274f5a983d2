"""Arguments at the boundary: every parameter's converter, the exceptions it keeps, the note that
names the parameter, and the order in which arguments and names are checked."""
import os
import pathlib

import pytest

import shacl


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


class Text(str):
    pass


def callables(shapes):
    """Every callable: its name, the callable, and (parameter, converter kind) in order."""
    validation = [("inference", "text"), ("max_results", "index"), ("allow_warnings", "bool")]
    return [
        ("validate", shacl.validate,
         [("data_path", "path"), ("shapes_path", "path"), *validation]),
        ("rdfs_closure", shacl.rdfs_closure, [("text", "text"), ("base", "text")]),
        ("Shapes.from_file", shacl.Shapes.from_file, [("path", "path")]),
        ("Shapes.from_text", shacl.Shapes.from_text,
         [("text", "text"), ("format", "text"), ("base", "text")]),
        ("Shapes.from_turtle", shacl.Shapes.from_turtle, [("text", "text"), ("base", "text")]),
        ("Shapes.validate_text", shapes.validate_text,
         [("text", "text"), ("format", "text"), ("base", "text"), *validation]),
        ("Shapes.validate_turtle", shapes.validate_turtle,
         [("text", "text"), ("base", "text"), *validation]),
        ("Shapes.validate_file", shapes.validate_file, [("path", "path"), *validation]),
    ]


# A value each converter accepts, placed before the parameter under test.
GOOD = {"text": "", "path": "missing.ttl", "index": 1, "bool": False}

# Wrong values per converter kind: (value, exception type, exact message or None).
BAD = {
    "text": [
        (3, TypeError, "'int' object is not an instance of 'str'"),
        (None, TypeError, "'None' is not an instance of 'str'"),
        (b"turtle", TypeError, "'bytes' object is not an instance of 'str'"),
        ("\ud800", UnicodeEncodeError, None),
    ],
    "path": [
        (3, TypeError, "expected str, bytes or os.PathLike object, not int"),
        ("a\0b", ValueError, "embedded null byte"),
    ],
    "index": [
        (1.5, TypeError, "'float' object cannot be interpreted as an integer"),
        ("3", TypeError, "'str' object cannot be interpreted as an integer"),
        (-3, OverflowError, None),
        (-1, OverflowError, None),
        (2**64, OverflowError, None),
    ],
    "bool": [
        (1, TypeError, "'int' object is not an instance of 'bool'"),
        (0, TypeError, "'int' object is not an instance of 'bool'"),
        (None, TypeError, "'None' is not an instance of 'bool'"),
        ("yes", TypeError, "'str' object is not an instance of 'bool'"),
    ],
}


def conversion_cases(shapes):
    for name, call, parameters in callables(shapes):
        for position, (parameter, kind) in enumerate(parameters):
            good = [GOOD[k] for _, k in parameters[:position]]
            for value, exception, message in BAD[kind]:
                yield name, call, good, parameter, value, exception, message


def test_every_wrong_argument_keeps_its_exception_and_gets_the_note(empty_shapes):
    cases = list(conversion_cases(empty_shapes))
    assert len(cases) > 60
    for name, call, good, parameter, value, exception, message in cases:
        for how in ("positional", "keyword"):
            with pytest.raises(exception) as info:
                if how == "positional":
                    call(*good, value)
                else:
                    call(*good, **{parameter: value})
            where = f"{name}({parameter}={value!r}, {how})"
            assert type(info.value) is exception, where
            assert info.value.__notes__ == [f"while processing '{parameter}'"], where
            if message is not None:
                assert str(info.value) == message, where


def test_later_arguments_are_not_looked_at_after_a_failure(empty_shapes):
    with pytest.raises(TypeError) as info:
        empty_shapes.validate_text(3, format=None, max_results=-1)
    assert info.value.__notes__ == ["while processing 'text'"]
    with pytest.raises(OverflowError) as info:
        shacl.validate("d.ttl", None, "none", -1, 1)
    assert info.value.__notes__ == ["while processing 'max_results'"]


def test_argument_count_errors_come_before_any_conversion(empty_shapes):
    with pytest.raises(TypeError) as info:
        empty_shapes.validate_text(3, colour="red")
    assert str(info.value) == "Shapes.validate_text() got an unexpected keyword argument 'colour'"
    assert not hasattr(info.value, "__notes__")
    with pytest.raises(TypeError) as info:
        shacl.Shapes.from_text(3, "turtle", "b", "extra")
    assert str(info.value) == (
        "Shapes.from_text() takes from 1 to 3 positional arguments but 4 were given")
    with pytest.raises(TypeError) as info:
        shacl.Shapes.from_file()
    assert str(info.value) == "Shapes.from_file() missing 1 required positional argument: 'path'"


def accepted(call):
    """Whether the call got past argument conversion: whatever it raises carries no note."""
    try:
        call()
    except BaseException as error:  # the work may fail; conversion must not
        return not getattr(error, "__notes__", None)
    return True


class FakeNumpyBool:
    """Stands for numpy's bool type: converters recognise it by name and module."""

    def __init__(self, value):
        self.value = value

    def __bool__(self):
        return self.value


FakeNumpyBool.__name__ = FakeNumpyBool.__qualname__ = "bool_"
FakeNumpyBool.__module__ = "numpy"


def test_accepted_argument_types(empty_shapes, tmp_path):
    missing = tmp_path / "missing.ttl"
    for call in (
            lambda: shacl.Shapes.from_file(str(missing)),
            lambda: shacl.Shapes.from_file(os.fsencode(missing)),
            lambda: shacl.Shapes.from_file(pathlib.Path(missing)),
            lambda: shacl.Shapes.from_turtle(Text(""), base=Text("http://example.org/")),
            lambda: shacl.validate(missing, shapes_path=None),
            lambda: shacl.validate(missing, missing, "none", None, True),
            lambda: empty_shapes.validate_turtle("", max_results=Index(2)),
            lambda: empty_shapes.validate_turtle("", max_results=2**64 - 1),
            lambda: empty_shapes.validate_turtle("", max_results=True),
            lambda: empty_shapes.validate_turtle("", allow_warnings=FakeNumpyBool(True))):
        assert accepted(call)


def test_numpy_booleans_are_read_through_their_truth_value(empty_shapes):
    numpy = pytest.importorskip("numpy")
    for value in (numpy.True_, numpy.False_, numpy.bool_(1)):
        assert accepted(lambda: empty_shapes.validate_turtle("", allow_warnings=value))
    with pytest.raises(TypeError) as info:
        empty_shapes.validate_turtle("", allow_warnings=numpy.int64(1))
    assert info.value.__notes__ == ["while processing 'allow_warnings'"]


def test_a_numpy_boolean_without_a_truth_value_is_refused(empty_shapes):
    no_truth = type("bool_", (), {"__module__": "numpy"})
    with pytest.raises(TypeError) as info:
        empty_shapes.validate_turtle("", allow_warnings=no_truth())
    assert str(info.value) == "object of type 'bool_' does not define a '__bool__' conversion"
    assert info.value.__notes__ == ["while processing 'allow_warnings'"]

    def failing(_):
        raise ZeroDivisionError("no truth")

    broken = type("bool", (), {"__module__": "numpy", "__bool__": failing})
    with pytest.raises(ZeroDivisionError) as info:
        empty_shapes.validate_turtle("", allow_warnings=broken())
    assert info.value.__notes__ == ["while processing 'allow_warnings'"]


UNSUPPORTED_INPUT = "; use one of turtle, ntriples, nquads, trig, rdfxml, jsonld, n3"
UNKNOWN_INFERENCE = '; use "none", "rdfs", "rules" or "rules-iterated"'


@pytest.mark.parametrize("name, shown", [
    ("xml-ish", '"xml-ish"'), ("TURTLE2", '"turtle2"'), (" ttl", '" ttl"'), ("", '""'),
    ('q"\\', '"q\\"\\\\"'), ("tab\t", '"tab\\t"'),
])
def test_unknown_syntax_names_are_refused_with_the_name_quoted(empty_shapes, name, shown):
    for call in (lambda: shacl.Shapes.from_text("@@ not turtle", format=name),
                 lambda: empty_shapes.validate_text("", format=name, inference="owl")):
        with pytest.raises(ValueError) as info:
            call()
        assert str(info.value) == f"unsupported format {shown}{UNSUPPORTED_INPUT}"


@pytest.mark.parametrize("name, shown", [
    ("OWL", '"owl"'), (" rdfs", '" rdfs"'), ("rules iterated", '"rules iterated"'),
])
def test_unknown_inference_names_are_refused_with_the_name_quoted(empty_shapes, tmp_path, name,
                                                                  shown):
    message = f"unknown inference {shown}{UNKNOWN_INFERENCE}"
    for call in (lambda: empty_shapes.validate_text("", inference=name),
                 lambda: empty_shapes.validate_turtle("", inference=name),
                 lambda: empty_shapes.validate_file(tmp_path / "absent.ttl", inference=name)):
        with pytest.raises(ValueError) as info:
            call()
        assert str(info.value) == message
        assert not hasattr(info.value, "__notes__")


@pytest.mark.parametrize("name", ["none", "", "NONE", "rdfs", "RDFS", "rules", "Rules-Iterated",
                                  "RULES_ITERATED"])
def test_inference_names_are_accepted_in_any_ascii_case(empty_shapes, name):
    try:
        empty_shapes.validate_turtle("", inference=name)
    except BaseException as error:  # the work may fail; the name must not
        assert not str(error).startswith("unknown inference")


@pytest.mark.skipif(os.name != "posix", reason="file names of raw bytes are a POSIX matter")
@pytest.mark.parametrize("name, encoded", [(b"d\xff.ttl", "d%FF.ttl"),
                                           (b"caf\xe9 \xe2\x82.ttl", "caf%E9%20%E2%82.ttl"),
                                           ("caf\u00e9.ttl".encode(), "caf\u00e9.ttl")])
def test_a_file_name_that_is_not_utf8_is_escaped_in_its_base_iri(tmp_path, name, encoded):
    # A document with relative IRIs and one without: both load; relative IRIs resolve against
    # the file IRI with the bytes that are no UTF-8 character percent-encoded.
    path = os.fsencode(tmp_path) + b"/" + name
    with open(path, "w", encoding="utf-8") as out:
        out.write("@prefix sh: <http://www.w3.org/ns/shacl#> .\n"
                  "<#S> a sh:NodeShape ; sh:targetNode <#x> ; sh:class <#C> .\n")
    report = shacl.Shapes.from_file(path).validate_file(path)
    base = "file://" + os.fsencode(tmp_path).decode() + "/" + encoded
    assert [r.focus_node for r in report.results] == [f"<{base}#x>"]
    absolute = os.fsencode(tmp_path) + b"/absolute-" + name
    with open(absolute, "w", encoding="utf-8") as out:
        out.write("<http://e/s> <http://e/p> <http://e/o> .\n")
    assert len(shacl.Shapes.from_file(path).validate_file(absolute)) == 1  # the node target


@pytest.mark.skipif(os.name != "posix", reason="file names of raw bytes are a POSIX matter")
def test_a_path_that_is_not_utf8_is_named_in_its_error(empty_shapes, tmp_path):
    # Bytes paths are accepted, so an error quoting one must still become the ordinary exception;
    # its undecodable bytes show as U+FFFD.
    valid = tmp_path / "valid.ttl"
    valid.write_text("@prefix sh: <http://www.w3.org/ns/shacl#> .\n"
                     "<http://e/S> a sh:NodeShape ; sh:targetNode <http://e/x> .\n")
    shown = f"{tmp_path}/\ufffd"
    for name, exception, start in ((b"\xff.ttl", OSError, f"{shown}.ttl: "),
                                   (b"\xff.txt", ValueError,
                                    f"parse error: unknown RDF syntax for {shown}.txt")):
        path = os.fsencode(tmp_path) + b"/" + name
        for call in (lambda: shacl.Shapes.from_file(path),
                     lambda: shacl.Shapes.from_file(os.fsdecode(path)),
                     lambda: empty_shapes.validate_file(path),
                     lambda: shacl.validate(path),
                     lambda: shacl.validate(path, valid),
                     lambda: shacl.validate(valid, path)):
            with pytest.raises(exception) as info:
                call()
            assert type(info.value) is exception
            assert str(info.value).startswith(start), str(info.value)
