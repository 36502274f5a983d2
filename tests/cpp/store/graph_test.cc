// The indexed graph: copies, indexes, lookups and RDF collections.
#include "src/store/graph.h"

#include <gtest/gtest.h>
#include <tbb/global_control.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <random>
#include <set>
#include <tuple>

#include "tests/cpp/store/store_fixture.h"

namespace shacl {
namespace {

std::vector<TermId> objects(std::span<const Triple> rows) {
  std::vector<TermId> out;
  for (const Triple& t : rows) out.push_back(t.object);
  return out;
}

std::vector<TermId> subjects(std::span<const Triple> rows) {
  std::vector<TermId> out;
  for (const Triple& t : rows) out.push_back(t.subject);
  return out;
}

TEST(GraphTest, EmptyGraph) {
  Graph g = build_graph({});
  EXPECT_TRUE(g.spo.empty() && g.pos.empty() && g.osp.empty());
  for (const RowIndex* index : {&g.spo_index, &g.pos_index, &g.osp_index}) {
    EXPECT_TRUE(index->offsets.empty());
    EXPECT_EQ(index->base_key, 0u);
  }
  EXPECT_TRUE(rows_of(g, GraphCopy::Spo, 0).empty());
  EXPECT_TRUE(objects_of(g, 0, 0).empty());
  EXPECT_TRUE(subjects_of(g, 0, 0).empty());
  EXPECT_EQ(first_object(g, 0, 0), std::nullopt);
  Vocabulary v;
  v.rdf_nil = 178;
  EXPECT_EQ(read_list(g, 178, v), std::vector<TermId>{});
  EXPECT_EQ(read_list(g, 5, v), std::nullopt);
}

TEST(GraphTest, DuplicatesCollapse) {
  Graph g = build_graph({{1, 2, 3}, {1, 2, 3}, {1, 2, 3}});
  EXPECT_EQ(triple_count(g), 1u);
  EXPECT_EQ(g.pos.size(), 1u);
  EXPECT_EQ(g.osp.size(), 1u);
}

TEST(GraphTest, RowIndexOffsets) {
  std::vector<Triple> rows = {{5, 0, 0}, {5, 1, 0}, {7, 0, 0}};
  RowIndex index = build_row_index(rows, GraphCopy::Spo);
  EXPECT_EQ(index.base_key, 5u);
  EXPECT_TRUE(std::ranges::equal(index.offsets, std::vector<uint32_t>{0, 2, 2, 3}));
}

TEST(GraphTest, LookupsAreAscendingWhateverTheLoadOrder) {
  Graph g = build_graph({{10, 2, 9}, {10, 2, 4}, {11, 2, 4}, {10, 3, 1}, {10, 2, 7}, {3, 2, 4}});
  EXPECT_EQ(objects(objects_of(g, 10, 2)), (std::vector<TermId>{4, 7, 9}));
  EXPECT_EQ(subjects(subjects_of(g, 2, 4)), (std::vector<TermId>{3, 10, 11}));
  EXPECT_EQ(first_object(g, 10, 2), 4u);
  EXPECT_EQ(first_object(g, 10, 3), 1u);
  EXPECT_EQ(first_object(g, 10, 5), std::nullopt);
  // Keys outside the index range, or inside it but absent.
  for (TermId key : {0u, 2u, 4u, 12u, 1000u, NO_TERM}) {
    EXPECT_TRUE(rows_of(g, GraphCopy::Spo, key).empty()) << key;
    EXPECT_TRUE(objects_of(g, key, 2).empty()) << key;
  }
  EXPECT_TRUE(rows_of(g, GraphCopy::Pos, 1).empty());
  EXPECT_TRUE(rows_of(g, GraphCopy::Osp, 100).empty());
  EXPECT_EQ(rows_of(g, GraphCopy::Osp, 4).size(), 3u);
}

// Every copy and every lookup against a brute-force reading of random triples, for dense
// ids (counting sorts) and spread-out ids (comparison sorts) and sizes on both sides of
// the small-graph threshold.
TEST(GraphTest, CopiesAndLookupsMatchBruteForce) {
  struct Case {
    size_t triples;
    uint32_t id_space;
    uint32_t id_offset;
  };
  const Case cases[] = {{10, 8, 0}, {60, 30, 500}, {3000, 400, 233}, {3000, 5000000, 7}};
  std::mt19937 random(12345);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.triples);
    std::uniform_int_distribution<uint32_t> id(c.id_offset, c.id_offset + c.id_space - 1);
    std::vector<Triple> input;
    for (size_t i = 0; i < c.triples; ++i)
      input.push_back({id(random), id(random) % 50, id(random)});
    input.insert(input.end(), input.begin(), input.begin() + c.triples / 3);  // duplicates
    std::set<Triple> unique(input.begin(), input.end());
    Graph g = build_graph(input);

