"""The main job, until validation lands: import the module and show what it offers."""
import shacl

print("shacl", shacl.__version__)
print("exports:", ", ".join(getattr(shacl, "__all__", [])))
