// Subclass closures and class instances over the graph's predicate-object rows.
#include "src/valueset/class_membership.h"

#include <algorithm>

#include "lib/util/hash_containers.h"
#include "src/valueset/value_set.h"

namespace shacl {
namespace {

// Closures are searched linearly while small; a large hierarchy gets a hash set beside.
constexpr size_t LINEAR_VISITED_LIMIT = 32;

}  // namespace

// Appends `cls` and then every class that reaches it through rdfs:subClassOf chains, searching
// depth-first from a worklist. Each class is added once, so a cycle in the hierarchy still ends.
// Entries of `out` before `start` are kept but not looked at when deciding what has been seen.
// `worklist` is reset here, so one buffer can be shared by successive calls.
void append_subclass_closure(const Graph& graph, const Vocabulary& vocab, TermId cls,
                             std::vector<TermId>& out, std::vector<TermId>& worklist) {
  const size_t start = out.size();
  out.push_back(cls);
  worklist.assign(1, cls);
  rdf::HashSet<TermId> visited;
  auto seen = [&](TermId c) {
    // While at most 32 classes have been appended, a linear search over them is enough. Past that,
    // the hash set is filled from them the first time it is needed, and from then on it answers
    // alone.
    if (out.size() - start <= LINEAR_VISITED_LIMIT) {
      return std::find(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), c) != out.end();
    }
    if (visited.empty())
      visited.insert(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
    return visited.contains(c);
  };
  while (!worklist.empty()) {
    TermId c = worklist.back();
    worklist.pop_back();
    for (const Triple& t : subjects_of(graph, vocab.rdfs_subClassOf, c)) {
      if (seen(t.subject)) continue;
      out.push_back(t.subject);
      // Once the hash set exists, it has to follow every new class, or later duplicates would slip
      // past `seen`.
      if (!visited.empty()) visited.insert(t.subject);
      worklist.push_back(t.subject);
    }
  }
}

// The result starts with `cls`, followed by its subclasses in the order they were found, not
// sorted.
std::vector<TermId> subclass_closure(const Graph& graph, const Vocabulary& vocab, TermId cls) {
  std::vector<TermId> result;
  std::vector<TermId> worklist;
  append_subclass_closure(graph, vocab, cls, result, worklist);
  return result;
}

// Appends to `out` without clearing it. A node typed with two classes of the closure is appended
// twice.
void class_instances(const Graph& graph, const Vocabulary& vocab, TermId cls,
                     std::vector<TermId>& out) {
  for (TermId k : subclass_closure(graph, vocab, cls)) {
    for (const Triple& t : subjects_of(graph, vocab.rdf_type, k)) out.push_back(t.subject);
  }
}

bool InstanceTest::accepts(const Graph& graph, const Vocabulary& vocab, TermId node) const {
  for (const Triple& t : scan_objects(graph, node, vocab.rdf_type)) {
    // binary_search needs `classes` ascending and without repeats, which is how fill_instance_test
    // leaves it.
    if (std::binary_search(classes.begin(), classes.end(), t.object)) return true;
  }
  return false;
}

void fill_instance_test(const Graph& graph, const Vocabulary& vocab,
                        std::span<const TermId> classes, InstanceTest& test,
                        std::vector<TermId>& worklist) {
  test.classes.clear();
  // Closures of different classes can overlap, so the concatenation is sorted and deduplicated
  // below. For example, with B subClassOf A, the classes {A, B} give A, B, B, which becomes {A,
  // B}.
  for (TermId cls : classes) append_subclass_closure(graph, vocab, cls, test.classes, worklist);
  std::sort(test.classes.begin(), test.classes.end());
  test.classes.erase(std::unique(test.classes.begin(), test.classes.end()), test.classes.end());
}

InstanceTest instance_test(const Graph& graph, const Vocabulary& vocab,
                           std::span<const TermId> classes) {
  InstanceTest test;
  std::vector<TermId> worklist;
  fill_instance_test(graph, vocab, classes, test, worklist);
  return test;
}

}  // namespace shacl
