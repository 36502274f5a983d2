// Pieces of the parallel Turtle load: scanned and parsed on the pool, interned in order.
#include "src/load/turtle_pieces.h"

#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <atomic>

#include "lib/io/turtle/statement_scan.h"
#include "lib/io/turtle/turtle_split.h"
#include "src/load/loader.h"
#include "src/load/parallel_intern.h"
#include "src/load/parallel_turtle.h"
#include "src/load/piece_parser.h"

namespace shacl {

namespace {

// One load's pieces, their results, and the task that scans and parses ahead. The calling
// thread scans and parses the first window; then, window after window, it interns the
// window on the pool (parallel_intern.h) while the task scans the next window for its
// pieces and has the pool parse them.
class PieceRun {
 public:
  PieceRun(std::string_view text, std::string_view base_iri, uint32_t blank_scope, TermStore& store,
           std::vector<Triple>& triples, size_t piece_bytes)
      : text_(text),
        base_iri_(base_iri),
        blank_scope_(blank_scope),
        store_(store),
        triples_(triples),
        piece_bytes_(std::max<size_t>(piece_bytes, 1)),
        seed_(string_seed(store)),
        scanner_(text),
        merger_(store, triples),
        interner_(store, triples) {}

  ~PieceRun() {
    try {
      stop_tasks();
    } catch (...) {
      // Only reached while another exception unwinds: that one is reported.
    }
  }

  std::expected<PiecesOutcome, Error> run(unsigned threads) {
    // Every piece but the last of each chunk holds at least piece_bytes and ends at a
    // statement end, and statement ends lie at least two bytes apart.
    const size_t capacity =
        std::min(text_.size() / piece_bytes_, text_.size() / 2 + 1) + threads + 1;
    pieces_.resize(capacity);
    results_ = std::vector<PieceResult>(capacity);
    // Two windows are in hand at a time (one parsed while the other is interned): one piece
    // per thread each holds as many pieces as two per thread did without the overlap.
    window_ = std::max<size_t>(4, threads);
    rdf::io::PiecePlanner planner(text_.size(), threads, piece_bytes_);
    // Typical Turtle spends 30 to 40 bytes on a triple and holds a new term every few.
    reserve_for_load(store_, triples_, text_.size() / 24, text_.size() / 64);
    // The store as it was, for the rare text that turns out to need one thread.
    TermStore before = clone_store(store_);
    const size_t triples_before = triples_.size();
    auto rollback = [&] {
      stop_tasks();
      store_ = std::move(before);
      triples_.resize(triples_before);
      return PiecesOutcome::OneThread;
    };
    size_t next = 0;  // the first piece not interned yet
    if (!scan(planner, threads, window_)) return rollback();
    size_t parsed = std::min(published_, window_);  // pieces [next, parsed) are parsed
    tbb::parallel_for(next, parsed, [&](size_t p) { parse(p); });
    for (;;) {
      const size_t end = parsed;
      if (next == end) break;  // the scan is done and every piece interned
      // The next window is scanned and parsed on the pool while this one is interned; the
      // interning's steps run isolated, so that the calling thread does not wait in one of
      // them for a piece it took from the next window.
      bool scanned = true;
      tasks_started_ = true;
      tasks_.run([&, end] {
        scanned = scan(planner, threads, end + window_);
        if (!scanned) return;
        parsed = std::min(published_, end + window_);
        tbb::parallel_for(end, parsed, [&](size_t p) { parse(p); });
      });
      for (size_t p = next; p < end; ++p) {
        PieceResult& result = results_[p];
        if (result.thrown) {
          stop_tasks();
          std::rethrow_exception(result.thrown);
        }
        if (result.directive) return rollback();
        if (result.failed) {
          intern(next, p);
          stop_tasks();
          // The whole plan is needed to parse the chunks that are left.
          if (!scanned || !scan(planner, threads, SIZE_MAX)) return rollback();
          auto rest = finish_one_thread(planner.chunks(), pieces_[p].chunk, chunk_statements_);
          if (rest && *rest == PiecesOutcome::OneThread) return rollback();
          return rest;
        }
      }
      tbb::this_task_arena::isolate([&] { intern(next, end); });
      stop_tasks();
      if (!scanned) return rollback();
      next = end;
    }
    stop_tasks();
    return PiecesOutcome::Loaded;
  }

 private:
  // Scans on until `until` pieces are handed out or the text ends; false when one thread
  // must parse the text: the scan finds a directive after data, no data, fewer than
  // MIN_STATEMENTS_PER_THREAD statements per thread or no cut.
  bool scan(rdf::io::PiecePlanner& planner, unsigned threads, size_t until) {
    if (scan_done_) return true;
    while (published_ < until) {
      rdf::io::ScanStep step = scanner_.next();
      if (step == rdf::io::ScanStep::DirectiveAfterData) return false;
      if (step == rdf::io::ScanStep::Done) {
        if (!scanner_.saw_data() || scanner_.statements() < MIN_STATEMENTS_PER_THREAD * threads) {
          return false;
        }
        auto last = planner.finish();
        if (!last) return false;
        publish(*last);
        scan_done_ = true;
        return true;
      }
      if (!scanner_.saw_data()) continue;
      if (prologue_.data() == nullptr) prologue_ = text_.substr(0, scanner_.prologue_end());
      if (auto piece = planner.statement_end(scanner_.end(), scanner_.prologue_end())) {
        publish(*piece);
      }
    }
    return true;
  }

