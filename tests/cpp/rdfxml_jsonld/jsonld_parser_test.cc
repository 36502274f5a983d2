// JSON-LD to RDF: values, graphs, limits, and that nothing remote is loaded.
#include "lib/io/jsonld/jsonld_parser.h"

#include <gtest/gtest.h>

#include "lib/io/jsonld/json_value.h"
#include "lib/term/ntriples_text.h"
#include "tests/cpp/rdfxml_jsonld/dataset.h"

namespace rdf::testing {
namespace {

// Adapts `io::parse_jsonld` with default options, and so with no loader, to the `TextParser` shape
// that `collect` takes. The loader tests further down call `parse_jsonld` directly because they
// need to pass `JsonLdOptions`.
const TextParser JSONLD = [](std::string_view text, std::string_view base, io::StatementSink sink) {
  return io::parse_jsonld(text, base, sink);
};

constexpr std::string_view BASE = "http://example.org/doc";
const std::string XSD = "http://www.w3.org/2001/XMLSchema#";

TEST(JsonLdParser, NativeValuesInCanonicalForm) {
  struct Case {
    std::string json;
    RdfTerm expected;
  };
  // The last cases cover typed values and direction. A value typed xsd:double is recast, so 7
  // gives 7.0E0. An @json value is written canonically, with keys sorted, 1.0 as 1 and 1e30 as
  // 1e+30. @direction with @language gives a directional literal, but @direction alone gives a
  // plain simple literal.
  const Case cases[] = {
      {"5", make_typed_literal("5", XSD + "integer")},
      {"-0", make_typed_literal("0", XSD + "integer")},
      {"5.0", make_typed_literal("5", XSD + "integer")},
      {"1.5", make_typed_literal("1.5E0", XSD + "double")},
      {"0.1", make_typed_literal("1.0E-1", XSD + "double")},
      {"1e21", make_typed_literal("1.0E21", XSD + "double")},
      {"123456789012345678", make_typed_literal("123456789012345678", XSD + "integer")},
      {"true", make_typed_literal("true", XSD + "boolean")},
      {R"({"@value": 7, "@type": "http://www.w3.org/2001/XMLSchema#double"})",
       make_typed_literal("7.0E0", XSD + "double")},
      {R"({"@value": {"b": [1.0, 1e30, "\u0007"], "a": null}, "@type": "@json"})",
       make_typed_literal(R"({"a":null,"b":[1,1e+30,"\u0007"]})",
                          "http://www.w3.org/1999/02/22-rdf-syntax-ns#JSON")},
      {R"({"@value": "x", "@language": "ar", "@direction": "rtl"})",
       make_dir_literal("x", "ar", Direction::Rtl)},
      {R"({"@value": "x", "@direction": "rtl"})", make_simple_literal("x")},
  };
  for (const Case& c : cases) {
    std::string text = R"({"@id": "http://e/s", "http://e/p": )" + c.json + "}";
    auto d = collect(JSONLD, text, BASE);
    ASSERT_TRUE(d.has_value()) << c.json << ": " << d.error();
    ASSERT_EQ(d->size(), 1u) << c.json;
    // On a mismatch, the message prints the object in N-Triples form so the two lexical forms can
    // be compared.
    EXPECT_EQ((*d)[0].object, c.expected) << c.json << " gave " << ntriples_text((*d)[0].object);
  }
}

TEST(JsonLdParser, LiteralsWithIllFormedLanguageTagsAreDropped) {
  // Language tags must be well formed by BCP 47, as the other syntaxes require: what another
  // syntax cannot read back is no RDF literal.
  const std::pair<std::string, size_t> cases[] = {
      {"e", 0},  {"en-", 0}, {"abcdefghi", 0},  {"1en", 0},       {"en-a-", 0},
      {"en", 1}, {"x-e", 1}, {"de-CH-1996", 1}, {"i-klingon", 1},
  };
  for (const auto& [tag, triples] : cases) {
    std::string text =
        R"({"@id": "http://e/s", "http://e/p": {"@value": "v", "@language": ")" + tag + R"("}})";
    auto d = collect(JSONLD, text, BASE);
    ASSERT_TRUE(d.has_value()) << tag << ": " << d.error();
    EXPECT_EQ(d->size(), triples) << tag;
  }
}

TEST(JsonLdParser, FreeFloatingValuesInGraphContainersMakeNoTriples) {
  // A graph container wraps plain values in @graph, where no node holds them.
  const std::string documents[] = {
      R"({"@context": {"@vocab": "http://e/", "g": {"@container": "@graph"}},
          "@id": "http://e/s", "g": "x"})",
      R"({"@context": {"@vocab": "http://e/", "g": {"@container": ["@graph", "@index"]}},
          "@id": "http://e/s", "g": {"i": ["x", {"@list": ["y"]}]}})",
  };
  for (const std::string& text : documents) {
    auto d = collect(JSONLD, text, BASE);
    ASSERT_TRUE(d.has_value()) << text << ": " << d.error();
    // Only literals are checked. The triple that links s to the graph container's node may still
    // appear, but neither "x" nor the list member "y" may end up as an object anywhere.
    for (const Quad& q : *d) EXPECT_FALSE(q.object.is_literal()) << text;
  }
}

