// Operators of graph patterns: the empty group, triple patterns, joins, the
// cache, OPTIONAL, FILTER, UNION, BIND, MINUS and VALUES.
#include "lib/sparql/eval/ops.h"

namespace rdf::sparql {

// ---- Unit --------------------------------------------------------------------------

void open_op(Execution&, UnitOp& op, const Row& in) {
  op.input = in;
  op.done = false;
}

bool next_op(Execution&, UnitOp& op, Row& out) {
  if (op.done) return false;
  op.done = true;
  out = op.input;
  return true;
}

// ---- Scan --------------------------------------------------------------------------

void open_op(Execution& ex, ScanOp& op, const Row& in) {
  op.input = in;
  op.quads.clear();
  op.pos = 0;
  std::optional<TermId> s = ex.resolve(op.pattern.subject, in);
  std::optional<TermId> p = ex.resolve(op.pattern.predicate, in);
  std::optional<TermId> o = ex.resolve(op.pattern.object, in);
  ex.lookup(s, p, o, op.graph, in, op.quads);
}

bool next_op(Execution& ex, ScanOp& op, Row& out) {
  while (op.pos < op.quads.size()) {
    const Quad& q = op.quads[op.pos++];
    out = op.input;
    if (!ex.bind(op.pattern.subject, q.subject, out) ||
        !ex.bind(op.pattern.predicate, q.predicate, out) ||
        !ex.bind(op.pattern.object, q.object, out)) {
      continue;
    }
    if (op.graph.kind == GraphRef::Kind::Slot && out[op.graph.slot] == NO_TERM_ID) {
      out[op.graph.slot] = q.graph;
    }
    return true;
  }
  return false;
}

// ---- Join --------------------------------------------------------------------------

void open_op(Execution& ex, JoinOp& op, const Row& in) {
  ex.open(op.left, in);
  op.right_open = false;
}

bool next_op(Execution& ex, JoinOp& op, Row& out) {
  while (true) {
    if (!op.right_open) {
      if (!ex.next(op.left, op.left_row)) return false;
      ex.open(op.right, op.left_row);
      op.right_open = true;
    }
    if (ex.next(op.right, out)) return true;
    op.right_open = false;
  }
}

// ---- Cache -------------------------------------------------------------------------

void open_op(Execution& ex, CacheOp& op, const Row& in) {
  if (op.built && op.built_for != ex.graph_context(in)) {
    op.built = false;
    op.rows.clear();
    op.all.clear();
    op.index.clear();
  }
  if (!op.built) {
    op.built = true;
    op.built_for = ex.graph_context(in);
    ex.open(op.child, ex.base_row(in));
    Row r;
    while (ex.next(op.child, r)) op.rows.push_back(r);
    for (uint32_t i = 0; i < op.rows.size(); ++i) op.all.push_back(i);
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

bool next_op(Execution& ex, LeftJoinOp& op, Row& out) {
  while (true) {
    if (!op.right_open) {
      if (!ex.next(op.left, op.left_row)) return false;
      ex.open(op.right, op.left_row);
      op.right_open = true;
      op.matched = false;
    }
    while (ex.next(op.right, out)) {
      if (!op.expr || ex.test(*op.expr, out)) {
        op.matched = true;
        return true;
      }
    }
    op.right_open = false;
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

// ---- Union -------------------------------------------------------------------------

void open_op(Execution& ex, UnionOp& op, const Row& in) {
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
  if (op.built && op.built_for != ex.graph_context(in)) {
    op.built = false;
    op.rows.clear();
  }
  if (!op.built) {
    op.built = true;
    op.built_for = ex.graph_context(in);
    ex.open(op.right, ex.base_row(in));
    Row r;
    while (ex.next(op.right, r)) op.rows.push_back(r);
  }
  ex.open(op.left, in);
}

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
