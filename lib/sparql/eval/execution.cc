// Execution: dispatch to the operators, dataset access and per-query values.
#include "lib/sparql/eval/execution.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "lib/sparql/eval/ops.h"
#include "lib/sparql/eval/regex.h"
#include "lib/sparql/eval/values.h"
#include "lib/util/hash_containers.h"
#include "lib/util/str_cat.h"
#include "lib/xsd/datetime.h"

namespace rdf::sparql {

// Two rows are compatible when no slot is bound in both to different ids; an unbound slot in
// either row matches anything. For example, [1, unbound, 3] and [1, 2, unbound] are compatible,
// while [1, ...] and [4, ...] are not. b must be at least as long as a.
bool compatible(const Row& a, const Row& b) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != NO_TERM_ID && b[i] != NO_TERM_ID && a[i] != b[i]) return false;
  }
  return true;
}

// Fills only the unbound slots of out from b and keeps out's own bindings, so it is meant for rows
// that compatible() accepted.
void merge_into(Row& out, const Row& b) {
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == NO_TERM_ID) out[i] = b[i];
  }
}

Execution::Execution(Dataset& dataset, Plan plan) : dataset_(dataset), plan_(std::move(plan)) {}

// Every required slot must be bound in the input before the optional test is evaluated on it.
bool Execution::admits(const Guard& guard, const Row& in) {
  for (uint32_t s : guard.required) {
    if (in[s] == NO_TERM_ID) return false;
  }
  return !guard.test || test(*guard.test, in);
}

// A two-way set-associative cache of decoded terms, with the set chosen by id modulo DECODED_SETS.
// A hit marks its way as recent. A miss overwrites the way that was not used most recently. The
// returned reference stays valid only until a later miss in the same set overwrites that way.
const RdfTerm& Execution::term_of(TermId id) {
  size_t set = id % DECODED_SETS;
  std::array<Decoded, 2>& ways = decoded_[set];
  for (uint8_t w = 0; w < 2; ++w) {
    if (ways[w].id == id) {
      decoded_recent_[set] = w;
      return ways[w].term;
    }
  }
  uint8_t w = decoded_recent_[set] ^ 1;
  ways[w].term = decode(id);
  ways[w].id = id;
  decoded_recent_[set] = w;
  return ways[w].term;
}

// Clears the built state of CacheOp and MinusOp so that they rebuild on their next open, and drops
// the per-run time, blank nodes and error.
void Execution::reset() {
  for (Op& op : plan_.ops) {
    if (CacheOp* c = std::get_if<CacheOp>(&op)) {
      c->built = false;
      c->rows.clear();
      c->all.clear();
      c->index.clear();
    } else if (MinusOp* m = std::get_if<MinusOp>(&op)) {
      m->built = false;
      m->rows.clear();
    }
  }
  now_.reset();
  blanks_.clear();
  error_.reset();
  // Ids the dataset made during the last run may stand for other terms in the next one. Only the
  // ids are forgotten: the terms keep their buffers for the next decode to reuse.
  for (auto& ways : decoded_) {
    for (Decoded& way : ways) way.id = NO_TERM_ID;
  }
}

// Starts from the fixed row and carries over only the graph slots from the input.
Row Execution::base_row(const Row& in) const {
  Row r = plan_.fixed;
  for (uint32_t s : plan_.graph_slots) r[s] = in[s];
  return r;
}

std::vector<TermId> Execution::graph_context(const Row& in) const {
  std::vector<TermId> out;
  out.reserve(plan_.graph_slots.size());
  for (uint32_t s : plan_.graph_slots) out.push_back(in[s]);
  return out;
}

void Execution::open(uint32_t op, const Row& in) {
  std::visit([&](auto& o) { open_op(*this, o, in); }, plan_.ops[op]);
}

// Once fail() has recorded an error, every operator reports that it is exhausted.
bool Execution::next(uint32_t op, Row& out) {
  if (error_) return false;
  return std::visit([&](auto& o) { return next_op(*this, o, out); }, plan_.ops[op]);
}

