"""The Shapes class: length, truth value and repr."""


def test_an_empty_shape_set_has_length_zero_and_is_false(empty_shapes):
    assert len(empty_shapes) == 0
    assert not empty_shapes
    assert repr(empty_shapes) == "<Shapes 0 compiled>"
    assert str(empty_shapes) == repr(empty_shapes)