    std::vector<Triple> spo(unique.begin(), unique.end());
    EXPECT_EQ(g.spo, spo);
    auto sorted_by = [&](auto key) {
      std::vector<Triple> rows = spo;
      std::sort(rows.begin(), rows.end(),
                [&](const Triple& a, const Triple& b) { return key(a) < key(b); });
      return rows;
    };
    EXPECT_TRUE(std::ranges::equal(g.pos, sorted_by([](const Triple& t) {
                                     return std::tuple(t.predicate, t.object, t.subject);
                                   })));
    EXPECT_TRUE(std::ranges::equal(g.osp, sorted_by([](const Triple& t) {
                                     return std::tuple(t.object, t.subject, t.predicate);
                                   })));

    for (const Triple& probe : spo) {
      for (GraphCopy copy : {GraphCopy::Spo, GraphCopy::Pos, GraphCopy::Osp}) {
        TermId key = key_of(probe, copy);
        std::span<const Triple> rows = rows_of(g, copy, key);
        size_t expected = std::count_if(spo.begin(), spo.end(),
                                        [&](const Triple& t) { return key_of(t, copy) == key; });
        ASSERT_EQ(rows.size(), expected);
        for (const Triple& t : rows) ASSERT_EQ(key_of(t, copy), key);
      }
      std::vector<TermId> objs, subs;
      for (const Triple& t : spo) {
        if (t.subject == probe.subject && t.predicate == probe.predicate) objs.push_back(t.object);
        if (t.predicate == probe.predicate && t.object == probe.object) subs.push_back(t.subject);
      }
      std::sort(subs.begin(), subs.end());
      ASSERT_EQ(objects(objects_of(g, probe.subject, probe.predicate)), objs);
      ASSERT_EQ(subjects(subjects_of(g, probe.predicate, probe.object)), subs);
    }
  }
}

// build_graph with the worker pool limited to `threads`.
Graph build_with_threads(const std::vector<Triple>& triples, int threads) {
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
  tbb::task_arena arena(threads);
  Graph graph;
  arena.execute([&] { graph = build_graph(triples); });
  return graph;
}

void expect_same_index(const RowIndex& a, const RowIndex& b, const char* name) {
  EXPECT_EQ(a.base_key, b.base_key) << name;
  EXPECT_TRUE(a.offsets == b.offsets) << name;
}

