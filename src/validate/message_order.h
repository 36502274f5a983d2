// Terms that SPARQL-based shapes intern during a run (filled messages, computed values kept in
// results) and the parallel road: whether a run may take that road at all, and the order in
// which the calling thread interns filled messages, which is the order the sequential road
// makes them in (their ids order results that differ only in messages).
//
//   if (may_run_parallel(config, threads)) {  // calls both *_allow_parallel
//     ...
//     std::vector<std::vector<TermId>> ids = intern_pending_messages(store, items, messages);
//   }
#pragma once

#include <span>
#include <vector>

#include "src/shapes/shape_set.h"
#include "src/store/interner.h"
#include "src/validate/context.h"

namespace shacl {

// False when a sh:sparql query or a SELECT validator of a custom component can bind ?this,
// ?value or ?path to a term it computes: the result keeps that term, interned into the run's
// store, which the workers of the parallel road never write.
bool kept_terms_allow_parallel(const ShapeSet& set);

// False when messages filled during the run could make the parallel road's report differ from
// the sequential one's, because
// - a shape with a SPARQL constraint or custom component that fills messages is validated
//   inside another component (sh:node, sh:not, sh:and, ..., a targetWhere shape), where the
//   order the sequential road fills messages in is not that of the constraints it walks; or
// - the store's growth by filled messages could be seen: a SPARQL target query that can bind
//   any variable to a term it computes finds a literal equal to a message only after the
//   sequential road has interned that message.
bool filled_messages_allow_parallel(const ShapeSet& set);

// True when `query` may bind one of `names` (every variable when `names` is empty) to a term
// it computes (BIND, a SELECT expression, VALUES, a grouping expression or an aggregate) or
// that the store may lack (a GRAPH variable, bound to the shapes graph's name) rather than one
// of the graphs holds.
bool may_bind_computed_term(const rdf::sparql::Query& query, std::span<const std::string> names);

// Interns the pending messages of the work items (messages[i] made by items[i]) in the order
// the sequential road makes them: root by root, then by the path of constraints that made
// them, then by item and by order within the item. Returns, per item, the ids of its messages.
std::vector<std::vector<TermId>> intern_pending_messages(
    TermStore& store, std::span<const ShapeId> item_roots,
    std::span<const std::vector<PendingMessage>* const> messages);

}  // namespace shacl
