// Syntax names (read from the format table) and the quoted form of refused names.
#include "src/load/syntax_names.h"

#include <gtest/gtest.h>

#include <optional>

namespace shacl {
namespace {

// Input accepts seven names and output five. Output has no nquads and no trig.
constexpr std::string_view INPUT_CHOICES =
    "; use one of turtle, ntriples, nquads, trig, rdfxml, jsonld, n3";
constexpr std::string_view OUTPUT_CHOICES = "; use one of turtle, ntriples, rdfxml, jsonld, n3";

TEST(SyntaxNamesTest, NameTables) {
  struct Case {
    std::string_view name;
    std::optional<RdfFormat> input;
    std::optional<RdfFormat> output;
  };
  // Matching ignores ASCII case and accepts several aliases per format, but nothing is trimmed
  // ("turtle " and " turtle" are refused). The names for N-Quads and TriG are accepted only for
  // input.
  const Case cases[] = {
      {"n3", RdfFormat::N3, RdfFormat::N3},
      {"nq", RdfFormat::NQuads, std::nullopt},
      {"nquads", RdfFormat::NQuads, std::nullopt},
      {"n-quads", RdfFormat::NQuads, std::nullopt},
      {"nt", RdfFormat::NTriples, RdfFormat::NTriples},
      {"ntriples", RdfFormat::NTriples, RdfFormat::NTriples},
      {"N-Triples", RdfFormat::NTriples, RdfFormat::NTriples},
      {"xml", RdfFormat::RdfXml, RdfFormat::RdfXml},
      {"rdf", RdfFormat::RdfXml, RdfFormat::RdfXml},
      {"rdfxml", RdfFormat::RdfXml, RdfFormat::RdfXml},
      {"RDF/XML", RdfFormat::RdfXml, RdfFormat::RdfXml},
      {"trig", RdfFormat::TriG, std::nullopt},
      {"TriG", RdfFormat::TriG, std::nullopt},
      {"Ttl", RdfFormat::Turtle, RdfFormat::Turtle},
      {"TURTLE", RdfFormat::Turtle, RdfFormat::Turtle},
      {"json", RdfFormat::JsonLd, RdfFormat::JsonLd},
      {"jsonld", RdfFormat::JsonLd, RdfFormat::JsonLd},
      {"JSON-LD", RdfFormat::JsonLd, RdfFormat::JsonLd},
      {"", std::nullopt, std::nullopt},
      {"turtle ", std::nullopt, std::nullopt},
      {" turtle", std::nullopt, std::nullopt},
      {"json_ld", std::nullopt, std::nullopt},
      {"owl", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto input = parse_input_format(c.name);
    auto output = parse_output_format(c.name);
    // The result is mapped to an optional so that only the chosen format is compared, not the
    // error text.
    EXPECT_EQ(input ? std::optional(*input) : std::nullopt, c.input);
    EXPECT_EQ(output ? std::optional(*output) : std::nullopt, c.output);
    // Every refused name, including the empty one, must end its message with the full list of
    // choices.
    if (!input) {
      EXPECT_TRUE(input.error().ends_with(INPUT_CHOICES)) << input.error();
    }
    if (!output) {
      EXPECT_TRUE(output.error().ends_with(OUTPUT_CHOICES)) << output.error();
    }
  }
}

TEST(SyntaxNamesTest, RefusalsShowTheLowerCasedNameQuoted) {
  struct Case {
    std::string_view name;
    const char* shown;
  };
  const Case cases[] = {
      {"", "\"\""},
      {"Turtle ", "\"turtle \""},
      {"ttl\n", "\"ttl\\n\""},
      {"a\tb\rc", "\"a\\tb\\rc\""},
      {{"x\0y", 3}, "\"x\\0y\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"it's", "\"it's\""},
      {"\x1b[1m", "\"\\u{1b}[1m\""},
      {"\x7f", "\"\\u{7f}\""},
      {"\xC2\x85", "\"\\u{85}\""},             // NEL, a C1 control
      {"\xC2\xA0", "\"\\u{a0}\""},             // no-break space
      {"\xE2\x80\x8B", "\"\\u{200b}\""},       // zero-width space
      {"e\xCC\x81", "\"e\\u{301}\""},          // combining acute accent
      {"\xEF\xBF\xBF", "\"\\u{ffff}\""},       // noncharacter
      {"T\xC3\x89RTLE", "\"t\xC3\x89rtle\""},  // É is not ASCII: kept as is
      {"\xE6\x97\xA5\xF0\x9F\x98\x80", "\"\xE6\x97\xA5\xF0\x9F\x98\x80\""},
      {"a\xFF", "\"a\\x{ff}\""},  // not UTF-8
  };
  for (const Case& c : cases) {
    std::string expected = std::string("unsupported format ") + c.shown;
    EXPECT_EQ(parse_input_format(c.name).error(), expected + std::string(INPUT_CHOICES));
    EXPECT_EQ(parse_output_format(c.name).error(), expected + std::string(OUTPUT_CHOICES));
  }
  // "N-Quads" is a known input name, yet output refuses it with the same lower-cased quoting.
  EXPECT_EQ(parse_output_format("N-Quads").error(),
            "unsupported format \"n-quads\"; use one of turtle, ntriples, rdfxml, jsonld, n3");
}

}  // namespace
}  // namespace shacl
