// SPARQL queries in the shapes graph: prologues, preparation, $PATH, rules with queries.
#include "src/shapes/sparql_query.h"

#include <gtest/gtest.h>

#include "lib/sparql/syntax/parser.h"
#include "src/store/term_export.h"
#include "tests/cpp/shapes/shapes_fixture.h"

namespace shacl {
namespace {

// Builds the PREFIX lines that are put in front of the query held by the named node.
std::string prologue_of(const Loaded& l, const char* node) {
  return sparql_prologue(l.iri(node), l.graph, l.store, l.vocabulary);
}

// ex:onto declares ex: with an xsd:anyURI-typed namespace, which is accepted. Its declaration of
// "nons" has no namespace and is dropped. The import loop between ex:onto and ex:other visits each
// node once. With sh:prefixes present, the sh:ShapesGraph declaration of g: is not added.
TEST(SparqlPrologue, FromPrefixesThroughImports) {
  Loaded l = load_turtle(R"(
    ex:q sh:prefixes ex:onto .
    ex:onto sh:declare [ sh:prefix "ex" ; sh:namespace "http://ex/"^^xsd:anyURI ] ;
            sh:declare [ sh:prefix "nons" ] ;
            owl:imports ex:other .
    ex:other sh:declare [ sh:prefix "o" ; sh:namespace "http://o/" ] ; owl:imports ex:onto .
    ex:g a sh:ShapesGraph ; sh:declare [ sh:prefix "g" ; sh:namespace "http://g/" ] .
    ex:none ex:x ex:y .
  )");
  // ex:onto first, then what it imports; each node once although the imports loop.
  EXPECT_EQ(prologue_of(l, "ex:q"), "PREFIX ex: <http://ex/>\nPREFIX o: <http://o/>\n");
  // Without sh:prefixes: the declarations of every sh:ShapesGraph node.
  EXPECT_EQ(prologue_of(l, "ex:none"), "PREFIX g: <http://g/>\n");
}

// With no sh:prefixes and no sh:ShapesGraph node, the prologue is the empty string.
TEST(SparqlPrologue, EmptyWithoutDeclarations) {
  Loaded l = load_turtle("ex:q sh:select \"SELECT * {}\" .");
  EXPECT_EQ(prologue_of(l, "ex:q"), "");
}

// Trace: the stack starts as [a, b]. b is popped and emits b:; a is popped, emits a: and pushes
// its import c; then c is popped and emits c:.
TEST(SparqlPrologue, WorklistIsAStack) {
  Loaded l = load_turtle(R"(
    ex:q sh:prefixes ex:a, ex:b .
    ex:a sh:declare [ sh:prefix "a" ; sh:namespace "http://a/" ] ; owl:imports ex:c .
    ex:b sh:declare [ sh:prefix "b" ; sh:namespace "http://b/" ] .
    ex:c sh:declare [ sh:prefix "c" ; sh:namespace "http://c/" ] .
  )");
  // The last of [a, b] is taken first; a's import c is appended and taken after a.
  EXPECT_EQ(prologue_of(l, "ex:q"),
            "PREFIX b: <http://b/>\nPREFIX a: <http://a/>\nPREFIX c: <http://c/>\n");
}

// Returns nullptr after a non-fatal failure when the text does not parse, and the shared query
// otherwise.
std::shared_ptr<const SparqlQuery> parsed(std::string_view text) {
  std::expected<std::shared_ptr<const SparqlQuery>, Error> q = parse_sparql_query("", text);
  EXPECT_TRUE(q.has_value()) << text << ": " << (q ? "" : q.error().message);
  return q ? *q : nullptr;
}

// ex:both has both sh:select and sh:ask; the SELECT is used and ask is false. Its two messages
// come out in ascending order. ex:ask has no messages and no severity, so severity stays nullopt.
TEST(PrepareSparql, SelectAskMessagesAndSeverity) {
  Loaded l = load_turtle(R"(
    ex:both sh:select "SELECT $this WHERE { }" ; sh:ask "ASK { }" ;
            sh:message "b", "a" ; sh:severity sh:Warning .
    ex:ask sh:ask "ASK { }" .
    ex:none sh:message "x" .
    ex:nontext sh:select <<( ex:a ex:b ex:c )>> .
    ex:undeclared sh:select "SELECT * WHERE { ?s undeclared:p ?o }" .
    ex:iri sh:select ex:notAQuery .
  )");
  ShapeCompiler compiler(l.graph, l.store, l.vocabulary);
  std::expected<PreparedQuery, Error> both = prepare_sparql(compiler, l.iri("ex:both"), nullptr);
  ASSERT_TRUE(both.has_value());
  EXPECT_FALSE(both->ask);
  EXPECT_EQ(both->node, l.iri("ex:both"));
  EXPECT_EQ(both->severity, l.vocabulary.sh_Warning);
  ASSERT_EQ(both->messages.size(), 2u);
  EXPECT_LT(both->messages[0], both->messages[1]);
  EXPECT_EQ(both->query->algebra, parsed("SELECT $this WHERE { }")->algebra);

  std::expected<PreparedQuery, Error> ask = prepare_sparql(compiler, l.iri("ex:ask"), nullptr);
  ASSERT_TRUE(ask.has_value());
  EXPECT_TRUE(ask->ask);
  EXPECT_TRUE(ask->messages.empty());
  EXPECT_EQ(ask->severity, std::nullopt);

  // Neither sh:select nor sh:ask is an invalid shapes graph, not a SPARQL error.
  EXPECT_EQ(prepare_sparql(compiler, l.iri("ex:none"), nullptr).error(),
            Error::invalid_shapes("sh:sparql needs either sh:select or sh:ask"));
  // A triple term in place of the query text is refused as "not a string".
  EXPECT_EQ(prepare_sparql(compiler, l.iri("ex:nontext"), nullptr).error(),
            Error::invalid_shapes("SPARQL query is not a string"));
  // An undeclared prefix and an IRI in place of the query text both end as Sparql-kind errors with
  // a non-empty message.
  for (const char* node : {"ex:undeclared", "ex:iri"}) {
    std::expected<PreparedQuery, Error> bad = prepare_sparql(compiler, l.iri(node), nullptr);
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().kind, ErrorKind::Sparql) << node;
    EXPECT_FALSE(bad.error().message.empty());
  }
}

TEST(PrepareSparql, PathSubstitution) {
  Loaded l = load_turtle(R"(
    ex:q sh:select "SELECT $this WHERE { $this $PATH ?v . ?v $PATH ?w }" .
    ex:inString sh:select "SELECT $this WHERE { $this ex:p \"$PATH\" }" ;
                sh:prefixes ex:onto .
    ex:onto sh:declare [ sh:prefix "ex" ; sh:namespace "http://ex/" ] .
    ex:x ex:p ex:q .
  )");
  ShapeCompiler compiler(l.graph, l.store, l.vocabulary);
  Path path = Path::sequence(
      {Path::predicate(l.iri("ex:p")), Path::inverse(Path::predicate(l.iri("ex:q")))});
  std::expected<PreparedQuery, Error> q = prepare_sparql(compiler, l.iri("ex:q"), &path);
  ASSERT_TRUE(q.has_value()) << q.error().message;
  EXPECT_EQ(q->query->algebra, parsed("SELECT $this WHERE { $this (<http://ex/p>/^<http://ex/q>) "
                                      "?v . ?v (<http://ex/p>/^<http://ex/q>) ?w }")
                                   ->algebra);
  // Without a path, $PATH is an ordinary variable.
  std::expected<PreparedQuery, Error> plain = prepare_sparql(compiler, l.iri("ex:q"), nullptr);
  // With a null path, $PATH parses as the variable ?PATH, since $ and ? name the same variable.
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->query->algebra,
            parsed("SELECT $this WHERE { $this ?PATH ?v . ?v ?PATH ?w }")->algebra);
  // The replacement is textual: inside string literals too. The prologue comes first.
  std::expected<PreparedQuery, Error> in_string =
      prepare_sparql(compiler, l.iri("ex:inString"), &path);
  // The ex: prefix of ex:inString resolves because the prologue from ex:onto is put in front of
  // the query before parsing.
  ASSERT_TRUE(in_string.has_value()) << in_string.error().message;
  EXPECT_EQ(in_string->query->algebra,
            parsed("SELECT $this WHERE { $this <http://ex/p> \"(<http://ex/p>/^<http://ex/q>)\" }")
                ->algebra);
}

