// The plan of the report graph, and the graph made from it with its triples in their final order.
#include "src/validate/report_graph.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/term/vocab.h"
#include "lib/util/hash_containers.h"
#include "lib/util/threads.h"
#include "oneapi/tbb/parallel_for.h"
#include "oneapi/tbb/task_arena.h"
#include "src/store/term_export.h"
#include "src/validate/records.h"

namespace shacl {
namespace {

using rdf::RdfTerm;
using rdf::TextTriple;

// Makes the plan: result nodes, and one ResultPath per source shape and path node.
class PlanWriter {
 public:
  // Holds a reference to report.graph_plan, so everything the writer adds lands in the report's
  // plan; the writer must not outlive the report.
  PlanWriter(const ReportSource& source, NTriplesTexts& ntriples, Report& report)
      : src_(source), ntriples_(ntriples), plan_(report.graph_plan) {}

  uint32_t text(TermId id) { return ntriples_(id); }
  uint32_t text(const std::optional<TermId>& id) { return ntriples_(id); }

  // Each vocabulary term becomes the id of its N-Triples text. The conforms literal is not a store
  // term, so its typed xsd:boolean text ("true" or "false") is built and interned straight into
  // the pool.
  ReportTerms terms(bool conforms) {
    const Vocabulary& v = src_.vocabulary;
    return ReportTerms{
        .rdf_type = text(v.rdf_type),
        .sh_ValidationReport = text(v.sh_ValidationReport),
        .sh_conforms = text(v.sh_conforms),
        .conforms_literal = ntriples_.texts().intern(ntriples_text(rdf::make_typed_literal(
            conforms ? "true" : "false", std::string(rdf::XSD_BOOLEAN)))),
        .sh_conformanceDisallows = text(v.sh_conformanceDisallows),
        .sh_Violation = text(v.sh_Violation),
        .sh_result = text(v.sh_result),
        .sh_ValidationResult = text(v.sh_ValidationResult),
        .sh_focusNode = text(v.sh_focusNode),
        .sh_resultSeverity = text(v.sh_resultSeverity),
        .sh_sourceConstraintComponent = text(v.sh_sourceConstraintComponent),
        .sh_value = text(v.sh_value),
        .sh_sourceShape = text(v.sh_sourceShape),
        .sh_sourceConstraint = text(v.sh_sourceConstraint),
        .sh_resultPath = text(v.sh_resultPath),
        .sh_resultMessage = text(v.sh_resultMessage),
        .sh_detail = text(v.sh_detail),
    };
  }

  // The node of `r` and those of its details, depth first.
  // Its texts of focus node, value and source shape are those of `record` when given.
  void add(const ValidationResult& r, const ResultRecord* record) {
    // The node's own index is kept so its subtree size can be filled in after its details have
    // been appended behind it.
    const size_t index = plan_.nodes.size();
    ResultNode n;
    // Top-level results reuse their record's text ids, so the graph and the records name the same
    // texts. Details have no record and get their texts through ntriples_.
    if (record) {
      n.focus_node = record->focus_node;
      n.value = record->value;
      n.source_shape = record->source_shape;
    } else {
      n.focus_node = text(r.focus_node);
      n.value = text(r.value);
      n.source_shape = text(r.source_shape);
    }
    n.severity = text(r.severity);
    n.component = text(r.component);
    n.source_constraint = text(r.source_constraint);
    // A result without a path node keeps path at NO_TEXT, and write_result then writes no
    // sh:resultPath.
    if (r.path) n.path = path(r);
    // Message positions are stored as uint32_t, so the list may never grow past that range.
    if (plan_.messages.size() + r.messages.size() > UINT32_MAX) {
      throw std::length_error("too many messages");
    }
    // A node's messages are contiguous and end where the next node's begin. This holds only
    // because each node's messages are appended immediately before the node and before any of its
    // details.
    n.first_message = static_cast<uint32_t>(plan_.messages.size());
    for (TermId m : r.messages) plan_.messages.push_back(text(m));
    // The node is pushed before recursing, so it precedes its details (depth-first, parent first).
    plan_.nodes.push_back(n);
    for (const ValidationResult& d : r.details) add(d, nullptr);
    // The count is the node plus all its descendants. For example, a result with two details that
    // have none of their own gives 3.
    const size_t count = plan_.nodes.size() - index;
    if (count > UINT32_MAX) throw std::length_error("too many details");
    // This indexes plan_.nodes again instead of holding a reference, because the recursive
    // push_backs may have reallocated the vector.
    plan_.nodes[index].nodes = static_cast<uint32_t>(count);
  }

