// Running out of memory at every single allocation of a SPARQL query, a rule run and a report
// (validation and serialisation): each failure comes out as std::bad_alloc, nothing crashes or
// leaks on the way out, and the same work done again afterwards gives the same outcome.
//
// This binary replaces the global allocation functions, so that allocation number N of the
// operation under test can be made to fail, for every N from the first to the last.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "absl/strings/str_join.h"
#include "lib/term/isomorphism.h"
#include "lib/term/ntriples_text.h"
#include "src/inference/rules.h"
#include "src/load/loader.h"
#include "src/load/parallel/parallel_lines.h"
#include "src/load/parallel/turtle_pieces.h"
#include "src/write/serializer.h"
#include "src/shapes/sparql_query.h"
#include "src/sparql/dataset_view.h"
#include "src/sparql/query_rows.h"
#include "src/sparql/run_query.h"
#include "src/store/term_export.h"
#include "tests/cpp/validate/validate_fixture.h"

namespace {

// Allocations counted since the operation started, and the number of the one to fail (none
// when negative). Only the thread under test allocates while they are armed.
std::atomic<int64_t> allocations{0};
std::atomic<int64_t> fail_at{-1};
std::atomic<bool> failed{false};
std::atomic<bool> failed_quietly{false};  // a non-throwing allocation gave null

void* allocate(std::size_t size, std::size_t alignment) {
  if (fail_at.load(std::memory_order_relaxed) >= 0 &&
      allocations.fetch_add(1, std::memory_order_relaxed) == fail_at.load()) {
    failed = true;
    throw std::bad_alloc();
  }
  if (size == 0) size = 1;
  void* p = alignment <= alignof(std::max_align_t)
                ? std::malloc(size)
                : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size, 0); }
