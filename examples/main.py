"""The main job: validate the sample bookshop catalogue against its shapes and print the report."""
from pathlib import Path

import shacl

HERE = Path(__file__).resolve().parent

shapes = shacl.Shapes.from_file(HERE / "shapes.ttl")
report = shapes.validate_file(HERE / "data.ttl")

print(f"{len(shapes)} shapes compiled from shapes.ttl; data.ttl gives {report!r}")
print()
for result in report.results:
    value = "" if result.value is None else f" = {result.value_plain}"
    path = "" if result.path is None else f" {result.path}"
    print(f"{result.severity}: {result.focus_node}{path}{value}")
    print(f"    {result.message} ({result.component})" if result.message else f"    {result.component}")
print()
print("The SHACL validation report:")
print(report.turtle)
