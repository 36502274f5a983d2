// Query evaluation: compiling the plan and the lazy results of each query form.
#include "lib/sparql/engine.h"

#include "lib/sparql/algebra/walk.h"
#include "lib/sparql/eval/execution.h"
#include "lib/sparql/plan/optimize.h"
#include "lib/term/rdf_graph.h"
#include "lib/util/hash_containers.h"

namespace rdf::sparql {
namespace {

// Hashes each RdfTriple through hash_triple so that `seen` in Triples::State can remember the
// triples already handed out.
struct TripleHash {
  size_t operator()(const RdfTriple& t) const { return hash_triple(t); }
};

// Only the subject and predicate are checked: RDF allows any term as object, but a subject must be
// an IRI or blank node and a predicate an IRI. For example, a literal bound to the subject
// variable makes the triple invalid.
bool valid_triple(const RdfTerm& s, const RdfTerm& p) {
  return (s.is_iri() || s.is_blank()) && p.is_iri();
}

// True when a template position holds a blank node (inside a triple term too).
bool has_blank(const TermPattern& t) {
  // A constant is checked directly and a variable never counts; a triple term counts when any of
  // its three positions does, checked recursively.
  if (t.is_term()) return t.term().is_blank();
  if (t.is_variable()) return false;
  const TripleTermPattern& tt = t.triple();
  return has_blank(*tt.subject) || has_blank(*tt.predicate) || has_blank(*tt.object);
}

}  // namespace

// ---- Solutions ---------------------------------------------------------------------

Solutions::Solutions(std::unique_ptr<Execution> ex, std::vector<std::string> variables,
                     std::vector<uint32_t> slots)
    : ex_(std::move(ex)), variables_(std::move(variables)), slots_(std::move(slots)) {}
// Defined here rather than in the header because Execution is only forward-declared there, and
// unique_ptr needs the complete type to destroy it.
Solutions::Solutions(Solutions&&) noexcept = default;
Solutions& Solutions::operator=(Solutions&&) noexcept = default;
Solutions::~Solutions() = default;

// Pulls one row from the plan's root and decodes the projected slots. Once exhausted or failed,
// `done_` keeps later calls from touching the execution, so an error is reported on one call only.
std::expected<bool, Error> Solutions::next(std::vector<std::optional<RdfTerm>>& row) {
  if (done_) return false;
  Row r;
  if (!ex_->next(ex_->plan().root, r)) {
    done_ = true;
    if (ex_->error()) return std::unexpected(Error{.detail = *ex_->error()});
    return false;
  }
  // Position i of `row` holds the value of slots_[i], which lines it up with variables().
  row.resize(slots_.size());
  for (size_t i = 0; i < slots_.size(); ++i) {
    TermId id = r[slots_[i]];
    if (id == NO_TERM_ID) {
      row[i].reset();
    } else {
      row[i] = ex_->decode(id);
    }
  }
  return true;
}

// ---- Triples -----------------------------------------------------------------------

struct Triples::State {
  // Set when evaluate_query hands over its execution; Statement::triples leaves it empty and only
  // borrows through `ex`.
  std::unique_ptr<Execution> owned;
  Execution* ex = nullptr;  // `owned`, or a statement's
  bool describe = false;
  // The CONSTRUCT template, instantiated once per solution by construct.
  std::vector<TriplePattern> templ;
  std::vector<TermPattern> targets;
  // The triples of the current solution, or every DESCRIBE triple, still waiting to be handed out
  // from `pos` onward.
  std::vector<RdfTriple> pending;
  // Per pending triple: whether it holds a blank node the template minted for its solution.
  // Such a triple can equal no triple of another solution, so `seen` need not keep it: a
  // template that mints a node per solution then costs no memory per solution.
  std::vector<bool> pending_fresh;
  size_t pos = 0;
  // Triples already handed out; `next` consults it only for triples not marked fresh.
  rdf::HashSet<RdfTriple, TripleHash> seen;
  bool done = false;
  // Keeps describe_all to a single run: the first refill runs it and the second ends the stream.
  bool described = false;