void* operator new[](std::size_t size) { return allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) {
  return allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return allocate(size, static_cast<std::size_t>(a));
}
// The non-throwing forms report a failure as a null pointer, which their callers handle (a
// sort without its scratch buffer, for one): such a failure is not one the run must report,
// though it may (simdjson's buffers are allocated so).
static void* allocate_or_null(std::size_t size, std::size_t alignment) noexcept {
  try {
    return allocate(size, alignment);
  } catch (const std::bad_alloc&) {
    failed = false;
    failed_quietly = true;
    return nullptr;
  }
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate_or_null(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate_or_null(size, 0);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate_or_null(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate_or_null(size, static_cast<std::size_t>(a));
}
// GCC pairs the operators by name, not by what they call: it takes the delete of an object
// from `new` for a mismatched free, though both forms here go to the C allocator.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace shacl {
namespace {

using testing::load_data;
using testing::load_shapes;

// Runs `operation` (which returns a text that stands for its outcome) once to learn its
// outcome and how many allocations it makes, then once more for every N, with allocation N
// failing: the failure must leave as std::bad_alloc, and a run right after it must give the
// first outcome again. An operation that makes no more than `fewest` allocations tests too
// little.
template <typename Operation>
void fail_every_allocation(const char* name, Operation&& operation, int64_t fewest = 20) {
  allocations = 0;
  fail_at = -1;
  const std::string expected = operation();
  ASSERT_FALSE(expected.empty()) << name;
  // Count the allocations of one run with counting armed but out of reach.
  allocations = 0;
  fail_at = INT64_MAX;
  EXPECT_EQ(operation(), expected) << name;
  const int64_t total = allocations.exchange(0);
  fail_at = -1;
  ASSERT_GT(total, fewest) << name;
  for (int64_t n = 0; n < total; ++n) {
    allocations = 0;
    failed = false;
    failed_quietly = false;
    fail_at = n;
    bool thrown = false;
    std::string outcome;
    try {
      outcome = operation();
    } catch (const std::bad_alloc&) {
      thrown = true;
    }
    fail_at = -1;
    if (failed) {
      ASSERT_TRUE(thrown) << name << ": allocation " << n << " failed but no bad_alloc came out";
    } else if (!(thrown && failed_quietly)) {
      // Allocation counts may differ slightly from run to run (hash-table growth).
      ASSERT_EQ(outcome, expected) << name << ": allocation " << n;
    }
    ASSERT_EQ(operation(), expected) << name << ": the run after allocation " << n << " failed";
  }
}

constexpr std::string_view DATA =
    "ex:a ex:p 1 , 2 ; ex:q \"x\"@en ; ex:r ex:b .\n"
    "ex:b ex:p 2 , 3 ; ex:r ex:c .\n"
    "ex:c ex:p \"long literal value that does not fit a short string\" ; ex:r _:d .\n"
    "_:d ex:p 4 ; ex:q <<( ex:a ex:p 1 )>> .\n";

// Every solution of a query, as sorted lines of its bindings.
std::string rows_text(const std::vector<SolutionRow>& rows, const std::vector<std::string>& names) {
  std::vector<std::string> lines;
  for (const SolutionRow& row : rows) {
    std::string line;
    for (const std::string& name : names) {
      auto it = row.find(name);
      rdf::str_append(line, name, "=", it == row.end() ? "-" : rdf::ntriples_text(it->second), " ");
    }
    lines.push_back(std::move(line));
  }
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const std::string& line : lines) rdf::str_append(text, line, "\n");
  return text;
}

TEST(AllocationFailure, SparqlQueries) {
  Shapes shapes = load_shapes("");
  testing::DataRun run = load_data(shapes, DATA);
  struct Case {
    const char* name;
    const char* query;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"distinct over a cross product",
       "SELECT DISTINCT ?a ?b ?c WHERE { ?a ?p ?x . ?b ?q ?y . OPTIONAL { ?a "
       "<http://example.org/q> ?z } BIND(CONCAT(STR(?a), \"/\", STR(?b), "
       "\"-with-a-long-tail\") AS ?c) FILTER(?a != ?b) } ORDER BY ?c",
       {"a", "b", "c"}},
      {"groups, aggregates and a path",
       "SELECT ?a (COUNT(DISTINCT ?v) AS ?n) (GROUP_CONCAT(STR(?v); separator=\"|\") AS ?g) "
       "(SAMPLE(?w) AS ?s) WHERE { ?a <http://example.org/r>+ ?w . ?w ?p ?v } GROUP BY ?a "
       "HAVING (COUNT(*) > 0)",
       {"a", "n", "g", "s"}},
      {"pre-bound blank node, union, minus-free negation",
       "SELECT ?this ?v ?k WHERE { { $this ?p ?v } UNION { ?v ?p $this } "
       "FILTER NOT EXISTS { ?v <http://example.org/nothing> ?x } BIND(BNODE(STR(?v)) AS ?k) "
       "FILTER(!isBlank(?k) || true) }",
       {"this", "v"}},
  };
  TermId blank = NO_TERM;
  for (const Triple& t : run.data.spo) {
    if (term_record(run.store, t.subject).is_blank()) blank = t.subject;
  }
  ASSERT_NE(blank, NO_TERM);
  for (const Case& c : cases) {
    auto query = parse_sparql_query("", c.query);
    ASSERT_TRUE(query) << c.name << ": " << query.error().message;
    const std::vector<PreBinding> bindings = {{"this", export_term(run.store, blank)}};
    fail_every_allocation(c.name, [&] {
      auto rows = query_rows(**query, bindings, run.data, run.store, &shapes.shapes_graph);
      if (!rows) return error_display(rows.error());
      return rows_text(*rows, c.names);
    });
  }
}

TEST(AllocationFailure, ConstructQuery) {
  Shapes shapes = load_shapes("");
  testing::DataRun run = load_data(shapes, DATA);
  auto query = parse_sparql_query(
      "",
      "CONSTRUCT { ?s <http://example.org/has> [ <http://example.org/value> ?o ; "
      "<http://example.org/about> <<( ?s ?p ?o )>> ] } WHERE { ?s ?p ?o }");
  ASSERT_TRUE(query) << query.error().message;
  fail_every_allocation("construct", [&] {
    SparqlDataset view(run.data, run.store);
    auto result = run_query(**query, {}, view);
    if (!result) return error_display(result.error());
    auto& triples = std::get<rdf::sparql::Triples>(result->value);
    std::vector<rdf::RdfTriple> all;
    std::optional<Error> error;
    while (std::optional<rdf::RdfTriple> t = next_constructed_triple(triples, error)) {
      all.push_back(std::move(*t));
    }
    if (error) return error_display(*error);
    return rdf::str_cat(all.size(), " triples");
  });
}

// A rule run: a SPARQL rule that mints a blank node per match and a triple rule, over a copy
// of the data's store made inside the run.
TEST(AllocationFailure, RuleRun) {
  Shapes shapes = load_shapes(
      "ex:S sh:targetSubjectsOf ex:p ;\n"
      "  sh:rule [ a sh:SPARQLRule ; sh:construct \"\"\"CONSTRUCT { $this "
      "<http://example.org/made> [ <http://example.org/from> ?v ] } WHERE { $this "
      "<http://example.org/p> ?v }\"\"\" ] ;\n"
      "  sh:rule [ a sh:TripleRule ; sh:subject sh:this ; sh:predicate ex:seen ;\n"
      "            sh:object [ sh:path ex:p ] ] .\n");
  testing::DataRun run = load_data(shapes, DATA);
  // The expected graph, by value, to compare runs whose fresh blank nodes differ.
  std::vector<rdf::RdfTriple> expected;
  auto exported = [](const Graph& graph, const TermStore& store) {
    std::vector<rdf::RdfTriple> out;
    for (const Triple& t : graph.spo) {
      out.push_back(rdf::RdfTriple{export_term(store, t.subject), export_term(store, t.predicate),
                                   export_term(store, t.object)});
    }
    return out;
  };
  {
    TermStore store = clone_store(run.store);
    auto graph = apply_rules(run.data, shapes.shape_set, shapes.shapes_graph, store,
                             shapes.vocabulary, shapes.expressions);
    ASSERT_TRUE(graph) << graph.error().message;
    expected = exported(*graph, store);
    ASSERT_GT(expected.size(), triple_count(run.data));
  }
  fail_every_allocation("rules", [&] {
    TermStore store = clone_store(run.store);
    auto graph = apply_rules(run.data, shapes.shape_set, shapes.shapes_graph, store,
                             shapes.vocabulary, shapes.expressions);
    if (!graph) return error_display(graph.error());
    return std::string(rdf::isomorphic(exported(*graph, store), expected) ? "same graph"
                                                                          : "another graph");
  });
}

// A validation with paths, messages, details and a closed shape, its records and report graph,
// and the report written in every output syntax.
TEST(AllocationFailure, ReportAndSerialisation) {
  Shapes shapes = load_shapes(
      "ex:S sh:targetSubjectsOf ex:p ; sh:closed true ; sh:ignoredProperties ( ex:p ) ;\n"
      "  sh:property [ sh:path ( ex:r [ sh:inversePath ex:r ] ) ; sh:minCount 3 ;\n"
      "                sh:message \"too few\" , \"trop peu\"@fr ] ;\n"
      "  sh:property [ sh:path [ sh:alternativePath ( ex:p ex:q ) ] ; sh:datatype xsd:string ] "
      ";\n"
      "  sh:property [ sh:path ex:p ; sh:memberShape [ sh:datatype xsd:string ] ] .\n");
  testing::DataRun run = load_data(shapes, DATA);
  ValidationOptions options;
  options.allow_warnings = true;
  options.run.threads = 1;
  fail_every_allocation("report", [&] {
    TermStore store = clone_store(run.store);
    auto report = run_validation(shapes, store, run.data, options);
    if (!report) return error_display(report.error());
    std::string text = rdf::str_cat(report->results().size(), " results, ",
                                    report->report_graph().size(), " triples\n");
    for (const Result& r : report->results()) {
      rdf::str_append(text, r.focus_node, " ", r.path.value_or("-"), " ", r.message.value_or("-"),
                      "\n");
    }
    return text;
  });
  TermStore store = clone_store(run.store);
  auto report = run_validation(shapes, store, run.data, options);
  ASSERT_TRUE(report) << report.error().message;
  for (const char* name : {"turtle", "ntriples", "rdfxml", "jsonld"}) {
    const RdfFormat format = *parse_output_format(name);
    // A writer allocates little more than its text and its table of the terms' written forms.
    fail_every_allocation(
        name,
        [&] {
          auto written = serialize_graph(report->report_graph(), format);
          return written ? *written : error_display(written.error());
        },
        2);
  }
}

// A small document in every syntax the loader reads, each with the forms that make its parser
// keep tables (prefixes, blank-node labels, rdf:ID, term definitions) and build nested terms.
// expat allocates through operator new too, so the RDF/XML case also fails the creation of the
// expat parser and expat's own allocations while it parses (some of which expat would report as
// a syntax error, "unbound prefix").
TEST(AllocationFailure, LoadEverySyntax) {
  struct Case {
    const char* syntax;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"turtle",
       "@prefix ex: <http://example.org/> .\n@base <http://example.org/base/> .\n"
       "ex:a ex:p 1, 2.5, \"x\"@en, \"y\"^^ex:D ; ex:q ( ex:b [ ex:r <rel> ] ) .\n"
       "_:n ex:p <<( ex:a ex:p _:n )>> .\n"
       "ex:a ex:s \"a literal too long for a short string\" ~ ex:r1 {| ex:src _:n |} .\n"},
      {"trig",
       "@prefix ex: <http://example.org/> .\n"
       "ex:g { ex:a ex:p \"v\" ; ex:q _:b . }\n{ _:b ex:p ( ex:c 1 ) }\n"
       "GRAPH _:g2 { ex:c ex:p <<( ex:a ex:p \"v\" )>> }\n"},
      {"ntriples",
       "<http://example.org/a> <http://example.org/p> \"v\\u00E9 and then some more\"@en .\n"
       "_:b1 <http://example.org/p> <<( <http://example.org/a> <http://example.org/p> _:b1 )>> "
       ".\n<http://example.org/a> <http://example.org/q> "
       "\"1\"^^<http://www.w3.org/2001/XMLSchema#integer> .\n"},
      {"nquads",
       "<http://example.org/a> <http://example.org/p> \"v\" <http://example.org/g> .\n"
       "_:b1 <http://example.org/p> _:b2 _:g .\n"
       "_:b2 <http://example.org/q> <<( _:b1 <http://example.org/p> \"w\"@en-GB )>> .\n"},
      {"rdfxml",
       "<?xml version=\"1.0\"?>\n"
       "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"\n"
       "    xmlns:ex=\"http://example.org/\" xml:base=\"http://example.org/doc\">\n"
       "  <ex:Thing rdf:about=\"#a\" ex:name=\"A\" xml:lang=\"en\">\n"
       "    <ex:p rdf:resource=\"#b\"/>\n"
       "    <ex:q rdf:parseType=\"Resource\"><ex:r>1</ex:r></ex:q>\n"
       "    <ex:list rdf:parseType=\"Collection\"><rdf:Description rdf:about=\"#c\"/></ex:list>\n"
       "    <ex:lit rdf:parseType=\"Literal\"><b xmlns=\"http://example.org/x\">bold</b></ex:lit>\n"
       "    <ex:s rdf:ID=\"st1\">reified</ex:s>\n"
       "  </ex:Thing>\n"
       "  <rdf:Description rdf:ID=\"d1\"><ex:p rdf:nodeID=\"n1\"/><rdf:li>x</rdf:li>"
       "</rdf:Description>\n"
       "</rdf:RDF>\n"},
      {"jsonld",
       R"({"@context": {"@vocab": "http://example.org/", "ex": "http://example.org/",
            "name": {"@id": "ex:name", "@language": "en"}, "knows": {"@type": "@id"},
            "items": {"@container": "@list"}},
          "@id": "ex:a", "@type": "Thing", "name": "A", "knows": ["_:b", "ex:c"],
          "items": [1, 2.5, true, {"@id": "_:b"}],
          "@reverse": {"ex:parent": {"@id": "_:b", "age": 3}}})"},
      {"n3",
       "@prefix : <http://example.org/> .\n"
       ":a = :b . :a => :c . :joe!:mother :name \"M\" .\n"
       ":s :p ( 1 2 ) ; is :q of :t . [ :p _:x ] :q _:x .\n"},
  };
  for (const Case& c : cases) {
    const RdfFormat format = *parse_input_format(c.syntax);
    auto load = [&] {
      TermStore store = new_term_store();
      std::vector<Triple> triples;
      auto loaded =
          parse_text(c.text, format, "http://example.org/doc", DATA_BLANK_SCOPE, store, triples);
      if (!loaded) return error_display(loaded.error());
      std::vector<std::string> lines;
      for (const Triple& t : triples) {
        lines.push_back(rdf::str_cat(ntriples_text(export_term(store, t.subject)), " ",
                                     ntriples_text(export_term(store, t.predicate)), " ",
                                     ntriples_text(export_term(store, t.object)), "\n"));
      }
      std::sort(lines.begin(), lines.end());
      return rdf::str_cat(lines.size(), " triples\n", absl::StrJoin(lines, ""));
    };
    const std::string loaded = load();
    ASSERT_TRUE(loaded.find(" triples\n") != std::string::npos) << c.syntax << ": " << loaded;
    fail_every_allocation(c.syntax, load);
  }
}

