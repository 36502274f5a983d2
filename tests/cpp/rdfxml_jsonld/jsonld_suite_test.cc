// The W3C JSON-LD 1.1 toRdf suite: evaluation tests by dataset isomorphism,
// negative tests must fail, syntax tests must parse. Tests for JSON-LD 1.0
// only are skipped. The test loader maps the suite's base IRI to its folder
// (the parser itself loads nothing). Known failures are listed with their
// reasons in jsonld-toRdf.txt. Skipped when the suite is absent.
#include <gtest/gtest.h>

#include <iostream>

#include "lib/io/jsonld/json_value.h"
#include "lib/io/jsonld/jsonld_parser.h"
#include "lib/io/turtle/parsers.h"
#include "tests/cpp/rdfxml_jsonld/dataset.h"
#include "tests/cpp/support/suite_files.h"

namespace rdf::testing {
namespace {

namespace fs = std::filesystem;
using io::jsonld::Json;

// Gives an empty string both when the key is missing and when its value is not a string. Callers
// therefore treat absent and empty alike, for example when falling back to a default base.
std::string string_member(const Json& object, std::string_view key) {
  const Json* v = object.get(key);
  return v && v->is_string() ? v->string : std::string();
}

// `as_array` lets @type be either a single string or an array of them.
bool has_type(const Json& test, std::string_view type) {
  for (const Json& t : io::jsonld::as_array(*test.get("@type"))) {
    if (t.is_string() && t.string == type) return true;
  }
  return false;
}

TEST(W3cJsonLd, ToRdf) {
  fs::path dir = testsuites_dir() / "jsonld-toRdf";
  fs::path manifest_path = dir / "toRdf-manifest.jsonld";
  // When the manifest is absent, the test is skipped rather than failed.
  if (!fs::exists(manifest_path)) GTEST_SKIP() << shacl::testing::suite_absent(manifest_path);
  auto manifest = io::jsonld::parse_json(*try_read_file(manifest_path), 64);
  ASSERT_TRUE(manifest.has_value()) << manifest.error().message();
  std::string suite_base = string_member(*manifest, "baseIri");
  ASSERT_FALSE(suite_base.empty());

  io::JsonLdOptions options;
  std::vector<std::string> loaded;
  // The loader serves only IRIs that begin with the manifest's baseIri. The rest of the IRI
  // becomes a path below `dir`, so the parser never reaches the network. Each IRI it serves is
  // recorded in `loaded`.
  options.loader = [&](std::string_view iri) -> std::expected<std::string, Error> {
    if (!iri.starts_with(suite_base)) return std::unexpected(Error{.detail = "not in the suite"});
    loaded.emplace_back(iri);
    auto text = try_read_file(dir / std::string(iri.substr(suite_base.size())));
    if (!text) return std::unexpected(Error{.detail = "no such file"});
    return *text;
  };
  auto expected = read_expected_failures("jsonld-toRdf");
  int passed = 0, run = 0, skipped = 0, loading = 0;
  for (const Json& test : manifest->get("sequence")->array()) {
    std::string id = string_member(test, "@id");
    // The leading '#' is stripped so that ids reach `check_outcome` without it.
    if (id.starts_with("#")) id.erase(0, 1);
    const Json* option = test.get("option");
    // An empty object is used when the test has no option, so every lookup on `option` below gives
    // an empty string.
    Json none = Json::of_object();
    if (!option) option = &none;
    if (string_member(*option, "specVersion") == "json-ld-1.0") {
      ++skipped;
      continue;
    }
    ++run;
    std::string input = string_member(test, "input");
    std::string base = string_member(*option, "base");
    // With no explicit base, the input's own IRI in the suite becomes the base.
    if (base.empty()) base = suite_base + input;
    // `options` is shared across tests, so the processing mode must be set again for each one.
    options.json_ld_1_0 = string_member(*option, "processingMode") == "json-ld-1.0";
    loaded.clear();
    Dataset got;
    auto r = io::parse_jsonld(
        *try_read_file(dir / input), base,
        [&](const RdfTerm& s, const RdfTerm& p, const RdfTerm& o, const RdfTerm* g) {
          got.push_back(Quad{s, p, o, g ? std::optional<RdfTerm>(*g) : std::nullopt});
        },
        options);
    if (!loaded.empty()) ++loading;
    std::string why;
    // A negative test passes only when parsing fails. The expected error code appears in the
    // message but is not compared.
    if (has_type(test, "jld:NegativeEvaluationTest")) {
      if (r) why = "parsed, but must fail with " + string_member(test, "expectErrorCode");
    } else if (!r) {
      why = "failed: " + r.error().message();
    } else if (has_type(test, "jld:PositiveEvaluationTest")) {
      TextParser nquads = [](std::string_view t, std::string_view b, io::StatementSink s) {
        return io::parse_nquads(t, b, s);
      };
      // The expected N-Quads are parsed with the same base as the input.
      auto want = collect(nquads, *try_read_file(dir / string_member(test, "expect")), base);
      if (!want) {
        why = "the expected result does not parse: " + want.error();
      } else if (!isomorphic(got, *want)) {
        why = "not isomorphic to the expected result\n got:\n" + dataset_text(got) +
              " expected:\n" + dataset_text(*want);
      }
    }
    passed += shacl::testing::check_outcome(expected, id, why, string_member(test, "name"));
  }
  std::cout << "JSON-LD toRdf: " << passed << " of " << run << " passed (" << skipped
            << " JSON-LD 1.0 tests skipped; " << loading << " tests loaded a document)\n";
  // Every sequence entry is counted as either run or skipped, so the sum equals the manifest's
  // entry count, which must be 467.
  EXPECT_EQ(run + skipped, 467);
}

}  // namespace
}  // namespace rdf::testing