 private:
  // The index of the ResultPath of r's source shape and path node, made when new.
  uint32_t path(const ValidationResult& r) {
    // The key puts the source shape in the high 32 bits and the path node in the low 32 bits. A
    // result without a source shape uses NO_TERM there, so all such results with the same path
    // node share one ResultPath.
    const uint64_t key = (uint64_t{r.source_shape.value_or(NO_TERM)} << 32) | *r.path;
    if (auto it = paths_.find(key); it != paths_.end()) return it->second;
    ResultPath made;
    made.first_triple = static_cast<uint32_t>(plan_.path_triples.size());
    // Blank-node numbering and the copy map start over for each ResultPath, so its nodes are
    // numbered from 0 and no copy is shared with another path.
    node_count_ = 0;
    copies_.clear();
    made.root = NO_TEXT;
    if (r.source_shape) {
      if (auto id = find_shape(src_.shape_set, *r.source_shape)) {
        const Shape& shape = src_.shape_set.shapes[*id];
        // The shape's parsed path is preferred; its structure is written afresh.
        if (shape.path) made.root = write_path(*shape.path);
      }
    }
    // If there is no shape or the shape has no parsed path, the path node's structure is copied
    // from the shapes graph instead.
    if (made.root == NO_TEXT) made.root = copy_shapes_node(*r.path, 0);
    made.triple_count = static_cast<uint32_t>(plan_.path_triples.size() - made.first_triple);
    made.node_count = node_count_;
    const uint32_t index = static_cast<uint32_t>(plan_.paths.size());
    plan_.paths.push_back(made);
    paths_.emplace(key, index);
    return index;
  }

  // Text ids at or above PATH_NODE would be indistinguishable from path blank-node slots, so
  // reaching them is an error.
  uint32_t term(TermId id) {
    const uint32_t t = text(id);
    if (t >= PATH_NODE) throw std::length_error("too many texts");
    return t;
  }
  // Post-increment makes the first node of a path PATH_NODE | 0.
  uint32_t new_path_node() { return PATH_NODE | node_count_++; }
  void insert(uint32_t s, TermId p, uint32_t o) {
    plan_.path_triples.push_back(TextTriple{s, term(p), o});
  }

  // This returns the term standing for the path and appends one triple per blank node it needs. A
  // predicate path is just its IRI's text and adds no triple.
  uint32_t write_path(const Path& path) {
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
        // An alternative is a blank node whose sh:alternativePath is the RDF list of its members.
        const uint32_t list = write_path_list(path.steps);
        const uint32_t a = new_path_node();
        insert(a, v.sh_alternativePath, list);
        return a;
      }
    }
    internal_failure("a path of unknown kind");
  }

  uint32_t write_unary_path(const Path& inner, TermId predicate) {
    const uint32_t i = write_path(inner);
    const uint32_t m = new_path_node();
    insert(m, predicate, i);
    return m;
  }

  // The list is built from the last member back, so each cell's rdf:rest is already known. For
  // members [p, q], q's cell gets rest rdf:nil, then p's cell gets rest q's cell, and p's cell is
  // returned. An empty list is rdf:nil itself.
  uint32_t write_path_list(const std::vector<Path>& members) {
    const Vocabulary& v = src_.vocabulary;
    uint32_t head = term(v.rdf_nil);
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
      const uint32_t t = write_path(*it);
      const uint32_t c = new_path_node();
      insert(c, v.rdf_first, t);
      insert(c, v.rdf_rest, head);
      head = c;
    }
    return head;
  }

  // A blank node of the shapes graph is copied once per result: shared or cyclic structure
  // links to the same copy instead of being expanded again.
  uint32_t copy_shapes_node(TermId node, uint32_t depth) {
    // IRIs and literals are written as their own text. A blank node at depth PATH_COPY_MAX_DEPTH
    // or deeper is also written as its own text instead of being expanded, which bounds the
    // recursion.
    if (depth >= PATH_COPY_MAX_DEPTH || !term_record(src_.store, node).is_blank()) {
      return term(node);
    }
    // The copy is registered before its triples are copied, so a cycle back to this node finds the
    // entry and the recursion terminates.
    if (auto it = copies_.find(node); it != copies_.end()) return it->second;
    const uint32_t b = new_path_node();
    copies_.emplace(node, b);
    for (const Triple& t : rows_of(src_.shapes_graph, GraphCopy::Spo, node)) {
      const uint32_t o = copy_shapes_node(t.object, depth + 1);
      insert(b, t.predicate, o);
    }
    return b;
  }

  const ReportSource& src_;
  NTriplesTexts& ntriples_;
  ReportGraphPlan& plan_;
  // Maps a shape-and-path-node key to the ResultPath's index in plan_.paths, so results sharing a
  // key share one ResultPath.
  rdf::HashMap<uint64_t, uint32_t> paths_;
  // Maps a shapes-graph blank node to its copy, only while one ResultPath is being written.
  rdf::HashMap<TermId, uint32_t> copies_;
  uint32_t node_count_ = 0;
};

