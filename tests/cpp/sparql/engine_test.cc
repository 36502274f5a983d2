// Evaluation against a MemoryDataset: initial bindings, fresh blank nodes,
// refused IRIs and language tags, XPath regular expressions, SERVICE, FROM, paths, laziness and
// determinism across processes.
#include "lib/sparql/engine.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "lib/io/turtle/parsers.h"
#include "lib/sparql/memory_dataset.h"
#include "lib/sparql/syntax/parser.h"
#include "lib/term/ntriples_text.h"

namespace rdf::sparql {
namespace {

constexpr const char* DATA = R"(
@prefix : <http://e/> .
:a :p 1, 2, 3 ; :q :b ; :name "a"@en .
:b :p 10 ; :q :c .
:c :p "x" ; :q :a .
_:n :p 7 .
<< :a :q :b >> :source :web .
)";

std::unique_ptr<MemoryDataset> load(const char* turtle) {
  auto ds = std::make_unique<MemoryDataset>();
  auto ok = io::parse_turtle(turtle, "http://e/",
                             [&](const RdfTerm& s, const RdfTerm& p, const RdfTerm& o,
                                 const RdfTerm* g) { ds->add(s, p, o, g); });
  EXPECT_TRUE(ok) << ok.error().message();
  ds->build();
  return ds;
}

using Rows = std::vector<std::string>;

// Each solution as its terms in N-Triples, separated by spaces ("-" for unbound).
std::expected<Rows, std::string> select(Dataset& ds, const std::string& text,
                                        const InitialBindings& initial = {}) {
  std::expected<Query, rdf::Error> q = parse_query("PREFIX : <http://e/>\n" + text);
  if (!q) return std::unexpected(q.error().message());
  auto result = evaluate_query(*q, ds, initial);
  if (!result) return std::unexpected(result.error().message());
  Solutions& s = std::get<Solutions>(result->value);
  Rows rows;
  std::vector<std::optional<RdfTerm>> row;
  while (true) {
    auto more = s.next(row);
    if (!more) return std::unexpected(more.error().message());
    if (!*more) break;
    std::string line;
    for (const auto& t : row) line += (line.empty() ? "" : " ") + (t ? ntriples_text(*t) : "-");
    rows.push_back(line);
  }
  return rows;
}

RdfTerm first_value(Dataset& ds, const std::string& query) {
  std::expected<Query, rdf::Error> q = parse_query("PREFIX : <http://e/>\n" + query);
  auto result = evaluate_query(*q, ds);
  std::vector<std::optional<RdfTerm>> row;
  EXPECT_TRUE(*std::get<Solutions>(result->value).next(row));
  return *row[0];
}

TEST(EngineTest, InitialBindingsOfBlankNodesAndTripleTerms) {
  auto ds = load(DATA);
  RdfTerm blank = first_value(*ds, "SELECT ?s { ?s :p 7 }");
  ASSERT_TRUE(blank.is_blank());
  EXPECT_EQ(
      *select(*ds, "SELECT ?this ?o { ?this :p ?o }", {{"this", blank}}),
      Rows{"_:" + blank.blank().label + " \"7\"^^<http://www.w3.org/2001/XMLSchema#integer>"});
  // The value is seen everywhere, as a constant would be: inside OPTIONAL and FILTER too.
  EXPECT_EQ(*select(*ds,
                    "SELECT ?o { :a :p ?o OPTIONAL { ?this :p ?x FILTER(?x = 7) } "
                    "FILTER(BOUND(?x)) }",
                    {{"this", blank}}),
            (Rows{"\"1\"^^<http://www.w3.org/2001/XMLSchema#integer>",
                  "\"2\"^^<http://www.w3.org/2001/XMLSchema#integer>",
                  "\"3\"^^<http://www.w3.org/2001/XMLSchema#integer>"}));
  RdfTerm triple =
      make_triple(make_iri("http://e/a"), make_iri("http://e/q"), make_iri("http://e/b"));
  EXPECT_EQ(*select(*ds,
                    "SELECT ?src { ?r <http://www.w3.org/1999/02/22-rdf-syntax-ns#reifies> ?t ; "
                    ":source ?src }",
                    {{"t", triple}}),
            Rows{"<http://e/web>"});
  EXPECT_EQ(*select(*ds, "SELECT ?s { ?s :p ?o FILTER(isTRIPLE(?t) && SUBJECT(?t) = ?s) }",
                    {{"t", triple}, {"t", make_iri("http://e/ignored")}}),
            (Rows{"<http://e/a>", "<http://e/a>", "<http://e/a>"}));
  // A binding whose variable the query does not use changes nothing.
  EXPECT_EQ(select(*ds, "SELECT ?o { :b :p ?o }", {{"unused", blank}})->size(), 1u);
}

TEST(EngineTest, FreshBlankNodesHaveUniqueLabelsWithoutUnderscore) {
  auto ds = load(DATA);
  std::vector<std::string> labels;
  for (int run = 0; run < 2; ++run) {
    auto rows = select(*ds,
                       "SELECT (BNODE() AS ?b) (BNODE(STR(?o)) AS ?c) (BNODE(STR(?o)) AS ?d) "
                       "{ :a :p ?o }");
    ASSERT_TRUE(rows);
    for (const std::string& r : *rows) {
      size_t c = r.find(' '), d = r.rfind(' ');
      labels.push_back(r.substr(0, c));
      labels.push_back(r.substr(c + 1, d - c - 1));
      EXPECT_EQ(r.substr(c + 1, d - c - 1), r.substr(d + 1)) << "one node per text and solution";
    }
    std::expected<Query, rdf::Error> q =
        parse_query("PREFIX : <http://e/> CONSTRUCT { ?s :r [ :v ?o ] } WHERE { ?s :p ?o }");
    auto result = evaluate_query(*q, *ds);
    Triples& triples = std::get<Triples>(result->value);
    RdfTriple t;
    while (*triples.next(t)) {
      if (t.object.is_blank()) labels.push_back("_:" + t.object.blank().label);
    }
  }
  std::sort(labels.begin(), labels.end());
  EXPECT_GT(labels.size(), 20u);
  for (size_t i = 0; i < labels.size(); ++i) {
    EXPECT_EQ(labels[i].find('_', 2), std::string::npos) << labels[i];
    if (i > 0) {
      EXPECT_NE(labels[i], labels[i - 1]);
    }
  }
}

// An expression and the N-Triples text of its value ("-": an error leaves it unbound).
struct ExprCase {
  std::string expr;
  std::string value;
};

void expect_values(Dataset& ds, std::span<const ExprCase> cases) {
  for (const ExprCase& c : cases) {
    auto rows = select(ds, "SELECT (" + c.expr + " AS ?v) {}");
    ASSERT_TRUE(rows) << c.expr << ": " << rows.error();
    EXPECT_EQ(*rows, Rows{c.value}) << c.expr;
  }
}

TEST(EngineTest, RefusedIrisAndLanguageTagsAreErrors) {
  auto ds = load(DATA);
  const ExprCase cases[] = {
      {"IRI(\"http://e/ok\")", "<http://e/ok>"},
      {"IRI(\"relative\")", "-"},
      {"IRI(\"http://e/a b\")", "-"},
      {"IRI(\"http://e/a>b\")", "-"},
      {"IRI(\"\")", "-"},
      {"IRI(1)", "-"},
      {"URI(\"urn:x:y\")", "<urn:x:y>"},
      {"STRLANG(\"a\", \"en-GB\")", "\"a\"@en-gb"},
      {"STRLANG(\"a\", \"\")", "-"},
      {"STRLANG(\"a\", \"not a tag\")", "-"},
      {"STRLANG(\"a\", \"en_GB\")", "-"},
      {"STRLANG(\"a\"@fr, \"en\")", "-"},
      {"STRLANGDIR(\"a\", \"ar\", \"rtl\")", "\"a\"@ar--rtl"},
      {"STRLANGDIR(\"a\", \"ar\", \"up\")", "-"},
      {"STRLANGDIR(\"a\", \"1ar\", \"ltr\")", "-"},
      {"<http://e/unknownFunction>(1)", "-"},
      {"1/0", "-"},
      {"1.0/0", "-"},
      {"7/2", "\"3.5\"^^<http://www.w3.org/2001/XMLSchema#decimal>"},
      {"REGEX(\"abc\", \"[\")", "-"},
      {"REGEX(\"abc\", \"B\", \"z\")", "-"},
      {"REGEX(\"aBc\", \"b\", \"i\")", "\"true\"^^<http://www.w3.org/2001/XMLSchema#boolean>"},
      {"REPLACE(\"abc\", \"x*\", \"y\")", "-"},
      {"UCASE(\"straße ǳ αβ жё\"@de)", "\"STRAßE Ǳ ΑΒ ЖЁ\"@de"},
      {"LCASE(\"ÀÉ ΣΩ\")", "\"àé σω\""},
      {"STRLEN(\"😀é\")", "\"2\"^^<http://www.w3.org/2001/XMLSchema#integer>"},
      {"SUBSTR(\"😀éx\", 2, 1)", "\"é\""},
  };
  expect_values(*ds, cases);
  // A query's BASE resolves a relative IRI().
  EXPECT_EQ(*select(*ds, "BASE <http://b/x/> SELECT (IRI(\"y\") AS ?v) {}"),
            Rows{"<http://b/x/y>"});
}

// A pattern or flags other than xsd:string are an error, whether the query writes them or a
// solution binds them, for REGEX and REPLACE alike.
TEST(EngineTest, RegexPatternsAndFlagsOfOtherTypesAreErrors) {
  auto ds = load(DATA);
  const std::string T = "\"true\"^^<http://www.w3.org/2001/XMLSchema#boolean>";
  struct Case {
    std::string pattern;
    std::string flags;    // empty: none
    std::string regex;    // REGEX("5a", pattern, flags)
    std::string replace;  // REPLACE("5a", pattern, "x", flags)
  };
  const Case cases[] = {
      {"\"5\"", "", T, "\"xa\""},
      {"\"5\"^^<http://www.w3.org/2001/XMLSchema#string>", "", T, "\"xa\""},
      {"5", "", "-", "-"},
      {"\"5\"^^<http://www.w3.org/2001/XMLSchema#token>", "", "-", "-"},
      {"\"5\"@en", "", "-", "-"},
      {"<http://e/5>", "", "-", "-"},
      {"\"A\"", "\"i\"", T, "\"5x\""},
      {"\"A\"", "1", "-", "-"},
      {"\"A\"", "\"i\"@en", "-", "-"},
  };
  for (const Case& c : cases) {
    const std::string flags = c.flags.empty() ? "" : ", " + c.flags;
    const std::string flags_var = c.flags.empty() ? "" : ", ?f";
    const std::string values = c.flags.empty()
                                   ? "VALUES ?p { " + c.pattern + " }"
                                   : "VALUES (?p ?f) { (" + c.pattern + " " + c.flags + ") }";
    // Written in the query (compiled with the plan), then bound by a solution.
    const std::pair<std::string, std::string> queries[] = {
        {"SELECT (REGEX(\"5a\", " + c.pattern + flags + ") AS ?v) {}", c.regex},
        {"SELECT ?v { " + values + " BIND(REGEX(\"5a\", ?p" + flags_var + ") AS ?v) }", c.regex},
        {"SELECT (REPLACE(\"5a\", " + c.pattern + ", \"x\"" + flags + ") AS ?v) {}", c.replace},
        {"SELECT ?v { " + values + " BIND(REPLACE(\"5a\", ?p, \"x\"" + flags_var + ") AS ?v) }",
         c.replace},
    };
    for (const auto& [query, value] : queries) {
      auto rows = select(*ds, query);
      ASSERT_TRUE(rows) << query << ": " << rows.error();
      EXPECT_EQ(*rows, Rows{value}) << query;
    }
  }
}

TEST(EngineTest, RegexAndReplaceReadXPathPatterns) {
  auto ds = load(DATA);
  const std::string T = "\"true\"^^<http://www.w3.org/2001/XMLSchema#boolean>";
  const std::string F = "\"false\"^^<http://www.w3.org/2001/XMLSchema#boolean>";
  const ExprCase cases[] = {
      {"REGEX(\"aa7\", \"^(a)\\\\17$\")", T},  // back-reference \1, then 7
      {"REGEX(\"ab7\", \"^(a)\\\\17$\")", F},
      {"REGEX(\"aA\", \"^(a)\\\\1$\", \"i\")", T},
      {"REGEX(\"\xD9\xA3\", \"^\\\\d$\")", T},  // \d is any decimal digit
      {"REGEX(\"\\f\", \"^\\\\s$\")", F},       // form feed is no XML white space
      {"REGEX(\"ab\", \"^(?!x)a\")", T},
      {"REGEX(\"xb\", \"^(?!x)\")", F},
      {"REGEX(\"a-b\", \"^\\\\i\\\\c*$\")", T},
      {"REGEX(\"-ab\", \"^\\\\i\\\\c*$\")", F},
      {"REGEX(\"a b\", \"\\\\bb\")", T},  // RE2's \b beyond XPath
      {"REGEX(\"ab\", \"\\\\bb\")", F},
      {"REGEX(\"ab\", \"(?i)AB\")", T},  // RE2's flag group
      {"REGEX(\"ab\", \"(?-i)AB\", \"i\")", F},
      {"REGEX(\"a\", \"\\\\0\")", "-"},  // octal: refused
      {"REPLACE(\"abab\", \"(a)(b)\", \"$2$1\")", "\"baba\""},
      {"REPLACE(\"aab\", \"(a)\\\\1\", \"-\")", "\"-b\""},
      {"REPLACE(\"a\", \"(?=a)\", \"-\")", "\"-a\""},
      {"REPLACE(\"abc\", \"b\", \"$0$0\")", "\"abbc\""},
  };
  expect_values(*ds, cases);
}

TEST(EngineTest, ARegexSearchThatReachesTheMatchLimitFailsTheQuery) {
  auto ds = load(DATA);
  const std::string hostile = std::string(40, 'a') + "b";
  // Control: texts the backtracking engine decides.
  EXPECT_EQ(*select(*ds,
                    "SELECT ?x { VALUES ?x { \"aaaa\" \"aab\" } "
                    "FILTER(REGEX(?x, \"^(a+)+\\\\1$\")) }"),
            Rows{"\"aaaa\""});
  const std::string queries[] = {
      "SELECT ?x { VALUES ?x { \"aaaa\" \"" + hostile +
          "\" } FILTER(REGEX(?x, \"^(a+)+\\\\1$\")) }",
      "SELECT ?x { VALUES ?x { \"" + hostile + "\" } FILTER(!REGEX(?x, \"^(a+)+\\\\1$\")) }",
      "SELECT (REPLACE(\"" + hostile + "\", \"^(a+)+\\\\1$\", \"\") AS ?y) {}",
  };
  for (const std::string& query : queries) {
    auto rows = select(*ds, query);
    ASSERT_FALSE(rows) << query;
    EXPECT_NE(rows.error().find("with the pattern \"^(a+)+\\\\1$\": the search reached a limit"),
              std::string::npos)
        << rows.error();
  }
}

TEST(EngineTest, ServiceIsRefusedAndSilentServiceGivesOneEmptySolution) {
  auto ds = load(DATA);
  auto refused = select(*ds, "SELECT * { SERVICE <http://remote/> { ?s ?p ?o } }");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("SERVICE"), std::string::npos);
  EXPECT_EQ(*select(*ds, "SELECT ?o { :b :p ?o SERVICE SILENT <http://remote/> { ?s ?p ?x } }"),
            Rows{"\"10\"^^<http://www.w3.org/2001/XMLSchema#integer>"});
}

