// Damaged documents (cut short, a byte replaced, a piece repeated) never crash
// a parser: each either parses or fails with a message. Run under the
// sanitizers in CI, this catches memory faults on malformed input.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "lib/io/jsonld/jsonld_parser.h"
#include "lib/io/rdfxml/rdfxml_parser.h"
#include "lib/io/turtle/n3_parser.h"
#include "tests/cpp/rdfxml_jsonld/dataset.h"
#include "tests/cpp/support/suite_files.h"

namespace rdf::testing {
namespace {

namespace fs = std::filesystem;

std::string mutate(const std::string& doc, std::mt19937& rng) {
  static constexpr std::string_view BYTES = "<>\"'{}[]():;.,@#_!^?&\\/ \n\x01\xff";
  std::string t = doc;
  size_t pos = rng() % t.size();
  switch (rng() % 3) {
    case 0:
      t.resize(pos);
      break;
    case 1:
      t[pos] = BYTES[rng() % BYTES.size()];
      break;
    default:
      t.insert(pos, t.substr(rng() % t.size(), rng() % 20));
  }
  return t;
}

TEST(MutatedDocuments, FailCleanly) {
  const fs::path root = testsuites_dir();
  static constexpr const char* DIRS[] = {"rdf-syntax/rdf11/rdf-xml", "jsonld-toRdf/toRdf",
                                         "n3/N3Tests"};
  for (const char* dir : DIRS) {
    if (!fs::is_directory(root / dir)) GTEST_SKIP() << shacl::testing::suite_absent(root / dir);
  }
  std::mt19937 rng(20260101);
  size_t runs = 0;
  // A sink refers to its function, which must outlive it.
  auto ignore = [](const RdfTerm&, const RdfTerm&, const RdfTerm&, const RdfTerm*) {};
  io::StatementSink sink = ignore;
  for (const char* dir : DIRS) {
    for (const auto& entry : fs::recursive_directory_iterator(root / dir)) {
      std::string ext = entry.path().extension().string();
      if (ext != ".rdf" && ext != ".jsonld" && ext != ".n3") continue;
      auto doc = try_read_file(entry.path());
      if (!doc || doc->empty()) continue;
      for (int k = 0; k < 4; ++k) {
        std::string text = mutate(*doc, rng);
        std::expected<void, Error> r;
        if (ext == ".rdf") {
          r = io::parse_rdfxml(text, "http://example.org/x", sink);
        } else if (ext == ".jsonld") {
          r = io::parse_jsonld(text, "http://example.org/x", sink);
        } else {
          r = io::parse_n3(text, "http://example.org/x", sink);
        }
        ++runs;
        if (!r) {
          EXPECT_FALSE(r.error().message().empty()) << entry.path();
        }
      }
    }
  }
  EXPECT_GT(runs, 1000u);
}

}  // namespace
}  // namespace rdf::testing