  // Gives none when a variable is unbound or absent from the plan, or when a triple term would not
  // be valid RDF. A blank label is looked up in `blanks`, so the same label yields the same new
  // node within one solution.
  std::optional<RdfTerm> instantiate(const TermPattern& t, const Row& row,
                                     rdf::HashMap<std::string, RdfTerm>& blanks) {
    if (t.is_variable()) {
      auto it = ex->plan().variables.find(t.variable().name);
      if (it == ex->plan().variables.end() || row[it->second] == NO_TERM_ID) return std::nullopt;
      return ex->decode(row[it->second]);
    }
    if (t.is_term()) {
      if (!t.term().is_blank()) return t.term();
      // try_emplace inserts only on the label's first use here, so only that first use mints a
      // node.
      auto [it, inserted] = blanks.try_emplace(t.term().blank().label);
      if (inserted) it->second = ex->fresh_blank();
      return it->second;
    }
    const TripleTermPattern& tt = t.triple();
    std::optional<RdfTerm> s = instantiate(*tt.subject, row, blanks);
    std::optional<RdfTerm> p = instantiate(*tt.predicate, row, blanks);
    std::optional<RdfTerm> o = instantiate(*tt.object, row, blanks);
    if (!s || !p || !o || !valid_triple(*s, *p)) return std::nullopt;
    return make_triple(std::move(*s), std::move(*p), std::move(*o));
  }

  // Instantiates the template for one solution: fresh blank nodes, and no
  // triple that would not be valid RDF.
  void construct(const Row& row) {
    // A new map on each call, so every solution gets its own blank nodes for the template's
    // labels.
    rdf::HashMap<std::string, RdfTerm> blanks;
    for (const TriplePattern& t : templ) {
      std::optional<RdfTerm> s = instantiate(t.subject, row, blanks);
      std::optional<RdfTerm> p = instantiate(t.predicate, row, blanks);
      std::optional<RdfTerm> o = instantiate(t.object, row, blanks);
      // The template triple is dropped for this solution alone, not for the whole query.
      if (!s || !p || !o || !valid_triple(*s, *p)) continue;
      RdfTriple triple{std::move(*s), std::move(*p), std::move(*o)};
      // The predicate is not checked: a blank node there would already have failed valid_triple.
      const bool fresh = has_blank(t.subject) || has_blank(t.object);
      // Repeats within the solution are dropped here (a template is short).
      if (fresh) {
        // A linear scan over this solution's fresh triples, since `seen` will never see them.
        bool repeat = false;
        for (size_t i = 0; i < pending.size() && !repeat; ++i) {
          repeat = pending_fresh[i] && pending[i] == triple;
        }
        if (repeat) continue;
      }
      // pending_fresh stays aligned with pending index by index; next reads both at the same
      // `pos`.
      pending_fresh.push_back(fresh);
      pending.push_back(std::move(triple));
    }
  }