TEST(EngineTest, FromNamesGraphsOfTheDataset) {
  MemoryDataset ds;
  RdfTerm g1 = make_iri("http://e/g1"), g2 = make_iri("http://e/g2");
  ds.add(make_iri("http://e/s"), make_iri("http://e/p"), make_simple_literal("default"));
  ds.add(make_iri("http://e/s"), make_iri("http://e/p"), make_simple_literal("one"), &g1);
  ds.add(make_iri("http://e/s"), make_iri("http://e/p"), make_simple_literal("two"), &g2);
  ds.add(make_iri("http://e/t"), make_iri("http://e/p"), make_simple_literal("one"), &g2);
  ds.build();
  EXPECT_EQ(*select(ds, "SELECT ?o { ?s :p ?o }"), Rows{"\"default\""});
  EXPECT_EQ(*select(ds, "SELECT ?o FROM :g1 FROM :g2 { :s :p ?o }"), (Rows{"\"one\"", "\"two\""}));
  EXPECT_EQ(*select(ds, "SELECT ?g ?o FROM NAMED :g2 { GRAPH ?g { :s :p ?o } }"),
            Rows{"<http://e/g2> \"two\""});
  // FROM without FROM NAMED: no named graphs.
  EXPECT_EQ(*select(ds, "SELECT ?g FROM :g1 { GRAPH ?g { } }"), Rows{});
  EXPECT_EQ(*select(ds, "SELECT ?g { GRAPH ?g { } }"), (Rows{"<http://e/g1>", "<http://e/g2>"}));
  // A graph the dataset lacks is empty.
  EXPECT_EQ(*select(ds, "SELECT ?o FROM <http://e/elsewhere> { ?s ?p ?o }"), Rows{});
  // Inside GRAPH ?g a filter does not see ?g unless the pattern binds it.
  EXPECT_EQ(*select(ds, "SELECT ?g { GRAPH ?g { :s :p ?o FILTER(!BOUND(?g)) } }"),
            (Rows{"<http://e/g1>", "<http://e/g2>"}));
}

