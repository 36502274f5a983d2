// The operators' open and next, one pair per operator kind (internal to eval/).
#pragma once

#include "lib/sparql/eval/execution.h"
#include "lib/sparql/plan/plan.h"

namespace rdf::sparql {

#define RDF_SPARQL_OP(T)                             \
  void open_op(Execution& ex, T& op, const Row& in); \
  bool next_op(Execution& ex, T& op, Row& out);

RDF_SPARQL_OP(UnitOp)
RDF_SPARQL_OP(BgpOp)
RDF_SPARQL_OP(JoinOp)
RDF_SPARQL_OP(CacheOp)
RDF_SPARQL_OP(LeftJoinOp)
RDF_SPARQL_OP(FilterOp)
RDF_SPARQL_OP(UnionOp)
RDF_SPARQL_OP(GraphOp)
RDF_SPARQL_OP(ExtendOp)
RDF_SPARQL_OP(MinusOp)
RDF_SPARQL_OP(ValuesOp)
RDF_SPARQL_OP(OrderOp)
RDF_SPARQL_OP(ProjectOp)
RDF_SPARQL_OP(DistinctOp)
RDF_SPARQL_OP(SliceOp)
RDF_SPARQL_OP(GroupOp)
RDF_SPARQL_OP(ServiceOp)
RDF_SPARQL_OP(PathOp)
RDF_SPARQL_OP(GuardOp)

#undef RDF_SPARQL_OP

}  // namespace rdf::sparql
