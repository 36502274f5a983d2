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

#include "src/error/error.h"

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

void comparison_sort(std::span<Triple> rows, GraphCopy copy) {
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

// Stable counting sort of `in` on the key column of `copy` into `out` (as many rows).
void counting_sort(std::span<const Triple> in, std::span<Triple> out, GraphCopy copy,
                   const KeyRange& range) {
  std::vector<uint32_t> next(range.size() + 1, 0);
  for (const Triple& t : in) ++next[key_of(t, copy) - range.low + 1];
  for (size_t i = 1; i < next.size(); ++i) next[i] += next[i - 1];
  for (const Triple& t : in) out[next[key_of(t, copy) - range.low]++] = t;
}

bool by_predicate_object(const Triple& a, const Triple& b) {
  return a.predicate != b.predicate ? a.predicate < b.predicate : a.object < b.object;
}

// The rows of one subject are sorted across the pool from this many on.
constexpr size_t LARGE_RUN = size_t{1} << 14;

// `rows` is grouped by ascending subject: sorts each subject's rows by (predicate, object)
// (a subject's of at least LARGE_RUN rows across the pool), then moves one row of each run of
// equal rows to the front and returns their count (what lies after them is garbage).
size_t sort_runs_and_unique(std::span<Triple> rows) {
  for (auto begin = rows.begin(); begin != rows.end();) {
    auto end = begin + 1;
    while (end != rows.end() && end->subject == begin->subject) ++end;
    if (end - begin >= static_cast<ptrdiff_t>(LARGE_RUN)) {
      tbb::parallel_sort(begin, end, by_predicate_object);
    } else if (end - begin > 1) {
      std::sort(begin, end, by_predicate_object);
    }
    begin = end;
  }
  return std::unique(rows.begin(), rows.end()) - rows.begin();
}

// Sorts by (subject, predicate, object) and drops repeated rows: by subject with counting
// when the ids are dense enough (through a buffer, returned for the next copy), then each
// subject's rows by (predicate, object).
TripleRows sort_spo(std::vector<Triple>& triples) {
  TripleRows buffer;
  KeyRange range = key_range(triples, GraphCopy::Spo);
  if (!counting_pays(triples.size(), range)) {
    comparison_sort(triples, GraphCopy::Spo);
    triples.erase(std::unique(triples.begin(), triples.end()), triples.end());
    return buffer;
  }
  buffer.resize(triples.size());
  counting_sort(triples, buffer, GraphCopy::Spo, range);
  const size_t kept = sort_runs_and_unique(buffer);
  std::copy_n(buffer.begin(), kept, triples.begin());
  triples.resize(kept);
  return buffer;
}

// Takes `buffer` as the buffer of a copy of `rows` rows, unless it would leave much unused.
TripleRows buffer_for(TripleRows& buffer, size_t rows) {
  TripleRows taken = std::move(buffer);
  if (taken.size() > rows + rows / 8) taken = TripleRows();
  taken.resize(rows);
  return taken;
}

// `from` is sorted by the two columns that follow the key of `copy` (spo for osp, osp for
// pos); a stable sort on the key completes the order. `out` is the buffer to use.
TripleRows resort(std::span<const Triple> from, GraphCopy copy, TripleRows out) {
  out = buffer_for(out, from.size());
  KeyRange range = key_range(from, copy);
  if (counting_pays(from.size(), range)) {
    counting_sort(from, out, copy, range);
  } else {
    std::copy(from.begin(), from.end(), out.begin());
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
// A bucket sort splits the keys into at most this many buckets, and sorts a bucket of at
// least LARGE_BUCKET rows across the pool.
constexpr size_t MAX_BUCKETS = size_t{1} << 14;
constexpr size_t LARGE_BUCKET = size_t{1} << 17;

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

// Copies `from` to `to` across the pool.
void parallel_copy(std::span<const Triple> from, Triple* to) {
  tbb::parallel_for(tbb::blocked_range<size_t>(0, from.size(), size_t{1} << 16),
                    [&](const tbb::blocked_range<size_t>& part) {
                      std::copy(from.begin() + part.begin(), from.begin() + part.end(),
                                to + part.begin());
                    });
}

// Writes the rows in order, each to `to[slot[group(row)]++]`.
template <typename Group>
void scatter(std::span<const Triple> rows, uint32_t* slot, Triple* to, Group group) {
  // Scattered writes miss the cache; asking for a later row's line early hides that.
  constexpr size_t AHEAD = 16;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i + AHEAD < rows.size()) __builtin_prefetch(to + slot[group(rows[i + AHEAD])], 1);
    to[slot[group(rows[i])]++] = rows[i];
  }
}

// Turns the counts next[b * keys + k] (of key k in block b) into first rows ordered by (key,
// block) and calls key_start(k, first row of key k); returns the total. In up to `spans`
// spans of keys across the pool: each span's total, then its rows (the counts lie a block's
// stride apart, so one thread alone would hold the pool up for milliseconds).
template <typename KeyStart>
uint32_t counts_to_rows(uint32_t* next, size_t keys, size_t blocks, size_t spans,
                        KeyStart key_start) {
  spans = std::max<size_t>(1, std::min(keys, spans));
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
  tbb::parallel_for(size_t{0}, spans, [&](size_t s) {
    auto [first, last] = span_keys(s);
    uint32_t row = span_start[s];
    for (size_t k = first; k < last; ++k) {
      key_start(k, row);
      for (size_t b = 0; b < blocks; ++b) row += std::exchange(next[b * keys + k], row);
    }
  });
  return span_start[spans];
}

// parallel_counting_sort in `blocks` blocks, on the key column of `copy`.
template <GraphCopy copy>
void parallel_counting_sort_on(std::span<const Triple> in, std::span<Triple> out,
                               const KeyRange& range, size_t blocks, RowIndex& index) {
  const size_t keys = range.size();
  auto block_rows = [&](size_t b) {
    size_t begin = b * in.size() / blocks, end = (b + 1) * in.size() / blocks;
    return in.subspan(begin, end - begin);
  };
  auto key = [&](const Triple& t) -> size_t { return key_of(t, copy) - range.low; };
  // next[b * keys + k]: the count of key low + k in block b, then its next output row.
  UninitializedVector<uint32_t> histograms(blocks * keys);
  uint32_t* next = histograms.data();
  tbb::parallel_for(size_t{0}, blocks, [&](size_t b) {
    uint32_t* count = next + b * keys;
    std::fill(count, count + keys, 0);
    for (const Triple& t : block_rows(b)) ++count[key(t)];
  });
  index.base_key = range.low;
  index.offsets.resize(keys + 1);
  index.offsets[keys] = static_cast<uint32_t>(in.size());
  counts_to_rows(next, keys, blocks, blocks * 4,
                 [&](size_t k, uint32_t row) { index.offsets[k] = row; });
  tbb::parallel_for(size_t{0}, blocks,
                    [&](size_t b) { scatter(block_rows(b), next + b * keys, out.data(), key); });
}

// counting_sort across the pool, into `out` (as many rows as `in`): each block of `in`
// counts its keys, the counts turn into first output rows ordered by (key, block), and each
// block scatters its rows in order, so rows of one key keep their input order. The first rows
// of each key are the row index of `out` (`range` being the keys' own range); it is stored in
// `index`, which stays empty when the rows are too few for more than one block.
void parallel_counting_sort(std::span<const Triple> in, std::span<Triple> out, GraphCopy copy,
                            const KeyRange& range, size_t threads, RowIndex& index) {
  size_t blocks = histogram_blocks(in.size(), range, threads);
  if (blocks < 2) return counting_sort(in, out, copy, range);
  switch (copy) {
    case GraphCopy::Spo:
      return parallel_counting_sort_on<GraphCopy::Spo>(in, out, range, blocks, index);
    case GraphCopy::Pos:
      return parallel_counting_sort_on<GraphCopy::Pos>(in, out, range, blocks, index);
    default:
      return parallel_counting_sort_on<GraphCopy::Osp>(in, out, range, blocks, index);
  }
}

// Subject-aligned chunks of rows grouped by ascending subject: chunk c is rows [cut[c],
// cut[c + 1]) and keeps its first kept[c] rows once its repeated rows are dropped.
struct Chunks {
  std::vector<size_t> cut, kept;
};

// `rows` is sorted. In subject-aligned chunks across the pool, moves one row of each run of
// equal rows (always within one subject) to the front of its chunk.
Chunks unique_in_chunks(std::span<Triple> rows, size_t threads) {
  const size_t chunks = threads * 4;
  Chunks out{std::vector<size_t>(chunks + 1, rows.size()), std::vector<size_t>(chunks, 0)};
  std::vector<size_t>& cut = out.cut;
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
  tbb::parallel_for(size_t{0}, chunks, [&](size_t c) {
    std::span<Triple> chunk = rows.subspan(cut[c], cut[c + 1] - cut[c]);
    out.kept[c] = std::unique(chunk.begin(), chunk.end()) - chunk.begin();
  });
  return out;
}

// The kept rows of the chunks of `rows` moved together in place.
void close_up_kept(std::vector<Triple>& rows, const Chunks& chunks) {
  size_t to = 0;
  for (size_t c = 0; c < chunks.kept.size(); ++c) {
    if (to != chunks.cut[c]) {
      std::copy_n(rows.begin() + chunks.cut[c], chunks.kept[c], rows.begin() + to);
    }
    to += chunks.kept[c];
  }
  rows.resize(to);
}

// resort across the pool, into `out` (as many rows as `from`); `index` as for
// parallel_counting_sort.
void parallel_resort(std::span<const Triple> from, std::span<Triple> out, GraphCopy copy,
                     const KeyRange& range, size_t threads, RowIndex& index) {
  if (counting_pays(from.size(), range)) {
    return parallel_counting_sort(from, out, copy, range, threads, index);
  }
  parallel_copy(from, out.data());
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
  index.offsets[0] = 0;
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

// A stable sort on the key column of `copy` across the pool, in two passes that each keep
// their working set small: the rows are scattered into buckets of keys by the keys' high bits
// (into `scratch`), then each bucket is counting-sorted into `out` on its own (buckets of
// many rows across the pool), and `bucket_done` is called with its rows in `out`; it returns
// how many of them stay (the first ones). `in` may be `out`; `scratch` is apart from both.
// Returns the buckets as chunks of `out`. `index` receives the row index of the rows that stay
// as they lie in their buckets (that of `out` when they all stay; `range` being the keys' own
// range).
template <GraphCopy copy, typename BucketDone>
Chunks bucket_sort(std::span<const Triple> in, std::span<Triple> scratch, std::span<Triple> out,
                   const KeyRange& range, size_t threads, BucketDone bucket_done, RowIndex& index) {
  const size_t target = std::clamp<size_t>(in.size() / 1024, 64, MAX_BUCKETS);
  unsigned shift = 0;
  while (((range.size() - 1) >> shift) + 1 > target) ++shift;
  const size_t buckets = ((range.size() - 1) >> shift) + 1;
  auto bucket = [&](const Triple& t) -> size_t { return (key_of(t, copy) - range.low) >> shift; };
  // Pass one, in blocks of rows: next[b * buckets + k] counts the rows of bucket k in block b,
  // then holds its next row in `scratch`.
  const size_t blocks = std::max<size_t>(1, std::min(threads * 4, in.size() / 4096));
  auto block_rows = [&](size_t b) {
    size_t begin = b * in.size() / blocks, end = (b + 1) * in.size() / blocks;
    return in.subspan(begin, end - begin);
  };
  std::vector<uint32_t> next(blocks * buckets, 0);
  tbb::parallel_for(size_t{0}, blocks, [&](size_t b) {
    uint32_t* count = next.data() + b * buckets;
    for (const Triple& t : block_rows(b)) ++count[bucket(t)];
  });
  Chunks chunks{std::vector<size_t>(buckets + 1, 0), std::vector<size_t>(buckets, 0)};
  chunks.cut[buckets] = counts_to_rows(next.data(), buckets, blocks, threads * 4,
                                       [&](size_t k, uint32_t row) { chunks.cut[k] = row; });
  tbb::parallel_for(size_t{0}, blocks, [&](size_t b) {
    scatter(block_rows(b), next.data() + b * buckets, scratch.data(), bucket);
  });
  next = std::vector<uint32_t>();  // not held while the index is made
  // Pass two, bucket by bucket.
  index.base_key = range.low;
  index.offsets.resize(range.size() + 1);
  index.offsets[range.size()] = static_cast<uint32_t>(in.size());
  tbb::parallel_for(
      tbb::blocked_range<size_t>(0, buckets), [&](const tbb::blocked_range<size_t>& part) {
        for (size_t k = part.begin(); k < part.end(); ++k) {
          const size_t first = chunks.cut[k], rows = chunks.cut[k + 1] - first;
          const uint32_t low = range.low + static_cast<uint32_t>(k << shift);
          const uint64_t high = std::min<uint64_t>(range.high, low + ((uint64_t{1} << shift) - 1));
          const KeyRange keys{low, static_cast<uint32_t>(high)};
          std::span<const Triple> from = scratch.subspan(first, rows);
          std::span<Triple> to = out.subspan(first, rows);
          RowIndex sorted;  // of a large bucket sorted across the pool
          if (rows >= LARGE_BUCKET) {
            parallel_counting_sort(from, to, copy, keys, threads, sorted);
          } else if (rows > 0) {
            counting_sort(from, to, copy, keys);
          }
          const size_t kept = rows > 0 ? bucket_done(to) : 0;
          chunks.kept[k] = kept;
          // The first row of each key of the bucket, among those that stay: the sort's own
          // index when they all stay (a bucket of a third of the rows took milliseconds to
          // walk on one thread while the pool waited).
          uint32_t* offsets = index.offsets.data() + (low - range.low);
          if (kept == rows && !sorted.offsets.empty()) {
            for (uint64_t key = low; key <= high; ++key) {
              offsets[key - low] = static_cast<uint32_t>(first + sorted.offsets[key - low]);
            }
            continue;
          }
          size_t at = 0;
          for (uint64_t key = low; key <= high; ++key) {
            while (at < kept && key_of(to[at], copy) < key) ++at;
            offsets[key - low] = static_cast<uint32_t>(first + at);
          }
        }
      });
  return chunks;
}

Graph build_graph_in_pool(std::vector<Triple> triples, size_t threads) {
  Graph graph;
  // The buffers of the copies are sized without being cleared: their pages are first touched
  // by the threads that fill them. Each sort by a key that the ids make dense enough goes
  // through the buffer of the copy that is made next.
  const ColumnRanges ranges = column_ranges(triples);
  TripleRows spare;
  if (counting_pays(triples.size(), ranges.subject)) {
    // By subject through `spare`, then each subject's rows, back into the input's buffer,
    // which becomes the spo copy.
    spare.resize(triples.size());
    close_up_kept(triples,
                  bucket_sort<GraphCopy::Spo>(triples, spare, triples, ranges.subject, threads,
                                              sort_runs_and_unique, graph.spo_index));
    // The subject index holds the rows where they lay before the repeated ones were dropped.
    if (triples.size() != spare.size()) graph.spo_index = RowIndex();
  } else {
    tbb::parallel_sort(triples.begin(), triples.end());  // Triple's own order is spo
    close_up_kept(triples, unique_in_chunks(triples, threads));
  }
  graph.spo = std::move(triples);
  check_graph_size(graph.spo.size());
  const size_t rows = graph.spo.size();
  graph.osp = buffer_for(spare, rows);
  TripleRows pos_buffer(rows);
  if (counting_pays(rows, ranges.object)) {
    bucket_sort<GraphCopy::Osp>(
        graph.spo, pos_buffer, graph.osp, ranges.object, threads,
        [](std::span<Triple> bucket) { return bucket.size(); }, graph.osp_index);
  } else {
    parallel_resort(graph.spo, graph.osp, GraphCopy::Osp, ranges.object, threads, graph.osp_index);
  }
  graph.pos = std::move(pos_buffer);
  parallel_resort(graph.osp, graph.pos, GraphCopy::Pos, ranges.predicate, threads, graph.pos_index);
  // The indexes that no sort gave.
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
  TripleRows spare;
  if (triples.size() >= 2) spare = sort_spo(triples);
  graph.spo = std::move(triples);
  check_graph_size(graph.spo.size());
  // spo is ordered by (subject, predicate) within each object, so a stable sort on the
  // object gives osp; osp likewise gives pos.
  graph.osp = resort(graph.spo, GraphCopy::Osp, std::move(spare));
  graph.pos = resort(graph.osp, GraphCopy::Pos, TripleRows());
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
  std::span<const Triple> rows = copy == GraphCopy::Spo   ? std::span<const Triple>(graph.spo)
                                 : copy == GraphCopy::Pos ? std::span<const Triple>(graph.pos)
                                                          : std::span<const Triple>(graph.osp);
  const RowIndex& index = row_index(graph, copy);
  if (key < index.base_key) return {};
  size_t slot = size_t{key} - index.base_key;
  if (slot + 1 >= index.offsets.size()) return {};
  return rows.subspan(index.offsets[slot], index.offsets[slot + 1] - index.offsets[slot]);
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