TEST(EngineTest, ArbitraryLengthPathsEndOnCyclesAndCountNodesOnce) {
  auto ds = load(DATA);
  // :a -> :b -> :c -> :a is a cycle.
  EXPECT_EQ(*select(*ds, "SELECT ?x { :a :q* ?x }"),
            (Rows{"<http://e/a>", "<http://e/b>", "<http://e/c>"}));
  EXPECT_EQ(*select(*ds, "SELECT ?x { :a :q+ ?x }"),
            (Rows{"<http://e/b>", "<http://e/c>", "<http://e/a>"}));
  EXPECT_EQ(select(*ds, "SELECT ?x { :a (:q|:q)+ ?x }")->size(), 3u);
  EXPECT_EQ(*select(*ds, "SELECT ?x { :zzz :q? ?x }"), Rows{"<http://e/zzz>"});
  EXPECT_EQ(*select(*ds, "SELECT ?x { :a :q/:q ?x }"), Rows{"<http://e/c>"});
  EXPECT_EQ(*select(*ds, "SELECT ?x { ?x ^:q :a }"), Rows{"<http://e/b>"});
  // :a, :b and :c reach three nodes each; the 11 other nodes of the graph reach themselves.
  EXPECT_EQ(select(*ds, "SELECT * { ?x :q* ?y }")->size(), 9u + 11u);
}

