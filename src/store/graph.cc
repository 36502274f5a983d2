// Graph building (counting sorts over dense ids, serial or across the worker pool) and lookups.
#include "src/store/graph.h"

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <tbb/parallel_reduce.h>
#include <tbb/parallel_sort.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <memory>
#include <tuple>

#include "src/store/error.h"

namespace shacl {

namespace {

// Below this many rows, or when keys spread over more than KEY_SPREAD times the rows,
// comparison sorting beats counting.
constexpr size_t SMALL = 64;
constexpr uint64_t KEY_SPREAD = 4;

void check_graph_size(size_t rows) {
  if (rows > MAX_GRAPH_TRIPLES) internal_failure("a graph is indexed by u32 row offsets");
}

auto order_key(const Triple& t, GraphCopy copy) {
  switch (copy) {
    case GraphCopy::Spo:
      return std::tuple(t.subject, t.predicate, t.object);
    case GraphCopy::Pos:
      return std::tuple(t.predicate, t.object, t.subject);
    default:
      return std::tuple(t.object, t.subject, t.predicate);
  }
}

void comparison_sort(std::vector<Triple>& rows, GraphCopy copy) {
  std::sort(rows.begin(), rows.end(), [copy](const Triple& a, const Triple& b) {
    return order_key(a, copy) < order_key(b, copy);
  });
}

struct KeyRange {
  uint32_t low = 0;
  uint32_t high = 0;
  uint64_t size() const { return uint64_t{high} - low + 1; }
};

KeyRange key_range(std::span<const Triple> rows, GraphCopy copy) {
  KeyRange range{0xFFFFFFFF, 0};
  for (const Triple& t : rows) {
    TermId k = key_of(t, copy);
    range.low = std::min(range.low, k);
    range.high = std::max(range.high, k);
  }
  return range;
}

bool counting_pays(size_t rows, const KeyRange& range) {
  return rows >= SMALL && rows <= MAX_GRAPH_TRIPLES && range.size() <= KEY_SPREAD * rows + 1024;
}

// Stable counting sort of `in` on the key column of `copy` into `out`.
void counting_sort(std::span<const Triple> in, std::vector<Triple>& out, GraphCopy copy,
                   const KeyRange& range) {
  std::vector<uint32_t> next(range.size() + 1, 0);
  for (const Triple& t : in) ++next[key_of(t, copy) - range.low + 1];
  for (size_t i = 1; i < next.size(); ++i) next[i] += next[i - 1];
  out.resize(in.size());
  for (const Triple& t : in) out[next[key_of(t, copy) - range.low]++] = t;
}

// Sorts by (subject, predicate, object): by subject with counting when the ids are dense
// enough, then each subject's rows by (predicate, object).
void sort_spo(std::vector<Triple>& triples) {
  KeyRange range = key_range(triples, GraphCopy::Spo);
  if (!counting_pays(triples.size(), range)) return comparison_sort(triples, GraphCopy::Spo);
  std::vector<Triple> by_subject;
  counting_sort(triples, by_subject, GraphCopy::Spo, range);
  auto by_rest = [](const Triple& a, const Triple& b) {
    return a.predicate != b.predicate ? a.predicate < b.predicate : a.object < b.object;
  };
  for (size_t begin = 0; begin < by_subject.size();) {
    size_t end = begin + 1;
    while (end < by_subject.size() && by_subject[end].subject == by_subject[begin].subject) ++end;
    if (end - begin > 1) std::sort(by_subject.begin() + begin, by_subject.begin() + end, by_rest);
    begin = end;
  }
  triples = std::move(by_subject);
}

// `from` is sorted by the two columns that follow the key of `copy` (spo for osp, osp for
// pos); a stable sort on the key completes the order.
std::vector<Triple> resort(const std::vector<Triple>& from, GraphCopy copy) {
  std::vector<Triple> out;
  KeyRange range = key_range(from, copy);
  if (counting_pays(from.size(), range)) {
    counting_sort(from, out, copy, range);
  } else {
    out = from;
    comparison_sort(out, copy);
  }
  return out;
}

// The run of `rows` (all with one key) whose second column is `second`.
std::span<const Triple> second_column_run(std::span<const Triple> rows, GraphCopy copy,
                                          TermId second) {
  auto column = [copy](const Triple& t) {
    return copy == GraphCopy::Spo ? t.predicate : copy == GraphCopy::Pos ? t.object : t.subject;
  };
  auto lower = std::partition_point(rows.begin(), rows.end(),
                                    [&](const Triple& t) { return column(t) < second; });
  auto upper =
      std::partition_point(lower, rows.end(), [&](const Triple& t) { return column(t) == second; });
  return {lower, upper};
}

// The parallel road. Every step gives exactly the rows and indexes of the serial one: the
// sorts are total orders over the rows (equal rows are identical), the counting sorts stay
// stable, and the road choices (counting or comparison) are the same.

// Inputs of at least this many rows are built across the worker pool when it has more than
// one thread; smaller ones pay nothing for it.
constexpr size_t PARALLEL_ROWS = size_t{1} << 16;
// A parallel counting sort splits its input into at most this many blocks, each with a
// histogram over the whole key range.
constexpr size_t MAX_BLOCKS = 8;
// The rows of one subject are sorted across the pool from this many on.
constexpr size_t LARGE_RUN = size_t{1} << 14;

// Threads the pool may use here: this arena's size, capped by the process-wide limit.
size_t pool_threads() {
  size_t arena = static_cast<size_t>(std::max(1, tbb::this_task_arena::max_concurrency()));
  size_t limit = tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
  return std::min(arena, std::max<size_t>(limit, 1));
}

struct ColumnRanges {
  KeyRange subject, predicate, object;
};

KeyRange widened(KeyRange a, const KeyRange& b) {
  return {std::min(a.low, b.low), std::max(a.high, b.high)};
}

// The key ranges of all three columns in one pass. Dropping duplicates changes none of them.
ColumnRanges column_ranges(std::span<const Triple> rows) {
  const KeyRange none{0xFFFFFFFF, 0};
  return tbb::parallel_reduce(
      tbb::blocked_range<size_t>(0, rows.size()), ColumnRanges{none, none, none},
      [&](const tbb::blocked_range<size_t>& part, ColumnRanges ranges) {
        for (size_t i = part.begin(); i < part.end(); ++i) {
          const Triple& t = rows[i];
          ranges.subject = widened(ranges.subject, {t.subject, t.subject});
          ranges.predicate = widened(ranges.predicate, {t.predicate, t.predicate});
          ranges.object = widened(ranges.object, {t.object, t.object});
        }
        return ranges;
      },
      [](const ColumnRanges& a, const ColumnRanges& b) {
        return ColumnRanges{widened(a.subject, b.subject), widened(a.predicate, b.predicate),
                            widened(a.object, b.object)};
      });
}

// Blocks of a parallel counting sort: one per thread, at most MAX_BLOCKS, and histograms
// together of at most three entries per row (the bytes of one copy of the rows).
size_t histogram_blocks(size_t rows, const KeyRange& range, size_t threads) {
  uint64_t by_memory = 3 * uint64_t{rows} / range.size();
  return static_cast<size_t>(
      std::max<uint64_t>(1, std::min<uint64_t>({threads, MAX_BLOCKS, by_memory})));
}

// The u32 words of a buffer of rows that is yet to be filled, lent out as scratch space
// (a Triple is three u32 ids and nothing else).
std::span<uint32_t> words_of(std::vector<Triple>& rows) {
  static_assert(sizeof(Triple) == 3 * sizeof(uint32_t) && alignof(Triple) == alignof(uint32_t));
  return {reinterpret_cast<uint32_t*>(rows.data()), 3 * rows.size()};
}

// parallel_counting_sort in `blocks` blocks, on the key column of `copy`; the histograms
// live in `scratch` when it is large enough.
template <GraphCopy copy>
void parallel_counting_sort_on(std::span<const Triple> in, std::vector<Triple>& out,
                               const KeyRange& range, size_t blocks, RowIndex& index,
                               std::span<uint32_t> scratch) {
  const size_t keys = range.size();
  auto block_rows = [&](size_t b) {
    size_t begin = b * in.size() / blocks, end = (b + 1) * in.size() / blocks;
    return in.subspan(begin, end - begin);
  };
  auto key = [&](const Triple& t) -> size_t { return key_of(t, copy) - range.low; };
  // next[b * keys + k]: the count of key low + k in block b, then its next output row.
  std::unique_ptr<uint32_t[]> owned;
  uint32_t* next = scratch.data();
  if (scratch.size() < blocks * keys) {
    owned.reset(new uint32_t[blocks * keys]);
    next = owned.get();
  }
  tbb::parallel_for(size_t{0}, blocks, [&](size_t b) {
    uint32_t* count = next + b * keys;
    std::fill(count, count + keys, 0);
    for (const Triple& t : block_rows(b)) ++count[key(t)];
  });
  // The prefix over (key, block), in key spans: each span's total, then its rows.
  const size_t spans = std::min(keys, blocks * 4);
  auto span_keys = [&](size_t s) { return std::pair(s * keys / spans, (s + 1) * keys / spans); };
  std::vector<uint32_t> span_start(spans + 1, 0);
  tbb::parallel_for(size_t{0}, spans, [&](size_t s) {
    auto [first, last] = span_keys(s);
    uint32_t total = 0;
    for (size_t b = 0; b < blocks; ++b) {
      for (size_t k = first; k < last; ++k) total += next[b * keys + k];
    }
    span_start[s + 1] = total;
  });
  for (size_t s = 1; s <= spans; ++s) span_start[s] += span_start[s - 1];
  index.base_key = range.low;
  index.offsets.resize(keys + 1);
  index.offsets[keys] = static_cast<uint32_t>(in.size());
  tbb::parallel_for(size_t{0}, spans, [&](size_t s) {
    auto [first, last] = span_keys(s);
    uint32_t row = span_start[s];
    for (size_t k = first; k < last; ++k) {
      index.offsets[k] = row;
      for (size_t b = 0; b < blocks; ++b) {
        uint32_t count = next[b * keys + k];
        next[b * keys + k] = row;
        row += count;
      }
    }
  });
  out.resize(in.size());
  tbb::parallel_for(size_t{0}, blocks, [&](size_t b) {
    uint32_t* slot = next + b * keys;
    std::span<const Triple> rows = block_rows(b);
    Triple* to = out.data();
    // Scattered writes miss the cache; asking for a later row's line early hides that.
    constexpr size_t AHEAD = 16;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (i + AHEAD < rows.size()) __builtin_prefetch(to + slot[key(rows[i + AHEAD])], 1);
      to[slot[key(rows[i])]++] = rows[i];
    }
  });
}

// counting_sort across the pool: each block of `in` counts its keys, the counts turn into
// first output rows ordered by (key, block), and each block scatters its rows in order, so
// rows of one key keep their input order. The first rows of each key are the row index of
// `out` (`range` being the keys' own range); it is stored in `index`, which stays empty when
// the rows are too few for more than one block. The histograms use `scratch` when it is
// large enough (it holds garbage afterwards).
void parallel_counting_sort(std::span<const Triple> in, std::vector<Triple>& out, GraphCopy copy,
                            const KeyRange& range, size_t threads, RowIndex& index,
                            std::span<uint32_t> scratch) {
  size_t blocks = histogram_blocks(in.size(), range, threads);
  if (blocks < 2) return counting_sort(in, out, copy, range);
  switch (copy) {
    case GraphCopy::Spo:
      return parallel_counting_sort_on<GraphCopy::Spo>(in, out, range, blocks, index, scratch);
    case GraphCopy::Pos:
      return parallel_counting_sort_on<GraphCopy::Pos>(in, out, range, blocks, index, scratch);
    default:
      return parallel_counting_sort_on<GraphCopy::Osp>(in, out, range, blocks, index, scratch);
  }
}

// `rows` is grouped by ascending subject. Sorts each subject's rows by (predicate, object)
// when `sort_runs`, then drops repeated rows (always neighbours within one subject): in
// subject-aligned chunks across the pool, the kept rows of each chunk then moved together.
void sort_runs_and_drop_duplicates(std::vector<Triple>& rows, bool sort_runs, size_t threads) {
  auto by_rest = [](const Triple& a, const Triple& b) {
    return a.predicate != b.predicate ? a.predicate < b.predicate : a.object < b.object;
  };
  const size_t chunks = threads * 4;
  std::vector<size_t> cut(chunks + 1, rows.size());
  cut[0] = 0;
  for (size_t c = 1; c < chunks; ++c) {
    size_t target = std::max(c * rows.size() / chunks, cut[c - 1]);
    if (target == 0 || target == rows.size()) {
      cut[c] = target;
      continue;
    }
    TermId subject = rows[target - 1].subject;
    cut[c] = std::partition_point(rows.begin() + target, rows.end(),
                                  [subject](const Triple& t) { return t.subject <= subject; }) -
             rows.begin();
  }
  std::vector<size_t> kept(chunks, 0);
  tbb::parallel_for(size_t{0}, chunks, [&](size_t c) {
    auto first = rows.begin() + cut[c], last = rows.begin() + cut[c + 1];
    for (auto begin = first; sort_runs && begin != last;) {
      auto end = begin + 1;
      while (end != last && end->subject == begin->subject) ++end;
      if (end - begin >= static_cast<ptrdiff_t>(LARGE_RUN)) {
        tbb::parallel_sort(begin, end, by_rest);
      } else if (end - begin > 1) {
        std::sort(begin, end, by_rest);
      }
      begin = end;
    }
    kept[c] = std::unique(first, last) - first;
  });
  size_t to = 0;
  for (size_t c = 0; c < chunks; ++c) {
    if (to != cut[c]) std::copy_n(rows.begin() + cut[c], kept[c], rows.begin() + to);
    to += kept[c];
  }
  rows.resize(to);
}

// resort across the pool, into `out`; `index` and `scratch` as for parallel_counting_sort.
void parallel_resort(const std::vector<Triple>& from, std::vector<Triple>& out, GraphCopy copy,
                     const KeyRange& range, size_t threads, RowIndex& index,
                     std::span<uint32_t> scratch) {
  if (counting_pays(from.size(), range)) {
    return parallel_counting_sort(from, out, copy, range, threads, index, scratch);
  }
  out.assign(from.begin(), from.end());
  tbb::parallel_sort(out.begin(), out.end(), [copy](const Triple& a, const Triple& b) {
    return order_key(a, copy) < order_key(b, copy);
  });
}

// build_row_index of rows sorted on their key, across the pool: offsets[j] is the first row
// whose key is at least base_key + j, so each row where the key steps up fills the slots it
// passes over.
RowIndex parallel_row_index(std::span<const Triple> rows, GraphCopy copy) {
  RowIndex index;
  if (rows.empty()) return index;
  index.base_key = key_of(rows.front(), copy);
  const size_t keys = size_t{key_of(rows.back(), copy)} - index.base_key + 1;
  index.offsets.resize(keys + 1);
  index.offsets[keys] = static_cast<uint32_t>(rows.size());
  tbb::parallel_for(tbb::blocked_range<size_t>(1, rows.size()),
                    [&](const tbb::blocked_range<size_t>& part) {
                      for (size_t i = part.begin(); i < part.end(); ++i) {
                        size_t before = key_of(rows[i - 1], copy) - index.base_key;
                        size_t at = key_of(rows[i], copy) - index.base_key;
                        for (size_t j = before + 1; j <= at; ++j) {
                          index.offsets[j] = static_cast<uint32_t>(i);
                        }
                      }
                    });
  return index;
}

// Takes `buffer` as the buffer of a copy of `rows` rows, unless it would leave much unused.
std::vector<Triple> buffer_for(std::vector<Triple>& buffer, size_t rows) {
  std::vector<Triple> taken = std::move(buffer);
  if (taken.size() > rows + rows / 8) taken = std::vector<Triple>();
  return taken;
}

Graph build_graph_in_pool(std::vector<Triple> triples, size_t threads) {
  Graph graph;
  // Filling a new buffer is serial (and mostly page faults), so the two buffers the copies
  // need besides the input's are filled on one thread while the others work. Until the pos
  // copy is written, its buffer holds the histograms of the osp sort (at most three u32 per
  // row), so that the peak holds no more than the three copies.
  const size_t input_rows = triples.size();
  std::vector<Triple> spare, pos_buffer;
  ColumnRanges ranges;
  tbb::parallel_invoke([&] { spare.resize(input_rows); }, [&] { ranges = column_ranges(triples); });
  const bool by_subject = counting_pays(triples.size(), ranges.subject);
  if (by_subject) {
    parallel_counting_sort(triples, spare, GraphCopy::Spo, ranges.subject, threads,
                           graph.spo_index, {});
    std::swap(triples, spare);
  } else {
    tbb::parallel_sort(triples.begin(), triples.end());  // Triple's own order is spo
  }
  tbb::parallel_invoke([&] { pos_buffer.resize(input_rows); },
                       [&] { sort_runs_and_drop_duplicates(triples, by_subject, threads); });
  // The subject index counted the dropped rows too.
  if (triples.size() != input_rows) graph.spo_index = RowIndex();
  graph.spo = std::move(triples);
  check_graph_size(graph.spo.size());
  graph.osp = buffer_for(spare, graph.spo.size());
  parallel_resort(graph.spo, graph.osp, GraphCopy::Osp, ranges.object, threads, graph.osp_index,
                  words_of(pos_buffer));
  graph.pos = buffer_for(pos_buffer, graph.spo.size());
  parallel_resort(graph.osp, graph.pos, GraphCopy::Pos, ranges.predicate, threads, graph.pos_index,
                  {});
  // The indexes no counting sort gave.
  auto fill_index = [](RowIndex& index, std::span<const Triple> rows, GraphCopy copy) {
    if (index.offsets.empty()) index = parallel_row_index(rows, copy);
  };
  tbb::parallel_invoke([&] { fill_index(graph.spo_index, graph.spo, GraphCopy::Spo); },
                       [&] { fill_index(graph.pos_index, graph.pos, GraphCopy::Pos); },
                       [&] { fill_index(graph.osp_index, graph.osp, GraphCopy::Osp); });
  return graph;
}

}  // namespace

