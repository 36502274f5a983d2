// N-Triples and N-Quads in windows cut at line ends, parsed and interned on the pool.
#include "src/load/parallel_lines.h"

#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "lib/io/turtle/parsers.h"
#include "lib/util/str_cat.h"
#include "src/load/loader.h"
#include "src/load/parallel_intern.h"
#include "src/load/piece_parser.h"
#include "src/load/term_batch.h"

namespace shacl {
namespace {

constexpr std::string_view BOM = "\xEF\xBB\xBF";
// Bytes asked of the reader at a time.
constexpr size_t READ_BYTES = size_t{1} << 20;

struct LinePiece {
  size_t start = 0;
  size_t end = 0;
};

struct LineResult {
  std::vector<TermBatch> batches;
  size_t newlines = 0;
  std::optional<rdf::Error> error;
  std::exception_ptr thrown;  // what the parse threw (the calling thread throws it again)
};

// A parser's error with its line counted from the start of the document.
rdf::Error shifted(rdf::Error error, uint64_t lines_before) {
  if (error.line != 0) error.line += lines_before;
  return error;
}

// Windows of the text in a ring: a task reads and cuts them, up to WINDOWS_AHEAD past the
// one being interned, and starts a parse of each piece as soon as its window is cut; the
// calling thread interns the windows in order on the pool, parsing itself the pieces of
// its window that no task has taken yet. So the pool parses ahead while a window is
// interned, through the interning's serial steps, and the reading is not waited for once it
// is ahead. The reading task stops at the window that ends the text, holds a line too long
// to cut, or meets a reader failure; the calling thread finishes from there.
class LineRun {
 public:
  LineRun(rdf::io::Reader reader, RdfFormat format, std::string_view base_iri, uint32_t blank_scope,
          TermStore& store, std::vector<Triple>& triples, unsigned threads, size_t piece_bytes,
          size_t long_line_bytes)
      : reader_(std::move(reader)),
        quads_(format == RdfFormat::NQuads),
        base_iri_(base_iri),
        blank_scope_(blank_scope),
        store_(store),
        triples_(triples),
        piece_bytes_(std::max<size_t>(piece_bytes, 1)),
        window_bytes_(piece_bytes_ * pieces_per_window(threads)),
        long_line_bytes_(long_line_bytes),
        seed_(string_seed(store)),
        merger_(store, triples),
        interner_(store, triples) {}

  ~LineRun() {
    try {
      stop_tasks();
    } catch (...) {
      // Only reached while another exception unwinds: that one is reported.
    }
  }

  std::expected<void, Error> run() {
    if (auto ok = check_base_iri(base_iri_); !ok) return ok;
    // Typical N-Triples spends 80 to 120 bytes on a triple and holds a new term every few.
    if (auto size = reader_.plain_file_size()) {
      reserve_for_load(store_, triples_, *size / 80, *size / 256);
    }
    for (size_t k = 0;; ++k) {
      // Window k + RING - 1 is the last that does not take the ring slot of window k.
      ask_for(k + RING);
      Window& w = wait_for_window(k);
      wait_for_parses(w);
      for (size_t p = 0; p < w.pieces.size(); ++p) {
        if (w.results[p].thrown) {
          stop_tasks();
          std::rethrow_exception(w.results[p].thrown);
        }
      }
      std::expected<void, Error> loaded;
      // Isolated, so that the calling thread does not wait in a step of the interning for
      // a piece it took from a later window.
      tbb::this_task_arena::isolate([&] { loaded = load_window(w); });
      if (!loaded || w.end != WindowEnd::Cut) stop_tasks();
      if (!loaded) return loaded;
      switch (w.end) {
        case WindowEnd::Cut:
          break;
        case WindowEnd::Last:
          return {};
        case WindowEnd::LongLine:
          // From the start of the window (a line start) to the end, streamed.
          return stream_rest(std::move(w.text));
        case WindowEnd::ReadError:
          // What the reader gave after the last line end, then its failure again, as a
          // stream parse of the whole would meet them.
          reader_ = rdf::io::Reader::failing_after(w.text.substr(w.cut), *read_error_);
          return stream_rest({});
      }
    }
  }

 private:
  // How far the reading and the parses run ahead of the interning.
  static constexpr size_t WINDOWS_AHEAD = 2;
  static constexpr size_t RING = 1 + WINDOWS_AHEAD;

