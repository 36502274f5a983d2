"""The call guard, pending exceptions and the interpreter-lock helpers, driven through the
test-only _guard_probe module built beside shacl."""
import threading
import time

import pytest

import shacl

probe = pytest.importorskip("_guard_probe")


def internal_failure_of(call, *args):
    with pytest.raises(BaseException) as info:
        call(*args)
    return info.value


# Error kinds (by code) and the Python exception each becomes: Io keeps the bare message, every
# other kind shows its full text with the kind's words in front.
ERRORS = [
    (0, OSError, "data.ttl: No such file or directory"),
    (1, ValueError, "parse error: data.ttl: No such file or directory"),
    (2, ValueError, "invalid shapes graph: data.ttl: No such file or directory"),
    (3, ValueError, "SPARQL error: data.ttl: No such file or directory"),
    (4, ValueError, "inference limit exceeded: data.ttl: No such file or directory"),
    (5, ValueError, "recursion limit exceeded: data.ttl: No such file or directory"),
]


@pytest.mark.parametrize("kind, exception, text", ERRORS)
def test_errors_become_python_exceptions(kind, exception, text):
    with pytest.raises(exception) as info:
        probe.raise_error(kind, "data.ttl: No such file or directory")
    assert type(info.value) is exception
    assert info.value.args == (text,)


def test_an_os_error_is_made_from_its_one_text():
    with pytest.raises(OSError) as info:
        probe.raise_error(0, "x: gone")
    assert info.value.errno is None
    assert not str(info.value).startswith("I/O error")


def test_not_implemented_error_carries_its_text():
    with pytest.raises(NotImplementedError) as info:
        probe.raise_not_implemented("rules are not built yet")
    assert info.value.args == ("rules are not built yet",)


def test_bad_alloc_becomes_memory_error():
    with pytest.raises(MemoryError):
        probe.raise_bad_alloc()


# Every other C++ exception becomes the internal failure, with the exception's text.
INTERNAL_FAILURES = [
    (probe.raise_internal_failure, ("store id 7 out of range",), "store id 7 out of range"),
    (probe.raise_std_exception, ("vector::at",), "vector::at"),
    (probe.raise_unknown, (), "an unknown C++ exception reached the Python boundary"),
    (probe.bad_text, (), "a text for Python is not valid UTF-8"),
]


@pytest.mark.parametrize("call, args, text", INTERNAL_FAILURES)
def test_escaping_exceptions_become_the_internal_failure(call, args, text):
    failure = internal_failure_of(call, *args)
    assert type(failure) is shacl.InternalFailure
    assert str(failure) == text


def test_the_internal_failure_is_caught_by_its_name():
    try:
        probe.fail_without_lock()
    except shacl.InternalFailure as failure:
        assert str(failure) == "failed without the lock"
    else:
        pytest.fail("no internal failure raised")


def test_the_internal_failure_is_not_caught_as_exception():
    caught = None
    try:
        try:
            probe.raise_internal_failure("broken")
        except Exception:  # must not catch it
            caught = "Exception"
    except BaseException as failure:
        caught = type(failure)
    assert caught is not None and caught != "Exception"
    assert caught is type(internal_failure_of(probe.raise_unknown))


def test_the_lock_marker_counts_guarded_calls():
    assert probe.lock_depth() == 1


def test_work_without_the_lock_lets_other_threads_run():
    outcome = {}
    worker = threading.Thread(target=lambda: outcome.update(result=probe.wait_without_lock(5.0)))
    worker.start()
    deadline = time.monotonic() + 5.0
    while not probe.is_waiting() and time.monotonic() < deadline:
        time.sleep(0.001)
    probe.set_flag()
    worker.join()
    seen, depth_while_released = outcome["result"]
    assert seen, "the waiting thread still held the interpreter lock"
    assert depth_while_released == 0
    assert probe.lock_depth() == 1


def test_a_failure_without_the_lock_retakes_it_first():
    failure = internal_failure_of(probe.fail_without_lock)
    assert str(failure) == "failed without the lock"
    assert probe.lock_depth() == 1
    # The interpreter is whole: other threads still run.
    results = []
    worker = threading.Thread(target=lambda: results.append(probe.lock_depth()))
    worker.start()
    worker.join()
    assert results == [1]
