// Operators of graph patterns: the empty group, triple patterns, joins, the
// cache, OPTIONAL, FILTER, UNION, BIND, MINUS and VALUES.
#include "lib/sparql/eval/ops.h"

namespace rdf::sparql {

// ---- Unit --------------------------------------------------------------------------

void open_op(Execution&, UnitOp& op, const Row& in) {
  // The unit operator produces the input row once per open; done makes every later next return
  // false until open resets it.
  op.input = in;
  op.done = false;
}

bool next_op(Execution&, UnitOp& op, Row& out) {
  if (op.done) return false;
  op.done = true;
  out = op.input;
  return true;
}

// ---- Bgp ---------------------------------------------------------------------------

namespace {

// Rebuilds a step's candidate quads for the step's current row: each pattern position is resolved
// against that row, the resulting ids restrict the lookup, and pos restarts at the first match.
void lookup_step(Execution& ex, const GraphRef& graph, BgpOp::Step& step) {
  step.quads.clear();
  step.pos = 0;
  std::optional<TermId> s = ex.resolve(step.pattern.subject, step.row);
  std::optional<TermId> p = ex.resolve(step.pattern.predicate, step.row);
  std::optional<TermId> o = ex.resolve(step.pattern.object, step.row);
  ex.lookup(s, p, o, graph, step.row, step.quads);
}

}  // namespace

// Only the first step is looked up at open; deeper steps are looked up when next descends to them.
// Precondition: steps is not empty, since steps[0] is accessed directly.
void open_op(Execution& ex, BgpOp& op, const Row& in) {
  op.steps[0].row = in;
  lookup_step(ex, op.graph, op.steps[0]);
  op.level = 0;
}

// Depth-first nested-loop join over the steps: level is the step whose quads are being consumed,
// and each accepted quad fills the next step's input row, or out at the last step. A step that
// runs out of quads backtracks one level. Because pos and level persist, each call resumes where
// the previous one stopped. Example with two steps: quad A of step 0 binds ?x, step 1 is looked up
// with ?x bound, and each of its matches is returned before step 0 moves on to quad B.
bool next_op(Execution& ex, BgpOp& op, Row& out) {
  int last = static_cast<int>(op.steps.size()) - 1;
  while (op.level >= 0) {
    BgpOp::Step& step = op.steps[op.level];
    if (step.pos >= step.quads.size()) {
      --op.level;
      continue;
    }
    const Quad& q = step.quads[step.pos++];
    // Writing the match straight into the next step's row avoids an extra copy; at the last level
    // it goes into out.
    Row& row = op.level == last ? out : op.steps[op.level + 1].row;
    row = step.row;
    // If any position fails to bind, this quad is rejected and the loop tries the step's next
    // quad.
    if (!ex.bind(step.pattern.subject, q.subject, row) ||
        !ex.bind(step.pattern.predicate, q.predicate, row) ||
        !ex.bind(step.pattern.object, q.object, row)) {
      continue;
    }
    // A GRAPH variable slot that is still unbound takes the quad's graph, so later steps and
    // filters see it; a slot already bound keeps its value.
    if (op.graph.kind == GraphRef::Kind::Slot && row[op.graph.slot] == NO_TERM_ID) {
      row[op.graph.slot] = q.graph;
    }
    // The step's filters run after its bindings are in place; the first failing filter rejects the
    // quad.
    bool pass = true;
    for (const CExpr& f : step.filters) {
      if (!ex.test(f, row)) {
        pass = false;
        break;
      }
    }
    if (!pass) continue;
    if (op.level == last) return true;
    ++op.level;
    lookup_step(ex, op.graph, op.steps[op.level]);
  }
  // The level fell below zero, so every quad of the first step is used up and the operator stays
  // finished until reopened.
  return false;
}

// ---- Join --------------------------------------------------------------------------

void open_op(Execution& ex, JoinOp& op, const Row& in) {
  ex.open(op.left, in);
  op.right_open = false;
}

// The right child is reopened with each left row as its input, so it sees the left bindings and
// its rows come out already joined.
bool next_op(Execution& ex, JoinOp& op, Row& out) {
  while (true) {
    if (!op.right_open) {
      if (!ex.next(op.left, op.left_row)) return false;
      ex.open(op.right, op.left_row);
      op.right_open = true;
    }
    if (ex.next(op.right, out)) return true;
    // The right side is exhausted, so the next turn of the loop fetches a new left row; the end of
    // the left side ends the join.
    op.right_open = false;
  }
}

// ---- Cache -------------------------------------------------------------------------

void open_op(Execution& ex, CacheOp& op, const Row& in) {
  // The stored child rows depend only on the graph context, so a different context discards them
  // and everything derived from them.
  if (op.built && op.built_for != ex.graph_context(in)) {
    op.built = false;
    op.rows.clear();
    op.all.clear();
    op.index.clear();
  }
  if (!op.built) {
    op.built = true;
    op.built_for = ex.graph_context(in);
    // The child runs once from base_row(in) rather than from the full input, so its rows can serve
    // every input in the same graph context; compatibility with each input is checked in next.
    ex.open(op.child, ex.base_row(in));
    Row r;
    while (ex.next(op.child, r)) op.rows.push_back(r);
    for (uint32_t i = 0; i < op.rows.size(); ++i) op.all.push_back(i);
    // The index is used only when there are key slots and every cached row binds all of them; a
    // single unbound key in any row disables it, since that row would have no usable index entry.
    op.keyed = !op.key_slots.empty();
    for (const Row& row : op.rows) {
      for (uint32_t s : op.key_slots) op.keyed = op.keyed && row[s] != NO_TERM_ID;
    }
    if (op.keyed) {
      std::vector<TermId> key(op.key_slots.size());
      for (uint32_t i = 0; i < op.rows.size(); ++i) {
        for (size_t k = 0; k < key.size(); ++k) key[k] = op.rows[i][op.key_slots[k]];
        op.index[key].push_back(i);
      }
    } else {
      op.keyed = false;
    }
  }
  op.input = in;
  op.pos = 0;
  op.candidates = &op.all;
  // An input that binds every key slot narrows the candidates to rows with the same key, or to the
  // static empty list when none match. An input that leaves any key slot unbound scans all rows.
  if (op.keyed) {
    std::vector<TermId> key(op.key_slots.size());
    bool bound = true;
    for (size_t k = 0; k < key.size() && bound; ++k) {
      key[k] = in[op.key_slots[k]];
      bound = key[k] != NO_TERM_ID;
    }
    if (bound) {
      static const std::vector<uint32_t> NONE;
      auto it = op.index.find(key);
      op.candidates = it == op.index.end() ? &NONE : &it->second;
    }
  }
}

// Each candidate that is compatible with the input is merged into a copy of the input;
// incompatible rows are skipped.
bool next_op(Execution&, CacheOp& op, Row& out) {
  while (op.pos < op.candidates->size()) {
    const Row& r = op.rows[(*op.candidates)[op.pos++]];
    if (!compatible(op.input, r)) continue;
    out = op.input;
    merge_into(out, r);
    return true;
  }
  return false;
}

// ---- LeftJoin ----------------------------------------------------------------------

void open_op(Execution& ex, LeftJoinOp& op, const Row& in) {
  ex.open(op.left, in);
  op.right_open = false;
}

// OPTIONAL: each left row is returned joined with every right row that passes expr, or on its own
// if none passes.
bool next_op(Execution& ex, LeftJoinOp& op, Row& out) {
  while (true) {
    if (!op.right_open) {
      if (!ex.next(op.left, op.left_row)) return false;
      // When a guard exists and rejects the left row, the right side is never opened and the left
      // row passes through alone.
      if (op.guard && !ex.admits(*op.guard, op.left_row)) {
        out = op.left_row;
        return true;
      }
      ex.open(op.right, op.left_row);
      op.right_open = true;
      op.matched = false;
    }
    // matched survives between calls because next returns after each joined row; it tells whether
    // this left row has produced any output.
    while (ex.next(op.right, out)) {
      if (!op.expr || ex.test(*op.expr, out)) {
        op.matched = true;
        return true;
      }
    }
    op.right_open = false;
    // An execution error on the right side ends the operator instead of emitting the unmatched
    // left row.
    if (ex.error()) return false;
    if (!op.matched) {
      out = op.left_row;
      return true;
    }
  }
}

// ---- Filter ------------------------------------------------------------------------

void open_op(Execution& ex, FilterOp& op, const Row& in) { ex.open(op.child, in); }

bool next_op(Execution& ex, FilterOp& op, Row& out) {
  while (ex.next(op.child, out)) {
    if (ex.test(op.expr, out)) return true;
  }
  return false;
}

// ---- Guard -------------------------------------------------------------------------

void open_op(Execution& ex, GuardOp& op, const Row& in) {
  // When the guard rejects the input, the child is never opened and next returns false without
  // touching it.
  op.pass = ex.admits(op.guard, in);
  if (op.pass) ex.open(op.child, in);
}

bool next_op(Execution& ex, GuardOp& op, Row& out) { return op.pass && ex.next(op.child, out); }

// ---- Union -------------------------------------------------------------------------

void open_op(Execution& ex, UnionOp& op, const Row& in) {
  // The input is kept because the right branch is opened only after the left one is exhausted, so
  // all left rows come before any right rows.
  op.input = in;
  op.on_right = false;
  ex.open(op.left, in);
}

bool next_op(Execution& ex, UnionOp& op, Row& out) {
  if (!op.on_right) {
    if (ex.next(op.left, out)) return true;
    op.on_right = true;
    ex.open(op.right, op.input);
  }
  return ex.next(op.right, out);
}

// ---- Extend ------------------------------------------------------------------------

void open_op(Execution& ex, ExtendOp& op, const Row& in) { ex.open(op.child, in); }

// BIND: a child row is dropped only when its slot already holds a different id. An equal or
// unbound slot passes. Example: the slot holds 5 and the expression encodes to 5, so the row
// passes; if it encodes to 6, the row is dropped.
bool next_op(Execution& ex, ExtendOp& op, Row& out) {
  while (ex.next(op.child, out)) {
    std::optional<RdfTerm> v = ex.eval(op.expr, out);
    // An error leaves the variable unbound (compatible with a value from the input).
    if (!v) return true;
    TermId id = ex.encode(std::move(*v));
    if (out[op.slot] == NO_TERM_ID) {
      out[op.slot] = id;
      return true;
    }
    if (out[op.slot] == id) return true;
  }
  return false;
}

// ---- Minus -------------------------------------------------------------------------

void open_op(Execution& ex, MinusOp& op, const Row& in) {
  // As in the cache, the right side's rows are reused until the graph context changes.
  if (op.built && op.built_for != ex.graph_context(in)) {
    op.built = false;
    op.rows.clear();
  }
  if (!op.built) {
    op.built = true;
    op.built_for = ex.graph_context(in);
    // The right side is evaluated once from base_row, independent of each left row.
    ex.open(op.right, ex.base_row(in));
    Row r;
    while (ex.next(op.right, r)) op.rows.push_back(r);
  }
  ex.open(op.left, in);
}

// A left row is removed only if some right row is compatible with it and both bind at least one
// slot in shared. Example: left {?x=1}, right {?y=2}: they are compatible, but they share no bound
// slot, so the left row is kept.
bool next_op(Execution& ex, MinusOp& op, Row& out) {
  while (ex.next(op.left, out)) {
    bool removed = false;
    for (const Row& r : op.rows) {
      bool shares = false;
      for (uint32_t s : op.shared) shares = shares || (out[s] != NO_TERM_ID && r[s] != NO_TERM_ID);
      if (shares && compatible(out, r)) {
        removed = true;
        break;
      }
    }
    if (!removed) return true;
  }
  return false;
}

// ---- Values ------------------------------------------------------------------------

void open_op(Execution&, ValuesOp& op, const Row& in) {
  op.input = in;
  op.pos = 0;
}

// Each data row is laid over the input: undefined entries are skipped, unbound slots take the
// value, and a slot bound to a different id rejects the row. Example: with input ?x=1, data (?x=2)
// is rejected, while (UNDEF) yields the input unchanged.
bool next_op(Execution&, ValuesOp& op, Row& out) {
  while (op.pos < op.rows.size()) {
    const std::vector<TermId>& row = op.rows[op.pos++];
    out = op.input;
    bool ok = true;
    for (size_t i = 0; i < row.size() && ok; ++i) {
      if (row[i] == NO_TERM_ID) continue;
      TermId& slot = out[op.slots[i]];
      if (slot == NO_TERM_ID) {
        slot = row[i];
      } else {
        ok = slot == row[i];
      }
    }
    if (ok) return true;
  }
  return false;
}

}  // namespace rdf::sparql
