"""Pass counts per suite, printed at the end of the run."""
from collections import Counter, defaultdict

_OUTCOMES = defaultdict(Counter)


def pytest_runtest_logreport(report):
    if "[" not in report.nodeid or "tests/conformance/" not in report.nodeid:
        return
    suite = report.nodeid.split("[", 1)[1].split("/", 1)[0]
    if report.when == "call" or (report.when == "setup" and report.outcome != "passed"):
        outcome = report.outcome
        if hasattr(report, "wasxfail"):
            outcome = "expected failures" if report.skipped else "unexpected passes"
        elif report.failed and str(report.longrepr).startswith("[XPASS(strict)]"):
            outcome = "unexpected passes"
        _OUTCOMES[suite][outcome] += 1


def pytest_terminal_summary(terminalreporter):
    if not _OUTCOMES:
        return
    terminalreporter.section("conformance")
    for suite, counts in sorted(_OUTCOMES.items()):
        total = sum(counts.values())
        parts = ", ".join(f"{n} {what}" for what, n in sorted(counts.items()))
        terminalreporter.write_line(f"{suite}: {total} tests: {parts}")