  void publish(const rdf::io::TurtlePiece& piece) {
    const size_t p = published_;
    if (p == pieces_.size()) internal_failure("more Turtle pieces than planned");
    pieces_[p] = piece;
    ++published_;
  }

  // Parses piece `p` with this thread's parser.
  void parse(size_t p) {
    std::optional<PieceParser>& parser = parsers_.local();
    PieceResult& result = results_[p];
    try {
      if (!parser) parser.emplace(prologue_, base_iri_, seed_, pool_);
      const rdf::io::TurtlePiece& piece = pieces_[p];
      parser->parse(text_.substr(piece.start, piece.end - piece.start), result);
    } catch (...) {
      result.thrown = std::current_exception();
    }
  }

  uint32_t chunk_scope(size_t chunk) const {
    return static_cast<uint32_t>((chunk + 1) * CHUNK_BLANK_SCOPE_STRIDE) + blank_scope_;
  }

  // Interns pieces [from, to), parsed without failure, and hands their batches back.
  void intern(size_t from, size_t to) {
    window_batches_.clear();
    for (size_t p = from; p < to; ++p) {
      if (pieces_[p].chunk != chunk_) {
        chunk_ = pieces_[p].chunk;
        chunk_blanks_ = 0;
        chunk_statements_ = 0;
      }
      for (const TermBatch& batch : results_[p].batches) {
        window_batches_.push_back({&batch, chunk_scope(chunk_), blank_scope_, chunk_blanks_});
      }
      chunk_blanks_ += results_[p].blanks;
      chunk_statements_ += results_[p].statements;
    }
    interner_.intern(window_batches_, merger_);
    for (size_t p = from; p < to; ++p) {
      for (TermBatch& batch : results_[p].batches) pool_.put(std::move(batch));
      results_[p].batches.clear();
      results_[p].batches.shrink_to_fit();
    }
  }

  void merge(PieceResult& result, size_t chunk) {
    for (TermBatch& batch : result.batches) {
      merger_.merge(batch, chunk_scope(chunk), blank_scope_);
      pool_.put(std::move(batch));
    }
    result.batches.clear();
  }

  // After a piece of chunk `chunk` failed: that chunk parsed whole, its first `skip`
  // statements (those of its pieces already interned) left out, then the later chunks,
  // each whole; the first error ends it.
  std::expected<PiecesOutcome, Error> finish_one_thread(
      const std::vector<rdf::io::TurtleChunk>& chunks, size_t chunk, size_t skip) {
    if (chunk != chunk_) skip = 0;
    merger_.set_blank_shift(0);
    std::optional<PieceParser> own;
    own.emplace(prologue_, base_iri_, seed_, pool_);
    for (size_t k = chunk; k < chunks.size(); ++k) {
      PieceResult whole;
      auto parsed = own->parse(text_.substr(chunks[k].start, chunks[k].end - chunks[k].start),
                               whole, k == chunk ? skip : 0);
      if (whole.directive) return PiecesOutcome::OneThread;
      if (!parsed) return std::unexpected(wrap_parse_error(base_iri_, parsed.error()));
      merge(whole, k);
    }
    return PiecesOutcome::Loaded;
  }

  // Waits for the scan running on the pool, if any.
  void stop_tasks() {
    if (!tasks_started_) return;
    tasks_started_ = false;
    tasks_.wait();
  }

  std::string_view text_, prologue_;
  std::string_view base_iri_;
  uint32_t blank_scope_;
  TermStore& store_;
  std::vector<Triple>& triples_;
  size_t piece_bytes_;
  uint64_t seed_;
  rdf::io::StatementScanner scanner_;
  bool scan_done_ = false;
  std::vector<rdf::io::TurtlePiece> pieces_;
  std::vector<PieceResult> results_;
  size_t published_ = 0;
  size_t window_ = 0;
  BatchPool pool_;
  tbb::enumerable_thread_specific<std::optional<PieceParser>> parsers_;
  TermMerger merger_;
  BatchInterner interner_;
  std::vector<BatchToIntern> window_batches_;
  size_t chunk_ = SIZE_MAX;      // the chunk of the last piece interned
  uint64_t chunk_blanks_ = 0;    // blank nodes generated by its pieces interned so far
  size_t chunk_statements_ = 0;  // ... and their statements
  tbb::task_group tasks_;
  bool tasks_started_ = false;
};

}  // namespace

std::expected<PiecesOutcome, Error> load_turtle_pieces(std::string_view text,
                                                       std::string_view base_iri,
                                                       uint32_t blank_scope, TermStore& store,
                                                       std::vector<Triple>& triples,
                                                       unsigned threads, size_t piece_bytes) {
  if (auto ok = check_base_iri(base_iri); !ok) return std::unexpected(ok.error());
  PieceRun run(text, base_iri, blank_scope, store, triples, piece_bytes);
  return run.run(threads);
}

}  // namespace shacl