// A node that has both @id and @graph does two things. It names the graph that holds its @graph
// members, and it is itself a subject in the default graph, which is why the second expected quad
// has an empty graph.
TEST(JsonLdParser, NamedGraphsCarryTheirName) {
  auto d = collect(JSONLD, R"({
      "@id": "http://e/g",
      "@graph": [{"@id": "http://e/s", "http://e/p": "in g"}],
      "http://e/p": "in default"})",
                   BASE);
  ASSERT_TRUE(d.has_value()) << d.error();
  Dataset expected = {
      Quad{make_iri("http://e/s"), make_iri("http://e/p"), make_simple_literal("in g"),
           make_iri("http://e/g")},
      Quad{make_iri("http://e/g"), make_iri("http://e/p"), make_simple_literal("in default"), {}},
  };
  EXPECT_TRUE(isomorphic(*d, expected)) << dataset_text(*d);
}

// Messages are matched as substrings, so surrounding wording may change. In the cyclic case, "a"
// expands through prefix "b" and "b" through prefix "a", so expansion never ends.
TEST(JsonLdParser, ErrorsNameTheProblem) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"{", "invalid JSON"},
      {R"({"@context": {"@vocab": 5}})", "invalid vocab mapping"},
      {R"({"@context": {"x": {"@id": "http://e/x", "@container": "@bogus"}}})",
       "invalid container mapping"},
      {R"({"@id": 5})", "invalid @id value"},
      {R"({"@context": {"a": "b:c", "b": "a:d"}, "a": 1})", "cyclic IRI mapping"},
  };
  for (const Case& c : cases) {
    auto d = collect(JSONLD, c.text, BASE);
    ASSERT_FALSE(d.has_value()) << c.text;
    EXPECT_NE(d.error().find(c.message), std::string::npos) << d.error();
  }
}

TEST(JsonLdParser, DeepNestingIsAnErrorNotACrash) {
  // The arrays go 5000 deep and the objects 300 deep. Both must be refused, but only the object
  // text has its message checked against the 256 limit.
  std::string arrays = std::string(5000, '[') + std::string(5000, ']');
  std::string objects;
  for (int i = 0; i < 300; ++i) objects += R"({"http://e/p": )";
  objects += "1";
  for (int i = 0; i < 300; ++i) objects += "}";
  for (const std::string& text : {arrays, objects}) {
    auto d = collect(JSONLD, text, BASE);
    ASSERT_FALSE(d.has_value());
  }
  // The loop's result is scoped to the loop, so the object case is parsed again to inspect its
  // message.
  auto d = collect(JSONLD, objects, BASE);
  EXPECT_NE(d.error().find("nesting deeper than 256"), std::string::npos) << d.error();
}

