// HashSet and HashMap: Abseil's flat hash containers made safe to use when memory runs out.
//
// Abseil (as packaged here) is not exception-safe: growing a table records the new capacity
// before it allocates the new array, and inserting marks a slot full before it builds the
// element there. A std::bad_alloc at either point leaves a table that crashes when it is next
// probed or destroyed. These wrappers keep every allocation out of those two places: a table
// is grown by building a bigger one whole and moving the elements over (nothing to undo if the
// allocation fails), and keys and values are copied before the table changes, then moved in.
// They hand out the same iterators and take the same hash and equality functors.
//
//   rdf::HashSet<std::vector<uint32_t>> seen;
//   if (seen.insert(row).second) emit(row);
//   rdf::HashMap<std::string, uint32_t> slots;
//   uint32_t slot = slots.try_emplace(name, next).first->second;
#pragma once

#include <cstddef>
#include <iterator>
#include <utility>

#include "absl/container/flat_hash_map.h"
#include "absl/container/flat_hash_set.h"

namespace rdf {

namespace hash_detail {

// Makes room in `table` for `more` further elements without letting the table allocate during
// an insertion. Abseil grows a table once it is 7/8 full (and, after erasures, re-packs it in
// place up to 25/32); keeping it at most 25/32 full means its own growth never runs.
template <typename Table>
void make_room(Table& table, size_t more = 1) {
  const size_t capacity = table.capacity();
  const size_t wanted = table.size() + more;
  if (capacity != 0 && wanted * 32 <= capacity * 25) return;
  size_t grown = capacity == 0 ? 1 : capacity * 2 + 1;
  while (wanted * 32 > grown * 25) grown = grown * 2 + 1;
  Table bigger(grown, table.hash_function(), table.key_eq(), table.get_allocator());
  for (auto it = table.begin(); it != table.end();) {
    auto next = std::next(it);
    bigger.insert(table.extract(it));  // moves the element; no allocation
    it = next;
  }
  table.swap(bigger);
}

}  // namespace hash_detail

// One of Abseil's flat tables behind the safe insertions; sets take `insert`, maps
// `try_emplace`, `emplace`, `insert_or_assign` and `operator[]`.
template <typename Table>
class SafeTable {
  static constexpr bool IS_MAP = requires { typename Table::mapped_type; };

 public:
  using value_type = typename Table::value_type;
  using key_type = typename Table::key_type;
  using hasher = typename Table::hasher;
  using key_equal = typename Table::key_equal;
  using iterator = typename Table::iterator;
  using const_iterator = typename Table::const_iterator;

  SafeTable() = default;
  explicit SafeTable(size_t capacity, const hasher& hash = hasher(),
                     const key_equal& eq = key_equal())
      : table_(capacity, hash, eq) {}

  size_t size() const { return table_.size(); }
  bool empty() const { return table_.empty(); }
  iterator begin() { return table_.begin(); }
  iterator end() { return table_.end(); }
  const_iterator begin() const { return table_.begin(); }
  const_iterator end() const { return table_.end(); }
  template <typename Q>
  bool contains(const Q& key) const {
    return table_.contains(key);
  }
  template <typename Q>
  iterator find(const Q& key) {
    return table_.find(key);
  }
  template <typename Q>
  const_iterator find(const Q& key) const {
    return table_.find(key);
  }
  template <typename Q>
  const auto& at(const Q& key) const
    requires IS_MAP
  {
    return table_.at(key);
  }
  void clear() { table_.clear(); }
  template <typename Q>
  size_t erase(const Q& key) {
    return table_.erase(key);
  }
  void reserve(size_t count) {
    if (count > size()) hash_detail::make_room(table_, count - size());
  }

  // Sets: a copy is made only when the value is new.
  std::pair<iterator, bool> insert(const value_type& value)
    requires(!IS_MAP)
  {
    if (auto it = table_.find(value); it != table_.end()) return {it, false};
    value_type copy(value);
    hash_detail::make_room(table_);
    return table_.insert(std::move(copy));
  }
  std::pair<iterator, bool> insert(value_type&& value)
    requires(!IS_MAP)
  {
    if (auto it = table_.find(value); it != table_.end()) return {it, false};
    hash_detail::make_room(table_);
    return table_.insert(std::move(value));
  }
  template <typename It>
  void insert(It first, It last)
    requires(!IS_MAP)
  {
    for (; first != last; ++first) insert(*first);
  }

  // Maps: the entry of `key`, made from copies of `key` and of the value built from `args`
  // when absent.
  template <typename Q, typename... Args>
  std::pair<iterator, bool> try_emplace(Q&& key, Args&&... args)
    requires IS_MAP
  {
    if (auto it = table_.find(key); it != table_.end()) return {it, false};
    key_type k(std::forward<Q>(key));
    typename Table::mapped_type v(std::forward<Args>(args)...);
    hash_detail::make_room(table_);
    return table_.emplace(std::move(k), std::move(v));
  }
  template <typename Q>
  auto& operator[](Q&& key)
    requires IS_MAP
  {
    return try_emplace(std::forward<Q>(key)).first->second;
  }
  template <typename Q, typename W>
  std::pair<iterator, bool> emplace(Q&& key, W&& value)
    requires IS_MAP
  {
    return try_emplace(std::forward<Q>(key), std::forward<W>(value));
  }
  template <typename Q, typename W>
  std::pair<iterator, bool> insert_or_assign(Q&& key, W&& value)
    requires IS_MAP
  {
    if (auto it = table_.find(key); it != table_.end()) {
      it->second = std::forward<W>(value);
      return {it, false};
    }
    return try_emplace(std::forward<Q>(key), std::forward<W>(value));
  }

  friend bool operator==(const SafeTable& a, const SafeTable& b) { return a.table_ == b.table_; }

 private:
  Table table_;
};

template <typename T, typename Hash = typename absl::flat_hash_set<T>::hasher,
          typename Eq = typename absl::flat_hash_set<T, Hash>::key_equal>
using HashSet = SafeTable<absl::flat_hash_set<T, Hash, Eq>>;

template <typename K, typename V, typename Hash = typename absl::flat_hash_map<K, V>::hasher,
          typename Eq = typename absl::flat_hash_map<K, V, Hash>::key_equal>
using HashMap = SafeTable<absl::flat_hash_map<K, V, Hash, Eq>>;

}  // namespace rdf