  // DESCRIBE: the triples of each resource named or bound, as subject.
  void describe_all() {
    // Collects the resources in order of first appearance: constant targets first, then the
    // bindings of the target variables across all solutions. Each resource's triples as subject
    // are then queued.
    std::vector<TermId> resources;
    rdf::HashSet<TermId> known;
    auto add = [&](TermId id) {
      // Unbound values are skipped, and `known` keeps a resource from being listed twice.
      if (id != NO_TERM_ID && known.insert(id).second) resources.push_back(id);
    };
    std::vector<uint32_t> slots;
    for (const TermPattern& t : targets) {
      if (t.is_variable()) {
        auto it = ex->plan().variables.find(t.variable().name);
        // A target variable that the plan never gave a slot adds nothing.
        if (it != ex->plan().variables.end()) slots.push_back(it->second);
      } else if (t.is_term()) {
        add(ex->encode(t.term()));
      }
    }
    Row r;
    // Drains the whole execution before a single DESCRIBE triple is produced.
    while (ex->next(ex->plan().root, r)) {
      for (uint32_t s : slots) add(r[s]);
    }
    std::vector<Quad> quads;
    for (TermId id : resources) {
      quads.clear();
      ex->lookup(id, std::nullopt, std::nullopt, GraphRef{}, ex->plan().fixed, quads);
      for (const Quad& q : quads) {
        // Described triples are not fresh, so `seen` removes duplicates, such as the same triple
        // found in two graphs.
        pending_fresh.push_back(false);
        pending.push_back(
            RdfTriple{ex->decode(q.subject), ex->decode(q.predicate), ex->decode(q.object)});
      }
    }
  }
};

Triples::Triples(std::unique_ptr<State> state) : state_(std::move(state)) {}
Triples::Triples(Triples&&) noexcept = default;
Triples& Triples::operator=(Triples&&) noexcept = default;
Triples::~Triples() = default;

// Loops until a triple can be handed out: it drains `pending`, then refills it. DESCRIBE refills
// once with describe_all; CONSTRUCT refills with one solution at a time. A solution whose template
// yields no valid triple just leads to the next one.
std::expected<bool, Error> Triples::next(RdfTriple& triple) {
  State& s = *state_;
  while (true) {
    while (s.pos < s.pending.size()) {
      const bool fresh = s.pending_fresh[s.pos];
      RdfTriple& t = s.pending[s.pos++];
      // Fresh triples bypass `seen` entirely, so they cost it no memory.
      if (!fresh && !s.seen.insert(t).second) continue;
      triple = std::move(t);
      return true;
    }
    s.pending.clear();
    s.pending_fresh.clear();
    s.pos = 0;
    if (s.done) return false;
    if (s.describe) {
      if (!s.described) {
        s.described = true;
        s.describe_all();
        // describe_all stops pulling rows on an error as well, so the error is checked here before
        // any of its triples are handed out.
        if (s.ex->error()) return std::unexpected(Error{.detail = *s.ex->error()});
        continue;
      }
      s.done = true;
      continue;
    }
    Row r;
    if (!s.ex->next(s.ex->plan().root, r)) {
      s.done = true;
      if (s.ex->error()) return std::unexpected(Error{.detail = *s.ex->error()});
      continue;
    }
    s.construct(r);
  }
}

// ---- evaluate_query ----------------------------------------------------------------

namespace {

// The plan of `query` over `dataset`, with the projection's names and slots (SELECT).
Plan compile_plan(const Query& query, Dataset& dataset, const InitialBindings& initial,
                  std::span<const std::string> fixed, std::vector<uint32_t>& fixed_slots,
                  const EvalOptions& options, std::vector<std::string>& names,
                  std::vector<uint32_t>& slots) {
  Plan plan;
  plan.base = query.base;
  // When either list is given, both optionals are set, so a FROM NAMED alone leaves plan.from an
  // empty list rather than absent.
  if (!query.default_graphs.empty() || !query.named_graphs.empty()) {
    plan.from.emplace();
    for (const std::string& g : query.default_graphs) {
      plan.from->push_back(dataset.encode_term(make_iri(g)));
    }
    plan.from_named.emplace();
    for (const std::string& g : query.named_graphs) {
      plan.from_named->push_back(dataset.encode_term(make_iri(g)));
    }
  }
  // Initial bindings are bound before the `fixed` names, so they take their values at compile
  // time. Names in `fixed` get slots with no value, aligned one to one with fixed_slots; a
  // repeated name yields the same slot twice.
  Compiler compiler(plan, dataset);
  compiler.bind_initial(initial);
  for (const std::string& name : fixed) fixed_slots.push_back(compiler.fix(name));
  // Optimization runs only when the options ask for it and can_optimize accepts the pattern.
  if (options.optimize && can_optimize(query.pattern)) {
    compiler.compile_root(optimize(query.pattern));
  } else {
    compiler.compile_root(query.pattern);
  }
  if (query.form == QueryForm::Select) {
    // The projection is read from the query's own pattern, not the optimized one, so the column
    // order is the order written in the query.
    if (const Project* p = find_solution_modifier<Project>(query.pattern)) {
      for (const Variable& v : p->vars) {
        names.push_back(v.name);
        slots.push_back(compiler.slot(v.name));
      }
    }
  }
  return plan;
}

}  // namespace

std::expected<QueryResult, Error> evaluate_query(const Query& query, Dataset& dataset,
                                                 const InitialBindings& initial,
                                                 const EvalOptions& options) {
  std::vector<std::string> names;
  std::vector<uint32_t> slots;
  std::vector<uint32_t> no_fixed;
  Plan plan = compile_plan(query, dataset, initial, {}, no_fixed, options, names, slots);
  // The start row and root are copied out before the plan is moved into the Execution.
  Row start = plan.fixed;
  uint32_t root = plan.root;
  auto ex = std::make_unique<Execution>(dataset, std::move(plan));
  // Opened before the switch, so every query form begins evaluating here.
  ex->open(root, start);
  switch (query.form) {
    case QueryForm::Select:
      return QueryResult{Solutions(std::move(ex), std::move(names), std::move(slots))};
    case QueryForm::Ask: {
      Row r;
      // ASK pulls at most one row; any solution answers true.
      bool found = ex->next(root, r);
      if (ex->error()) return std::unexpected(Error{.detail = *ex->error()});
      return QueryResult{found};
    }
    case QueryForm::Construct:
    case QueryForm::Describe: {
      auto state = std::make_unique<Triples::State>();
      state->owned = std::move(ex);
      state->ex = state->owned.get();
      state->describe = query.form == QueryForm::Describe;
      state->templ = query.construct_template;
      state->targets = query.describe_targets;
      return QueryResult{Triples(std::move(state))};
    }
  }
  // Reached only for a form value outside the enumerators handled above.
  return std::unexpected(Error{.detail = "unknown query form"});
}

// ---- Statement ---------------------------------------------------------------------

Statement Statement::prepare(const Query& query, Dataset& dataset,
                             std::span<const std::string> fixed, const EvalOptions& options) {
  Statement st;
  st.form_ = query.form;
  Plan plan = compile_plan(query, dataset, {}, fixed, st.fixed_slots_, options, st.variables_,
                           st.slots_);
  // Keeps the fixed row without values; start copies it back at every run so values from an
  // earlier run cannot linger.
  st.blank_ = plan.fixed;
  // The execution is not opened here; `done_` stays true until start, so next answers false before
  // the first run.
  st.ex_ = std::make_unique<Execution>(dataset, std::move(plan));
  st.template_ = query.construct_template;
  st.targets_ = query.describe_targets;
  return st;
}

Statement::Statement(Statement&&) noexcept = default;
Statement& Statement::operator=(Statement&&) noexcept = default;
Statement::~Statement() = default;

void Statement::start(std::span<const TermId> values) {
  Plan& plan = ex_->plan();
  plan.fixed = blank_;
  // Extra values, or missing ones, are ignored through the shorter of the two lengths.
  for (size_t i = 0; i < fixed_slots_.size() && i < values.size(); ++i) {
    // The first value of a name applies.
    if (plan.fixed[fixed_slots_[i]] == NO_TERM_ID) plan.fixed[fixed_slots_[i]] = values[i];
  }
  // The previous run is discarded before the root is opened with this run's fixed row.
  ex_->reset();
  done_ = false;
  ex_->open(plan.root, plan.fixed);
}

std::expected<bool, Error> Statement::next() {
  if (done_) return false;
  // Fills the statement's own row_, which value() reads.
  if (!ex_->next(ex_->plan().root, row_)) {
    done_ = true;
    if (ex_->error()) return std::unexpected(Error{.detail = *ex_->error()});
    return false;
  }
  // ASK stops after its first solution, so a second call answers false.
  if (form_ == QueryForm::Ask) done_ = true;
  return true;
}

Triples Statement::triples() {
  // Borrows ex_ rather than owning it, so the Triples is valid only while the Statement lives and
  // until the next start.
  auto state = std::make_unique<Triples::State>();
  state->ex = ex_.get();
  state->describe = form_ == QueryForm::Describe;
  state->templ = template_;
  state->targets = targets_;
  // From here on the Triples drives the execution; Statement::next answers false instead of
  // competing for rows.
  done_ = true;
  return Triples(std::move(state));
}

RdfTerm Statement::decode(TermId id) { return ex_->decode(id); }

}  // namespace rdf::sparql