// Calls visit(i) for i in [0, count) in the order of their decimal texts (a prefix first), and
// after each i, before its successor in that order, `after(i)`.
template <typename Visit, typename After>
void decimal_order(uint64_t count, Visit&& visit, After&& after) {
  // Visits i, then its decimal extensions i*10 to i*10+9 that are below count, recursively, and
  // calls after(i) only once that whole subtree is done. For count 25, visits run 0, 1, 10…19, 2,
  // 20…24, 3…9, and after(1) follows after(19).
  auto walk = [&](auto& self, uint64_t i) -> void {
    visit(i);
    // Zero has no extensions: its would be 0 to 9, the top-level digits themselves.
    if (i != 0) {
      for (uint64_t c = i * 10; c < i * 10 + 10 && c < count; ++c) self(self, c);
    }
    after(i);
  };
  for (uint64_t i = 0; i < 10 && i < count; ++i) walk(walk, i);
}

// A subject of the report graph: result node n (k == RESULT) or its path's k-th blank node.
struct Subject {
  uint32_t n;
  uint32_t k;
};
// This marks a Subject as a result node rather than a path blank node.
constexpr uint32_t RESULT = UINT32_MAX;

// Subjects in a batch that the worker pool takes at once.
constexpr size_t BATCH_SUBJECTS = 4096;

// The fields of a result node written as objects, in the order of their predicates' texts.
enum class Field : uint8_t {
  // Declaration order does not set the write order. The constructor sorts the fields by their
  // predicates' texts.
  Type,
  FocusNode,
  Severity,
  Component,
  Value,
  SourceShape,
  SourceConstraint,
  ResultPath,
  Messages,
  Details
};

