// RDF/XML parser: behaviour beyond the W3C suite (labels, streaming, errors,
// limits) and the security of entity handling.
#include "lib/io/rdfxml/rdfxml_parser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/cpp/rdfxml_jsonld/dataset.h"

namespace rdf::testing {
namespace {

// Adapts `io::parse_rdfxml` to the `TextParser` shape used by `collect`.
const TextParser RDFXML = [](std::string_view text, std::string_view base, io::StatementSink sink) {
  return io::parse_rdfxml(text, base, sink);
};

constexpr std::string_view BASE = "http://example.org/doc";

std::string doc(std::string_view body, std::string_view prolog = "") {
  return std::string(prolog) +
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
         "xmlns:ex=\"http://example.org/\">" +
         std::string(body) + "</rdf:RDF>";
}

// Uses EXPECT rather than ASSERT, so a parse failure is recorded and an empty dataset is returned.
// The caller's own size assertion then fails next.
Dataset parse_ok(std::string_view text) {
  auto d = collect(RDFXML, text, BASE);
  EXPECT_TRUE(d.has_value()) << (d ? "" : d.error());
  return d ? *d : Dataset{};
}

// Empty text and whitespace-only text both give success with no triples, rather than a
// missing-root error.
TEST(RdfXmlParser, EmptyTextIsAnEmptyGraph) {
  for (std::string_view text : {"", "  \n\t "}) {
    auto d = collect(RDFXML, text, BASE);
    ASSERT_TRUE(d.has_value()) << d.error();
    EXPECT_TRUE(d->empty());
  }
}

TEST(RdfXmlParser, GeneratedBlankNodesNeverMeetNodeIds) {
  // Anonymous nodes get labels that an rdf:nodeID (an XML name) cannot have.
  Dataset d = parse_ok(doc(R"(
    <rdf:Description rdf:nodeID="b0"><ex:p><rdf:Description/></ex:p></rdf:Description>
    <rdf:Description rdf:nodeID="x0"><ex:p rdf:parseType="Resource"/></rdf:Description>)"));
  // One triple per node: each object is a blank node, made by the nested rdf:Description or by
  // parseType="Resource".
  ASSERT_EQ(d.size(), 2u);
  std::set<std::string> labels;
  for (const Quad& q : d) {
    labels.insert(q.subject.blank().label);
    labels.insert(q.object.blank().label);
  }
  // Four distinct labels are expected: the two nodeIDs, kept verbatim, and two generated labels
  // that differ from them.
  EXPECT_EQ(labels.size(), 4u);
  EXPECT_TRUE(labels.count("b0") && labels.count("x0"));
}

TEST(RdfXmlParser, StreamingInPiecesGivesTheSameGraph) {
  std::string text = doc(R"(
    <rdf:Description rdf:about="a" xml:lang="de">
      <ex:p rdf:parseType="Literal"><b xmlns="http://www.w3.org/1999/xhtml">fett &amp; mehr</b></ex:p>
      <ex:q>Grüße</ex:q>
      <ex:r rdf:parseType="Collection"><rdf:Description rdf:about="x"/><ex:T/></ex:r>
    </rdf:Description>)");
  Dataset whole = parse_ok(text);
  // Eight triples in all: p (an XML literal), q (language "de"), r to the list head, two rdf:first
  // and two rdf:rest, and the rdf:type of the blank ex:T node.
  ASSERT_EQ(whole.size(), 8u);
  // Pieces of 1, 3 and 7 bytes split tags, the &amp; entity and the two-byte UTF-8 characters in
  // "Grüße". The parser must therefore carry partial input from one `feed` call to the next.
  for (size_t piece : {1u, 3u, 7u}) {
    Dataset pieces;
    auto sink = [&](const RdfTerm& s, const RdfTerm& p, const RdfTerm& o, const RdfTerm*) {
      pieces.push_back(Quad{s, p, o, {}});
    };
    io::RdfXmlParser parser(BASE, sink);  // the sink outlives the parser
    for (size_t i = 0; i < text.size(); i += piece) {
      ASSERT_TRUE(parser.feed(std::string_view(text).substr(i, piece)).has_value());
    }
    // `finish` marks the end of input; the graph is compared only after it succeeds.
    ASSERT_TRUE(parser.finish().has_value());
    EXPECT_TRUE(isomorphic(whole, pieces)) << dataset_text(pieces);
  }
}

// xml:lang="" on ex:plain cancels the inherited "en", while ex:lang inherits it. rdf:datatype
// takes precedence over the language in scope. An empty element typed xsd:string gives the empty
// simple literal.
TEST(RdfXmlParser, LiteralsTakeLanguageDirectionAndDatatype) {
  Dataset d = parse_ok(doc(R"(
    <rdf:Description rdf:about="a" xml:lang="en" rdf:version="1.2"
        xmlns:its="http://www.w3.org/2005/11/its">
      <ex:plain xml:lang="">x</ex:plain>
      <ex:lang>x</ex:lang>
      <ex:dir its:dir="rtl" xml:lang="ar">x</ex:dir>
      <ex:typed rdf:datatype="http://www.w3.org/2001/XMLSchema#int">1</ex:typed>
      <ex:empty rdf:datatype="http://www.w3.org/2001/XMLSchema#string"/>
    </rdf:Description>)"));
  Dataset expected;
  RdfTerm s = make_iri("http://example.org/a");
  auto add = [&](std::string p, RdfTerm o) {
    expected.push_back(Quad{s, make_iri("http://example.org/" + p), std::move(o), {}});
  };
  add("plain", make_simple_literal("x"));
  add("lang", make_lang_literal("x", "en"));
  add("dir", make_dir_literal("x", "ar", Direction::Rtl));
  add("typed", make_typed_literal("1", "http://www.w3.org/2001/XMLSchema#int"));
  add("empty", make_simple_literal(""));
  EXPECT_TRUE(isomorphic(d, expected)) << dataset_text(d);
}

TEST(RdfXmlParser, SyntaxErrorsNameTheirPlace) {
  struct Case {
    std::string text;
    std::string message;  // a part of the error message
  };
  const Case cases[] = {
      {doc("<rdf:li/>"), "cannot be a node element"},
      {doc("<rdf:Description><rdf:Description/></rdf:Description>"), "cannot be a property"},
      {doc("<rdf:Description rdf:about=\"a\" rdf:ID=\"x\"/>"), "only one of"},
      {doc("<rdf:Description rdf:ID=\"x\"/><rdf:Description rdf:ID=\"x\"/>"), "used twice"},
      {doc("<rdf:Description rdf:nodeID=\"1x\"/>"), "not an XML name"},
      {doc("<rdf:Description>\n<ex:p rdf:resource=\"x\">text</ex:p></rdf:Description>"), "line 2"},
      {doc("<rdf:Description><ex:p>a<rdf:Description/></ex:p></rdf:Description>"), "mixed"},
      {doc("<rdf:Description rdf:about=\"a b\"/>"), "invalid IRI"},
      {doc("<rdf:Description xml:lang=\"en us\"><ex:p>x</ex:p></rdf:Description>"),
       "not a language tag"},
      {doc("<rdf:Description xml:lang=\"e\"><ex:p>x</ex:p></rdf:Description>"),
       "not a language tag"},
      {doc("<rdf:Description xml:lang=\"en-abcdefghi\"><ex:p>x</ex:p></rdf:Description>"),
       "not a language tag"},
      {doc("<rdf:Description><ex:p>x</ex:p></rdf:Description"), "line 1"},
  };
  for (const Case& c : cases) {
    auto d = collect(RDFXML, c.text, BASE);
    ASSERT_FALSE(d.has_value()) << c.text;
    EXPECT_NE(d.error().find(c.message), std::string::npos) << d.error();
    // `rfind` with position 0 succeeds only when the message starts with "line ".
    EXPECT_EQ(d.error().rfind("line ", 0), 0u) << d.error();
  }
}

TEST(RdfXmlParser, IrisMadeFromPartsAreChecked) {
  // Namespace plus local name, or base plus rdf:ID: each part passes the XML
  // parser, their concatenation must still be an IRI.
  auto in_ns = [](std::string_view ns, std::string_view body) {
    return "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns:x=\"" +
           std::string(ns) + "\">" + std::string(body) + "</rdf:RDF>";
  };
  struct Case {
    std::string text;
    std::string base;
    std::string bad_iri;  // empty: the document is fine
  };
  const Case cases[] = {
      // a property element
      {in_ns("http://e/a b", "<rdf:Description><x:p>v</x:p></rdf:Description>"), "",
       "<http://e/a bp>"},
      // a typed node element
      {in_ns("http://e/{", "<x:C rdf:about=\"http://e/s\"/>"), "", "<http://e/{C>"},
      // a property attribute
      {in_ns("http://e/\\", "<rdf:Description x:p=\"v\"/>"), "", "<http://e/\\p>"},
      // a namespace that is no IRI on its own
      {in_ns("e:%", "<rdf:Description><x:p>v</x:p></rdf:Description>"), "", "<e:%p>"},
      // rdf:ID against a document base that is no IRI
      {in_ns("http://e/", "<rdf:Description rdf:ID=\"i\"/>"), "http://e/a b", "<http://e/a b#i>"},
      // rdf:ID holding a name character that no IRI may hold (U+FFF0)
      {in_ns("http://e/", "<rdf:Description rdf:ID=\"i\xEF\xBF\xB0\"/>"), "http://e/",
       "invalid IRI"},
      // the same parts that do make IRIs
      {in_ns("e:%2", "<rdf:Description rdf:ID=\"i\"><x:Ab>v</x:Ab></rdf:Description>"), "http://e/",
       ""},
      {in_ns("http://e/", "<rdf:Seq><rdf:li>v</rdf:li></rdf:Seq>"), "http://e/", ""},
  };
  // An empty `bad_iri` means the document must parse. Otherwise the message must name the built
  // IRI. The namespace "e:%" plus "p" makes "e:%p", which is refused, whereas "e:%2" plus "Ab"
  // makes the valid escape "e:%2Ab".
  for (const Case& c : cases) {
    // Each case supplies its own base. The empty bases belong to cases that need no relative
    // resolution.
    auto d = collect(RDFXML, c.text, c.base);
    if (c.bad_iri.empty()) {
      EXPECT_TRUE(d.has_value()) << c.text << ": " << d.error();
      continue;
    }
    ASSERT_FALSE(d.has_value()) << c.text << " gives " << dataset_text(*d);
    EXPECT_NE(d.error().find(c.bad_iri), std::string::npos) << d.error();
    EXPECT_EQ(d.error().rfind("line ", 0), 0u) << d.error();
  }
}

// With an empty base, the relative rdf:about "a" is refused and named in the message. The absolute
// document gives its one triple.
TEST(RdfXmlParser, WithoutABaseRelativeIrisAreErrors) {
  std::string text = doc("<rdf:Description rdf:about=\"a\" ex:p=\"v\"/>");
  auto d = collect(RDFXML, text, "");
  ASSERT_FALSE(d.has_value());
  EXPECT_NE(d.error().find("relative IRI <a> without a base IRI"), std::string::npos) << d.error();
  auto absolute =
      collect(RDFXML, doc("<rdf:Description rdf:about=\"http://e/a\" ex:p=\"v\"/>"), "");
  ASSERT_TRUE(absolute.has_value()) << absolute.error();
  EXPECT_EQ(absolute->size(), 1u);
}

TEST(RdfXmlParser, DeepNestingIsAnErrorNotACrash) {
  // `resources` nests 5000 parseType="Resource" properties by wrapping. `literal` nests 5000 plain
  // elements inside one XML literal. Both are refused, so the depth limit also applies inside
  // parseType="Literal".
  std::string resources, literal = "<ex:p rdf:parseType=\"Literal\">";
  for (int i = 0; i < 5000; ++i) {
    resources = "<ex:p rdf:parseType=\"Resource\">" + resources + "</ex:p>";
    literal += "<ex:q>";
  }
  for (int i = 0; i < 5000; ++i) literal += "</ex:q>";
  literal += "</ex:p>";
  for (const std::string& inner : {resources, literal}) {
    auto d = collect(RDFXML, doc("<rdf:Description>" + inner + "</rdf:Description>"), BASE);
    ASSERT_FALSE(d.has_value());
    EXPECT_NE(d.error().find("nested too deeply"), std::string::npos) << d.error();
  }
}

// Writes a file that an attacker would like to read through the parser.
std::string secret_file() {
  auto path = std::filesystem::temp_directory_path() / "rdfxml_parser_test_secret.txt";
  std::ofstream(path) << "TOP-SECRET-CONTENT";
  return path.string();
}

bool mentions_secret(const std::expected<Dataset, std::string>& d) {
  // Checks whatever text the result carries: the triples on success, or the message on failure.
  std::string all = d ? dataset_text(*d) : d.error();
  return all.find("TOP-SECRET") != std::string::npos;
}

TEST(RdfXmlParserSecurity, ExternalEntitiesAreNeverRead) {
  std::string secret = secret_file();
  const std::string attacks[] = {
      // A general external entity used in content.
      doc("<rdf:Description rdf:about=\"a\"><ex:p>&x;</ex:p></rdf:Description>",
          "<!DOCTYPE rdf:RDF [<!ENTITY x SYSTEM \"file://" + secret + "\">]>"),
      // A parameter entity that would pull the file into the DTD.
      doc("<rdf:Description rdf:about=\"a\"><ex:p>&x;</ex:p></rdf:Description>",
          "<!DOCTYPE rdf:RDF [<!ENTITY % p SYSTEM \"file://" + secret + "\"> %p;]>"),
      // An external DTD subset.
      doc("<rdf:Description rdf:about=\"a\"><ex:p>&x;</ex:p></rdf:Description>",
          "<!DOCTYPE rdf:RDF SYSTEM \"file://" + secret + "\">"),
  };
  // Messages pair with the attacks by index. The general entity is refused as external. In the
  // other two cases the file is not read, so `&x;` stays undeclared.
  const std::string_view messages[] = {"external entity", "is not declared", "is not declared"};
  for (size_t i = 0; i < std::size(attacks); ++i) {
    auto d = collect(RDFXML, attacks[i], BASE);
    ASSERT_FALSE(d.has_value()) << attacks[i];
    EXPECT_FALSE(mentions_secret(d)) << attacks[i];
    EXPECT_NE(d.error().find(messages[i]), std::string::npos) << d.error();
  }
  // An external DTD that nothing refers to is simply not read.
  auto d = collect(RDFXML,
                   doc("<rdf:Description rdf:about=\"a\" ex:p=\"v\"/>",
                       "<!DOCTYPE rdf:RDF SYSTEM \"file://" + secret + "\">"),
                   BASE);
  ASSERT_TRUE(d.has_value()) << d.error();
  EXPECT_EQ(d->size(), 1u);
}

TEST(RdfXmlParserSecurity, BillionLaughsIsRefused) {
  // l0 is "ha", and each level holds ten references to the one before. &l10; would therefore
  // expand to 10^10 copies, or 2×10^10 bytes, and must be refused by the amplification check
  // instead of being expanded.
  std::string dtd = "<!DOCTYPE rdf:RDF [<!ENTITY l0 \"ha\">";
  for (int i = 1; i <= 10; ++i) {
    std::string prev = "&l" + std::to_string(i - 1) + ";";
    std::string ten;
    for (int k = 0; k < 10; ++k) ten += prev;
    dtd += "<!ENTITY l" + std::to_string(i) + " \"" + ten + "\">";
  }
  dtd += "]>";
  auto d = collect(
      RDFXML, doc("<rdf:Description rdf:about=\"a\"><ex:p>&l10;</ex:p></rdf:Description>", dtd),
      BASE);
  ASSERT_FALSE(d.has_value());
  EXPECT_NE(d.error().find("amplification"), std::string::npos) << d.error();
}

TEST(RdfXmlParserSecurity, InternalEntitiesStillWork) {
  // An internal entity declared in the DTD expands inside attribute values, so "&owl;Thing" gives
  // the owl#Thing IRI.
  Dataset d =
      parse_ok(doc("<rdf:Description rdf:about=\"&owl;Thing\"><ex:p rdf:resource=\"&owl;Class\"/>"
                   "</rdf:Description>",
                   "<!DOCTYPE rdf:RDF [<!ENTITY owl \"http://www.w3.org/2002/07/owl#\">]>"));
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].subject, make_iri("http://www.w3.org/2002/07/owl#Thing"));
  EXPECT_EQ(d[0].object, make_iri("http://www.w3.org/2002/07/owl#Class"));
}

}  // namespace
}  // namespace rdf::testing
