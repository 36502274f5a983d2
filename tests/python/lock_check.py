"""Whether a call lets other Python threads run: it runs on a second thread while this one
records timestamps; a call that held the interpreter lock throughout leaves no timestamp
inside it."""
import threading
import time


def ticks_inside(call):
    """Runs `call()` on another thread; returns the number of this thread's ticks that fall in
    the middle half of the call, and the call's result."""
    span = {}

    def timed():
        span["start"] = time.perf_counter()
        span["result"] = call()
        span["end"] = time.perf_counter()

    worker = threading.Thread(target=timed)
    ticks = []
    worker.start()
    while worker.is_alive():
        ticks.append(time.perf_counter())
    worker.join()
    start, end = span["start"], span["end"]
    quarter = (end - start) / 4
    return sum(start + quarter < t < end - quarter for t in ticks), span["result"]