// Inputs large enough to be built across the pool: each copy and index must equal those of
// the one-thread build, whatever the ids' spread (counting or comparison sorts, histograms
// per block or one), duplicates and subjects holding many rows.
TEST(GraphTest, PoolBuildEqualsOneThreadBuild) {
  struct Case {
    const char* name;
    size_t rows;
    uint32_t subjects;        // subject ids in [233, 233 + subjects)
    uint32_t objects;         // object ids in [233, 233 + objects)
    size_t big_subject_rows;  // rows given to subject 300 on top, objects from three
    size_t duplicates;        // input rows repeated at the end
    size_t big_object_rows;   // rows given to object 300 on top
  };
  const Case cases[] = {
      {"dense ids", 70000, 14000, 35000, 0, 25000, 0},
      {"dense ids, no duplicates", 70000, 14000, 35000, 0, 0, 0},
      {"spread ids", 70000, 1000000, 1000000, 0, 9000, 0},
      {"keys spread past the histogram budget", 70000, 260000, 35000, 0, 0, 0},
      {"one subject with most rows", 30000, 6000, 400, 50000, 20000, 0},
      // Buckets of keys too big to be sorted by one thread.
      {"one subject in more rows than a bucket holds", 20000, 6000, 400, 140000, 5000, 0},
      {"one object in more rows than a bucket holds", 20000, 6000, 400, 0, 5000, 200000},
      // ... whose bucket holds many keys without rows, before and after it.
      {"one object in more rows than a bucket of sparse keys holds", 20000, 6000, 200000, 0, 0,
       200000},
  };
  std::mt19937 random(777);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uniform_int_distribution<uint32_t> subject(233, 233 + c.subjects - 1);
    std::uniform_int_distribution<uint32_t> object(233, 233 + c.objects - 1);
    std::uniform_int_distribution<uint32_t> predicate(100, 149);
    std::vector<Triple> input;
    for (size_t i = 0; i < c.rows; ++i) {
      // Without duplicates each row has its own (subject, predicate) pair.
      input.push_back(c.duplicates == 0
                          ? Triple{static_cast<uint32_t>(233 + i / 5),
                                   static_cast<uint32_t>(100 + i % 5), object(random)}
                          : Triple{subject(random), predicate(random), object(random)});
    }
    for (size_t i = 0; i < c.big_subject_rows; ++i) {
      input.push_back({300, predicate(random) % 3, object(random)});
    }
    for (size_t i = 0; i < c.big_object_rows; ++i) {
      input.push_back({subject(random), predicate(random), 300});
    }
    for (size_t i = 0; i < c.duplicates; ++i) input.push_back(input[(i * 7919) % c.rows]);
    std::shuffle(input.begin(), input.end(), random);

    std::vector<Triple> spo = input;
    std::sort(spo.begin(), spo.end());
    spo.erase(std::unique(spo.begin(), spo.end()), spo.end());
    const Graph serial = build_with_threads(input, 1);
    ASSERT_TRUE(serial.spo == spo);
    for (int threads : {2, 3, 8}) {
      SCOPED_TRACE(threads);
      const Graph pooled = build_with_threads(input, threads);
      EXPECT_TRUE(pooled.spo == serial.spo);
      EXPECT_TRUE(pooled.pos == serial.pos);
      EXPECT_TRUE(pooled.osp == serial.osp);
      expect_same_index(pooled.spo_index, serial.spo_index, "spo");
      expect_same_index(pooled.pos_index, serial.pos_index, "pos");
      expect_same_index(pooled.osp_index, serial.osp_index, "osp");
    }
  }
}

// List nodes are ids from 300 on, members from 400 on (or small ids).
struct ListCase {
  const char* name;
  std::vector<Triple> extra;  // added to the list (a b c) at node 300
  TermId head;
  std::optional<std::vector<TermId>> expected;
};

TEST(GraphTest, ReadList) {
  TermStore store = vocabulary_store();
  Vocabulary v = intern_vocabulary(store);  // same ids again
  const TermId F = v.rdf_first, R = v.rdf_rest, NIL = v.rdf_nil;
  // (a b c) with a=400, b=401, c=402 at nodes 300, 301, 302.
  const std::vector<Triple> abc = {{300, F, 400}, {300, R, 301}, {301, F, 401},
                                   {301, R, 302}, {302, F, 402}, {302, R, NIL}};
  const ListCase cases[] = {
      {"well formed", {}, 300, std::vector<TermId>{400, 401, 402}},
      {"tail", {}, 302, std::vector<TermId>{402}},
      {"nil", {}, NIL, std::vector<TermId>{}},
      {"no rest", {{310, F, 400}}, 310, std::nullopt},
      {"no first", {{311, R, NIL}}, 311, std::nullopt},
      {"not a list node", {}, 400, std::nullopt},
      {"cycle back to head",
       {{320, F, 1}, {320, R, 321}, {321, F, 2}, {321, R, 320}},
       320,
       std::nullopt},
      {"self loop", {{330, F, 1}, {330, R, 330}}, 330, std::nullopt},
      {"two firsts: smallest",
       {{340, F, 9}, {340, F, 5}, {340, R, NIL}},
       340,
       std::vector<TermId>{5}},
      {"two rests: smallest",
       {{350, F, 1}, {350, R, NIL}, {350, R, 351}, {351, F, 2}},
       350,
       std::vector<TermId>{1}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Triple> triples = abc;
    triples.insert(triples.end(), c.extra.begin(), c.extra.end());
    Graph g = build_graph(triples);
    EXPECT_EQ(read_list(g, c.head, v), c.expected);
  }
}

}  // namespace
}  // namespace shacl