// ex:s has a node target and a SPARQL target, in that order. Its rules show both outcomes: ex:r1
// has prologue and CONSTRUCT and compiles, ex:r2 holds a SELECT under sh:construct, and ex:r3 has
// no sh:prefixes. Broken rules do not stop compilation; each one is kept as rule::Invalid with its
// message.
TEST(SparqlInShapes, ConstraintsTargetsAndRules) {
  Loaded l = load_turtle(R"(
    ex:s sh:targetNode ex:a ; sh:target [ sh:select "SELECT ?this WHERE { ?this a <http://ex/C> }" ] ;
         sh:property ex:ps ;
         sh:rule ex:r1, ex:r2, ex:r3 .
    ex:ps sh:path ex:p ; sh:sparql [ sh:select "SELECT $this WHERE { $this $PATH ?v }" ] .
    ex:r1 sh:construct "CONSTRUCT { $this ex:q ex:o } WHERE { }" ; sh:prefixes ex:onto .
    ex:r2 sh:construct "SELECT * WHERE { }" .
    ex:r3 sh:construct "CONSTRUCT { $this ex:q ex:o } WHERE { }" .
    ex:onto sh:declare [ sh:prefix "ex" ; sh:namespace "http://ex/" ] .
  )");
  std::expected<ShapeSet, Error> set = compile_shapes(l.graph, l.store, l.vocabulary);
  ASSERT_TRUE(set.has_value()) << error_display(set.error());
  const Shape& s = set->shapes[*find_shape(*set, l.iri("ex:s"))];
  ASSERT_EQ(s.targets.size(), 2u);
  EXPECT_EQ(s.targets[1].kind, TargetKind::Sparql);
  ASSERT_TRUE(s.targets[1].query.has_value());
  EXPECT_FALSE(s.targets[1].error.has_value());
  // The target's query node is the blank node that sh:target names, which is also the target's
  // term.
  EXPECT_EQ(s.targets[1].query->node, s.targets[1].term);

  const Shape& ps = set->shapes[*find_shape(*set, l.iri("ex:ps"))];
  ASSERT_EQ(ps.constraints.size(), 1u);
  EXPECT_EQ(std::get<constraint::Sparql>(ps.constraints[0].body).query.query->algebra,
            parsed("SELECT $this WHERE { $this <http://ex/p> ?v }")->algebra);

  ASSERT_EQ(s.rules.size(), 3u);
  ASSERT_TRUE(std::holds_alternative<rule::Sparql>(s.rules[0].kind));
  const PreparedQuery& r1 = std::get<rule::Sparql>(s.rules[0].kind).query;
  EXPECT_EQ(r1.node, l.iri("ex:r1"));
  EXPECT_FALSE(r1.ask);
  EXPECT_TRUE(is_construct_query(*r1.query));
  EXPECT_EQ(std::get<rule::Invalid>(s.rules[1].kind).message,
            "invalid shapes graph: sh:construct must be a CONSTRUCT query");
  // ex: is undeclared for r3.
  EXPECT_TRUE(std::get<rule::Invalid>(s.rules[2].kind).message.starts_with("SPARQL error: "));
}