class GraphMaker {
 public:
  GraphMaker(const ReportGraphPlan& plan, const rdf::TextPool& texts, rdf::TextPool& out)
      : plan_(plan), out_(out) {
    // The count includes one extra node for the report node _:r0.
    const size_t nodes = plan.nodes.size() + 1;
    uint64_t path_nodes = 0;
    for (const ResultNode& n : plan.nodes) {
      if (n.path != NO_TEXT) path_nodes += plan.paths[n.path].node_count;
    }
    // Every id in the output pool must stay below PATH_NODE, so that term() can tell a text from a
    // path blank-node slot.
    if (texts.size() + nodes + path_nodes >= PATH_NODE) throw std::length_error("too many texts");
    out.reserve(texts.size() + nodes + path_nodes);
    // Texts are copied in id order, so the plan's ids name the same texts in out when out starts
    // empty, as it does in build_report_graph.
    for (uint32_t id = 0; id < texts.size(); ++id) out.add_new(texts[id]);
    // Label id of _:r{n} is labels_ + n.
    labels_ = static_cast<uint32_t>(out.size());
    char buffer[48] = "_:r";
    for (uint32_t n = 0; n < nodes; ++n) {
      char* end = std::to_chars(buffer + 3, buffer + sizeof buffer, n).ptr;
      out.add_new(std::string_view(buffer, end));
    }
    path_labels_.assign(nodes, 0);
    // The labels _:r{n}_p0, _:r{n}_p1, … get consecutive ids starting at path_labels_[n]. Nodes
    // whose path has no blank nodes keep 0, which is never read for them. For example, n = 12 and
    // k = 3 gives "_:r12_p3".
    for (uint32_t n = 1; n < nodes; ++n) {
      const uint32_t path = plan.nodes[n - 1].path;
      if (path == NO_TEXT || plan.paths[path].node_count == 0) continue;
      path_labels_[n] = static_cast<uint32_t>(out.size());
      char* at = std::to_chars(buffer + 3, buffer + sizeof buffer, n).ptr;
      *at++ = '_';
      *at++ = 'p';
      for (uint32_t k = 0; k < plan.paths[path].node_count; ++k) {
        char* end = std::to_chars(at, buffer + sizeof buffer, k).ptr;
        out.add_new(std::string_view(buffer, end));
      }
    }
    top_.assign(nodes, 0);
    // Stepping by each node's subtree size visits only top-level results. For subtree sizes
    // [3,1,1,1], j = 0 marks node 1 and j = 3 marks node 4; nodes 2 and 3 are details.
    for (size_t j = 0; j < plan.nodes.size(); j += plan.nodes[j].nodes) top_[j + 1] = 1;
    // Subjects come out in the text order of their labels. "_:r10" sorts before "_:r1_p0" because
    // '0' < '_', and "_:r1_p0" sorts before "_:r2". Therefore a result's path nodes go after its
    // whole decimal subtree, which is why they are added in after(n).
    decimal_order(
        nodes, [&](uint64_t n) { subjects_.push_back({static_cast<uint32_t>(n), RESULT}); },
        [&](uint64_t n) {
          const uint32_t count = path_node_count(static_cast<uint32_t>(n));
          // Path nodes follow the same decimal order: p0, p1, p10, …, p2.
          decimal_order(
              count,
              [&](uint64_t k) {
                subjects_.push_back({static_cast<uint32_t>(n), static_cast<uint32_t>(k)});
              },
              [](uint64_t) {});
        });
    const ReportTerms& t = plan.terms;
    std::array<std::pair<uint32_t, Field>, 10> fields = {{
        {t.rdf_type, Field::Type},
        {t.sh_focusNode, Field::FocusNode},
        {t.sh_resultSeverity, Field::Severity},
        {t.sh_sourceConstraintComponent, Field::Component},
        {t.sh_value, Field::Value},
        {t.sh_sourceShape, Field::SourceShape},
        {t.sh_sourceConstraint, Field::SourceConstraint},
        {t.sh_resultPath, Field::ResultPath},
        {t.sh_resultMessage, Field::Messages},
        {t.sh_detail, Field::Details},
    }};
    // Sorting by predicate text makes each result's triples come out in predicate order, matching
    // the N-Triples line order.
    std::sort(fields.begin(), fields.end(),
              [&](const auto& a, const auto& b) { return text(a.first) < text(b.first); });
    fields_ = fields;
  }

  const std::vector<Subject>& subjects() const { return subjects_; }

  // The triples of subjects [begin, end), in order, appended to `out`.
  void write(size_t begin, size_t end, std::vector<TextTriple>& out) const {
    // Scratch buffer, reused across path nodes to avoid reallocating.
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (size_t i = begin; i < end; ++i) {
      const Subject s = subjects_[i];
      if (s.k != RESULT) {
        write_path_node(s.n, s.k, pairs, out);
      } else if (s.n == 0) {
        write_report(out);
      } else {
        write_result(s.n, out);
      }
    }
  }

 private:
  std::string_view text(uint32_t id) const { return out_[id]; }
  uint32_t label(uint32_t n) const { return labels_ + n; }
  uint32_t path_node_count(uint32_t n) const {
    if (n == 0) return 0;
    const uint32_t path = plan_.nodes[n - 1].path;
    return path == NO_TEXT ? 0 : plan_.paths[path].node_count;
  }
  // Sorts objects by their texts and drops repeats.
  void sort_objects(std::vector<uint32_t>& objects) const {
    std::sort(objects.begin(), objects.end(),
              [&](uint32_t a, uint32_t b) { return text(a) < text(b); });
    objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
  }

  void write_report(std::vector<TextTriple>& out) const {
    const ReportTerms& t = plan_.terms;
    const uint32_t r0 = label(0);
    std::vector<std::pair<uint32_t, uint32_t>> head = {{t.rdf_type, t.sh_ValidationReport},
                                                       {t.sh_conforms, t.conforms_literal}};
    if (plan_.allow_warnings) head.push_back({t.sh_conformanceDisallows, t.sh_Violation});
    // NO_TEXT marks the sh:result entry, which expands to one triple per top-level result once its
    // place among the sorted predicates is known.
    head.push_back({t.sh_result, NO_TEXT});
    std::sort(head.begin(), head.end(),
              [&](const auto& a, const auto& b) { return text(a.first) < text(b.first); });
    for (const auto& [p, o] : head) {
      if (o != NO_TEXT) {
        out.push_back({r0, p, o});
        continue;
      }
      // Walking subjects_ yields results in label text order. Details are skipped because they
      // hang from their parent through sh:detail, not from the report.
      for (const Subject& s : subjects_) {
        if (s.k == RESULT && top_[s.n]) out.push_back({r0, p, label(s.n)});
      }
    }
  }