// The id a position stands for under the row, if it is fixed there.
std::optional<TermId> Execution::resolve(const TermRef& r, const Row& row) {
  // A quoted triple resolves only when all three of its parts resolve. It is rebuilt from their
  // decoded terms and then encoded to an id.
  switch (r.kind) {
    case TermRef::Kind::Constant:
      return r.id;
    case TermRef::Kind::Slot:
      if (row[r.index] == NO_TERM_ID) return std::nullopt;
      return row[r.index];
    case TermRef::Kind::Triple: {
      const TripleRef t = plan_.triples[r.index];
      std::optional<TermId> s = resolve(t.subject, row);
      std::optional<TermId> p = resolve(t.predicate, row);
      std::optional<TermId> o = resolve(t.object, row);
      if (!s || !p || !o) return std::nullopt;
      return encode(make_triple(decode(*s), decode(*p), decode(*o)));
    }
  }
  return std::nullopt;
}

// Matches a position against an id, binding slots of the row.
bool Execution::bind(const TermRef& r, TermId id, Row& row) {
  // An unbound slot takes the id; a bound slot must already hold it. For a triple, the parts are
  // bound in order, so on false the slots bound by earlier parts stay set in the row.
  switch (r.kind) {
    case TermRef::Kind::Constant:
      return r.id == id;
    case TermRef::Kind::Slot:
      if (row[r.index] == NO_TERM_ID) {
        row[r.index] = id;
        return true;
      }
      return row[r.index] == id;
    case TermRef::Kind::Triple: {
      RdfTerm term = decode(id);
      if (!term.is_triple()) return false;
      const TripleRef t = plan_.triples[r.index];
      const TripleParts& parts = *term.triple().parts;
      return bind(t.subject, encode(parts.subject), row) &&
             bind(t.predicate, encode(parts.predicate), row) &&
             bind(t.object, encode(parts.object), row);
    }
  }
  return false;
}

void Execution::named_lookup(TermId graph, std::optional<TermId> s, std::optional<TermId> p,
                             std::optional<TermId> o, std::vector<Quad>& out) {
  // With FROM NAMED, graphs outside the list are invisible and produce nothing.
  if (plan_.from_named) {
    const std::vector<TermId>& names = *plan_.from_named;
    if (std::find(names.begin(), names.end(), graph) == names.end()) return;
  }
  dataset_.quads_for_pattern(s, p, o, GraphSelector::named(graph), out);
}

void Execution::lookup(std::optional<TermId> s, std::optional<TermId> p, std::optional<TermId> o,
                       const GraphRef& graph, const Row& row, std::vector<Quad>& out) {
  switch (graph.kind) {
    case GraphRef::Kind::Default: {
      if (!plan_.from) {
        dataset_.quads_for_pattern(s, p, o, GraphSelector::default_graph(), out);
        return;
      }
      // FROM: the default graph is the merge of the named graphs listed.
      size_t start = out.size();
      for (TermId g : *plan_.from) {
        dataset_.quads_for_pattern(s, p, o, GraphSelector::named(g), out);
      }
      // The merged triples belong to the default graph, so their graph is cleared. Duplicates are
      // removed only among the quads appended in this call, and only when more than one graph is
      // merged.
      for (size_t i = start; i < out.size(); ++i) out[i].graph = NO_TERM_ID;
      if (plan_.from->size() > 1) {
        rdf::HashSet<std::tuple<TermId, TermId, TermId>> seen;
        size_t keep = start;
        for (size_t i = start; i < out.size(); ++i) {
          if (seen.insert({out[i].subject, out[i].predicate, out[i].object}).second) {
            out[keep++] = out[i];
          }
        }
        out.resize(keep);
      }
      return;
    }
    case GraphRef::Kind::Named:
      named_lookup(graph.id, s, p, o, out);
      return;
    case GraphRef::Kind::Slot: {
      TermId g = row[graph.slot];
      if (g != NO_TERM_ID) {
        named_lookup(g, s, p, o, out);
        return;
      }
      // An unbound graph variable ranges over the FROM NAMED graphs, or else over every named
      // graph, with default-graph quads (graph NO_TERM_ID) removed.
      if (plan_.from_named) {
        for (TermId name : *plan_.from_named) {
          dataset_.quads_for_pattern(s, p, o, GraphSelector::named(name), out);
        }
        return;
      }
      size_t start = out.size();
      dataset_.quads_for_pattern(s, p, o, GraphSelector::any(), out);
      out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(),
                               [](const Quad& q) { return q.graph == NO_TERM_ID; }),
                out.end());
      return;
    }
  }
}