// An unparsable SPARQL target does not fail compilation. Its error is stored on the target, and
// the shape still counts among the roots. The same text under sh:sparql fails the whole
// compilation with the same message.
TEST(SparqlInShapes, UnparsableTargetIsKeptUnparsableConstraintFails) {
  Loaded target = load_turtle("ex:s sh:target [ sh:select \"SELEC\" ] ; sh:minCount 1 .");
  std::expected<ShapeSet, Error> set =
      compile_shapes(target.graph, target.store, target.vocabulary);
  ASSERT_TRUE(set.has_value());
  const Shape& s = set->shapes[*find_shape(*set, target.iri("ex:s"))];
  ASSERT_EQ(s.targets.size(), 1u);
  ASSERT_TRUE(s.targets[0].error.has_value());
  EXPECT_EQ(s.targets[0].error->kind, ErrorKind::Sparql);
  EXPECT_EQ(set->roots.size(), 1u);
  const std::string parse_error =
      ": line 1, column 1: expected SELECT, CONSTRUCT, DESCRIBE or ASK but found 'SELEC'";
  EXPECT_EQ(s.targets[0].error->message, "query on sh:target of <http://ex/s>" + parse_error);

  Loaded constraint = load_turtle("ex:s sh:sparql [ sh:select \"SELEC\" ] ; sh:minCount 1 .");
  set = compile_shapes(constraint.graph, constraint.store, constraint.vocabulary);
  ASSERT_FALSE(set.has_value());
  EXPECT_EQ(set.error().kind, ErrorKind::Sparql);
  EXPECT_EQ(set.error().message, "query on sh:sparql of <http://ex/s>" + parse_error);
}

// The error a shapes graph's broken query ends up as: the compile error, else the error kept
// on the first shape's SPARQL target, else the message of its invalid rule.
std::string query_error(const Loaded& l) {
  std::expected<ShapeSet, Error> set = compile_shapes(l.graph, l.store, l.vocabulary);
  if (!set) return error_display(set.error());
  // "<no shape>" and "<no error>" are sentinels that make an unexpected outcome show up as a
  // string mismatch.
  std::optional<ShapeId> shape = find_shape(*set, l.iri("ex:s"));
  if (!shape) return "<no shape>";
  const Shape& s = set->shapes[*shape];
  for (const Target& t : s.targets) {
    if (t.error) return error_display(*t.error);
  }
  for (const Rule& r : s.rules) {
    if (const auto* invalid = std::get_if<rule::Invalid>(&r.kind)) return invalid->message;
  }
  return "<no error>";
}

