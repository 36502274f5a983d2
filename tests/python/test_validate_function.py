"""The module function validate: compile the shapes file, refuse one without shapes, validate."""
import pytest

import shacl

EMPTY_SHAPES_MESSAGE = (
    "the shapes graph declares no shapes, so this would report that the data conforms without "
    "having checked anything. Note the argument order is validate(data, shapes). To validate "
    "against an empty shapes graph deliberately, use Shapes.from_file and check len() yourself.")


def test_a_shapes_file_without_shapes_is_refused_before_the_data_is_read(tmp_path):
    shapes = tmp_path / "shapes.ttl"
    shapes.write_text("<http://example.org/a> <http://example.org/p> 1 .")
    with pytest.raises(ValueError) as info:
        shacl.validate(tmp_path / "absent.ttl", shapes, inference="no such inference")
    assert info.value.args == (EMPTY_SHAPES_MESSAGE,)
    assert len(EMPTY_SHAPES_MESSAGE) == 267
    assert len(shacl.Shapes.from_file(shapes)) == 0


def test_shapes_errors_come_before_the_inference_name(tmp_path):
    shapes = tmp_path / "shapes.ttl"
    shapes.write_text("not turtle at all")
    with pytest.raises(ValueError) as info:
        shacl.validate(tmp_path / "absent.ttl", shapes, inference="owl")
    assert str(info.value).startswith("parse error: ")
    with pytest.raises(OSError) as info:
        shacl.validate(tmp_path / "absent.ttl", inference="owl")
    assert str(info.value).startswith(f"{tmp_path / 'absent.ttl'}: ")
