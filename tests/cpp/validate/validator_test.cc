// The front door (src/validator.h): its text, file and two-step roads agree, each option reaches
// the run, and failures come back as the loaders' and the compiler's errors.
#include "src/validator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "lib/util/str_cat.h"
#include "src/write/serializer.h"
#include "src/nodeexpr/tree.h"
#include "tests/cpp/validate/validate_fixture.h"

namespace shacl {
namespace {

namespace fs = std::filesystem;
using testing::PREFIXES;
using testing::summaries;

// ex:Person instances need an ex:name (ex:c is one as an ex:Student, ex:d only under RDFS, by the
// domain of ex:worksFor); ex:a is asked for an ex:age at the warning level.
constexpr std::string_view SHAPES =
    "ex:PersonShape a sh:NodeShape ; sh:targetClass ex:Person ;\n"
    "  sh:property [ sh:path ex:name ; sh:minCount 1 ] .\n"
    "ex:AgeShape a sh:NodeShape ; sh:targetNode ex:a ;\n"
    "  sh:property [ sh:path ex:age ; sh:minCount 1 ; sh:severity sh:Warning ] .\n";
// Result trace for the default options: ex:a misses both ex:name and ex:age, so it fails twice.
// ex:b misses ex:name. ex:c is reached through its class ex:Student, a subclass of ex:Person in
// this same graph. ex:d is typed only by the rdfs:domain triple, so it appears only once RDFS
// inference adds ex:d a ex:Person.
constexpr std::string_view DATA =
    "ex:Student rdfs:subClassOf ex:Person .\n"
    "ex:a a ex:Person .\n"
    "ex:b a ex:Person .\n"
    "ex:c a ex:Student .\n"
    "ex:worksFor rdfs:domain ex:Person .\n"
    "ex:d ex:worksFor ex:x .\n";

// The loaders start their parse and I/O messages with these bases, as the failure cases below
// check.
const std::string SHAPES_BASE = "http://example.org/shapes";
const std::string DATA_BASE = "http://example.org/data";

// Every Turtle string in this file uses ex:, sh: and rdfs: without declaring them, so it must go
// through this helper first.
std::string with_prefixes(std::string_view turtle) { return rdf::str_cat(PREFIXES, turtle); }

// A file in the test's temporary folder holding `text`.
fs::path write_file(const std::string& name, std::string_view text) {
  // The file sits in gtest's temporary folder, and its name carries the .ttl or .txt ending that
  // the file-based loaders are given.
  fs::path path = fs::path(::testing::TempDir()) / name;
  // The ofstream is a temporary, so it is flushed and closed at the end of this statement, before
  // the path is handed to a loader.
  std::ofstream(path) << text;
  return path;
}

// The report graph as N-Triples.
std::string ntriples(const Report& report) {
  // Comparing this text, and not only the results, also checks that the report graphs built by the
  // different roads match.
  auto text = serialize_graph(report.report_graph(), RdfFormat::NTriples);
  // On failure the test is marked failed and an empty string comes back, so the caller's
  // comparison still runs.
  EXPECT_TRUE(text) << error_display(text.error());
  return text.value_or("");
}

// Each test compiles SHAPES afresh with SHAPES_BASE, so no test depends on another's state.
Shapes compiled() {
  auto shapes = compile_shapes_text(with_prefixes(SHAPES), RdfFormat::Turtle, SHAPES_BASE);
  EXPECT_TRUE(shapes) << (shapes ? "" : error_display(shapes.error()));
  return std::move(*shapes);
}

TEST(Validator, TextFileAndTwoStepRoadsGiveOneReport) {
  const Shapes shapes = compiled();
  auto from_file = compile_shapes_file(write_file("shapes.ttl", with_prefixes(SHAPES)).string());
  ASSERT_TRUE(from_file) << error_display(from_file.error());
  // Only the number of compiled shapes is compared between the text and file roads; the reports
  // below check the rest.
  EXPECT_EQ(from_file->shape_set.shapes.size(), shapes.shape_set.shapes.size());

  const std::string data = with_prefixes(DATA);
  auto by_text = validate_text(shapes, data, RdfFormat::Turtle, DATA_BASE, {});
  ASSERT_TRUE(by_text) << error_display(by_text.error());
  // ex:a appears twice, once from ex:PersonShape (no ex:name) and once from the warning-level
  // ex:AgeShape (no ex:age).
  EXPECT_EQ(summaries(*by_text), (std::vector<std::string>{"MinCount ex:a -", "MinCount ex:a -",
                                                           "MinCount ex:b -", "MinCount ex:c -"}));

  auto loaded = load_data_text(shapes, data, RdfFormat::Turtle, DATA_BASE);
  ASSERT_TRUE(loaded) << error_display(loaded.error());
  // This two-step road splits validate_text into loading and validating, and must give the same
  // results in the same order.
  auto two_steps = validate_loaded(shapes, *loaded, {});
  ASSERT_TRUE(two_steps) << error_display(two_steps.error());
  EXPECT_EQ(two_steps->results(), by_text->results());
  EXPECT_EQ(ntriples(*two_steps), ntriples(*by_text));

  // The file's base IRI is its path; the data holds no relative IRI, so the reports agree.
  auto by_file = validate_file(*from_file, write_file("data.ttl", data).string(), {});
  ASSERT_TRUE(by_file) << error_display(by_file.error());
  EXPECT_EQ(by_file->results(), by_text->results());
  EXPECT_EQ(ntriples(*by_file), ntriples(*by_text));
}

// Each case changes one field of ValidationOptions from its defaults and shows the effect of that
// field in the summaries or in conforms.
TEST(Validator, EachOptionReachesTheRun) {
  const Shapes shapes = compiled();
  struct Case {
    const char* name;
    ValidationOptions options;
    std::vector<std::string> results;
    bool conforms;
  };
  // With a cap of one, only the first result of the default order (ex:a's first) is kept. Allowing
  // warnings leaves every result in place, and conforms stays false because the ex:name violations
  // remain.
  const Case cases[] = {
      {"defaults",
       {},
       {"MinCount ex:a -", "MinCount ex:a -", "MinCount ex:b -", "MinCount ex:c -"},
       false},
      {"rdfs makes ex:c a person",
       {.inference = InferenceMode::Rdfs, .max_results = {}, .allow_warnings = false, .run = {}},
       {"MinCount ex:a -", "MinCount ex:a -", "MinCount ex:b -", "MinCount ex:c -",
        "MinCount ex:d -"},
       false},
      {"a cap of one",
       {.inference = InferenceMode::None, .max_results = 1, .allow_warnings = false, .run = {}},
       {"MinCount ex:a -"},
       false},
      {"warnings allowed",
       {.inference = InferenceMode::None, .max_results = {}, .allow_warnings = true, .run = {}},
       {"MinCount ex:a -", "MinCount ex:a -", "MinCount ex:b -", "MinCount ex:c -"},
       false},
  };
  for (const Case& c : cases) {
    auto report =
        validate_text(shapes, with_prefixes(DATA), RdfFormat::Turtle, DATA_BASE, c.options);
    ASSERT_TRUE(report) << c.name << ": " << error_display(report.error());
    EXPECT_EQ(summaries(*report), c.results) << c.name;
    EXPECT_EQ(report->conforms, c.conforms) << c.name;
  }
  // Warnings alone block conformance unless they are allowed.
  const std::string named = with_prefixes("ex:a a ex:Person ; ex:name \"a\" .");
  // Here ex:a has a name, so only the warning from ex:AgeShape is left, and conforms equals the
  // allow_warnings flag.
  for (bool allow : {false, true}) {
    const ValidationOptions options = {
        .inference = InferenceMode::None, .max_results = {}, .allow_warnings = allow, .run = {}};
    auto report = validate_text(shapes, named, RdfFormat::Turtle, DATA_BASE, options);
    ASSERT_TRUE(report) << error_display(report.error());
    EXPECT_EQ(summaries(*report), std::vector<std::string>{"MinCount ex:a -"});
    EXPECT_EQ(report->conforms, allow);
  }
}

// Each case runs its failing call while the array is built. The loop then checks the ErrorKind and
// the start of the message.
TEST(Validator, FailuresAreTheLoadersAndTheCompilers) {
  const Shapes shapes = compiled();
  // This path is never written, so reading it must give an Io error whose message starts with the
  // path.
  const std::string missing = (fs::path(::testing::TempDir()) / "absent.ttl").string();
  // An empty .txt file: its ending names no RDF syntax, so it is refused as Parse before its
  // content matters.
  const std::string unknown = write_file("shapes.txt", "").string();
  struct Case {
    const char* name;
    std::optional<Error> error;
    ErrorKind kind;
    std::string starts_with;
  };
  // Collapses any std::expected into an optional Error, so that the results of functions with
  // different value types fit in one Case array.
  auto error_of = [](const auto& result) -> std::optional<Error> {
    if (result) return std::nullopt;
    return result.error();
  };
  // "ex:a" alone is an incomplete Turtle statement. sh:minCount -1 parses but is refused by the
  // compiler; its empty prefix means only the kind is checked. "data" is not an absolute IRI, so
  // it fails as a base even with empty data.
  const Case cases[] = {
      {"shapes file absent", error_of(compile_shapes_file(missing)), ErrorKind::Io, missing + ": "},
      {"shapes file of no known syntax", error_of(compile_shapes_file(unknown)), ErrorKind::Parse,
       "unknown RDF syntax for " + unknown},
      {"shapes text that does not parse",
       error_of(compile_shapes_text("ex:a", RdfFormat::Turtle, SHAPES_BASE)), ErrorKind::Parse,
       SHAPES_BASE + ": "},
      {"shapes the compiler refuses",
       error_of(compile_shapes_text(with_prefixes("ex:S a sh:NodeShape ; sh:minCount -1 ."),
                                    RdfFormat::Turtle, SHAPES_BASE)),
       ErrorKind::InvalidShapes, ""},
      {"data file absent", error_of(validate_file(shapes, missing, {})), ErrorKind::Io,
       missing + ": "},
      {"data text that does not parse",
       error_of(validate_text(shapes, "ex:a", RdfFormat::Turtle, DATA_BASE, {})), ErrorKind::Parse,
       DATA_BASE + ": "},
      {"a relative base", error_of(load_data_text(shapes, "", RdfFormat::Turtle, "data")),
       ErrorKind::Parse, "invalid base IRI data: "},
  };
  for (const Case& c : cases) {
    // A call that unexpectedly succeeded leaves the optional empty; this stops the case before it
    // is dereferenced.
    ASSERT_TRUE(c.error) << c.name << ": no error";
    EXPECT_EQ(c.error->kind, c.kind) << c.name << ": " << error_display(*c.error);
    EXPECT_TRUE(c.error->message.starts_with(c.starts_with)) << c.name << ": " << c.error->message;
  }
}

TEST(Validator, RdfsClosureOfAText) {
  // ex:age's range makes the literal 30 an ex:Number: a triple RDF cannot write, left out.
  auto closed = rdfs_closure_text(
      with_prefixes("ex:Student rdfs:subClassOf ex:Person . ex:age rdfs:range ex:Number .\n"
                    "ex:a a ex:Student ; ex:age 30 ."),
      RdfFormat::Turtle, DATA_BASE);
  ASSERT_TRUE(closed) << error_display(closed.error());
  const std::string ex = "http://example.org/";
  const rdf::RdfTerm type = rdf::make_iri("http://www.w3.org/1999/02/22-rdf-syntax-ns#type");
  EXPECT_TRUE(closed->contains({rdf::make_iri(ex + "a"), type, rdf::make_iri(ex + "Person")}));
  // Five triples: the four read, plus ex:a a ex:Person from subClassOf. The range triple would
  // make the literal 30 a subject.
  EXPECT_EQ(closed->size(), 5u);  // the four triples read and ex:a a ex:Person
  auto broken = rdfs_closure_text("ex:a", RdfFormat::Turtle, DATA_BASE);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().kind, ErrorKind::Parse);
}

// A chain ex:s0 -> ex:s1 -> ex:s2 -> ex:s3 that a triple rule walks one link further each pass
// (ex:reach), shapes that read node expressions (sh:values, sh:expression, sh:nodeByExpression)
// and a rule condition that tests a shape with one.
constexpr std::string_view EXPRESSION_SHAPES =
    "@prefix shnex: <http://www.w3.org/ns/shacl-node-expr#> .\n"
    "ex:Chain a sh:NodeShape ; sh:targetClass ex:T ;\n"
    "  sh:rule [ a sh:TripleRule ; sh:subject sh:this ; sh:predicate ex:reach ;\n"
    "            sh:object [ sh:path ( ex:reach ex:next ) ] ; sh:condition ex:Linked ] ;\n"
    "  sh:property [ sh:path ex:reach ; sh:maxCount 2 ] ;\n"
    "  sh:property [ sh:path ex:reachCount ; sh:values [ shnex:count [ sh:path ex:reach ] ] ;\n"
    "                sh:maxInclusive 1 ] ;\n"
    "  sh:expression [ shnex:exists [ sh:path ex:missing ] ] ;\n"
    "  sh:nodeByExpression [ shnex:if [ shnex:exists [ sh:path ex:flag ] ] ;\n"
    "                        shnex:then ex:Flagged ; shnex:else ex:Plain ] .\n"
    "ex:Linked sh:expression [ shnex:exists [ sh:path ex:next ] ] .\n"
    "ex:Flagged sh:property [ sh:path ex:flag ; sh:datatype xsd:integer ] .\n"
    "ex:Plain sh:property [ sh:path ex:next ; sh:minCount 2 ] .\n";
// Trace of the rule: ex:s0 starts with ex:reach ex:s0. Following ex:reach then ex:next gives ex:s1
// after one pass, and ex:s1, ex:s2, ex:s3 at the fixpoint. The ex:reach count therefore goes 1, 2,
// 4: it breaks sh:maxInclusive 1 from 2 on, and sh:maxCount 2 only at 4.
constexpr std::string_view CHAIN_DATA =
    "ex:s0 a ex:T ; ex:reach ex:s0 ; ex:next ex:s1 .\n"
    "ex:s1 ex:next ex:s2 . ex:s2 ex:next ex:s3 .\n";

TEST(Validator, NodeExpressionsAreCompiledOnceWithTheShapes) {
  // expr_trees_compiled is read as a running counter, so the test checks a difference against this
  // starting value.
  const uint64_t before = expr_trees_compiled();
  auto shapes =
      compile_shapes_text(with_prefixes(EXPRESSION_SHAPES), RdfFormat::Turtle, SHAPES_BASE);
  ASSERT_TRUE(shapes) << error_display(shapes.error());
  // All node expressions of the shapes, including the rule condition's, are compiled in a single
  // tree build.
  EXPECT_EQ(expr_trees_compiled(), before + 1);
  ASSERT_FALSE(shapes->expressions.nodes.empty());

  struct Case {
    InferenceMode inference;
    std::vector<std::string> results;
  };
  // One pass reaches ex:s1, the passes to the fixpoint ex:s3: more values for sh:maxCount and
  // for the count of sh:values.
  const Case cases[] = {
      {InferenceMode::None, {"Expression ex:s0 ex:s0", "NodeByExpression ex:s0 ex:s0"}},
      {InferenceMode::Rules,
       {"Expression ex:s0 ex:s0", "MaxInclusive ex:s0 \"2\"^^<http://www.w3.org/2001/XMLSchema#integer>",
        "NodeByExpression ex:s0 ex:s0"}},
      {InferenceMode::RulesIterated,
       {"Expression ex:s0 ex:s0", "MaxCount ex:s0 -",
        "MaxInclusive ex:s0 \"4\"^^<http://www.w3.org/2001/XMLSchema#integer>",
        "NodeByExpression ex:s0 ex:s0"}},
  };
  // Repeating the cases checks that later runs, including rule passes, reuse the compiled trees
  // and give the same results each time.
  for (int round = 0; round < 3; ++round) {
    for (const Case& c : cases) {
      ValidationOptions options;
      options.inference = c.inference;
      auto report = validate_text(*shapes, with_prefixes(CHAIN_DATA), RdfFormat::Turtle,
                                  DATA_BASE, options);
      ASSERT_TRUE(report) << error_display(report.error());
      // Sorting the summaries makes the comparison independent of the order in which the report
      // lists results.
      EXPECT_EQ(testing::sorted(summaries(*report)), c.results)
          << static_cast<int>(c.inference);
    }
  }
  // Nine validations, four of them with rule passes: no tree compiled after the shapes'.
  EXPECT_EQ(expr_trees_compiled(), before + 1);
}

}  // namespace
}  // namespace shacl
