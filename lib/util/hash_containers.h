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
// an insertion. Abseil grows a table once its elements and the marks its erasures left reach
// 7/8 of it (and re-packs it in place instead when the elements alone fill at most 25/32);
// keeping elements and marks (at most `erased`) under 25/32 means its own growth never runs.
// True when the table was rebuilt, which drops the marks.
template <typename Table>
bool make_room(Table& table, size_t more = 1, size_t erased = 0) {
  const size_t capacity = table.capacity();
  const size_t wanted = table.size() + more;
  if (capacity != 0 && (wanted + erased) * 32 <= capacity * 25) return false;
  size_t grown = capacity == 0 ? 1 : capacity * 2 + 1;
  while (wanted * 32 > grown * 25) grown = grown * 2 + 1;
  Table bigger(grown, table.hash_function(), table.key_eq(), table.get_allocator());
  for (auto it = table.begin(); it != table.end();) {
    auto next = std::next(it);
    bigger.insert(table.extract(it));  // moves the element; no allocation
    it = next;
  }
  table.swap(bigger);
  return true;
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

  // Copies build every element before the table holds it.
  SafeTable(const SafeTable& other)
      : table_(0, other.table_.hash_function(), other.table_.key_eq()) {
    make_room(other.size());
    for (const value_type& v : other.table_) {
      if constexpr (IS_MAP) {
        key_type k(v.first);
        typename Table::mapped_type m(v.second);
        table_.emplace(std::move(k), std::move(m));
      } else {
        value_type copy(v);
        table_.insert(std::move(copy));
      }
    }
  }
  SafeTable& operator=(const SafeTable& other) {
    if (this != &other) {
      SafeTable copy(other);
      std::swap(table_, copy.table_);
      std::swap(erased_, copy.erased_);
    }
    return *this;
  }
  SafeTable(SafeTable&&) = default;
  SafeTable& operator=(SafeTable&&) = default;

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
  void clear() {
    table_.clear();
    erased_ = 0;
  }
  template <typename Q>
  size_t erase(const Q& key) {
    const size_t n = table_.erase(key);
    erased_ += n;
    return n;
  }
  void erase(iterator it) {
    table_.erase(it);
    ++erased_;
  }
  void erase(const_iterator it) {
    table_.erase(it);
    ++erased_;
  }
  void reserve(size_t count) {
    if (count > size()) make_room(count - size());
  }

  // Sets: a copy is made only when the value is new.
  std::pair<iterator, bool> insert(const value_type& value)
    requires(!IS_MAP)
  {
    if (auto it = table_.find(value); it != table_.end()) return {it, false};
    value_type copy(value);
    make_room(1);
    return table_.insert(std::move(copy));
  }
  std::pair<iterator, bool> insert(value_type&& value)
    requires(!IS_MAP)
  {
    if (auto it = table_.find(value); it != table_.end()) return {it, false};
    make_room(1);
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
    make_room(1);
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
  void make_room(size_t more) {
    if (hash_detail::make_room(table_, more, erased_)) erased_ = 0;
  }

  Table table_;
  size_t erased_ = 0;  // erasures since the table was last built, a bound on its marks
};

template <typename T, typename Hash = typename absl::flat_hash_set<T>::hasher,
          typename Eq = typename absl::flat_hash_set<T, Hash>::key_equal>
using HashSet = SafeTable<absl::flat_hash_set<T, Hash, Eq>>;

template <typename K, typename V, typename Hash = typename absl::flat_hash_map<K, V>::hasher,
          typename Eq = typename absl::flat_hash_map<K, V, Hash>::key_equal>
using HashMap = SafeTable<absl::flat_hash_map<K, V, Hash, Eq>>;

}  // namespace rdf
