// Hash tables sized from a load's estimate: the ids of growing them by doubling, whatever the
// estimate, and no doubling left when it is right.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "src/load/load_estimate.h"
#include "src/load/loader.h"
#include "src/load/parallel/parallel_intern.h"
#include "src/load/parallel/parallel_turtle.h"
#include "src/load/parallel/turtle_pieces.h"
#include "src/store/term_export.h"
#include "tests/cpp/store/store_fixture.h"

namespace shacl {
namespace {

const std::string EX = "http://example.org/";

// Statements of entity i: mostly new terms (its IRI, a name, a number), some repeated ones
// (classes, predicates, every tenth name), and a triple term now and then.
void add_entity(TermRecorder& recorder, size_t i) {
  const rdf::RdfTerm s = make_iri(EX + "e" + std::to_string(i));
  recorder.add(s, make_iri(EX + "type"), make_iri(EX + "C" + std::to_string(i % 7)));
  recorder.add(s, make_iri(EX + "name"), make_lang_literal("n" + std::to_string(i / 10), "en"));
  recorder.add(s, make_iri(EX + "age"),
               make_typed_literal(std::to_string(i), "http://www.w3.org/2001/XMLSchema#integer"));
  if (i % 50 == 0) {
    recorder.add(make_triple(s, make_iri(EX + "knows"), make_iri(EX + "e0")), make_iri(EX + "said"),
                 make_simple_literal("yes"));
  }
}

struct Windows {
  std::deque<TermBatch> batches;
  std::vector<std::vector<BatchToIntern>> windows;
  size_t triples = 0;
};

// Windows of 4 batches of `per_batch` entities each; the first window holds
// `first_per_batch` entities per batch.
Windows make_windows(const TermStore& store, size_t count, size_t first_per_batch,
                     size_t per_batch) {
  Windows out;
  size_t entity = 0;
  for (size_t w = 0; w < count; ++w) {
    std::vector<BatchToIntern>& window = out.windows.emplace_back();
    for (int b = 0; b < 4; ++b) {
      TermBatch& batch = out.batches.emplace_back();
      TermRecorder recorder(batch, string_seed(store));
      const size_t n = w == 0 ? first_per_batch : per_batch;
      for (size_t k = 0; k < n; ++k) add_entity(recorder, entity++);
      out.triples += batch.triple_count();
      window.push_back({&batch, 0, DATA_BLANK_SCOPE, 0});
    }
  }
  return out;
}

TEST(LoadEstimate, TablesSizedFromAnyEstimateGiveTheSameIds) {
  // Windows of about 26,000 triples (each large enough to project from) or 7,000.
  constexpr size_t PER_BATCH = 2000;
  struct Case {
    const char* name;
    double factor;  // the estimate, as a multiple of the triples and terms added
    size_t windows, first_per_batch, per_batch;
    size_t projected_at;  // the window after which the windows have shown enough triples
    double terms_factor = -1;  // the terms' estimate, if not `factor`
  };
  const Case cases[] = {
      {"none", 0, 3, PER_BATCH, PER_BATCH, 0},
      {"far too short", 0.001, 3, PER_BATCH, PER_BATCH, 0},
      {"half", 0.5, 3, PER_BATCH, PER_BATCH, 0},
      {"right", 1, 3, PER_BATCH, PER_BATCH, 0},
      // As generous as the loaders' estimates of typical files.
      {"generous", 1.4, 3, PER_BATCH, PER_BATCH, 0},
      {"generous, small first window", 1.4, 3, 10, PER_BATCH, 1},
      {"generous, every window small", 1.4, 6, 600, 600, 2},
      {"far too long", 100, 3, PER_BATCH, PER_BATCH, 0},
      {"a little generous", 1.1, 3, PER_BATCH, PER_BATCH, 0},
      // The triples right, the terms short (as for N-Triples of shorter lines than typical).
      {"terms short", 1, 3, PER_BATCH, PER_BATCH, 0, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TermStore reference = vocabulary_store();
    TermStore store = clone_store(reference);
    Windows input = make_windows(store, c.windows, c.first_per_batch, c.per_batch);
    std::vector<Triple> expected, triples;
    TermMerger merger(reference, expected);
    for (const auto& window : input.windows) {
      for (const BatchToIntern& b : window) merger.merge(*b.batch, b.generated_scope);
    }

    const TermStore::LoadEstimate estimate{
        static_cast<size_t>(c.factor * static_cast<double>(expected.size())),
        static_cast<size_t>((c.terms_factor < 0 ? c.factor : c.terms_factor) *
                            static_cast<double>(term_count(reference) - term_count(store)))};
    reserve_for_load(store, triples, estimate.triples, estimate.terms);
    std::vector<size_t> slots;       // string_table slots after each window
    std::vector<size_t> term_slots;  // term_table slots after each window
    std::vector<const void*> lists;  // where the term and text lists lie after each window
    for (const auto& window : input.windows) {
      ASSERT_TRUE(intern_in_parallel(store, triples, window));
      slots.push_back(store.string_table.slot_count());
      term_slots.push_back(store.term_table.slot_count());
      lists.push_back(store.terms.data());
      lists.push_back(store.spans.data());
      lists.push_back(store.iri_by_string.data());
    }
    // Used once the windows showed the mix of new entries, then cleared.
    EXPECT_EQ(store.load_estimate.triples, 0u);

    EXPECT_EQ(triples, expected);
    ASSERT_EQ(string_count(store), string_count(reference));
    ASSERT_EQ(term_count(store), term_count(reference));
    for (StringId id = 0; id < string_count(store); ++id) {
      ASSERT_EQ(find_str(store, string_text(reference, id)), id);
    }
    for (TermId id = 0; id < term_count(store); ++id) {
      ASSERT_EQ(term_record(store, id), term_record(reference, id)) << id;
      ASSERT_EQ(find_term(store, export_term(reference, id)), id) << id;
    }

    const size_t texts = string_count(store);
    // Generous enough for the string table's margin (which a little generous is not).
    if (c.factor >= 1.4) {
      // Sized once, when the projection was made: no doubling after it.
      EXPECT_EQ(slots[c.projected_at], slots.back());
      // Far too long an estimate is bounded by the terms it names.
      EXPECT_LE(slots.back(), 2 * estimate.terms);
    }
    // Generous, the tables are not larger than doubling makes them; short, doubling goes on.
    if (c.factor == 1.4) {
      EXPECT_LE(slots.back() * 3 / 8, texts);
    }
    if (c.factor < 1) {
      EXPECT_LT(slots.front(), slots.back());
    }
    // The term table takes the whole projection (the string table a margin): with neither the
    // triples nor the terms short, the estimate sizes it once.
    if (c.factor >= 1 && c.terms_factor < 0) {
      EXPECT_EQ(term_slots[c.projected_at], term_slots.back());
    }
    // With the triples not short, the lists are given room for the rest of the load when the
    // projection is made, whatever the terms' estimate: none of them moves after it.
    if (c.factor >= 1) {
      const size_t from = 3 * c.projected_at;
      EXPECT_EQ(std::vector(lists.begin() + from, lists.begin() + from + 3),
                std::vector(lists.end() - 3, lists.end()));
    }
  }
}

// A load that ends before its windows showed enough triples to project from, or that ends
// on one thread or with an error, leaves no estimate behind for a later interning.
TEST(LoadEstimate, NoEstimateOutlivesTheLoad) {
  std::string small = "@prefix ex: <http://example.org/> .\n";
  for (int i = 0; i < 300; ++i) {
    small += "ex:s" + std::to_string(i) + " ex:p " + std::to_string(i) + " .\n";
  }
  struct Case {
    const char* name;
    std::string text;
    std::string outcome;
  } cases[] = {
      {"loaded", small, "loaded"},
      {"undefined prefix", small + "zz:s ex:p 1 .\n" + small, "one thread"},
      {"directive after data", small + "@prefix ex2: <http://example.org/2/> .\n" + small,
       "one thread"},
  };
  for (const Case& c : cases) {
    TermStore store = new_term_store();
    std::vector<Triple> triples;
    auto loaded = load_turtle_pieces(c.text, EX, DATA_BLANK_SCOPE, store, triples, 4, 256);
    EXPECT_EQ(!loaded                           ? "error"
              : *loaded == PiecesOutcome::Loaded ? "loaded"
                                                : "one thread",
              c.outcome)
        << c.name;
    EXPECT_EQ(store.load_estimate.triples, 0u) << c.name;
    EXPECT_EQ(store.load_estimate.seen_triples, 0u) << c.name;
  }
  // The one-thread road, loaded or failed.
  for (const std::string& text : {small, small + "zz:s ex:p 1 .\n"}) {
    TermStore store = new_term_store();
    std::vector<Triple> triples;
    auto loaded = load_turtle_text(text, EX, DATA_BLANK_SCOPE, store, triples, 1);
    EXPECT_EQ(loaded.has_value(), text == small);
    EXPECT_EQ(store.load_estimate.triples, 0u);
    EXPECT_EQ(store.load_estimate.seen_triples, 0u);
  }
}

// The one-thread road sizes its tables from the text's estimate once the first triples show
// the mix of new entries: the ids of a load without an estimate, whatever the estimate makes
// of the text.
TEST(LoadEstimate, OneThreadLoadSizedFromTheTextGivesTheSameIds) {
  auto document = [](size_t entities, size_t name_bytes) {
    std::string text = "@prefix ex: <http://example.org/> .\n";
    for (size_t i = 0; i < entities; ++i) {
      const std::string n = std::to_string(i);
      text += "ex:e" + n + " a ex:C" + std::to_string(i % 7) + " ; ex:name \"" +
              std::string(name_bytes, 'n') + n + "\"@en ; ex:age " + n + " ; ex:knows ex:e" +
              std::to_string(i / 3) + " , [ ex:at " + std::to_string(i % 11) + " ] .\n";
    }
    return text;
  };
  struct Case {
    const char* name;
    std::string text;
  };
  // Short lines (the estimate close) and long literals (the estimate far too generous).
  const Case cases[] = {{"short lines", document(20000, 1)},
                        {"long literals", document(20000, 400)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TermStore plain = new_term_store();
    std::vector<Triple> expected;
    ASSERT_TRUE(parse_text(c.text, RdfFormat::Turtle, EX, DATA_BLANK_SCOPE, plain, expected));
    TermStore store = new_term_store();
    std::vector<Triple> triples;
    ASSERT_TRUE(load_turtle_text(c.text, EX, DATA_BLANK_SCOPE, store, triples, 1));
    EXPECT_EQ(store.load_estimate.triples, 0u);
    EXPECT_EQ(triples, expected);
    ASSERT_EQ(string_count(store), string_count(plain));
    ASSERT_EQ(term_count(store), term_count(plain));
    for (StringId id = 0; id < string_count(store); ++id) {
      ASSERT_EQ(string_text(store, id), string_text(plain, id));
    }
    for (TermId id = 0; id < term_count(store); ++id) {
      ASSERT_EQ(term_record(store, id), term_record(plain, id)) << id;
    }
    // Every text is found under its id in the table sized from the estimate.
    for (StringId id = 0; id < string_count(store); ++id) {
      ASSERT_EQ(find_str(store, string_text(plain, id)), id);
    }
  }
}

}  // namespace
}  // namespace shacl