Graph build_graph(std::vector<Triple> triples) {
  if (triples.size() >= PARALLEL_ROWS) {
    if (size_t threads = pool_threads(); threads > 1) {
      return build_graph_in_pool(std::move(triples), threads);
    }
  }
  Graph graph;
  if (triples.size() >= 2) {
    sort_spo(triples);
    triples.erase(std::unique(triples.begin(), triples.end()), triples.end());
  }
  graph.spo = std::move(triples);
  check_graph_size(graph.spo.size());
  // spo is ordered by (subject, predicate) within each object, so a stable sort on the
  // object gives osp; osp likewise gives pos.
  graph.osp = resort(graph.spo, GraphCopy::Osp);
  graph.pos = resort(graph.osp, GraphCopy::Pos);
  graph.spo_index = build_row_index(graph.spo, GraphCopy::Spo);
  graph.pos_index = build_row_index(graph.pos, GraphCopy::Pos);
  graph.osp_index = build_row_index(graph.osp, GraphCopy::Osp);
  return graph;
}

RowIndex build_row_index(std::span<const Triple> rows, GraphCopy copy) {
  RowIndex index;
  if (rows.empty()) return index;
  check_graph_size(rows.size());
  index.base_key = key_of(rows.front(), copy);
  TermId last = key_of(rows.back(), copy);
  index.offsets.assign(size_t{last} - index.base_key + 2, 0);
  for (const Triple& t : rows) ++index.offsets[key_of(t, copy) - index.base_key + 1];
  for (size_t i = 1; i < index.offsets.size(); ++i) index.offsets[i] += index.offsets[i - 1];
  return index;
}

