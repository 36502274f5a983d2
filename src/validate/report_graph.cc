// Writing results, their details and their paths into the report graph.
#include "src/validate/report_graph.h"

#include <algorithm>
#include <string>
#include <vector>

#include "lib/util/hash_containers.h"
#include "lib/util/str_cat.h"
#include "lib/util/threads.h"
#include "oneapi/tbb/parallel_for.h"
#include "oneapi/tbb/task_arena.h"
#include "src/store/term_export.h"
#include "src/validate/records.h"

namespace shacl {
namespace {

using rdf::RdfTerm;
using rdf::RdfTriple;

// Results are written in batches of this many, their triples then added to the graph in order.
constexpr size_t BATCH_RESULTS = 256;

// The result nodes a result takes: its own and those of its details, depth first.
uint64_t result_nodes(const ValidationResult& r) {
  uint64_t n = 1;
  for (const ValidationResult& d : r.details) n += result_nodes(d);
  return n;
}

// Writes results as triples, in the order the report inserts them, into `out`; result nodes
// are numbered from `counter`.
class ReportWriter {
 public:
  ReportWriter(const ReportSource& source, std::vector<RdfTriple>& out, uint64_t counter)
      : src_(source), out_(out), result_counter_(counter) {}

  RdfTerm new_result_node() { return rdf::make_blank(rdf::str_cat("r", result_counter_++)); }

  // Terms recur from result to result (the vocabulary, shapes, components), so each id is
  // exported once.
  const RdfTerm& term(TermId id) {
    auto it = exported_.find(id);
    if (it == exported_.end()) it = exported_.emplace(id, export_term(src_.store, id)).first;
    return it->second;
  }
  void insert(const RdfTerm& s, TermId p, RdfTerm o) {
    out_.push_back(rdf::RdfTriple{s, term(p), std::move(o)});
  }

  RdfTerm write_result(const ValidationResult& r, const RdfTerm& parent, TermId predicate) {
    const Vocabulary& v = src_.vocabulary;
    RdfTerm n = new_result_node();
    insert(parent, predicate, n);
    insert(n, v.rdf_type, term(v.sh_ValidationResult));
    insert(n, v.sh_focusNode, term(r.focus_node));
    insert(n, v.sh_resultSeverity, term(r.severity));
    insert(n, v.sh_sourceConstraintComponent, term(r.component));
    if (r.value) insert(n, v.sh_value, term(*r.value));
    if (r.source_shape) insert(n, v.sh_sourceShape, term(*r.source_shape));
    if (r.source_constraint) insert(n, v.sh_sourceConstraint, term(*r.source_constraint));
    if (r.path) insert(n, v.sh_resultPath, write_result_path(r, n.blank().label));
    for (TermId m : r.messages) insert(n, v.sh_resultMessage, term(m));
    for (const ValidationResult& d : r.details) write_result(d, n, v.sh_detail);
    return n;
  }

 private:
  RdfTerm new_path_node() { return rdf::make_blank(rdf::str_cat(label_, "_p", path_counter_++)); }

  RdfTerm write_result_path(const ValidationResult& r, const std::string& label) {
    label_ = label;
    path_counter_ = 0;
    copies_.clear();
    if (r.source_shape) {
      if (auto id = find_shape(src_.shape_set, *r.source_shape)) {
        const Shape& shape = src_.shape_set.shapes[*id];
        if (shape.path) return write_path(*shape.path);
      }
    }
    return copy_shapes_node(*r.path, 0);
  }

  RdfTerm write_path(const Path& path) {
    const Vocabulary& v = src_.vocabulary;
    switch (path.kind) {
      case PathKind::Predicate:
        return term(path.iri);
      case PathKind::Inverse:
        return write_unary_path(path.inner(), v.sh_inversePath);
      case PathKind::ZeroOrMore:
        return write_unary_path(path.inner(), v.sh_zeroOrMorePath);
      case PathKind::OneOrMore:
        return write_unary_path(path.inner(), v.sh_oneOrMorePath);
      case PathKind::ZeroOrOne:
        return write_unary_path(path.inner(), v.sh_zeroOrOnePath);
      case PathKind::Sequence:
        return write_path_list(path.steps);
      case PathKind::Alternative: {
        RdfTerm list = write_path_list(path.steps);
        RdfTerm a = new_path_node();
        insert(a, v.sh_alternativePath, std::move(list));
        return a;
      }
    }
    internal_failure("a path of unknown kind");
  }

  RdfTerm write_unary_path(const Path& inner, TermId predicate) {
    RdfTerm i = write_path(inner);
    RdfTerm m = new_path_node();
    insert(m, predicate, std::move(i));
    return m;
  }

