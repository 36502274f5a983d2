// Operators of GRAPH, the solution modifiers (ORDER BY, projection, DISTINCT,
// slices), grouping, SERVICE and property paths.
#include <algorithm>
#include <numeric>

#include "lib/sparql/eval/aggregates.h"
#include "lib/sparql/eval/ops.h"
#include "lib/sparql/eval/paths.h"
#include "lib/sparql/eval/values.h"
#include "lib/util/hash_containers.h"

namespace rdf::sparql {

// ---- Graph -------------------------------------------------------------------------

void open_op(Execution& ex, GraphOp& op, const Row& in) {
  op.input = in;
  op.pos = 0;
  op.child_open = false;
  op.names.clear();
  // fixed is the graph given by var or by the constant, and it may be NO_TERM_ID when var is
  // unbound; hidden is the slot that carries the active graph to the child.
  TermId fixed = op.var ? in[*op.var] : op.constant;
  // Without enumeration the child runs once, with hidden set to fixed.
  if (!op.enumerate) {
    Row r = in;
    r[op.hidden] = fixed;
    ex.open(op.child, r);
    op.child_open = true;
    return;
  }
  // Enumeration visits every named graph when fixed is unbound, only fixed when it is a named
  // graph, and nothing otherwise, so an unknown graph yields no rows.
  const std::vector<TermId>& all = ex.named_graphs();
  if (fixed == NO_TERM_ID) {
    op.names = all;
  } else if (std::find(all.begin(), all.end(), fixed) != all.end()) {
    op.names.push_back(fixed);
  }
}

bool next_op(Execution& ex, GraphOp& op, Row& out) {
  while (true) {
    if (!op.child_open) {
      // In the non-enumerating case, the single child run ends the operator.
      if (!op.enumerate || op.pos >= op.names.size()) return false;
      Row r = op.input;
      r[op.hidden] = op.names[op.pos++];
      ex.open(op.child, r);
      op.child_open = true;
    }
    while (ex.next(op.child, out)) {
      // Rows whose hidden slot is unbound are skipped; the graph variable takes the value of
      // hidden, or must already equal it.
      TermId g = out[op.hidden];
      if (g == NO_TERM_ID) continue;
      if (op.var) {
        TermId& v = out[*op.var];
        if (v == NO_TERM_ID) {
          v = g;
        } else if (v != g) {
          continue;
        }
      }
      return true;
    }
    op.child_open = false;
  }
}

// ---- OrderBy -----------------------------------------------------------------------

void open_op(Execution& ex, OrderOp& op, const Row& in) {
  // Every child row is materialized and its sort keys are evaluated once. A stable sort of an
  // index permutation keeps ties in child order, and the rows are then moved into that order.
  op.rows.clear();
  op.pos = 0;
  ex.open(op.child, in);
  Row r;
  std::vector<std::vector<std::optional<RdfTerm>>> keys;
  while (ex.next(op.child, r)) {
    std::vector<std::optional<RdfTerm>> k;
    for (const OrderKeyRef& key : op.keys) k.push_back(ex.eval(key.expr, r));
    keys.push_back(std::move(k));
    op.rows.push_back(r);
  }
  std::vector<size_t> order(op.rows.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    for (size_t k = 0; k < op.keys.size(); ++k) {
      // Keys are compared left to right; the first nonzero comparison decides, reversed for
      // descending keys.
      int c = order_terms(keys[a][k], keys[b][k]);
      if (c != 0) return op.keys[k].descending ? c > 0 : c < 0;
    }
    return false;
  });
  std::vector<Row> sorted;
  sorted.reserve(order.size());
  for (size_t i : order) sorted.push_back(std::move(op.rows[i]));
  op.rows = std::move(sorted);
}

bool next_op(Execution&, OrderOp& op, Row& out) {
  if (op.pos >= op.rows.size()) return false;
  out = op.rows[op.pos++];
  return true;
}

// ---- Project -----------------------------------------------------------------------

void open_op(Execution& ex, ProjectOp& op, const Row& in) {
  op.input = in;
  // The child starts from base_row with only the pass slots copied from the input, so variables
  // outside the projection are hidden from it.
  Row r = ex.base_row(in);
  for (uint32_t s : op.pass) r[s] = in[s];
  ex.open(op.child, r);
}

bool next_op(Execution& ex, ProjectOp& op, Row& out) {
  // The output is the original input plus the child's bound values for slots; other child bindings
  // are discarded.
  if (!ex.next(op.child, op.child_row)) return false;
  out = op.input;
  for (uint32_t s : op.slots) {
    if (op.child_row[s] != NO_TERM_ID) out[s] = op.child_row[s];
  }
  return true;
}

// ---- Distinct ----------------------------------------------------------------------

void open_op(Execution& ex, DistinctOp& op, const Row& in) {
  op.seen.clear();
  ex.open(op.child, in);
}

bool next_op(Execution& ex, DistinctOp& op, Row& out) {
  while (ex.next(op.child, out)) {
    // seen holds every row returned since open, so a row equal to an earlier one is dropped.
    if (op.seen.insert(out).second) return true;
  }
  return false;
}

