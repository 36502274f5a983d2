"""scripts/fetch_testsuites against local repositories: files and folders taken from the commits
the table names, the suites folder that is already there used as it is, nothing left half done."""
import os
import subprocess
import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
SCRIPT = ROOT / "scripts" / "fetch_testsuites"


def git(repo, *args):
    return subprocess.run(["git", "-C", str(repo), *args], check=True, capture_output=True,
                          text=True).stdout.strip()


def commit(repo, files, message):
    for name, text in files.items():
        path = repo / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    git(repo, "add", "-A")
    git(repo, "-c", "user.name=t", "-c", "user.email=t@example.org", "commit", "-q", "-m", message)
    return git(repo, "rev-parse", "HEAD")


@pytest.fixture
def upstream(tmp_path):
    """A repository w3c/tests with two commits; (git base, first commit, second commit)."""
    repo = tmp_path / "git" / "w3c" / "tests"
    repo.mkdir(parents=True)
    git(repo, "init", "-q", "-b", "main")
    first = commit(repo, {"suite/tests/manifest.ttl": "first manifest\n",
                          "suite/tests/core/a.ttl": "a, first\n",
                          "suite/README.md": "readme\n",
                          "other/big.ttl": "not wanted\n"}, "first")
    second = commit(repo, {"suite/tests/core/a.ttl": "a, second\n",
                           "rules/r.ttl": "a rule\n"}, "second")
    return f"file://{tmp_path / 'git'}", first, second


def run(tmp_path, base, rows, shared=None):
    table = tmp_path / "table.tsv"
    table.write_text("# folder, repository, commit, upstream path, local path\n" +
                     "".join("\t".join(row) + "\n" for row in rows))
    env = dict(os.environ, SHACL_SUITES_GIT=base)
    return subprocess.run(
        [sys.executable, str(SCRIPT), "--table", str(table), "--into", str(tmp_path / "suites"),
         "--cache", str(tmp_path / "cache"), "--shared", str(shared or tmp_path / "no-shared")],
        env=env, capture_output=True, text=True)


def files_under(folder):
    return {str(p.relative_to(folder)): p.read_text() for p in folder.rglob("*") if p.is_file()}


def test_folders_and_files_come_from_their_commits(tmp_path, upstream):
    base, first, second = upstream
    rows = [
        ("whole", "w3c/tests", first, "suite/tests", "tests"),
        ("whole", "w3c/tests", first, "suite/README.md", "README.md"),
        # File by file from two revisions, one moved into another folder.
        ("mixed", "w3c/tests", second, "suite/tests/core/a.ttl", "tests/core/a.ttl"),
        ("mixed", "w3c/tests", first, "suite/tests/manifest.ttl", "tests/manifest.ttl"),
        ("mixed", "w3c/tests", second, "rules/r.ttl", "tests/inference/r.ttl"),
    ]
    done = run(tmp_path, base, rows)
    assert done.returncode == 0, done.stderr
    suites = tmp_path / "suites"
    assert files_under(suites / "whole") == {
        "tests/manifest.ttl": "first manifest\n", "tests/core/a.ttl": "a, first\n",
        "README.md": "readme\n"}
    assert files_under(suites / "mixed") == {
        "tests/core/a.ttl": "a, second\n", "tests/manifest.ttl": "first manifest\n",
        "tests/inference/r.ttl": "a rule\n"}
    assert sorted(p.name for p in suites.iterdir()) == ["mixed", "whole"]


def test_a_shared_copy_is_used_and_nothing_fetched(tmp_path, upstream):
    _, first, _ = upstream
    shared = tmp_path / "shared"
    shared.mkdir()
    # An unreachable repository: any attempt to fetch would fail.
    done = run(tmp_path, "file:///nowhere", [("whole", "w3c/tests", first, "suite", "s")], shared)
    assert done.returncode == 0, done.stderr
    assert "nothing fetched" in done.stdout
    assert not (tmp_path / "suites").exists() and not (tmp_path / "cache").exists()


def test_a_fetched_suite_is_kept(tmp_path, upstream):
    _, first, _ = upstream
    kept = tmp_path / "suites" / "whole"
    kept.mkdir(parents=True)
    (kept / "mine.ttl").write_text("kept\n")
    done = run(tmp_path, "file:///nowhere", [("whole", "w3c/tests", first, "suite", "s")])
    assert done.returncode == 0, done.stderr
    assert files_under(kept) == {"mine.ttl": "kept\n"}


@pytest.mark.parametrize("row, fault", [
    (("bad", "w3c/tests", "0" * 40, "suite", "s"), "git fetch"),
    (("bad", "w3c/tests", None, "suite/missing.ttl", "m.ttl"), "has no suite/missing.ttl"),
    (("bad", "w3c/absent", None, "suite", "s"), "git clone"),
], ids=["unknown commit", "missing path", "missing repository"])
def test_a_failed_fetch_leaves_no_suite(tmp_path, upstream, row, fault):
    base, first, _ = upstream
    row = tuple(first if field is None else field for field in row)
    done = run(tmp_path, base, [row])
    assert done.returncode != 0
    assert fault in done.stderr
    assert not (tmp_path / "suites").exists()


def test_the_table_names_every_suite_folder_once_per_local_path():
    rows = [line.split("\t") for line in
            (ROOT / "tests/conformance/testsuites.tsv").read_text().splitlines()
            if line and not line.startswith("#")]
    assert all(len(row) == 5 and len(row[2]) == 40 for row in rows)
    assert {row[0] for row in rows} == {"shacl10", "shacl12-partial", "rdf-syntax",
                                        "sparql-query", "jsonld-toRdf", "n3"}
    locals_ = [(row[0], row[4]) for row in rows]
    assert len(locals_) == len(set(locals_))