std::vector<std::string> triples(Dataset& ds, const std::string& text) {
  std::expected<Query, rdf::Error> q = parse_query("PREFIX : <http://e/>\n" + text);
  EXPECT_TRUE(q) << q.error().message();
  auto result = evaluate_query(*q, ds);
  Triples& t = std::get<Triples>(result->value);
  std::vector<std::string> out;
  RdfTriple triple;
  while (*t.next(triple)) {
    out.push_back(ntriples_text(triple.subject) + " " + ntriples_text(triple.predicate) + " " +
                  ntriples_text(triple.object));
  }
  return out;
}

TEST(EngineTest, ConstructAndDescribe) {
  auto ds = load(DATA);
  // Instantiations that are not RDF (a literal subject, an unbound variable) are
  // dropped; a repeated triple comes once.
  EXPECT_EQ(triples(*ds,
                    "CONSTRUCT { ?o :of ?s . ?s :seen ?nothing . :x :y :z } "
                    "WHERE { ?s :p ?o }"),
            (std::vector<std::string>{"<http://e/x> <http://e/y> <http://e/z>"}));
  EXPECT_EQ(triples(*ds, "DESCRIBE :b"),
            (std::vector<std::string>{
                "<http://e/b> <http://e/p> \"10\"^^<http://www.w3.org/2001/XMLSchema#integer>",
                "<http://e/b> <http://e/q> <http://e/c>"}));
  EXPECT_EQ(triples(*ds, "DESCRIBE ?x WHERE { :a :q ?x }").size(), 2u);
}