  enum class WindowEnd : uint8_t {
    Cut,        // cut after its last line end; the next window holds the rest
    Last,       // the reader ended: the window ends the text
    LongLine,   // no line end in long_line_bytes: the rest is streamed from its start
    ReadError,  // the reader failed: cut after its last line end, the rest streamed
  };
  enum PieceState : uint8_t { FREE, TAKEN, PARSED };

  // A window of the text and its pieces' parses.
  struct Window {
    std::string text;
    bool eof = false;  // the reader had ended when the cut was made
    size_t cut = 0;
    WindowEnd end = WindowEnd::Cut;
    std::vector<LinePiece> pieces;
    std::vector<LineResult> results;
    // A PieceState for each piece, apart from the window so that a parse task that comes
    // late (its piece parsed by another thread) never touches a window made again since.
    std::shared_ptr<std::atomic<uint8_t>[]> states;
  };

  Window& slot(size_t k) { return ring_[k % RING]; }

  // Lets the reading task make windows up to `limit`, starting it when it does not run.
  void ask_for(size_t limit) {
    limit_.store(limit);
    if (!reading_done_.load() && !reading_.load()) tasks_.run([this] { read_ahead(); });
  }

  // The reading task: one at a time makes windows until limit_ are made or one ends the
  // reading. The calling thread runs it itself when it waits for a window that nobody reads.
  void read_ahead() {
    if (reading_.exchange(true)) return;
    for (;;) {
      try {
        while (!reading_done_.load() && !stop_.load(std::memory_order_relaxed)) {
          const size_t k = made_.load(std::memory_order_relaxed);
          if (k >= limit_.load()) break;
          make_window(k);
          made_.store(k + 1, std::memory_order_release);
        }
      } catch (...) {
        thrown_ = std::current_exception();
        reading_done_.store(true);
      }
      reading_.store(false);
      // A limit raised while this task stopped is this task's to reach.
      if (reading_done_.load() || stop_.load() || made_.load() >= limit_.load() ||
          reading_.exchange(true)) {
        return;
      }
    }
  }

  // Window k read from the rest of window k - 1 on, cut after its last line end, and the
  // parses of its pieces started.
  void make_window(size_t k) {
    Window& w = slot(k);
    w.text.clear();
    if (k > 0) {
      const Window& before = slot(k - 1);
      w.text.append(before.text, before.cut);
    }
    w.pieces.clear();
    w.cut = 0;
    w.end = WindowEnd::Cut;
    fill(w.text, window_bytes_);
    for (;;) {
      if (cut(w)) break;
      // One line fills the window: read on, or stream the rest from its start.
      if (w.text.size() >= long_line_bytes_) {
        w.end = WindowEnd::LongLine;
        break;
      }
      fill(w.text, w.text.size() + window_bytes_);
    }
    if (w.end != WindowEnd::LongLine) {
      w.end = !eof_ ? WindowEnd::Cut : read_error_ ? WindowEnd::ReadError : WindowEnd::Last;
    }
    if (w.results.size() < w.pieces.size()) w.results.resize(w.pieces.size());
    w.states.reset(new std::atomic<uint8_t>[w.pieces.size()]());
    if (w.end != WindowEnd::Cut) reading_done_.store(true);
    if (w.pieces.size() < 2) return;  // the calling thread parses a single piece
    for (size_t p = 0; p < w.pieces.size(); ++p) {
      tasks_.run([this, &w, states = w.states, p] {
        if (!stop_.load(std::memory_order_relaxed)) take_and_parse(w, states[p], p);
      });
    }
  }

  // Reads into `text` until it holds `want` bytes or the reader ends or fails.
  void fill(std::string& text, size_t want) {
    while (!eof_ && text.size() < want) {
      const size_t old = text.size();
      text.resize(old + READ_BYTES);
      auto n = reader_.read(text.data() + old, READ_BYTES);
      text.resize(old + (n ? *n : 0));
      if (!n) read_error_ = std::move(n.error().detail);
      if (!n || *n == 0) eof_ = true;
    }
  }

