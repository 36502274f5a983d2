// _rdf_probe: a test-only extension module that lends pytest the project's Turtle and N-Triples
// parsers and its graph isomorphism, so that the conformance runners can read manifests and
// compare report graphs without an RDF library of their own.
//
//   parse(text, syntax, base) -> [(s, p, o), ...]   terms in N-Triples syntax; syntax "turtle"
//                                                  or "ntriples"; blank nodes relabelled b0, b1,
//                                                  ... in order of appearance; graph names dropped
//   isomorphic(a, b) -> bool                        two such lists, equal up to blank-node names
#include <Python.h>

#include <string>
#include <utility>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "lib/io/turtle/parsers.h"
#include "lib/term/isomorphism.h"
#include "lib/term/ntriples_text.h"
#include "lib/util/str_cat.h"
#include "src/python/guard.h"
#include "src/python/text.h"

namespace {

using shacl::python::call_guard;
using shacl::python::new_str;
using shacl::python::Outcome;

// Gives every blank node of one document a label that N-Triples can write.
class Relabel {
 public:
  rdf::RdfTerm operator()(const rdf::RdfTerm& term) {
    if (term.is_blank()) {
      auto [it, added] = labels_.try_emplace(term.blank().label, "");
      if (added) it->second = rdf::str_cat("b", labels_.size() - 1);
      return rdf::make_blank(it->second);
    }
    if (term.is_triple()) {
      const rdf::TripleParts& parts = *term.triple().parts;
      rdf::RdfTerm subject = (*this)(parts.subject);
      rdf::RdfTerm object = (*this)(parts.object);
      return rdf::make_triple(std::move(subject), parts.predicate, std::move(object));
    }
    return term;
  }

 private:
  absl::flat_hash_map<std::string, std::string> labels_;
};

PyObject* triple_tuple(const rdf::RdfTerm& s, const rdf::RdfTerm& p, const rdf::RdfTerm& o) {
  PyObject* tuple = PyTuple_New(3);
  if (tuple == nullptr) return nullptr;
  PyTuple_SetItem(tuple, 0, new_str(rdf::ntriples_text(s)));
  PyTuple_SetItem(tuple, 1, new_str(rdf::ntriples_text(p)));
  PyTuple_SetItem(tuple, 2, new_str(rdf::ntriples_text(o)));
  return tuple;
}

std::expected<std::vector<rdf::RdfTriple>, std::string> parse_document(std::string_view text,
                                                                       std::string_view syntax,
                                                                       std::string_view base) {
  std::vector<rdf::RdfTriple> triples;
  Relabel relabel;
  auto sink = [&](const rdf::RdfTerm& s, const rdf::RdfTerm& p, const rdf::RdfTerm& o,
                  const rdf::RdfTerm*) {
    triples.push_back({relabel(s), p, relabel(o)});
  };
  rdf::io::ParseResult parsed;
  if (syntax == "turtle") {
    parsed = rdf::io::parse_turtle(text, base, sink);
  } else if (syntax == "ntriples") {
    parsed = rdf::io::parse_ntriples(text, base, sink);
  } else {
    return std::unexpected(rdf::str_cat("unknown syntax ", syntax));
  }
  if (!parsed) return std::unexpected(parsed.error().message());
  return triples;
}

PyObject* parse(PyObject*, PyObject* args) {
  return call_guard([&]() -> Outcome {
    const char* text = nullptr;
    const char* syntax = nullptr;
    const char* base = nullptr;
    if (!PyArg_ParseTuple(args, "sss", &text, &syntax, &base)) return nullptr;
    auto triples = parse_document(text, syntax, base);
    if (!triples) return std::unexpected(shacl::python::make_value_error(triples.error()));
    PyObject* list = PyList_New(0);
    for (const rdf::RdfTriple& t : *triples) {
      PyObject* tuple = triple_tuple(t.subject, t.predicate, t.object);
      if (tuple == nullptr || PyList_Append(list, tuple) < 0) {
        Py_XDECREF(tuple);
        Py_DECREF(list);
        return nullptr;
      }
      Py_DECREF(tuple);
    }
    return list;
  });
}

// The triples of a list of (s, p, o) N-Triples term texts.
std::expected<std::vector<rdf::RdfTriple>, std::string> read_triples(PyObject* list) {
  std::string document;
  PyObject* iterator = PyObject_GetIter(list);
  if (iterator == nullptr) return std::unexpected("not iterable");
  while (PyObject* item = PyIter_Next(iterator)) {
    for (Py_ssize_t i = 0; i < 3; ++i) {
      std::string term;
      PyObject* part = PySequence_GetItem(item, i);
      bool ok = shacl::python::read_str(part, term);
      Py_XDECREF(part);
      if (!ok) {
        PyErr_Clear();
        Py_DECREF(item);
        Py_DECREF(iterator);
        return std::unexpected("a triple is not three str terms");
      }
      rdf::str_append(document, term, i < 2 ? " " : " .\n");
    }
    Py_DECREF(item);
  }
  Py_DECREF(iterator);
  return parse_document(document, "ntriples", "");
}

PyObject* isomorphic(PyObject*, PyObject* args) {
  return call_guard([&]() -> Outcome {
    PyObject* a = nullptr;
    PyObject* b = nullptr;
    if (!PyArg_ParseTuple(args, "OO", &a, &b)) return nullptr;
    auto left = read_triples(a);
    if (!left) return std::unexpected(shacl::python::make_value_error(left.error()));
    auto right = read_triples(b);
    if (!right) return std::unexpected(shacl::python::make_value_error(right.error()));
    return PyBool_FromLong(rdf::isomorphic(*left, *right));
  });
}

PyMethodDef PROBE_FUNCTIONS[] = {
    {"parse", parse, METH_VARARGS, nullptr},
    {"isomorphic", isomorphic, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef PROBE_DEFINITION = {
    PyModuleDef_HEAD_INIT,
    "_rdf_probe",
    nullptr,
    0,
    PROBE_FUNCTIONS,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit__rdf_probe(void) { return PyModule_Create(&PROBE_DEFINITION); }