// Template blank nodes: one fresh node per solution, shared by the template's triples of that
// solution; a template triple written twice comes once per solution, and triples without a
// template node still come once over all solutions.
TEST(EngineTest, ConstructTemplateBlankNodes) {
  auto ds = load(DATA);
  std::vector<std::string> out = triples(
      *ds,
      "CONSTRUCT { _:m :of ?s . _:m :of ?s . _:m :size ?o . :all :has :thing } WHERE { ?s :p ?o "
      "}");
  // Six solutions: six fresh nodes, each with one :of and one :size triple, and :all once.
  ASSERT_EQ(out.size(), 6u * 2 + 1);
  std::set<std::string> nodes;
  size_t all = 0;
  for (const std::string& line : out) {
    if (line == "<http://e/all> <http://e/has> <http://e/thing>") {
      ++all;
      continue;
    }
    ASSERT_TRUE(line.starts_with("_:")) << line;
    nodes.insert(line.substr(0, line.find(' ')));
  }
  EXPECT_EQ(all, 1u);
  EXPECT_EQ(nodes.size(), 6u);
}

TEST(EngineTest, LongPatternsNeedNoDeepStack) {
  // A chain of 3,000 triple patterns around the cycle :a -> :b -> :c -> :a,
  // evaluated on a thread with a 256 KiB stack.
  struct Job {
    std::unique_ptr<MemoryDataset> ds = load(DATA);
    std::string query = "SELECT ?x0 { ";
    std::expected<Rows, std::string> rows;
  } job;
  for (int i = 0; i < 3000; ++i) {
    job.query += "?x" + std::to_string(i) + " :q ?x" + std::to_string(i + 1) + " . ";
  }
  job.query += "}";
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  auto body = [](void* arg) -> void* {
    Job& j = *static_cast<Job*>(arg);
    j.rows = select(*j.ds, j.query);
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, body, &job), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  ASSERT_TRUE(job.rows) << job.rows.error();
  EXPECT_EQ(job.rows->size(), 3u);
}