  // Cuts the window at its last line end into pieces; false when no line ends in it while
  // the reader has more.
  bool cut(Window& w) {
    w.eof = eof_;
    w.cut = eof_ && !read_error_ ? w.text.size() : line_cut(w, 0, w.text.size());
    if (w.cut == 0 && !eof_) return false;
    w.pieces.clear();
    for (size_t start = 0; start < w.cut;) {
      const size_t end = next_cut(w, std::min(start + piece_bytes_, w.cut), w.cut);
      w.pieces.push_back({start, end});
      start = end;
    }
    return true;
  }

  // Window k once made; meanwhile the calling thread makes windows itself when no task does.
  Window& wait_for_window(size_t k) {
    for (;;) {
      if (made_.load(std::memory_order_acquire) > k) return slot(k);
      // Done before nobody reads: the task that ended the reading has counted its windows.
      const bool done = reading_done_.load();
      if (reading_.load()) {
        std::this_thread::yield();
      } else if (!done) {
        read_ahead();
      } else if (made_.load(std::memory_order_acquire) <= k) {
        stop_tasks();
        if (thrown_) std::rethrow_exception(thrown_);
        internal_failure("no N-Triples window after the last");
      }
    }
  }

  // Parses the pieces of `w` that no task has taken and waits for the others.
  void wait_for_parses(Window& w) {
    std::atomic<uint8_t>* states = w.states.get();
    for (size_t p = 0; p < w.pieces.size(); ++p) take_and_parse(w, states[p], p);
    for (size_t p = 0; p < w.pieces.size(); ++p) {
      while (states[p].load(std::memory_order_acquire) != PARSED) std::this_thread::yield();
    }
  }

  // Parses piece `p` of `w` unless another thread has taken it.
  void take_and_parse(Window& w, std::atomic<uint8_t>& state, size_t p) {
    uint8_t free = FREE;
    if (state.load(std::memory_order_relaxed) != FREE ||
        !state.compare_exchange_strong(free, TAKEN)) {
      return;
    }
    try {
      parse(w, p);
    } catch (...) {
      w.results[p].thrown = std::current_exception();
    }
    state.store(PARSED, std::memory_order_release);
  }

  // Whether a piece may begin at `at`, just after a line end: not at a byte-order mark,
  // which may begin only the document.
  static bool may_begin(const Window& w, size_t at) {
    std::string_view next = std::string_view(w.text).substr(at, 3);
    if (next == BOM) return false;
    return next.size() == 3 || w.eof || !BOM.starts_with(next);  // else it cannot tell yet
  }

  // The end of the last line that ends in [from, to) where a piece may begin, or `from`.
  static size_t line_cut(const Window& w, size_t from, size_t to) {
    std::string_view text(w.text);
    for (size_t end = to; end > from;) {
      const size_t newline = text.rfind('\n', end - 1);
      if (newline == std::string_view::npos || newline < from) return from;
      if (may_begin(w, newline + 1)) return newline + 1;
      end = newline;
    }
    return from;
  }

  // The end of the first line that ends at or after `from` and before `to` where a piece
  // may begin, or `to`.
  static size_t next_cut(const Window& w, size_t from, size_t to) {
    std::string_view text(w.text);
    for (size_t at = from; at < to;) {
      const size_t newline = text.find('\n', at > 0 ? at - 1 : 0);
      if (newline == std::string_view::npos || newline + 1 >= to) return to;
      if (may_begin(w, newline + 1)) return newline + 1;
      at = newline + 2;
    }
    return to;
  }

  // Interns the statements of the parsed window; the first syntax error ends it.
  std::expected<void, Error> load_window(Window& w) {
    size_t good = w.pieces.size();
    for (size_t p = 0; p < w.pieces.size(); ++p) {
      if (w.results[p].error) {
        good = p + 1;
        break;
      }
    }
    intern(w, good);
    for (size_t p = 0; p < good; ++p) {
      const LineResult& result = w.results[p];
      if (result.error) {
        return std::unexpected(wrap_parse_error(base_iri_, shifted(*result.error, lines_before_)));
      }
      lines_before_ += result.newlines;
    }
    return {};
  }