  void write_result(uint32_t n, std::vector<TextTriple>& out) const {
    const ReportTerms& t = plan_.terms;
    const size_t j = n - 1;
    const ResultNode& node = plan_.nodes[j];
    const uint32_t s = label(n);
    auto one = [&](uint32_t p, uint32_t o) {
      if (o != NO_TEXT) out.push_back({s, p, o});
    };
    for (const auto& [p, field] : fields_) {
      switch (field) {
        case Field::Type:
          one(p, t.sh_ValidationResult);
          break;
        case Field::FocusNode:
          one(p, node.focus_node);
          break;
        case Field::Severity:
          one(p, node.severity);
          break;
        case Field::Component:
          one(p, node.component);
          break;
        case Field::Value:
          one(p, node.value);
          break;
        case Field::SourceShape:
          one(p, node.source_shape);
          break;
        case Field::SourceConstraint:
          one(p, node.source_constraint);
          break;
        case Field::ResultPath:
          // The root may be a plain text or one of the path's blank nodes; term() maps it to the
          // right id for node n.
          if (node.path != NO_TEXT) one(p, term(n, plan_.paths[node.path].root));
          break;
        case Field::Messages: {
          // The last node's messages run to the end of plan_.messages; every other node's end
          // where the next node's begin.
          const size_t end =
              j + 1 < plan_.nodes.size() ? plan_.nodes[j + 1].first_message : plan_.messages.size();
          // A single message needs no sorting.
          if (end - node.first_message == 1) {
            one(p, plan_.messages[node.first_message]);
          } else if (end > node.first_message) {
            std::vector<uint32_t> objects(plan_.messages.begin() + node.first_message,
                                          plan_.messages.begin() + static_cast<ptrdiff_t>(end));
            sort_objects(objects);
            for (uint32_t o : objects) one(p, o);
          }
          break;
        }
        case Field::Details: {
          if (node.nodes == 1) break;
          std::vector<uint32_t> objects;
          // Direct children start at j + 1, and each child's subtree size jumps over its own
          // details. For subtree sizes [4,2,1,1] at j = 0, the children are c = 1 and c = 3,
          // labelled _:r2 and _:r4.
          for (size_t c = j + 1; c < j + node.nodes; c += plan_.nodes[c].nodes) {
            objects.push_back(label(static_cast<uint32_t>(c + 1)));
          }
          // Sorting by text puts "_:r10" before "_:r2".
          sort_objects(objects);
          for (uint32_t o : objects) one(p, o);
          break;
        }
      }
    }
  }

  // A term of node n's path: a text, or the label of one of its path's blank nodes.
  uint32_t term(uint32_t n, uint32_t slot) const {
    // A slot with the PATH_NODE bit is the index of the path's blank node and maps to that node's
    // label for result n; any other slot is already a text id.
    return slot & PATH_NODE ? path_labels_[n] + (slot & ~PATH_NODE) : slot;
  }

  void write_path_node(uint32_t n, uint32_t k, std::vector<std::pair<uint32_t, uint32_t>>& pairs,
                       std::vector<TextTriple>& out) const {
    const ResultPath& path = plan_.paths[plan_.nodes[n - 1].path];
    pairs.clear();
    // This scans every triple of the path for each of its blank nodes, taking those whose subject
    // is node k.
    for (uint32_t i = 0; i < path.triple_count; ++i) {
      const TextTriple& t = plan_.path_triples[path.first_triple + i];
      if (t.subject == (PATH_NODE | k)) pairs.push_back({t.predicate, term(n, t.object)});
    }
    // Triples are ordered by predicate text, then object text, and exact repeats are dropped.
    std::sort(pairs.begin(), pairs.end(), [&](const auto& a, const auto& b) {
      if (a.first != b.first) return text(a.first) < text(b.first);
      return text(a.second) < text(b.second);
    });
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    const uint32_t s = path_labels_[n] + k;
    for (const auto& [p, o] : pairs) out.push_back({s, p, o});
  }

