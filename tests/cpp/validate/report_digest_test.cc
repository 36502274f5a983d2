// Large reports, byte for byte: digests of the report graph in every output syntax and of every
// result's fields, for reports made on 1, 2, 3 and 8 threads. The data is people, organisations
// and addresses in the benchmark's vocabulary, with faults of many kinds; the shapes are the
// benchmark's (read from its generator and from bench/large_report_shapes.ttl) and a set with
// details, compound paths, messages in two languages and escaped texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/util/str_cat.h"
#include "src/write/serializer.h"
#include "src/validator.h"

namespace shacl {
namespace {

// The file is read in binary so its bytes reach the parser unchanged. If it cannot be opened, the
// expectation fails and the result is an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text between `open` and the next `"""` in the benchmark's generator.
std::string generator_text(std::string_view open) {
  // SHACL_SOURCE_DIR is a string literal that the build supplies, joined here by literal
  // concatenation.
  const std::string source = read_file(SHACL_SOURCE_DIR "/bench/generate.py");
  const size_t start = source.find(open);
  EXPECT_NE(start, std::string::npos) << open;
  if (start == std::string::npos) return "";
  const size_t from = start + open.size();
  // The text stops at the next triple quote. If no triple quote follows, find gives npos, and
  // substr takes the rest of the file.
  return source.substr(from, source.find("\"\"\"", from) - from);
}

// The benchmark's shapes: its prefixes, then its shapes text.
std::string bench_shapes() {
  // The prefixes come first, so the prefixed names in the shapes text resolve.
  return generator_text("PREFIXES = \"\"\"") + generator_text("SHAPES = PREFIXES + r\"\"\"");
}

// These prefixes head the generated data and the nested shapes. Here ex: is the benchmark
// namespace, not the one the other tests use.
constexpr std::string_view PREFIXES =
    "@prefix ex: <http://example.org/bench/> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix sh: <http://www.w3.org/ns/shacl#> .\n"
    "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n";

// Details (sh:memberShape, sh:uniqueMembers), compound paths, messages in two languages with
// quotes and escapes, severities, a blank-node target.
constexpr std::string_view NESTED_SHAPES =
    "ex:OrgListShape a sh:NodeShape ; sh:targetClass ex:Organisation ;\n"
    "  sh:property [ sh:path ex:keywords ; sh:memberShape [ sh:datatype xsd:string ;\n"
    "      sh:message \"keyword \\\"{$value}\\\"\", \"mot-cl\\u00e9\\n\"@fr ] ;\n"
    "    sh:uniqueMembers true ; sh:severity sh:Warning ] ;\n"
    "  sh:property [ sh:path ( ex:keywords [ sh:zeroOrMorePath rdf:rest ] rdf:first ) ;\n"
    "    sh:in ( \"software\" \"cloud\" ) ; sh:severity sh:Info ] ;\n"
    "  sh:property [ sh:path [ sh:inversePath ex:worksFor ] ; sh:maxCount 3 ;\n"
    "    sh:message \"too many staff\"@en, \"trop\"@fr ] .\n"
    "ex:AddressListShape a sh:NodeShape ; sh:targetClass ex:Address ;\n"
    "  sh:property [ sh:path [ sh:alternativePath ( ex:city [ sh:oneOrMorePath ex:street ] ) ] ;\n"
    "    sh:maxLength 4 ; sh:message \"long\\t\\\\ text\" ] .\n";

// Deterministic choices.
class Dice {
 public:
  // The state advances by a 64-bit multiply and add that wraps modulo 2^64. The upper 31 bits are
  // returned.
  uint32_t next() {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return static_cast<uint32_t>(state_ >> 33);
  }
  // The argument must be nonzero. Callers pass constants, or p + 1 with p ≥ 0.
  uint32_t below(uint32_t n) { return next() % n; }