  RdfTerm write_path_list(const std::vector<Path>& members) {
    const Vocabulary& v = src_.vocabulary;
    RdfTerm head = term(v.rdf_nil);
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
      RdfTerm t = write_path(*it);
      RdfTerm c = new_path_node();
      insert(c, v.rdf_first, std::move(t));
      insert(c, v.rdf_rest, std::move(head));
      head = std::move(c);
    }
    return head;
  }

  // A blank node of the shapes graph is copied once per result: shared or cyclic structure
  // links to the same copy instead of being expanded again.
  RdfTerm copy_shapes_node(TermId node, uint32_t depth) {
    if (depth >= PATH_COPY_MAX_DEPTH || !term_record(src_.store, node).is_blank()) {
      return term(node);
    }
    if (auto it = copies_.find(node); it != copies_.end()) return it->second;
    RdfTerm b = new_path_node();
    copies_.emplace(node, b);
    for (const Triple& t : rows_of(src_.shapes_graph, GraphCopy::Spo, node)) {
      RdfTerm o = copy_shapes_node(t.object, depth + 1);
      insert(b, t.predicate, std::move(o));
    }
    return b;
  }

  const ReportSource& src_;
  std::vector<RdfTriple>& out_;
  uint64_t result_counter_;
  std::string label_;
  uint64_t path_counter_ = 0;
  rdf::HashMap<TermId, RdfTerm> copies_;
  rdf::HashMap<TermId, RdfTerm> exported_;
};

}  // namespace

rdf::TextGraph build_report_graph(std::span<const ValidationResult> results, bool conforms,
                                  bool allow_warnings, const ReportSource& source, uint32_t threads,
                                  rdf::TextPool texts) {
  const Vocabulary& v = source.vocabulary;
  rdf::TextGraphBuilder graph(std::move(texts));
  std::vector<RdfTriple> head;
  ReportWriter writer(source, head, 0);
  const RdfTerm report = writer.new_result_node();
  writer.insert(report, v.rdf_type, writer.term(v.sh_ValidationReport));
  writer.insert(report, v.sh_conforms,
                rdf::make_typed_literal(conforms ? "true" : "false", SHACL_VOCAB_NS_xsd "boolean"));
  if (allow_warnings) writer.insert(report, v.sh_conformanceDisallows, writer.term(v.sh_Violation));
  for (const RdfTriple& t : head) graph.insert(t);

  // Result i is numbered first[i], after the report node and every node before it, so that
  // batches of results can be written apart and still get the labels of one pass.
  const size_t batches = (results.size() + BATCH_RESULTS - 1) / BATCH_RESULTS;
  std::vector<uint64_t> first(batches);
  uint64_t next = 1;
  for (size_t i = 0; i < results.size(); ++i) {
    if (i % BATCH_RESULTS == 0) first[i / BATCH_RESULTS] = next;
    next += result_nodes(results[i]);
  }
  auto write_batch = [&](size_t b, std::vector<RdfTriple>& out) {
    rdf::prepare_to_throw();
    ReportWriter batch_writer(source, out, first[b]);
    const size_t end = std::min(results.size(), (b + 1) * BATCH_RESULTS);
    for (size_t i = b * BATCH_RESULTS; i < end; ++i) {
      batch_writer.write_result(results[i], report, v.sh_result);
    }
  };
  if (threads < 2 || results.size() < PARALLEL_MIN_RECORDS) {
    std::vector<RdfTriple> out;
    for (size_t b = 0; b < batches; ++b) {
      out.clear();
      write_batch(b, out);
      for (const RdfTriple& t : out) graph.insert(t);
    }
    return std::move(graph).finish();
  }
  // On the worker pool, a bounded number of batches at a time; the graph takes their triples
  // in batch order, as one pass would have inserted them.
  tbb::task_arena arena(static_cast<int>(threads));
  const size_t window = 8 * static_cast<size_t>(threads);
  std::vector<std::vector<RdfTriple>> outs(std::min(window, batches));
  for (size_t start = 0; start < batches; start += window) {
    const size_t count = std::min(window, batches - start);
    arena.execute([&] {
      tbb::parallel_for(size_t{0}, count, [&](size_t k) {
        outs[k].clear();
        write_batch(start + k, outs[k]);
      });
    });
    for (size_t k = 0; k < count; ++k) {
      for (const RdfTriple& t : outs[k]) graph.insert(t);
    }
  }
  return std::move(graph).finish();
}

}  // namespace shacl