std::span<const Triple> rows_of(const Graph& graph, GraphCopy copy, TermId key) {
  const std::vector<Triple>& rows = copy == GraphCopy::Spo   ? graph.spo
                                    : copy == GraphCopy::Pos ? graph.pos
                                                             : graph.osp;
  const RowIndex& index = copy == GraphCopy::Spo   ? graph.spo_index
                          : copy == GraphCopy::Pos ? graph.pos_index
                                                   : graph.osp_index;
  if (key < index.base_key) return {};
  size_t slot = size_t{key} - index.base_key;
  if (slot + 1 >= index.offsets.size()) return {};
  return std::span<const Triple>(rows).subspan(index.offsets[slot],
                                               index.offsets[slot + 1] - index.offsets[slot]);
}

std::span<const Triple> objects_of(const Graph& graph, TermId subject, TermId predicate) {
  return second_column_run(rows_of(graph, GraphCopy::Spo, subject), GraphCopy::Spo, predicate);
}

std::span<const Triple> subjects_of(const Graph& graph, TermId predicate, TermId object) {
  return second_column_run(rows_of(graph, GraphCopy::Pos, predicate), GraphCopy::Pos, object);
}

std::optional<TermId> first_object(const Graph& graph, TermId subject, TermId predicate) {
  std::span<const Triple> rows = objects_of(graph, subject, predicate);
  if (rows.empty()) return std::nullopt;
  return rows.front().object;
}

std::optional<std::vector<TermId>> read_list(const Graph& graph, TermId head,
                                             const Vocabulary& vocabulary) {
  std::vector<TermId> members;
  TermId node = head;
  while (node != vocabulary.rdf_nil) {
    std::optional<TermId> first = first_object(graph, node, vocabulary.rdf_first);
    std::optional<TermId> rest = first_object(graph, node, vocabulary.rdf_rest);
    if (!first || !rest) return std::nullopt;
    members.push_back(*first);
    // A list longer than the graph has triples must revisit a node: a cycle.
    if (members.size() > triple_count(graph)) return std::nullopt;
    node = *rest;
  }
  return members;
}

}  // namespace shacl
