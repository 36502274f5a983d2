// Queries prepared once per session and run with ids in their slots.
#include "src/sparql/query_session.h"

#include "absl/container/inlined_vector.h"
#include "src/sparql/run_query.h"
#include "src/sparql/substitute.h"
#include "src/store/term_export.h"

namespace shacl {

namespace sp = rdf::sparql;

// One query prepared for one list of binding names and kinds: the check's refusal, or the
// statement and, for each of its fixed variables, the binding whose value fills it.
struct QuerySession::Prepared {
  std::shared_ptr<const SparqlQuery> query;  // keeps the key of the cache alive
  // `names` and `written` together form the key that prepared() compares, with one entry per
  // binding in call order.
  std::vector<std::string> names;
  std::vector<bool> written;
  std::optional<Error> refused;
  bool yields_triples = false;
  // Present only when `refused` is empty.
  std::optional<sp::Statement> statement;
  // For each fixed variable of the statement, in the order given to Statement::prepare, this holds
  // the index of the binding whose id fills it. start() copies ids_ through this list into
  // values_.
  std::vector<size_t> sources;
};

// Scans every column instead of stopping at the first match, so for a name projected twice the
// last bound column wins.
TermId QueryRows::find(size_t row, std::string_view name) const {
  TermId found = NO_TERM;
  for (size_t i = 0; i < width; ++i) {
    if ((*variables)[i] == name && at(row, i) != NO_TERM) found = at(row, i);
  }
  return found;
}

QuerySession::QuerySession(const Graph& data_graph, const TermStore& store,
                           const Graph* shapes_graph, MinusValuesCheck minus_values)
    : store_(store), view_(data_graph, store), minus_values_(minus_values) {
  // The shapes graph is exposed before counting, so local terms present at that point count as
  // permanent and survive every drop.
  if (shapes_graph != nullptr) view_.expose_shapes_graph(*shapes_graph);
  permanent_locals_ = view_.local_count();
}

QuerySession::~QuerySession() = default;

// Ids below first_local_id are already valid view ids. A store id at or above it is a term the
// store gained after the view was made, so it is re-added as a query-local term, which the next
// start() drops.
TermId QuerySession::view_id(const BoundId& b) {
  if (b.view_id || b.id < view_.first_local_id()) return b.id;
  return view_.add_local_term(export_term(store_, b.id));
}

QuerySession::Prepared& QuerySession::prepared(const std::shared_ptr<const SparqlQuery>& query,
                                               std::span<const BoundId> bindings,
                                               std::span<const bool> written) {
  // Keyed by the query's address, which `query` in each entry keeps alive. An entry matches only
  // when every position has the same name and kind, so reordered bindings make a new entry.
  std::vector<std::unique_ptr<Prepared>>& entries = cache_[query.get()];
  for (const std::unique_ptr<Prepared>& p : entries) {
    if (p->written.size() != bindings.size()) continue;
    bool same = true;
    for (size_t i = 0; same && i < bindings.size(); ++i) {
      same = p->written[i] == written[i] && p->names[i] == bindings[i].name;
    }
    if (same) return *p;
  }
  auto p = std::make_unique<Prepared>();
  p->query = query;
  std::vector<std::string_view> names;
  for (size_t i = 0; i < bindings.size(); ++i) {
    p->names.emplace_back(bindings[i].name);
    p->written.push_back(written[i]);
    names.push_back(bindings[i].name);
  }
  const sp::Query& original = query->algebra;
  // A refusal is cached as well, so later calls with the same key fail without checking again.
  p->refused = refuse_prebinding(original, names, minus_values_);
  p->yields_triples =
      original.form == sp::QueryForm::Construct || original.form == sp::QueryForm::Describe;
  if (!p->refused) {
    // The first binding of each name applies: written names become parameters, engine-side
    // names that occur stay initial bindings of their variables.
    auto first = [&](std::string_view name, bool in_query) -> std::optional<size_t> {
      // Finds the first binding with this name and kind. For bindings this(IRI), this(IRI), index
      // 0 is the source and the second binding is ignored.
      for (size_t i = 0; i < bindings.size(); ++i) {
        if (written[i] == in_query && bindings[i].name == name) return i;
      }
      return std::nullopt;
    };
    std::vector<std::string_view> engine_names;
    for (size_t i = 0; i < bindings.size(); ++i) {
      if (!written[i]) engine_names.push_back(names[i]);
    }
    RewrittenQuery rewritten = rewrite_query(
        original,
        [&](std::string_view name) -> std::optional<rdf::RdfTerm> {
          // Written names become parameter markers rather than values, so one statement serves
          // every IRI or literal later filled into that slot.
          if (!first(name, true)) return std::nullopt;
          return parameter_marker(name);
        },
        engine_names);
    std::vector<std::string> fixed;
    for (size_t i = 0; i < bindings.size(); ++i) {
      // Each written name gets one slot, at its first occurrence, whether or not the rewrite found
      // it in the pattern.
      if (written[i] && first(names[i], true) == i) {
        fixed.push_back(sp::parameter_variable(names[i]).name);
        p->sources.push_back(i);
      }
    }
    // Engine-side slots follow, only for names the rewrite found used. *first always has a value
    // here, because `used` is drawn from engine_names.
    for (std::string_view name : rewritten.used) {
      fixed.emplace_back(name);
      p->sources.push_back(*first(name, false));
    }
    p->statement = sp::Statement::prepare(rewritten.query, view_, fixed);
    // Preparing may add local terms to the view; recounting here keeps them across the drops at
    // each start.
    permanent_locals_ = view_.local_count();
  }
  entries.push_back(std::move(p));
  return *entries.back();
}

std::expected<QuerySession::Prepared*, Error> QuerySession::start(
    const std::shared_ptr<const SparqlQuery>& query, std::span<const BoundId> bindings) {
  // What the previous run made is dropped; the plans' own terms stay.
  view_.drop_local_terms(permanent_locals_);
  ids_.clear();
  written_.clear();
  // An IRI or literal is written into the query, and any other term is bound by the engine, the
  // same split run_query makes.
  for (const BoundId& b : bindings) {
    TermId id = view_id(b);
    ids_.push_back(id);
    if (id < view_.first_local_id()) {
      const Term& t = term_record(store_, id);
      written_.push_back(t.is_iri() || t.is_literal());
    } else {
      rdf::RdfTerm local = view_.decode_term(id);
      written_.push_back(local.is_iri() || local.is_literal());
    }
  }
  // The kinds are computed first because they are part of the preparation's key.
  Prepared& p = prepared(query, bindings, written_);
  if (p.refused) return std::unexpected(*p.refused);
  values_.clear();
  // values_ follows p.sources, which is the order of the statement's fixed variables.
  for (size_t source : p.sources) values_.push_back(ids_[source]);
  p.statement->start(values_);
  return &p;
}

std::expected<const QueryRows*, Error> QuerySession::run(
    const std::shared_ptr<const SparqlQuery>& query, std::span<const BoundId> bindings) {
  std::expected<Prepared*, Error> p = start(query, bindings);
  if (!p) return std::unexpected(std::move(p.error()));
  // The pre-binding check already ran inside start, so a refused CONSTRUCT reports the refusal
  // rather than this error.
  if ((*p)->yields_triples) {
    return std::unexpected(Error::sparql("CONSTRUCT is not valid for a SPARQL constraint"));
  }
  sp::Statement& st = *(*p)->statement;
  rows_.variables = &st.variables();
  // ASK has width zero, so a true answer counts one row with no values.
  rows_.width = st.form() == sp::QueryForm::Select ? st.variables().size() : 0;
  rows_.count = 0;
  rows_.values.clear();
  while (true) {
    std::expected<bool, std::string> more = st.next();
    if (!more) return std::unexpected(Error::sparql(std::move(more.error())));
    if (!*more) break;
    ++rows_.count;
    // Values are stored flat, row after row: with width 2, row 1 column 0 is values[2], which is
    // what at() computes.
    for (size_t i = 0; i < rows_.width; ++i) rows_.values.push_back(st.value(i));
  }
  return &rows_;
}

// A false from for_each_triple (SELECT or ASK) becomes nullopt, while an empty vector means a
// triple query yielded none.
std::expected<std::optional<std::vector<rdf::RdfTriple>>, Error> QuerySession::construct(
    const std::shared_ptr<const SparqlQuery>& query, std::span<const BoundId> bindings) {
  std::vector<rdf::RdfTriple> out;
  std::expected<bool, Error> ran =
      for_each_triple(query, bindings, [&](rdf::RdfTriple& t) -> std::expected<void, Error> {
        out.push_back(std::move(t));
        return {};
      });
  if (!ran) return std::unexpected(std::move(ran.error()));
  if (!*ran) return std::nullopt;
  return out;
}

std::expected<bool, Error> QuerySession::for_each_triple(
    const std::shared_ptr<const SparqlQuery>& query, std::span<const BoundId> bindings,
    const std::function<std::expected<void, Error>(rdf::RdfTriple&)>& visit) {
  std::expected<Prepared*, Error> p = start(query, bindings);
  if (!p) return std::unexpected(std::move(p.error()));
  // start() has already filled the slots and started the statement, but its results are never
  // read.
  if (!(*p)->yields_triples) return false;
  sp::Triples triples = (*p)->statement->triples();
  // One triple object is reused for every step, and `visit` may move from it.
  rdf::RdfTriple t;
  while (true) {
    std::expected<bool, std::string> more = triples.next(t);
    if (!more) return std::unexpected(Error::sparql(std::move(more.error())));
    if (!*more) break;
    if (auto ok = visit(t); !ok) return std::unexpected(std::move(ok.error()));
  }
  return true;
}

// A query-local id is looked up by its term, so a term the store also holds maps to the store's
// id; the result is empty when the store lacks it.
std::optional<TermId> QuerySession::store_id(TermId id) {
  if (id < view_.first_local_id()) return id;
  return find_term(store_, view_.decode_term(id));
}

rdf::RdfTerm QuerySession::term(TermId id) { return view_.decode_term(id); }

}  // namespace shacl