 private:
  // Every Dice starts from the same state, so each people_data call writes the same text and the
  // expected digests stay fixed.
  uint64_t state_ = 29;
};

// Organisations of `staff` people each, with their addresses and keyword lists; one in four
// nodes or so carries a fault.
std::string people_data(int organisations, int staff) {
  Dice dice;
  std::string out(PREFIXES);
  out += "ex:Employee rdfs:subClassOf ex:Person .\n";
  const char* cities[] = {"Berlin", "K\\u00f6ln", "Paris", "M\u00e1laga", "Leeds", "Q\\\"uote"};
  const char* countries[] = {"\"DE\"", "\"FR\"", "\"XX\"", "\"GB\"", "\"NL\"@en"};
  // The integer 42 fails the sh:memberShape datatype of NESTED_SHAPES, and "media" falls outside
  // its sh:in list. "cloud" appears twice, so a list can repeat a member against sh:uniqueMembers.
  const char* keywords[] = {"\"software\"", "\"cloud\"", "\"media\"", "42", "\"cloud\""};
  for (int o = 0; o < organisations; ++o) {
    rdf::str_append(out, "ex:o", o, " a ex:Organisation ; ex:legalName \"Org ", o, "\"");
    if (dice.below(4) == 0) rdf::str_append(out, " , \"Org\"@en");
    rdf::str_append(out, " ; ex:founded ", dice.below(3) ? "\"1900\"^^xsd:gYear" : "\"1900\"");
    rdf::str_append(out, " ; ex:website ", dice.below(5) ? "<http://org.example/x>" : "\"web\"");
    out += " ; ex:keywords (";
    // The list length, from 0 to 4, is drawn once when the loop starts. A length of 0 writes the
    // empty list.
    for (uint32_t k = 0, n = dice.below(5); k < n; ++k) {
      rdf::str_append(out, " ", keywords[dice.below(5)]);
    }
    rdf::str_append(out, " ) ; ex:address ex:o", o, "-address .\n");
    // Each choice drawn in a statement of its own, last field first, so that the data does not
    // hang on the order in which a compiler evaluates arguments.
    const char* country = countries[dice.below(5)];
    const char* city = cities[dice.below(6)];
    const char* postal_code = dice.below(4) ? "12345" : "1234";
    // The postal code is either five digits or, one time in four, four digits.
    rdf::str_append(out, "ex:o", o, "-address a ex:Address ; ex:street \"", o, " Main\" ;",
                    " ex:postalCode \"", postal_code, "\" ; ex:city \"", city,
                    "\" ; ex:country ", country, " .\n");
    for (int s = 0; s < staff; ++s) {
      const int p = o * staff + s;
      const bool employee = dice.below(2) == 0;
      // Every person whose number leaves 5 when divided by 17 is a blank node. ex:knows below
      // always writes ex:pN, so a reference to such a number names a node with no triples of its
      // own.
      const std::string node =
          p % 17 == 5 ? rdf::str_cat("_:p", p) : rdf::str_cat("ex:p", p);
      rdf::str_append(out, node, " a ", employee ? "ex:Employee" : "ex:Person");
      if (dice.below(9)) rdf::str_append(out, " ; ex:name \"Name ", p, "\"");
      if (dice.below(9) == 0) rdf::str_append(out, " ; ex:name \"Other\"@de");
      if (dice.below(3)) {
        // The "bad mail" variant puts a space into the address.
        rdf::str_append(out, " ; ex:email \"", dice.below(8) ? "a" : "bad mail", p,
                        "@example.org\"");
      }
      if (dice.below(2)) rdf::str_append(out, " ; ex:phone \"+49 30 ", 10000 + p, "\"");
      const char* date_type = dice.below(10) ? "^^xsd:date" : "";
      const uint32_t day = dice.below(10);
      const uint32_t month = 1 + dice.below(9);
      const uint32_t year = 50 + dice.below(50);
      // The date is assembled from fixed digits and drawn parts. For example, year 73, month 4 and
      // day 2 give "1973-04-12". Years run from 1950 to 1999, months from 1 to 9 and days from 10
      // to 19, and one date in ten has no datatype.
      rdf::str_append(out, " ; ex:birthDate \"19", year, "-0", month, "-1", day, "\"",
                      date_type);
      const uint32_t age = dice.below(170);
      rdf::str_append(out, " ; ex:age ", age);
      if (dice.below(3)) rdf::str_append(out, " ; ex:height 1.", dice.below(100));
      rdf::str_append(out, " ; ex:active ", dice.below(2) ? "true" : "\"yes\"");
      const char* genders[] = {"ex:Female", "ex:Male", "ex:Other", "\"f\""};
      rdf::str_append(out, " ; ex:gender ", genders[dice.below(4)]);
      const char* nicknames[] = {"\"Ni\"@en", "\"Ni\"@de, \"Na\"@de", "\"Ni\"@pt", "\"Ni\""};
      if (dice.below(2)) rdf::str_append(out, " ; ex:nickname ", nicknames[dice.below(4)]);
      if (dice.below(10)) {
        // One time in twelve, ex:worksFor points at the person ex:p0 instead of the organisation.
        rdf::str_append(out, " ; ex:worksFor ", dice.below(12) ? rdf::str_cat("ex:o", o)
                                                                 : std::string("ex:p0"));
      }
      // Drawing below p + 1 keeps the bound nonzero and the reference at or before this person.
      rdf::str_append(out, " ; ex:knows ex:p", dice.below(static_cast<uint32_t>(p) + 1));
      if (dice.below(20) == 0) out += " , [ ex:name \"anon\" ]";
      if (dice.below(12)) {
        const char* floor = dice.below(15) ? "" : " ; ex:floor 3";
        const char* country = countries[dice.below(5)];
        const char* city = cities[dice.below(6)];
        const uint32_t postal_code = 10000 + dice.below(90000);
        rdf::str_append(out, " ; ex:address [ a ex:Address ; ex:street \"", s,
                        " Via\" ; ex:postalCode \"", postal_code, "\" ; ex:city \"", city,
                        "\" ; ex:country ", country, floor, " ]");
      }
      if (employee) {
        // About one employee id in six starts with X instead of E.
        rdf::str_append(out, " ; ex:employeeId \"", dice.below(6) ? "E" : "X", 1000000 + p,
                        "\"");
        const char* roles[] = {"ex:CEO", "ex:Engineer", "ex:Sales", "ex:Janitor"};
        if (dice.below(8)) rdf::str_append(out, " ; ex:role ", roles[dice.below(4)]);
        rdf::str_append(out, " ; ex:hiredOn \"", dice.below(5) ? "2010" : "1940",
                        "-01-01\"^^xsd:date");
      }
      out += " .\n";
    }
  }
  return out;
}

// FNV-1a, 64 bits, as 16 hexadecimal digits.
std::string digest(std::string_view text) {
  // Each byte is XORed in and then multiplied, with the 64-bit value wrapping on overflow.
  uint64_t h = 14695981039346656037u;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211u;
  char buffer[17];
  // The value is zero-padded, so it always has 16 digits.
  std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(h));
  return buffer;
}

// "syntax=digest" per output syntax (or the writer's message), then "fields=digest" of every
// result's twelve fields in order, then the result count.
std::string report_digests(const Report& report) {
  std::string out;
  // Turtle and N3 output share a digest in every expected string below.
  const std::pair<const char*, RdfFormat> syntaxes[] = {{"turtle", RdfFormat::Turtle},
                                                        {"ntriples", RdfFormat::NTriples},
                                                        {"rdfxml", RdfFormat::RdfXml},
                                                        {"jsonld", RdfFormat::JsonLd},
                                                        {"n3", RdfFormat::N3}};
  for (const auto& [name, format] : syntaxes) {
    auto text = serialize_graph(report.report_graph(), format);
    // If a writer fails, its message stands in place of the digest, so the comparison shows which
    // syntax failed.
    rdf::str_append(out, name, "=", text ? digest(*text) : text.error().message, " ");
  }
  std::string fields;
  // A leading "+" or "-" tells an absent field from an empty one.
  auto optional = [&](const std::optional<std::string>& s) {
    // Control bytes separate fields (\x1f), separate the texts of one result's messages (\x1e) and
    // end each result (\x1d).
    rdf::str_append(fields, s ? "+" : "-", s.value_or(""), "\x1f");
  };
  for (const Result& r : report.results()) {
    rdf::str_append(fields, r.focus_node, "\x1f");
    optional(r.value);
    optional(r.value_plain);
    optional(r.path);
    optional(r.source_shape);
    optional(r.root_shape);
    rdf::str_append(fields, r.component, "\x1f", r.component_iri, "\x1f", r.severity, "\x1f",
                    r.severity_iri, "\x1f");
    optional(r.message);
    for (const std::string& m : r.messages) rdf::str_append(fields, m, "\x1e");
    fields += "\x1d";
  }
  // The count comes from result_count, and the conformance flag closes the string.
  rdf::str_append(out, "fields=", digest(fields), " results=", report.result_count(),
                  report.conforms ? " conforms" : " fails");
  return out;
}

struct DigestCase {
  const char* name;
  std::string shapes;
  std::string expected;
};

// There are 120 organisations of 40 people each, 4800 people in all. Each shape set is compiled
// once and validated on 1, 2, 3 and 8 threads, and every run must give the same string, so the
// thread count changes no byte of the output.
TEST(ReportDigestTest, ReportsAreWrittenAsBeforeOnAnyThreadCount) {
  const std::string data = people_data(120, 40);
  const DigestCase cases[] = {
      {"bench shapes", bench_shapes(),
       "turtle=783502f324de64e8 ntriples=4128de2b6b30eec1 rdfxml=63627e58e2c83143 "
       "jsonld=56834b47e2a607e4 n3=783502f324de64e8 fields=18bc83b6575bb01d results=20225 fails"},
      {"large report", read_file(SHACL_SOURCE_DIR "/bench/large_report_shapes.ttl"),
       "turtle=55a64a18c33448d9 ntriples=c19516fd3b794386 rdfxml=e16a6cad1a64a4a3 "
       "jsonld=baa13c32c4ef1e19 n3=55a64a18c33448d9 fields=fc76e44b3491dc53 results=93178 fails"},
      {"nested", rdf::str_cat(PREFIXES, NESTED_SHAPES),
       "turtle=851eb25cd1cfa35b ntriples=fd0fd8c0294b3438 rdfxml=055e531a944d5d5c "
       "jsonld=aa8169a229995398 n3=851eb25cd1cfa35b fields=23c13806cae2c843 results=8589 fails"},
  };
  for (const DigestCase& c : cases) {
    // Shapes text and data are parsed as Turtle, each against its own base IRI.
    auto shapes = compile_shapes_text(c.shapes, RdfFormat::Turtle, "http://example.org/shapes");
    ASSERT_TRUE(shapes) << c.name << ": " << shapes.error().message;
    for (uint32_t threads : {1u, 2u, 3u, 8u}) {
      ValidationOptions options;
      // Only the thread count differs between the runs of one case.
      options.run.threads = threads;
      auto report =
          validate_text(*shapes, data, RdfFormat::Turtle, "http://example.org/data", options);
      ASSERT_TRUE(report) << c.name << ": " << report.error().message;
      EXPECT_EQ(report_digests(*report), c.expected) << c.name << " on " << threads;
    }
  }
}

}  // namespace
}  // namespace shacl