// Without a loader, every context reference must fail, and the message must name the IRI in angle
// brackets. The four forms are an absolute IRI, a relative one resolved against BASE, an @import,
// and a scoped context inside a term definition. The last fails only when term "t" is used.
// `iris[i]` pairs with `texts[i]`.
TEST(JsonLdParserSecurity, RemoteDocumentsAreNeverLoaded) {
  const std::string texts[] = {
      R"({"@context": "http://attacker.example/context.jsonld", "name": "x"})",
      R"({"@context": "relative/context.jsonld", "name": "x"})",
      R"({"@context": {"@import": "http://attacker.example/import.jsonld"}, "name": "x"})",
      R"({"@context": {"t": {"@id": "http://e/t", "@context": "http://attacker.example/s"}},
          "t": {"http://e/p": 1}})",
  };
  const std::string iris[] = {
      "<http://attacker.example/context.jsonld>", "<http://example.org/relative/context.jsonld>",
      "<http://attacker.example/import.jsonld>", "<http://attacker.example/s>"};
  for (size_t i = 0; i < std::size(texts); ++i) {
    auto d = collect(JSONLD, texts[i], BASE);
    ASSERT_FALSE(d.has_value()) << texts[i];
    EXPECT_NE(d.error().find("loading remote context failed"), std::string::npos) << d.error();
    EXPECT_NE(d.error().find(iris[i]), std::string::npos) << d.error();
  }
}

// The loader records each IRI it is asked for. The relative "ctx.jsonld" therefore shows up
// already resolved against BASE. The context it returns maps "name" to the foaf IRI, so the single
// triple must use that predicate.
TEST(JsonLdParserSecurity, AGivenLoaderIsTheOnlyWayIn) {
  std::vector<std::string> asked;
  io::JsonLdOptions options;
  options.loader = [&](std::string_view iri) -> std::expected<std::string, Error> {
    asked.emplace_back(iri);
    return std::string(R"({"@context": {"name": "http://xmlns.com/foaf/0.1/name"}})");
  };
  Dataset d;
  auto r = io::parse_jsonld(
      R"({"@id": "http://e/me", "@context": "ctx.jsonld", "name": "Ann"})", BASE,
      [&](const RdfTerm& s, const RdfTerm& p, const RdfTerm& o, const RdfTerm*) {
        d.push_back(Quad{s, p, o, {}});
      },
      options);
  ASSERT_TRUE(r.has_value()) << r.error().message();
  EXPECT_EQ(asked, std::vector<std::string>{"http://example.org/ctx.jsonld"});
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].predicate, make_iri("http://xmlns.com/foaf/0.1/name"));
}

// The whole message is compared exactly. Its format is "loading remote context failed: <resolved
// IRI>: " followed by the loader's own detail text.
TEST(JsonLdParserSecurity, ALoadersRefusalIsTheReasonGiven) {
  io::JsonLdOptions options;
  options.loader = [](std::string_view) -> std::expected<std::string, Error> {
    return std::unexpected(Error{.detail = "offline"});
  };
  auto r = io::parse_jsonld(
      R"({"@context": "ctx.jsonld", "@id": "http://e/me"})", BASE,
      [](const RdfTerm&, const RdfTerm&, const RdfTerm&, const RdfTerm*) {}, options);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(),
            "loading remote context failed: <http://example.org/ctx.jsonld>: offline");
}

// The number cases check the switch between forms: 1e21 is written as 1e+21 and 1e-7 stays
// exponential, while 0.000001 stays plain and -0.0 becomes 0. Keys sort by UTF-16 code units. The
// emoji's first unit is a high surrogate below U+FB33, so it comes before U+FB33 even though its
// code point is larger. Non-ASCII characters are written as raw UTF-8, and the carriage return
// stays escaped.
TEST(CanonicalJson, NumbersAndKeyOrderFollowRfc8785) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"1e21", "1e+21"},
      {"1e-7", "1e-7"},
      {"0.000001", "0.000001"},
      {"123456789.5", "123456789.5"},
      {"-0.0", "0"},
      {"100", "100"},
      {R"({"\u20ac": 1, "\r": 2, "1": 3, "\ud83d\ude00": 4, "\ufb33": 5})",
       "{\"\\r\":2,\"1\":3,\"\u20ac\":1,\"\xF0\x9F\x98\x80\":4,\"\xEF\xAC\xB3\":5}"},
  };
  for (const Case& c : cases) {
    auto v = io::jsonld::parse_json(c.in, 16);
    ASSERT_TRUE(v.has_value()) << c.in;
    EXPECT_EQ(io::jsonld::canonical_json(*v), c.out) << c.in;
  }
}

}  // namespace
}  // namespace rdf::testing