// The parallel roads, whose scan or reading and whose parses run in tasks: an allocation
// that fails on any thread leaves as std::bad_alloc (the calling thread is not left waiting
// for a piece whose parse threw), and the next load gives the same again.
TEST(AllocationFailure, LoadInPieces) {
  std::string turtle = "@prefix ex: <http://example.org/> .\n";
  std::string lines;
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(i), m = std::to_string(i % 7);
    turtle += "ex:s" + m + " ex:p \"v" + n + "\" , [ ex:q " + n + " ] .\n";
    lines += "<http://example.org/s" + m + "> <http://example.org/p> _:b" + m + " .\n";
  }
  auto outcome = [](const TermStore& store, const std::vector<Triple>& triples) {
    std::string text;
    for (const Triple& t : triples) {
      rdf::str_append(text, ntriples_text(export_term(store, t.subject)), " ",
                      ntriples_text(export_term(store, t.predicate)), " ",
                      ntriples_text(export_term(store, t.object)), "\n");
    }
    return text;
  };
  fail_every_allocation("turtle in pieces", [&] {
    TermStore store = new_term_store();
    std::vector<Triple> triples;
    auto loaded = load_turtle_pieces(turtle, "http://example.org/doc", DATA_BLANK_SCOPE, store,
                                     triples, 4, 100);
    if (!loaded) return error_display(loaded.error());
    if (*loaded != PiecesOutcome::Loaded) return std::string("one thread");
    return outcome(store, triples);
  });
  fail_every_allocation("n-triples in pieces", [&] {
    TermStore store = new_term_store();
    std::vector<Triple> triples;
    auto loaded = load_lines(rdf::io::Reader::from_bytes(lines, false), RdfFormat::NTriples,
                             "http://example.org/doc", DATA_BLANK_SCOPE, store, triples, 4, 100);
    if (!loaded) return error_display(loaded.error());
    return outcome(store, triples);
  });
}