const std::vector<TermId>& Execution::named_graphs() {
  // The list is computed once and kept; reset() does not clear it.
  if (named_graphs_) return *named_graphs_;
  named_graphs_.emplace();
  if (plan_.from_named) {
    *named_graphs_ = *plan_.from_named;
    return *named_graphs_;
  }
  std::vector<Quad> quads;
  dataset_.quads_for_pattern(std::nullopt, std::nullopt, std::nullopt, GraphSelector::any(), quads);
  rdf::HashSet<TermId> seen;
  for (const Quad& q : quads) {
    if (q.graph != NO_TERM_ID && seen.insert(q.graph).second) named_graphs_->push_back(q.graph);
  }
  return *named_graphs_;
}

// Appends the distinct subjects and objects of the graph in order of first appearance; predicates
// are not counted.
void Execution::graph_nodes(const GraphRef& graph, const Row& row, std::vector<TermId>& out) {
  std::vector<Quad> quads;
  lookup(std::nullopt, std::nullopt, std::nullopt, graph, row, quads);
  rdf::HashSet<TermId> seen;
  for (const Quad& q : quads) {
    if (seen.insert(q.subject).second) out.push_back(q.subject);
    if (seen.insert(q.object).second) out.push_back(q.object);
  }
}

// Regexes are memoized per call node by address and recompiled only when the pattern or flags text
// differs from the last use.
std::shared_ptr<const regex::Regex> Execution::fixed_regex(const CExpr& call,
                                                           const RdfTerm& pattern,
                                                           const RdfTerm* flags) {
  std::string_view p = pattern.literal().lexical;
  std::string_view f = flags ? std::string_view(flags->literal().lexical) : std::string_view();
  auto [it, inserted] = fixed_regexes_.try_emplace(&call);
  FixedRegex& memo = it->second;
  if (inserted || memo.pattern != p || memo.flags != f) {
    memo.pattern = p;
    memo.flags = f;
    memo.regex = compile_regex(p, f);
  }
  return memo.regex;
}

RdfTerm Execution::fresh_blank() {
  // Unique for the life of the process; no '_', so never a store's or a document's label.
  static std::atomic<uint64_t> counter{0};
  // fetch_add returns the previous value, so the labels run e1, e2 and onward.
  return make_blank(str_cat("e", counter.fetch_add(1, std::memory_order_relaxed) + 1));
}

// Within one run, the same solution and text always give the same blank node; reset() clears the
// map.
RdfTerm Execution::blank_for(const Row& row, const std::string& text) {
  // One solution: the row without what expressions have added to it.
  Row key = row;
  for (uint32_t s : plan_.computed_slots) key[s] = NO_TERM_ID;
  auto [it, inserted] = blanks_.try_emplace(std::pair<Row, std::string>(std::move(key), text));
  if (inserted) it->second = fresh_blank();
  return it->second;
}

const RdfTerm& Execution::now() {
  // The time is taken once per run, so every use in a query sees the same instant. Nanoseconds
  // since the epoch are split into seconds and a remainder; for example, 1500000000 becomes 1 s
  // and 500000000 ns, with offset 0.
  if (!now_) {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    xsd::DateTime t =
        xsd::date_time_from_unix(ns / 1000000000, static_cast<uint32_t>(ns % 1000000000), 0);
    now_ = make_typed_literal(xsd::to_string(t), str_cat(XSD_NS, "dateTime"));
  }
  return *now_;
}

void Execution::fail(std::string message) {
  // Only the first error message is kept.
  if (!error_) error_ = std::move(message);
}

}  // namespace rdf::sparql
