// Malformed and unusual queries: the W3C test queries cut short and with bytes
// changed must give a result or an error text, never a crash or an exception.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "lib/sparql/engine.h"
#include "lib/sparql/memory_dataset.h"
#include "lib/sparql/syntax/parser.h"
#include "manifest.h"
#include "tests/cpp/support/suite_files.h"

namespace rdf::sparql::testing {
namespace {

// A parse failure must carry a non-empty message. An evaluation error, or an error while
// streaming, simply ends the run; only a crash or an exception fails the test. At most 1000
// solutions or triples are pulled.
void run_to_the_end(Dataset& ds, const std::string& text) {
  std::expected<Query, rdf::Error> q = parse_query(text);
  if (!q) {
    EXPECT_FALSE(q.error().message().empty());
    return;
  }
  auto result = evaluate_query(*q, ds);
  if (!result) return;
  if (auto* s = std::get_if<Solutions>(&result->value)) {
    std::vector<std::optional<RdfTerm>> row;
    for (int i = 0; i < 1000; ++i) {
      auto more = s->next(row);
      if (!more || !*more) break;
    }
  } else if (auto* t = std::get_if<Triples>(&result->value)) {
    RdfTriple triple;
    for (int i = 0; i < 1000; ++i) {
      auto more = t->next(triple);
      if (!more || !*more) break;
    }
  }
}

TEST(RobustnessTest, MutatedQueriesGiveResultsOrErrors) {
  std::filesystem::path root = suite_root();
  if (!std::filesystem::exists(root)) GTEST_SKIP() << shacl::testing::suite_absent(root);
  MemoryDataset ds;
  RdfTerm p = make_iri("http://example/p");
  ds.add(make_iri("http://example/a"), p, make_iri("http://example/b"));
  ds.add(make_iri("http://example/b"), p,
         make_typed_literal("1", "http://www.w3.org/2001/XMLSchema#integer"));
  ds.add(make_iri("http://example/b"), p, make_lang_literal("x", "en"));
  ds.build();
  // A fixed seed makes every run produce the same mutations.
  std::mt19937 rng(12345);
  const char noise[] = "{}()[]<>?$.,;:\"'\\^|/!*+-=#@_ aAzZ09\n";
  int queries = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.path().extension() != ".rq") continue;
    std::optional<std::string> text = try_read_file(entry.path().string());
    if (!text || text->empty()) continue;
    // The base lets relative IRIs in the query resolve.
    std::string query = "BASE <http://example/>\n" + *text;
    run_to_the_end(ds, query);
    // Each query gets four mutations at a random position: cut the text short, replace one
    // character, insert one character, or delete 1 to 8 characters.
    for (int m = 0; m < 4; ++m) {
      std::string mutated = query;
      // The text is non-empty here (empty files were skipped), so the modulo is defined.
      size_t at = rng() % mutated.size();
      switch (m) {
        case 0:
          mutated.resize(at);
          break;
        case 1:
          // Subtracting one excludes the array's terminating NUL.
          mutated[at] = noise[rng() % (sizeof noise - 1)];
          break;
        case 2:
          mutated.insert(at, 1, noise[rng() % (sizeof noise - 1)]);
          break;
        default:
          mutated.erase(at, std::min<size_t>(mutated.size() - at, 1 + rng() % 8));
          break;
      }
      run_to_the_end(ds, mutated);
    }
    ++queries;
  }
  // Fails if the search found too few queries.
  EXPECT_GT(queries, 500);
}

TEST(RobustnessTest, ArbitraryBytes) {
  MemoryDataset ds;
  ds.build();
  std::mt19937 rng(99);
  // Up to 39 random bytes of any value follow a fixed opening and are run against an empty
  // dataset.
  for (int i = 0; i < 2000; ++i) {
    std::string text = "SELECT * { ";
    size_t n = rng() % 40;
    for (size_t k = 0; k < n; ++k) text.push_back(static_cast<char>(rng() % 256));
    run_to_the_end(ds, text);
  }
}

}  // namespace
}  // namespace rdf::sparql::testing
