// RDF/XML and JSON-LD writers: what they refuse, how they write names and
// text, and round trips through our own parsers.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "lib/io/jsonld/jsonld_parser.h"
#include "lib/io/jsonld/jsonld_writer.h"
#include "lib/io/rdfxml/rdfxml_parser.h"
#include "lib/io/rdfxml/rdfxml_writer.h"
#include "lib/io/rdfxml/xml_chars.h"
#include "tests/cpp/rdfxml_jsonld/dataset.h"
#include "tests/cpp/support/suite_files.h"

namespace rdf::testing {
namespace {

namespace fs = std::filesystem;

// RDFXML and JSONLD wrap the two parsers as TextParser values, so collect and expect_round_trip
// can take either.
const TextParser RDFXML = [](std::string_view text, std::string_view base, io::StatementSink sink) {
  return io::parse_rdfxml(text, base, sink);
};
const TextParser JSONLD = [](std::string_view text, std::string_view base, io::StatementSink sink) {
  return io::parse_jsonld(text, base, sink);
};

// Handed to every writer. RDF/XML declares them as xmlns prefixes; the JSON-LD test below checks
// that its output contains no "sh:".
const std::vector<io::Prefix> PREFIXES = {
    {"sh", "http://www.w3.org/ns/shacl#"},
    {"rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#"},
    {"rdfs", "http://www.w3.org/2000/01/rdf-schema#"},
    {"xsd", "http://www.w3.org/2001/XMLSchema#"},
};

// The predicate is given as a string because it is always made into an IRI.
RdfTriple triple(RdfTerm s, std::string p, RdfTerm o) {
  return RdfTriple{std::move(s), make_iri(std::move(p)), std::move(o)};
}

// Writes with `write`, reads back with `parse`, and compares.
void expect_round_trip(const std::vector<RdfTriple>& triples,
                       io::WriteResult (*write)(io::TripleList, std::span<const io::Prefix>),
                       const TextParser& parse, const std::string& what) {
  auto text = write(triples, PREFIXES);
  ASSERT_TRUE(text.has_value()) << what << ": " << text.error().message();
  auto back = collect(parse, *text, "http://example.org/base");
  ASSERT_TRUE(back.has_value()) << what << ": " << back.error() << "\n" << *text;
  // Compared as isomorphic, because the writers may relabel blank nodes. For example, "x y" is not
  // an XML name, so RDF/XML must write it under another nodeID.
  EXPECT_TRUE(isomorphic(as_dataset(triples), *back)) << what << "\n"
                                                      << *text << "\nread back:\n"
                                                      << dataset_text(*back);
}

// RDF 1.2 allows triple terms only as objects, so scanning objects finds every one at top level.
bool has_triple_term(const std::vector<RdfTriple>& triples) {
  for (const RdfTriple& t : triples)
    if (t.object.is_triple()) return true;
  return false;
}

// Each triple targets an escaping or naming edge. They cover XML specials, CR, tab and "]]>" in a
// literal, plus non-ASCII text. They also cover a region language tag, a right-to-left direction
// literal, and blank labels that start with a digit, start with an underscore or contain a space.
// Other cases are a predicate with '-' and '.', a local part that starts with a digit, an empty
// literal, and an XMLLiteral.
const std::vector<RdfTriple> TRICKY = {
    triple(make_iri("http://example.org/s?a=1&b=2"), "http://example.org/p",
           make_simple_literal("line\nbreak\r\ttab <&> \"quoted\" ]]> \xC3\xBC")),
    triple(make_iri("http://example.org/s?a=1&b=2"), "http://www.w3.org/ns/shacl#message",
           make_lang_literal("bonjour", "fr-CA")),
    triple(make_blank("0_b7"), "http://example.org/vocab#p-1.x",
           make_dir_literal("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "he", Direction::Rtl)),
    triple(make_blank("r1"), "http://example.org/p",
           make_typed_literal("1", "http://www.w3.org/2001/XMLSchema#integer")),
    triple(make_blank("r1"), "http://example.org/p", make_blank("0_b7")),
    triple(make_blank("_x"), "urn:x:p", make_simple_literal("")),
    triple(make_blank("x y"), "http://example.org/p", make_iri("http://example.org/o")),
    triple(make_iri("http://example.org/s"), "http://example.org/1p",
           make_typed_literal("<a>b</a>", "http://www.w3.org/1999/02/22-rdf-syntax-ns#XMLLiteral")),
};

TEST(Writers, RoundTripTrickyTerms) {
  expect_round_trip(TRICKY, io::write_rdfxml, RDFXML, "RDF/XML");
  expect_round_trip(TRICKY, io::write_jsonld, JSONLD, "JSON-LD");
}

// An empty graph must be written and read back as an empty dataset.
TEST(Writers, EmptyGraphs) {
  expect_round_trip({}, io::write_rdfxml, RDFXML, "RDF/XML");
  expect_round_trip({}, io::write_jsonld, JSONLD, "JSON-LD");
}

// The same inner triple term appears directly under rdf:reifies and again nested inside another
// triple term. Its blank node b must come back as one node in both places.
TEST(RdfXmlWriter, TripleTermsRoundTrip) {
  RdfTerm inner =
      make_triple(make_blank("b"), make_iri("http://example.org/p"), make_lang_literal("x", "en"));
  std::vector<RdfTriple> triples = {
      triple(make_iri("http://example.org/r"), "http://www.w3.org/1999/02/22-rdf-syntax-ns#reifies",
             inner),
      triple(
          make_iri("http://example.org/r"), "http://example.org/q",
          make_triple(make_iri("http://example.org/s"), make_iri("http://example.org/p"), inner)),
  };
  expect_round_trip(triples, io::write_rdfxml, RDFXML, "RDF/XML");
}

TEST(RdfXmlWriter, DeclaresThePrefixes) {
  std::vector<RdfTriple> triples = {
      triple(make_iri("http://example.org/s"), "http://www.w3.org/ns/shacl#conforms",
             make_typed_literal("true", "http://www.w3.org/2001/XMLSchema#boolean"))};
  // The predicate must be written as the QName sh:conforms, and the sh, rdfs and xsd prefixes must
  // be declared as xmlns attributes.
  auto text = io::write_rdfxml(triples, PREFIXES);
  ASSERT_TRUE(text.has_value());
  for (std::string_view decl :
       {"xmlns:sh=\"http://www.w3.org/ns/shacl#\"",
        "xmlns:rdfs=\"http://www.w3.org/2000/01/rdf-schema#\"",
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema#\"", "<sh:conforms"}) {
    EXPECT_NE(text->find(decl), std::string::npos) << decl << "\n" << *text;
  }
  // A prefix whose IRI is invalid makes the whole write fail, even with no triples to write.
  auto bad = io::write_rdfxml({}, std::vector<io::Prefix>{{"ex", "not an iri"}});
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message().rfind("bad prefix ex: ", 0), 0u) << bad.error().message();
}

TEST(RdfXmlWriter, RefusesWhatRdfXmlCannotSay) {
  struct Case {
    RdfTriple triple;
    std::string message;
  };
  // One case per refusal. "123" and an empty local part leave no XML name after the split. rdf:li
  // and rdf:Description are reserved. Splitting "...ns#reifie/x" at '/' gives a namespace that
  // starts with the RDF namespace. Dot segments are refused in a subject, an object or a datatype.
  // U+0007 and U+0001 are outside XML 1.0. A triple term with a triple-term subject is also
  // refused.
  const Case cases[] = {
      {triple(make_iri("http://e/s"), "http://example.org/123", make_iri("http://e/o")),
       "ends in no XML name"},
      {triple(make_iri("http://e/s"), "http://example.org/", make_iri("http://e/o")),
       "ends in no XML name"},
      {triple(make_iri("http://e/s"), "http://www.w3.org/1999/02/22-rdf-syntax-ns#li",
              make_iri("http://e/o")),
       "reserves it"},
      {triple(make_iri("http://e/s"), "http://www.w3.org/1999/02/22-rdf-syntax-ns#Description",
              make_iri("http://e/o")),
       "reserves it"},
      {triple(make_iri("http://e/s"), "http://www.w3.org/1999/02/22-rdf-syntax-ns#reifie/x",
              make_iri("http://e/o")),
       "namespace would extend the RDF one"},
      {triple(make_iri("http:.//e/s"), "http://e/p", make_iri("http://e/o")), "dot segments"},
      {triple(make_iri("http://e/s"), "http://e/p", make_iri("http://e/a/../o")), "dot segments"},
      {triple(make_iri("http://e/s"), "http://e/p", make_typed_literal("1", "http://e/./t")),
       "dot segments"},
      {triple(make_iri("http://e/s"), "http://e/p", make_simple_literal("bell\x07")),
       "U+0007 cannot be written in XML 1.0"},
      {triple(make_iri("http://e/s\x01"), "http://e/p", make_simple_literal("x")),
       "U+0001 cannot be written in XML 1.0"},
      {triple(make_iri("http://e/s"), "http://e/p",
              make_triple(make_triple(make_iri("http://e/a"), make_iri("http://e/b"),
                                      make_iri("http://e/c")),
                          make_iri("http://e/p"), make_iri("http://e/o"))),
       "subject is a triple term"},
  };
  for (const Case& c : cases) {
    // Each triple is written alone, so the error can only come from that triple.
    auto text = io::write_rdfxml(std::vector<RdfTriple>{c.triple}, PREFIXES);
    ASSERT_FALSE(text.has_value()) << c.message;
    // Only the expected substring is matched, so the rest of the message may vary.
    EXPECT_NE(text.error().message().find(c.message), std::string::npos) << text.error().message();
  }
}

TEST(RdfXmlWriter, NamesItWritesItReadsBack) {
  // Characters at the edges of what XML parsers take in names: each predicate is
  // either written so that it reads back, or refused with the writer's error.
  const std::string chars[] = {
      "\xEF\xBB\xBF",      // U+FEFF
      "\xF0\x90\x80\x80",  // U+10000
      "\xF0\x9F\x98\x80",  // U+1F600
      "\xF0\xA0\x80\x80",  // U+20000
      "\xC2\xB7",          // U+00B7
      "\xCC\x80",          // U+0300
      "\xCD\xBF",          // U+037F
      "\xE0\xB9\x86",      // U+0E46
      "\xE2\x81\xB0",      // U+2070
      "\xE3\x80\x85",      // U+3005
      "\xEF\xB7\xB0",      // U+FDF0
      "\xEF\xBF\xAF",      // U+FFEF
      "\xC3\xA9",          // U+00E9
  };
  int written = 0, refused = 0;
  // Each character is tried at the end of the local part, before "x", and alone.
  for (const std::string& c : chars) {
    for (const std::string& p : {"http://e/x" + c, "http://e/" + c + "x", "http://e/" + c}) {
      RdfTerm p_iri = make_iri(p);
      // In the nested run the IRI appears as a predicate inside a triple term, which exercises the
      // writer's triple-term path as well.
      for (bool nested : {false, true}) {
        RdfTerm o = make_iri("http://e/o");
        if (nested) o = make_triple(make_iri("http://e/s"), p_iri, o);
        std::vector<RdfTriple> triples = {
            triple(make_iri("http://e/s"), nested ? "http://e/q" : p, std::move(o))};
        auto text = io::write_rdfxml(triples, PREFIXES);
        // Refusal is accepted only with the "ends in no XML name" message; any other error fails
        // the test.
        if (!text) {
          EXPECT_NE(text.error().message().find("ends in no XML name"), std::string::npos)
              << text.error().message();
          ++refused;
          continue;
        }
        ++written;
        // Anything written must parse back to the same triples, so the writer may not emit a name
        // the reader rejects.
        auto back = collect(RDFXML, *text, "http://example.org/base");
        ASSERT_TRUE(back.has_value()) << p << ": " << back.error() << "\n" << *text;
        EXPECT_TRUE(isomorphic(as_dataset(triples), *back)) << *text;
      }
    }
  }
  // Both ways out are taken: U+FEFF and U+10000 end no name; "x" after them does.
  EXPECT_GT(written, 0);
  EXPECT_GT(refused, 0);
  for (std::string_view p : {"http://e/x\xEF\xBB\xBF", "http://e/x\xF0\x90\x80\x80"}) {
    auto text =
        io::write_rdfxml(std::vector<RdfTriple>{triple(make_iri("http://e/s"), std::string(p),
                                                       make_iri("http://e/o"))},
                         PREFIXES);
    EXPECT_FALSE(text.has_value()) << p << " written as\n" << *text;
  }
}

// Prefixes that expat would refuse, or whose IRI extends the RDF namespace, must be left
// undeclared. The triples that use those IRIs must still round-trip, so the writer has to spell
// them another way.
TEST(RdfXmlWriter, PrefixesTheReaderWouldRefuseAreNotDeclared) {
  // Names expat refuses, and a namespace that goes on after the RDF one.
  std::vector<io::Prefix> prefixes = {{"a\xEF\xBB\xBF", "http://e/"},
                                      {"b\xF0\x90\x80\x80", "http://f/"},
                                      {"r", "http://www.w3.org/1999/02/22-rdf-syntax-ns#x/"}};
  std::vector<RdfTriple> triples = {
      triple(make_iri("http://e/s"), "http://e/p", make_iri("http://f/o")),
      triple(make_iri("http://e/s"), "http://f/p", make_simple_literal("v")),
      triple(make_iri("http://e/s"), "http://e/q",
             make_iri("http://www.w3.org/1999/02/22-rdf-syntax-ns#x/o"))};
  auto text = io::write_rdfxml(triples, prefixes);
  ASSERT_TRUE(text.has_value()) << text.error().message();
  auto back = collect(RDFXML, *text, "http://example.org/base");
  ASSERT_TRUE(back.has_value()) << back.error() << "\n" << *text;
  EXPECT_TRUE(isomorphic(as_dataset(triples), *back)) << *text;
}

TEST(RdfXmlWriter, NodeIdsAreDistinctXmlNames) {
  // The labels include an empty one, ones with a leading digit or dash, one with a space, a
  // non-ASCII one, and "_x5F" and "_0_b7", which look like escaped forms of other labels. The set
  // catches any two labels mapped to the same ID.
  const std::string labels[] = {"b0",  "0_b7", "_0_b7", "_x", "x_",   "-1",
                                "a b", "_",    "",      "é1", "_x5F", "1.2"};
  std::set<std::string> seen;
  for (const std::string& label : labels) {
    std::string id = io::rdfxml_node_id(label);
    EXPECT_TRUE(io::xml::is_ncname(id)) << label << " -> " << id;
    EXPECT_TRUE(seen.insert(id).second) << label << " -> " << id;
  }
  // A label that is already an NCName is kept unchanged.
  EXPECT_EQ(io::rdfxml_node_id("b0"), "b0");
}

TEST(JsonLdWriter, RefusesTripleTerms) {
  std::vector<RdfTriple> triples = {
      triple(make_iri("http://e/s"), "http://e/p",
             make_triple(make_iri("http://e/a"), make_iri("http://e/b"), make_iri("http://e/c")))};
  // A single triple-term object makes the whole write fail with a fixed message.
  auto text = io::write_jsonld(triples, PREFIXES);
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error().message(), "JSON-LD does not support RDF 1.2 yet");
}

TEST(JsonLdWriter, WritesExpandedFormWithoutContext) {
  std::vector<RdfTriple> triples = {
      triple(make_iri("http://e/s"), "http://www.w3.org/ns/shacl#p", make_simple_literal("v"))};
  // PREFIXES is passed, yet the output must use full IRIs, with no @context and no sh: compact
  // names.
  auto text = io::write_jsonld(triples, PREFIXES);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->find("@context"), std::string::npos);
  EXPECT_EQ(text->find("sh:"), std::string::npos);
  EXPECT_NE(text->find("\"http://www.w3.org/ns/shacl#p\""), std::string::npos) << *text;
}

// A subject's values are grouped by predicate in order of appearance, whether its triples come
// predicate by predicate (as from a sorted graph) or interleaved.
TEST(JsonLdWriter, GroupsValuesByPredicate) {
  const RdfTerm s = make_iri("http://e/s"), t = make_blank("t");
  // Subjects appear in order of first appearance. The p values 1 and 3 of s sit in one array even
  // when the q triple falls between them in the input.
  const std::string expected =
      "[\n  {\n    \"@id\": \"http://e/s\",\n    \"http://e/p\": [\n      {\"@value\": \"1\"},\n"
      "      {\"@value\": \"3\"}\n    ],\n    \"http://e/q\": [\n      {\"@id\": \"_:t\"}\n    ]\n"
      "  },\n  {\n    \"@id\": \"_:t\",\n    \"http://e/p\": [\n      {\"@value\": \"2\"}\n    ]\n"
      "  }\n]\n";
  // The same triples in two orders must give byte-identical output.
  for (const std::vector<RdfTriple>& triples :
       {std::vector<RdfTriple>{triple(s, "http://e/p", make_simple_literal("1")),
                               triple(s, "http://e/p", make_simple_literal("3")),
                               triple(s, "http://e/q", t),
                               triple(t, "http://e/p", make_simple_literal("2"))},
        std::vector<RdfTriple>{triple(s, "http://e/p", make_simple_literal("1")),
                               triple(s, "http://e/q", t),
                               triple(s, "http://e/p", make_simple_literal("3")),
                               triple(t, "http://e/p", make_simple_literal("2"))}}) {
    EXPECT_EQ(io::write_jsonld(triples, PREFIXES).value(), expected);
  }
}

// Every document of the RDF/XML suite that parses is written by both writers
// and read back (JSON-LD refuses graphs with triple terms).
TEST(Writers, RoundTripTheRdfXmlSuite) {
  // Walks every .rdf file under the suite root, including files that no manifest lists.
  fs::path root = testsuites_dir() / "rdf-syntax";
  if (!fs::exists(root)) GTEST_SKIP() << shacl::testing::suite_absent(root);
  size_t documents = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().extension() != ".rdf") continue;
    auto text = try_read_file(entry.path().string());
    ASSERT_TRUE(text.has_value());
    // Each document gets its own base, named after its file, for resolving relative IRIs.
    auto d = collect(RDFXML, *text, "http://example.org/suite/" + entry.path().filename().string());
    if (!d) continue;  // a negative test
    ++documents;
    std::vector<RdfTriple> triples = triples_of(*d);
    expect_round_trip(triples, io::write_rdfxml, RDFXML, entry.path().string());
    // A graph with a triple-term object must be refused by JSON-LD with its fixed message instead
    // of round-tripping.
    if (has_triple_term(triples)) {
      auto refused = io::write_jsonld(triples, PREFIXES);
      ASSERT_FALSE(refused.has_value());
      EXPECT_EQ(refused.error().message(), "JSON-LD does not support RDF 1.2 yet");
    } else {
      expect_round_trip(triples, io::write_jsonld, JSONLD, entry.path().string());
    }
  }
  // More than 150 documents must have parsed, so a walk that finds few or no files fails.
  EXPECT_GT(documents, 150u);
}

}  // namespace
}  // namespace rdf::testing
