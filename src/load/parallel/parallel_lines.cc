// N-Triples and N-Quads in windows cut at line ends, parsed and interned on the pool.
#include "src/load/parallel/parallel_lines.h"

#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <optional>
#include <string>

#include "absl/cleanup/cleanup.h"
#include "lib/io/turtle/parsers.h"
#include "lib/util/str_cat.h"
#include "src/load/load_estimate.h"
#include "src/load/loader.h"
#include "src/load/parallel/parallel_intern.h"
#include "src/load/parallel/piece_parser.h"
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
};

// A parser's error with its line counted from the start of the document.
rdf::Error shifted(rdf::Error error, uint64_t lines_before) {
  if (error.line != 0) error.line += lines_before;
  return error;
}

class LineRun {
 public:
  LineRun(rdf::io::Reader reader, RdfFormat format, std::string_view base_iri,
          uint32_t blank_scope, TermStore& store, std::vector<Triple>& triples, unsigned threads,
          size_t piece_bytes, size_t long_line_bytes)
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

  std::expected<void, Error> run() {
    if (auto ok = check_base_iri(base_iri_); !ok) return ok;
    // Typical N-Triples spends 80 to 120 bytes on a triple and holds a new term every few.
    if (auto size = reader_.plain_file_size()) {
      reserve_for_load(store_, triples_, *size / 80, *size / 256);
    }
    // Whatever way the load ends, the estimate must not outlive it.
    absl::Cleanup forget_estimate = [this] { store_.load_estimate = {}; };
    fill(window_.text, window_bytes_);
    for (;;) {
      if (!window_.parsed && !prepare(window_)) {
        // One line fills the window: read on, or stream the rest from its start.
        if (window_.text.size() >= long_line_bytes_) return stream_rest();
        fill(window_.text, window_.text.size() + window_bytes_);
        continue;
      }
      // The next window is read, cut and parsed on the pool while this one is interned (its
      // steps isolated, so that the calling thread does not wait in one of them for a piece
      // of the next window).
      next_.text.assign(window_.text, window_.cut);
      next_.parsed = false;
      const bool reading = !eof_;
      if (reading) {
        tasks_.run([this] {
          fill(next_.text, window_bytes_);
          prepare(next_);
        });
      }
      std::expected<void, Error> loaded;
      try {
        tbb::this_task_arena::isolate([&] { loaded = load_window(window_); });
      } catch (...) {
        if (reading) tasks_.wait();
        throw;
      }
      if (reading) tasks_.wait();
      if (!loaded) return loaded;
      std::swap(window_, next_);
      if (read_error_ && !reading) return finish_after_read_error();
      if (eof_ && window_.text.empty() && !read_error_) return {};
    }
  }

 private:
  // A window of the text, cut after its last line end, and its pieces' parses.
  struct Window {
    std::string text;
    bool eof = false;  // eof_ when the cut was made
    size_t cut = 0;
    bool parsed = false;
    std::vector<LinePiece> pieces;
    std::vector<LineResult> results;
  };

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

  // Cuts the window at its last line end and parses its pieces; false when no line ends in
  // it while the reader has more.
  bool prepare(Window& w) {
    w.eof = eof_;
    w.cut = eof_ && !read_error_ ? w.text.size() : line_cut(w, 0, w.text.size());
    if (w.cut == 0 && !eof_) return false;
    w.pieces.clear();
    for (size_t start = 0; start < w.cut;) {
      const size_t end = next_cut(w, std::min(start + piece_bytes_, w.cut), w.cut);
      w.pieces.push_back({start, end});
      start = end;
    }
    if (w.results.size() < w.pieces.size()) w.results.resize(w.pieces.size());
    if (w.pieces.size() == 1) {
      parse(w, 0);
    } else {
      tbb::parallel_for(size_t{0}, w.pieces.size(), [&](size_t p) { parse(w, p); });
    }
    w.parsed = true;
    return true;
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

  // The reader failed; the window holds what it gave after the last line end. That text is
  // streamed on this thread and then the reader's failure comes again, as a stream parse
  // of the whole would meet them.
  std::expected<void, Error> finish_after_read_error() {
    reader_ = rdf::io::Reader::failing_after(std::move(window_.text), *read_error_);
    window_.text.clear();
    return stream_rest();
  }

  // From the start of the window (a line start) to the end, streamed on this thread.
  std::expected<void, Error> stream_rest() {
    if (!window_.text.empty()) reader_.unread(std::move(window_.text));
    window_.text.clear();
    StatementInterner interner(store_, triples_, blank_scope_);
    auto sink = [&](const rdf::RdfTerm& s, const rdf::RdfTerm& p, const rdf::RdfTerm& o,
                    const rdf::RdfTerm*) { interner.add(s, p, o); };
    auto result = quads_ ? rdf::io::parse_nquads(reader_, base_iri_, sink, lines_before_ + 1)
                         : rdf::io::parse_ntriples(reader_, base_iri_, sink, lines_before_ + 1);
    interner.flush();
    if (!result) return std::unexpected(wrap_parse_error(base_iri_, result.error()));
    return {};
  }

  struct Local {
    TermBatch batch;
    std::optional<TermRecorder> recorder;
  };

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
  Window window_;  // the window interned
  Window next_;    // the next one, read and parsed meanwhile
  bool eof_ = false;
  std::optional<std::string> read_error_;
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