// ---- Slice -------------------------------------------------------------------------

void open_op(Execution& ex, SliceOp& op, const Row& in) {
  op.skipped = 0;
  op.emitted = 0;
  ex.open(op.child, in);
}

bool next_op(Execution& ex, SliceOp& op, Row& out) {
  // Offset rows are skipped on the first call, then at most limit rows pass. Example: offset 2,
  // limit 1 reads three child rows and returns the third; the next call returns false without
  // reading.
  if (op.limit && op.emitted >= *op.limit) return false;
  while (op.skipped < op.offset) {
    if (!ex.next(op.child, out)) return false;
    ++op.skipped;
  }
  if (!ex.next(op.child, out)) return false;
  ++op.emitted;
  return true;
}

// ---- Group -------------------------------------------------------------------------

void open_op(Execution& ex, GroupOp& op, const Row& in) {
  op.output.clear();
  op.pos = 0;
  // The child starts from base_row, and each group's output row is then built on top of the input.
  ex.open(op.child, ex.base_row(in));
  std::vector<Row> rows;
  Row r;
  while (ex.next(op.child, r)) rows.push_back(r);

  // Groups in order of first appearance; the map only finds them.
  std::vector<std::vector<TermId>> group_keys;
  std::vector<std::vector<uint32_t>> members;
  rdf::HashMap<std::vector<TermId>, size_t> index;
  // With no keys, a single group holds every row, so even an empty child yields one output row.
  if (op.keys.empty()) {
    group_keys.emplace_back();
    members.emplace_back();
    for (uint32_t i = 0; i < rows.size(); ++i) members[0].push_back(i);
  } else {
    std::vector<TermId> key(op.keys.size());
    for (uint32_t i = 0; i < rows.size(); ++i) {
      for (size_t k = 0; k < op.keys.size(); ++k) {
        std::optional<RdfTerm> v = ex.eval(op.keys[k].expr, rows[i]);
        // A key that fails to evaluate becomes NO_TERM_ID, so all rows where that key fails fall
        // into the same group for it.
        key[k] = v ? ex.encode(std::move(*v)) : NO_TERM_ID;
      }
      auto [it, inserted] = index.try_emplace(key, group_keys.size());
      if (inserted) {
        group_keys.push_back(key);
        members.emplace_back();
      }
      members[it->second].push_back(i);
    }
  }
  for (size_t g = 0; g < group_keys.size(); ++g) {
    Row out = in;
    for (size_t k = 0; k < op.keys.size(); ++k) {
      // Only keys that have a slot are bound in the output; the others only split groups.
      if (op.keys[k].slot) out[*op.keys[k].slot] = group_keys[g][k];
    }
    for (const AggregateRef& a : op.aggregates) {
      std::optional<RdfTerm> v = aggregate(ex, a, rows, members[g]);
      // An aggregate that yields no value leaves its slot unbound.
      out[a.slot] = v ? ex.encode(std::move(*v)) : NO_TERM_ID;
    }
    op.output.push_back(std::move(out));
  }
}

bool next_op(Execution&, GroupOp& op, Row& out) {
  if (op.pos >= op.output.size()) return false;
  out = op.output[op.pos++];
  return true;
}

// ---- Service -----------------------------------------------------------------------

void open_op(Execution&, ServiceOp& op, const Row& in) {
  op.input = in;
  op.done = false;
}

bool next_op(Execution& ex, ServiceOp& op, Row& out) {
  if (op.done) return false;
  op.done = true;
  // A non-silent SERVICE reports a failure through fail and yields no rows.
  if (!op.silent) {
    ex.fail("SERVICE is not supported: the engine makes no network connections");
    return false;
  }
  // SERVICE SILENT: the failure is ignored and the pattern gives one empty solution.
  out = op.input;
  return true;
}

// ---- Path --------------------------------------------------------------------------

void open_op(Execution& ex, PathOp& op, const Row& in) {
  // All matching (subject, object) pairs are computed at open and then handed out one per next.
  op.input = in;
  op.pos = 0;
  op.pairs.clear();
  std::optional<TermId> s = ex.resolve(op.subject, in);
  std::optional<TermId> o = ex.resolve(op.object, in);
  PathEvaluator paths(ex, op.graph, in);
  // Ends bound by the rest of the query (not initial bindings) are variables.
  for (const TermRef* end : {&op.subject, &op.object}) {
    if (end->kind == TermRef::Kind::Slot && in[end->index] != NO_TERM_ID &&
        ex.plan().fixed[end->index] == NO_TERM_ID) {
      paths.require_in_graph(in[end->index]);
    }
  }
  paths.evaluate(op.path, s, o, op.pairs);
}

bool next_op(Execution& ex, PathOp& op, Row& out) {
  while (op.pos < op.pairs.size()) {
    auto [s, o] = op.pairs[op.pos++];
    out = op.input;
    // Binding both ends checks a variable that stands at both.
    if (ex.bind(op.subject, s, out) && ex.bind(op.object, o, out)) return true;
  }
  return false;
}

}  // namespace rdf::sparql
