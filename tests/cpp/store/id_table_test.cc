// IdTable: colliding hashes, growth (large rebuilds too), and copies that keep working.
#include "src/store/id_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "src/store/hash.h"

namespace shacl {
namespace {

TEST(IdTableTest, CollidingHashesAreToldApartByTheKeys) {
  // Keys are the ids' squares; every key hashes alike in the first run, every other
  // key in the second, so lookups depend on probing and the equality predicate alone.
  for (uint64_t spread : {1, 2}) {
    IdTable table;
    std::vector<uint64_t> keys;
    auto hash_of = [&](uint64_t key) { return (key % spread) * 0x100000001ull; };
    for (uint32_t id = 0; id < 2000; ++id) {
      uint64_t key = uint64_t{id} * id;
      keys.push_back(key);
      table.insert(hash_of(key), id);
    }
    IdTable copy = table;
    for (uint32_t id = 0; id < 2000; id += 7) {
      uint64_t key = uint64_t{id} * id;
      auto equals = [&](uint32_t candidate) { return keys[candidate] == key; };
      EXPECT_EQ(table.find(hash_of(key), equals), id);
      EXPECT_EQ(copy.find(hash_of(key), equals), id);
    }
    EXPECT_EQ(table.find(hash_of(3), [&](uint32_t c) { return keys[c] == 3; }), IdTable::EMPTY);
    EXPECT_EQ(table.size(), 2000u);
  }
}

TEST(IdTableTest, LargeRebuildsKeepEveryId) {
  // Into arrays of several huge pages: from a few ids sized at once for many (as a load sizes
  // its tables from its first windows), and grown by doubling from many.
  struct Case {
    uint32_t before, reserved, after;
  } cases[] = {{500, 1 << 20, 1000}, {1 << 19, 0, 1 << 19}};
  auto hash_of = [](uint32_t id) { return uint64_t{id} * 0x9E3779B97F4A7C15ull; };
  auto is = [](uint32_t id) { return [id](uint32_t candidate) { return candidate == id; }; };
  for (const Case& c : cases) {
    IdTable table;
    for (uint32_t id = 0; id < c.before; ++id) table.insert(hash_of(id), id);
    table.reserve(c.reserved);
    for (uint32_t id = c.before; id < c.before + c.after; ++id) table.insert(hash_of(id), id);
    ASSERT_EQ(table.size(), size_t{c.before} + c.after);
    EXPECT_GE(table.slot_count(), size_t{1} << 20);
    for (uint32_t id = 0; id < c.before + c.after; ++id) {
      ASSERT_EQ(table.find(hash_of(id), is(id)), id) << c.before;
    }
    EXPECT_EQ(table.find(hash_of(c.before + c.after), is(c.before + c.after)), IdTable::EMPTY);
  }
}

TEST(IdTableTest, SeedsDifferPerTableAndHashesDependOnThem) {
  IdTable a, b;
  EXPECT_NE(a.seed(), b.seed());
  EXPECT_NE(hash_text(a.seed(), "text"), hash_text(b.seed(), "text"));
  EXPECT_EQ(hash_text(a.seed(), "text"), hash_text(a.seed(), "text"));
  // Every length class of the text hash reads every byte.
  std::string text(100, 'x');
  for (size_t length : {0, 1, 3, 4, 8, 16, 17, 48, 49, 100}) {
    std::string changed = text.substr(0, length);
    uint64_t before = hash_text(a.seed(), changed);
    for (size_t i = 0; i < length; ++i) {
      changed[i] = 'y';
      EXPECT_NE(hash_text(a.seed(), changed), before) << length << " " << i;
      changed[i] = 'x';
    }
  }
}

}  // namespace
}  // namespace shacl