  // Parses piece `p` of the window with this thread's recorder.
  void parse(Window& w, size_t p) {
    Local& local = locals_.local();
    if (!local.recorder) local.recorder.emplace(local.batch, seed_);
    TermRecorder& recorder = *local.recorder;
    LineResult& result = w.results[p];
    result.batches.clear();
    result.error.reset();
    result.thrown = nullptr;
    std::string_view text =
        std::string_view(w.text).substr(w.pieces[p].start, w.pieces[p].end - w.pieces[p].start);
    result.newlines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    auto sink = [&](const rdf::RdfTerm& s, const rdf::RdfTerm& pr, const rdf::RdfTerm& o,
                    const rdf::RdfTerm*) {
      recorder.add(s, pr, o);
      if (local.batch.terms.size() >= BATCH_RECORDS) {
        result.batches.push_back(recorder.take(pool_.get()));
      }
    };
    auto parsed = quads_ ? rdf::io::parse_nquads(text, base_iri_, sink)
                         : rdf::io::parse_ntriples(text, base_iri_, sink);
    if (!local.batch.terms.empty()) result.batches.push_back(recorder.take(pool_.get()));
    if (!parsed) result.error = parsed.error();
  }

  // Interns the statements of the first `count` pieces, in order.
  void intern(Window& w, size_t count) {
    batches_.clear();
    for (size_t p = 0; p < count; ++p) {
      for (const TermBatch& batch : w.results[p].batches) {
        batches_.push_back({&batch, blank_scope_, blank_scope_, 0});
      }
    }
    if (count == 1) {
      for (const BatchToIntern& b : batches_) merger_.merge(*b.batch, blank_scope_);
    } else {
      interner_.intern(batches_, merger_);
    }
    for (size_t p = 0; p < count; ++p) {
      for (TermBatch& batch : w.results[p].batches) pool_.put(std::move(batch));
      w.results[p].batches.clear();
    }
  }

  // From a line start to the end: `text`, then the rest of the reader, streamed on this
  // thread.
  std::expected<void, Error> stream_rest(std::string text) {
    if (!text.empty()) reader_.unread(std::move(text));
    StatementInterner interner(store_, triples_, blank_scope_);
    auto sink = [&](const rdf::RdfTerm& s, const rdf::RdfTerm& p, const rdf::RdfTerm& o,
                    const rdf::RdfTerm*) { interner.add(s, p, o); };
    auto result = quads_ ? rdf::io::parse_nquads(reader_, base_iri_, sink, lines_before_ + 1)
                         : rdf::io::parse_ntriples(reader_, base_iri_, sink, lines_before_ + 1);
    interner.flush();
    if (!result) return std::unexpected(wrap_parse_error(base_iri_, result.error()));
    return {};
  }

  // Stops the reading and parsing tasks and waits for them.
  void stop_tasks() {
    stop_.store(true);
    tasks_.wait();
  }

  struct Local {
    TermBatch batch;
    std::optional<TermRecorder> recorder;
  };

  // The reader and the windows, read by one task at a time.
  rdf::io::Reader reader_;
  bool quads_;
  std::string_view base_iri_;
  uint32_t blank_scope_;
  TermStore& store_;
  std::vector<Triple>& triples_;
  size_t piece_bytes_;
  size_t window_bytes_;
  size_t long_line_bytes_;
  uint64_t seed_;
  std::array<Window, RING> ring_;
  bool eof_ = false;
  std::optional<std::string> read_error_;
  std::exception_ptr thrown_;              // what the reading threw
  std::atomic<size_t> made_{0};            // windows made
  std::atomic<size_t> limit_{0};           // windows the reading may make
  std::atomic<bool> reading_{false};       // a task reads
  std::atomic<bool> reading_done_{false};  // the last window is made, or the reading threw
  std::atomic<bool> stop_{false};
  uint64_t lines_before_ = 0;
  std::vector<BatchToIntern> batches_;
  BatchPool pool_;
  tbb::enumerable_thread_specific<Local> locals_;
  tbb::task_group tasks_;
  TermMerger merger_;
  BatchInterner interner_;
};

}  // namespace

std::expected<void, Error> load_lines(rdf::io::Reader reader, RdfFormat format,
                                      std::string_view base_iri, uint32_t blank_scope,
                                      TermStore& store, std::vector<Triple>& triples,
                                      unsigned threads, size_t piece_bytes,
                                      size_t long_line_bytes) {
  LineRun run(std::move(reader), format, base_iri, blank_scope, store, triples, threads,
              piece_bytes, long_line_bytes);
  return run.run();
}

}  // namespace shacl