// Compiling a shapes graph with a SPARQL constraint (its prefixes declared in the graph), a
// property path of every kind, nested shapes and a reifier's message for one constraint.
TEST(AllocationFailure, CompileShapes) {
  Shapes shapes = load_shapes(
      "ex:S a sh:NodeShape ; sh:targetClass ex:C ; sh:property ex:P ;\n"
      "  sh:sparql [ sh:select \"SELECT $this WHERE { $this ex:p ?v . FILTER(?v > 3) }\" ;\n"
      "              sh:prefixes ex: ; sh:message \"too big\" ] .\n"
      "ex: sh:declare [ sh:prefix \"ex\" ; sh:namespace \"http://example.org/\"^^xsd:anyURI ] .\n"
      "ex:P sh:path ( ex:r [ sh:zeroOrMorePath [ sh:inversePath ex:q ] ]\n"
      "               [ sh:alternativePath ( ex:p [ sh:oneOrMorePath ex:q ] ) ] ) ;\n"
      "  sh:minCount 1 ; sh:node ex:T .\n"
      "ex:T sh:datatype xsd:string ; sh:or ( [ sh:minLength 1 ] [ sh:maxLength 9 ] ) .\n"
      "_:r rdf:reifies <<( ex:P sh:minCount 1 )>> ; sh:message \"need one\" .\n");
  ASSERT_GE(shapes.shape_set.shapes.size(), 5u);
  fail_every_allocation("shapes", [&] {
    auto set = compile_shapes(shapes.shapes_graph, shapes.store, shapes.vocabulary);
    if (!set) return error_display(set.error());
    std::string text = rdf::str_cat(set->roots.size(), " roots\n");
    for (const Shape& s : set->shapes) {
      rdf::str_append(text, ntriples_text(export_term(shapes.store, s.node)), " targets ",
                      s.targets.size(), " path ", s.path.has_value(), " messages ",
                      s.component_messages.size(), " constraints");
      for (const Constraint& c : s.constraints) rdf::str_append(text, " ", int(c.kind()));
      rdf::str_append(text, " index ", find_shape(*set, s.node).value_or(-1), "\n");
    }
    return text;
  });
}

}  // namespace
}  // namespace shacl
