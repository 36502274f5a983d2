// Class membership over a data graph: a node is an instance of C when it has an rdf:type that
// is C or a class below C through rdfs:subClassOf in the same graph.
//
//   std::vector<TermId> closure = subclass_closure(graph, vocab, cls);   // cls first
//   class_instances(graph, vocab, cls, out);                           // unsorted, repeats
//   InstanceTest test = instance_test(graph, vocab, classes);
//   bool ok = test.accepts(graph, vocab, node);
#pragma once

#include <span>
#include <vector>

#include "src/store/graph.h"
#include "src/store/vocabulary.h"

namespace shacl {

// The class, then every class that reaches it through rdfs:subClassOf, each once, in the order
// of a depth-first walk (last found, first followed; subjects ascending).
std::vector<TermId> subclass_closure(const Graph& graph, const Vocabulary& vocab, TermId cls);

// subclass_closure appended to `out` (the earlier contents are not looked at); `worklist` is
// scratch space.
void append_subclass_closure(const Graph& graph, const Vocabulary& vocab, TermId cls,
                             std::vector<TermId>& out, std::vector<TermId>& worklist);

// Appends the subjects of (s rdf:type k) for every k of the closure of `cls`, closure order,
// subjects ascending per class. A node typed with two classes of the closure comes twice.
void class_instances(const Graph& graph, const Vocabulary& vocab, TermId cls,
                     std::vector<TermId>& out);

// Membership in the instances of any of several classes, tested through the node's own types:
// the same answer as a search in their class_instances, without listing them.
struct InstanceTest {
  std::vector<TermId> classes;  // the union of the closures, ascending, without repeats

  bool accepts(const Graph& graph, const Vocabulary& vocab, TermId node) const;
};

InstanceTest instance_test(const Graph& graph, const Vocabulary& vocab,
                           std::span<const TermId> classes);

// instance_test into `test`, reusing its buffer; `worklist` is scratch space.
void fill_instance_test(const Graph& graph, const Vocabulary& vocab,
                        std::span<const TermId> classes, InstanceTest& test,
                        std::vector<TermId>& worklist);

}  // namespace shacl