TEST(EngineTest, ResultsAreLazy) {
  // A cross product of 10^9 rows: taking three of them must not compute the rest.
  MemoryDataset ds;
  for (int i = 0; i < 1000; ++i) {
    ds.add(make_iri("http://e/s" + std::to_string(i)), make_iri("http://e/p"),
           make_simple_literal(std::to_string(i)));
  }
  ds.build();
  std::expected<Query, rdf::Error> q = parse_query("SELECT * { ?a ?p ?b . ?c ?p ?d . ?e ?p ?f }");
  auto result = evaluate_query(*q, ds);
  Solutions& s = std::get<Solutions>(result->value);
  std::vector<std::optional<RdfTerm>> row;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(*s.next(row));
}

// Prints the solutions of a few queries whose evaluation uses hash tables;
// run in a child process by the test below.
TEST(EngineTest, DeterminismChild) {
  if (!std::getenv("SPARQL_DETERMINISM_CHILD")) GTEST_SKIP() << "runs as a child process";
  MemoryDataset ds;
  for (int i = 0; i < 200; ++i) {
    ds.add(make_iri("http://e/s" + std::to_string(i % 37)), make_iri("http://e/p"),
           make_typed_literal(std::to_string(i % 11), "http://www.w3.org/2001/XMLSchema#integer"));
  }
  ds.build();
  const char* queries[] = {
      "SELECT DISTINCT ?o { ?s :p ?o }",
      "SELECT ?o (COUNT(*) AS ?n) (GROUP_CONCAT(STR(?s)) AS ?all) { ?s :p ?o } GROUP BY ?o",
      "SELECT ?s { ?s :p ?o MINUS { ?s :p 3 } }",
      "SELECT ?x ?y { ?x :p ?o . ?y :p ?o FILTER(?x != ?y) } LIMIT 50",
      "SELECT ?s ?o { ?s :p* ?o } LIMIT 100",
  };
  for (const char* text : queries) {
    auto rows = select(ds, text);
    ASSERT_TRUE(rows) << rows.error();
    for (const std::string& row : *rows) std::printf("row: %s\n", row.c_str());
  }
}

TEST(EngineTest, SameOrderInTwoProcesses) {
  // Abseil seeds its hashes per process, so two runs see different hash orders.
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  auto run_child = [&] {
    std::string out;
    std::string command = "SPARQL_DETERMINISM_CHILD=1 '" + self +
                          "' --gtest_filter=EngineTest.DeterminismChild 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char line[4096];
    while (fgets(line, sizeof line, p)) {
      if (std::string_view(line).starts_with("row: ")) out += line;
    }
    pclose(p);
    return out;
  };
  std::string first = run_child(), second = run_child();
  EXPECT_GT(first.size(), 1000u);
  EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace rdf::sparql