TEST(SparqlInShapes, SyntaxErrorsPointIntoTheQueryAsWritten) {
  // Each query has its error on its third line, at the word FILTR.
  const char* query = "SELECT $this WHERE {\n  $this ex:p ?v .\n  FILTR }";
  const char* full_iris = "SELECT $this WHERE {\n  $this <http://ex/p> ?v .\n  FILTR }";
  const char* with_path = "SELECT $this WHERE {\n  $this ex:p ?v .\n  ?v $PATH ?w FILTR }";
  const char* string_with_break =
      "SELECT $this WHERE {\n  $this ex:p \\\"\\\"\\\"a\nb\\\"\\\"\\\" . FILTR }";
  const char* construct = "CONSTRUCT { } WHERE {\n  ?s ex:p ?v .\n  FILTR }";
  const char* prefixes =
      "ex:onto sh:declare [ sh:prefix \"ex\" ; sh:namespace \"http://ex/\" ] ,\n"
      "  [ sh:prefix \"xs\" ; sh:namespace \"http://www.w3.org/2001/XMLSchema#\" ] .\n";
  // ex:q holding `text` under `key`, with the two declarations above unless `declare` says
  // otherwise.
  auto q = [&](const char* key, const char* text, std::string_view declare = "") {
    return rdf::str_cat("ex:q sh:prefixes ex:onto ; ", key, " \"\"\"", text, "\"\"\" .\n",
                        declare.empty() ? prefixes : declare);
  };
  const std::string at_3_3 =
      "SPARQL error: query on <http://ex/q>: line 3, column 3: expected a triple pattern, a group, "
      "OPTIONAL, MINUS, GRAPH, SERVICE, FILTER, BIND, VALUES or '}' but found 'FILTR'";
  // Replaces the 8 characters of "column 3" with another column, keeping the rest of the expected
  // message.
  auto at_column = [&](std::string_view column) {
    std::string error = at_3_3;
    return error.replace(error.find("column 3"), 8, rdf::str_cat("column ", column));
  };
  struct Case {
    const char* name;
    std::string shapes;
    std::string error;
  };
  // "constraint without a prologue" swaps the declarations for an unrelated triple, so ex:onto
  // declares nothing and the query uses full IRIs; the position must not move. In "relative
  // namespace", the bad declaration is an IRI node and is named by it.
  const std::vector<Case> cases = {
      {"constraint with a prologue",
       "ex:s sh:targetNode ex:a ; sh:sparql ex:q .\n" + q("sh:select", query), at_3_3},
      {"constraint without a prologue",
       "ex:s sh:targetNode ex:a ; sh:sparql ex:q .\n" + q("sh:select", full_iris, "ex:o ex:p 1 ."),
       at_3_3},
      {"target", "ex:s a sh:NodeShape ; sh:target ex:q .\n" + q("sh:select", query), at_3_3},
      {"validator of a component",
       "ex:C sh:parameter [ sh:path ex:flag ] ; sh:validator ex:q .\n"
       "ex:s sh:targetNode ex:a ; ex:flag true .\n" +
           q("sh:select", query),
       at_3_3},
      {"rule", "ex:s sh:targetNode ex:a ; sh:rule ex:q .\n" + q("sh:construct", construct), at_3_3},
      {"$PATH replaced earlier on the line",
       "ex:s sh:targetNode ex:a ; sh:property ex:ps .\n"
       "ex:ps sh:path ex:longPredicateName ; sh:sparql ex:q .\n" +
           q("sh:select", with_path),
       at_column("15")},
      {"line break inside a string of the query",
       "ex:s sh:targetNode ex:a ; sh:sparql ex:q .\n" + q("sh:select", string_with_break),
       at_column("8")},
      {"relative namespace",
       "ex:s sh:targetNode ex:a ; sh:sparql ex:q .\n" +
           q("sh:select", full_iris,
             "ex:onto sh:declare ex:good , ex:rel .\n"
             "ex:good sh:prefix \"ex\" ; sh:namespace \"http://ex/\" .\n"
             "ex:rel sh:prefix \"rel\" ; sh:namespace \"./\" .\n"),
       "SPARQL error: invalid prefix declaration <http://ex/rel>: relative IRI <./> without a "
       "BASE"},
  };
  for (const Case& c : cases) EXPECT_EQ(query_error(load_turtle(c.shapes)), c.error) << c.name;

  // A blank query node is named by the IRI that reaches it.
  Loaded blank = load_turtle(
      rdf::str_cat("ex:s sh:targetNode ex:a ; sh:sparql [ sh:prefixes ex:onto ; sh:select \"\"\"",
                   query, "\"\"\" ] .\n", prefixes));
  std::string error = query_error(blank);
  EXPECT_EQ(error, rdf::str_cat("SPARQL error: query on sh:sparql of <http://ex/s>",
                                at_3_3.substr(at_3_3.find(">: line") + 1)));
}

}  // namespace
}  // namespace shacl