  const ReportGraphPlan& plan_;
  const rdf::TextPool& out_;
  uint32_t labels_ = 0;
  std::vector<uint32_t> path_labels_;  // the label of node n's path node 0
  std::vector<uint8_t> top_;           // whether node n is a result rather than a detail
  std::vector<Subject> subjects_;      // in the order of their labels
  std::array<std::pair<uint32_t, Field>, 10> fields_{};
};

}  // namespace

void make_graph_plan(OrderedResults results, bool conforms, bool allow_warnings,
                     const ReportSource& source, uint32_t threads, NTriplesTexts& ntriples,
                     Report& report) {
  ReportGraphPlan& plan = report.graph_plan;
  plan.allow_warnings = allow_warnings;
  // A thread count of 0 is treated as 1.
  plan.threads = std::max<uint32_t>(threads, 1);
  PlanWriter writer(source, ntriples, report);
  plan.terms = writer.terms(conforms);
  // Only top-level results are reserved for; their details grow the vector further.
  plan.nodes.reserve(results.size());
  // report.records[i] must belong to results[i], since its text ids are reused for that result's
  // node.
  for (size_t i = 0; i < results.size(); ++i) writer.add(results[i], &report.records[i]);
}

rdf::TextGraph build_report_graph(const ReportGraphPlan& plan, const rdf::TextPool& texts) {
  rdf::TextGraph graph;
  GraphMaker maker(plan, texts, graph.texts);
  const size_t subjects = maker.subjects().size();
  // Batches of subjects, on the worker pool when the results are many, then joined in order.
  const size_t batches = (subjects + BATCH_SUBJECTS - 1) / BATCH_SUBJECTS;
  std::vector<std::vector<TextTriple>> parts(batches);
  auto write = [&](size_t b) {
    rdf::prepare_to_throw();
    // Each batch writes only its own part, and maker is only read here, so batches can run
    // concurrently.
    maker.write(b * BATCH_SUBJECTS, std::min(subjects, (b + 1) * BATCH_SUBJECTS), parts[b]);
  };
  std::vector<size_t> offsets(batches + 1, 0);
  auto join = [&](size_t b) {
    std::copy(parts[b].begin(), parts[b].end(),
              graph.triples.begin() + static_cast<ptrdiff_t>(offsets[b]));
    // Swapping with an empty vector frees the part's memory as soon as it has been copied.
    std::vector<TextTriple>().swap(parts[b]);
  };
  // Below PARALLEL_MIN_RECORDS nodes, or with one thread, everything runs on the calling thread.
  // Batch order and content are the same either way, so the graph does not depend on the thread
  // count.
  const bool parallel = plan.threads >= 2 && plan.nodes.size() >= PARALLEL_MIN_RECORDS;
  std::optional<tbb::task_arena> arena;
  // The arena caps concurrency at plan.threads.
  if (parallel) arena.emplace(static_cast<int>(plan.threads));
  auto each_batch = [&](auto&& body) {
    if (!parallel) {
      for (size_t b = 0; b < batches; ++b) body(b);
      return;
    }
    arena->execute([&] { tbb::parallel_for(size_t{0}, batches, body); });
  };
  each_batch(write);
  // Prefix sums give each batch its start in the final triple vector.
  for (size_t b = 0; b < batches; ++b) offsets[b + 1] = offsets[b] + parts[b].size();
  graph.triples.resize(offsets.back());
  // Each batch copies into its own disjoint range, so joining can also run in parallel.
  each_batch(join);
  graph.triple_terms = plan.triple_terms;
  graph.texts.shrink();
  return graph;
}

rdf::TextGraph build_report_graph(std::span<const ValidationResult> results, bool conforms,
                                  bool allow_warnings, const ReportSource& source) {
  Report report;
  NTriplesTexts ntriples(source.store, report);
  // Records are made first because make_graph_plan reuses the text ids of report.records.
  make_records(OrderedResults{results, {}}, source.store, source.shapes_graph, source.vocabulary,
               ntriples, report);
  make_graph_plan(OrderedResults{results, {}}, conforms, allow_warnings, source, 1, ntriples,
                  report);
  return build_report_graph(report.graph_plan, report.texts);
}

}  // namespace shacl
