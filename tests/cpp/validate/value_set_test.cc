// Value sets from paths: rows per focus node, sorted and free of repeats.
#include "src/valueset/value_set.h"

#include <gtest/gtest.h>

#include "tests/cpp/validate/validate_fixture.h"

namespace shacl::testing {
namespace {

struct Fixture {
  Shapes shapes = load_shapes("");
  DataRun run = load_data(shapes,
                          "ex:a ex:p ex:x, ex:y ; ex:q ex:x .\n"
                          "ex:b ex:q ex:y .\n"
                          "ex:x ex:p ex:y .");
  TermId id(std::string_view local) const { return ex(run.store, local); }
  std::vector<TermId> row(const ValueSet& set, size_t i) const {
    auto r = set.row(i);
    return {r.begin(), r.end()};
  }
};

TEST(ValueSetTest, RowsPerFocusNode) {
  Fixture f;
  const TermId p = f.id("p");
  const TermId q = f.id("q");
  std::vector<TermId> nodes{f.id("b"), f.id("a"), f.id("b")};
  // Every path kind through eval_path and the two fast predicate forms.
  const Path paths[] = {
      Path::alternative({Path::predicate(p), Path::predicate(q)}),
      Path::predicate(p),
      Path::inverse(Path::predicate(q)),
      Path::sequence({Path::predicate(p), Path::predicate(p)}),
  };
  const std::vector<std::vector<TermId>> expected_a = {
      {f.id("x"), f.id("y")},  // p and q reach ex:x twice: once in the row
      {f.id("x"), f.id("y")},
      {},
      {f.id("y")},
  };
  for (size_t k = 0; k < std::size(paths); ++k) {
    ValueSet set = path_value_set(paths[k], nodes, f.run.data);
    ASSERT_EQ(set.size(), 3u);
    EXPECT_EQ(set.offsets.size(), 4u);
    EXPECT_EQ(set.focus_nodes, nodes);
    EXPECT_EQ(f.row(set, 1), expected_a[k]) << k;
    EXPECT_EQ(f.row(set, 0), f.row(set, 2)) << k;  // the same focus node twice: equal rows
    for (size_t i = 0; i < 3; ++i) {
      auto r = f.row(set, i);
      EXPECT_TRUE(std::is_sorted(r.begin(), r.end()));
      EXPECT_EQ(std::adjacent_find(r.begin(), r.end()), r.end());
    }
  }
  // ex:b has no p: an empty row, and the next row starts where it ends.
  ValueSet by_p = path_value_set(Path::predicate(p), nodes, f.run.data);
  EXPECT_EQ(by_p.offsets, (std::vector<uint32_t>{0, 0, 2, 2}));
}

TEST(ValueSetTest, EmptyBatch) {
  Fixture f;
  ValueSet set = path_value_set(Path::predicate(f.id("p")), {}, f.run.data);
  EXPECT_TRUE(set.empty());
  EXPECT_EQ(set.offsets, std::vector<uint32_t>{0});
  EXPECT_TRUE(set.values.empty());
}

TEST(ValueSetTest, PathValuesAppendWithoutMerging) {
  Fixture f;
  std::vector<TermId> out{f.id("y"), 1};
  path_values(Path::alternative({Path::predicate(f.id("q")), Path::predicate(f.id("p"))}),
              f.id("a"), f.run.data, out);
  EXPECT_EQ(out, (std::vector<TermId>{f.id("y"), 1, f.id("x"), f.id("y")}));
}

TEST(ValueSetTest, CloseRowSortsAndDeduplicates) {
  ValueSetBuilder builder;
  builder.open_row(40);
  for (TermId v : {9u, 3u, 9u, 5u}) builder.add(v);
  close_value_row(builder);
  builder.open_row(41);
  close_value_row(builder);
  EXPECT_FALSE(builder.row_open);
  EXPECT_EQ(builder.set.values, (std::vector<TermId>{3, 5, 9}));
  EXPECT_EQ(builder.set.offsets, (std::vector<uint32_t>{0, 3, 3}));
}

}  // namespace
}  // namespace shacl::testing
