"""Signatures and docstrings of every callable: inspect.signature reads the text signature that
each docstring begins with; the bodies carry the texts the interface promises."""
import inspect

import pytest

import shacl

DATA_BASE = "http://shacl.example/data"
SHAPES_BASE = "http://shacl.example/shapes"
VALIDATION = "inference='none', max_results=None, allow_warnings=False"

# (callable, signature as inspect shows it, the docstring's first body line)
SIGNATURES = [
    (shacl.validate, f"(data_path, shapes_path=None, {VALIDATION})",
     "Validates `data_path` against `shapes_path` in one call."),
    (shacl.rdfs_closure, f"(text, base='{DATA_BASE}')",
     "The RDFS closure of a Turtle document, as Turtle."),
    (shacl.Shapes.from_file, "(path)",
     "Compiles a shapes graph from a file. The syntax is taken from the"),
    (shacl.Shapes.from_text, f"(text, format='turtle', base='{SHAPES_BASE}')",
     "Compiles a shapes graph from text in any supported format."),
    (shacl.Shapes.from_turtle, f"(text, base='{SHAPES_BASE}')",
     "Compiles a shapes graph from Turtle held in memory."),
    (shacl.Shapes.validate_text,
     f"(self, /, text, format='turtle', base='{DATA_BASE}', {VALIDATION})",
     "Validates a data graph held in memory, in any supported format."),
    (shacl.Shapes.validate_file, f"(self, /, path, {VALIDATION})",
     "Validates a data graph read from a file."),
    (shacl.Shapes.validate_turtle, f"(self, /, text, base='{DATA_BASE}', {VALIDATION})",
     "Validates a data graph held in memory as Turtle."),
]


@pytest.mark.parametrize("function, signature, summary", SIGNATURES,
                         ids=[s[0].__qualname__ for s in SIGNATURES])
def test_signature_and_summary(function, signature, summary):
    assert str(inspect.signature(function)) == signature
    # A method's self ($self in the text signature) is positional-only; nothing else is.
    for parameter in inspect.signature(function).parameters.values():
        if parameter.name == "self":
            continue
        assert parameter.kind is inspect.Parameter.POSITIONAL_OR_KEYWORD
    assert function.__doc__.split("\n")[0] == summary
    # The body starts right after the signature block.
    assert "--" not in function.__doc__.split("\n")[0]


def test_bound_methods_drop_self(empty_shapes):
    assert str(inspect.signature(empty_shapes.validate_file)) == f"(path, {VALIDATION})"


def test_static_methods_belong_to_the_class():
    assert isinstance(vars(shacl.Shapes)["from_file"], staticmethod)
    assert not isinstance(vars(shacl.Shapes)["validate_file"], staticmethod)


def test_methods_enter_the_class_in_declaration_order():
    names = [n for n in vars(shacl.Shapes) if n.startswith(("from_", "validate_"))]
    assert names == ["from_file", "from_turtle", "from_text", "validate_text", "validate_file",
                     "validate_turtle"]


def flat(text):
    return " ".join(text.split())


EXACT_BODIES = [
    (shacl.Shapes.from_file,
     "Compiles a shapes graph from a file. The syntax is taken from the\n"
     "extension: `.ttl`, `.nt`, `.nq`, `.trig`, `.rdf`."),
    (shacl.Shapes.from_turtle,
     "Compiles a shapes graph from Turtle held in memory.\n\n"
     "`base` resolves relative IRIs, including the `<>` that a self-describing\n"
     "document uses to refer to itself."),
    (shacl.Shapes.validate_turtle, "Validates a data graph held in memory as Turtle."),
]


@pytest.mark.parametrize("function, body", EXACT_BODIES)
def test_docstrings_given_word_for_word(function, body):
    assert function.__doc__ == body


# Docstrings whose content is promised sentence by sentence: phrases each must hold.
PHRASES = [
    (shacl.Shapes.from_text, ["general form of `from_turtle`", "not Turtle",
                              "another Python RDF library", "cheapest"]),
    (shacl.Shapes.validate_text, ['"none" (the default) or "rdfs"', "off by default",
                                  "`sh:closed` shape starts seeing inferred predicates"]),
    (shacl.Shapes.validate_file, ['"none" (the default) or "rdfs"', "`Shapes.validate_text`"]),
    (shacl.validate, ["compiling the shapes and validating once", "Use `Shapes` directly",
                      "same shapes are reused"]),
    (shacl.rdfs_closure, ["validate with inference \"none\"", "two implementations to disagree",
                          "six that add triples", "`rdfs:Resource`"]),
]


@pytest.mark.parametrize("function, phrases", PHRASES)
def test_docstrings_say_what_they_promise(function, phrases):
    for phrase in phrases:
        assert phrase in flat(function.__doc__), phrase
