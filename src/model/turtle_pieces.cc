// Pieces of the parallel Turtle load: plan, scan and parse on the pool, ordered merge.
#include "src/model/turtle_pieces.h"

#include <tbb/task_group.h>

#include <algorithm>
#include <atomic>

#include "src/model/loader.h"
#include "src/model/parallel_turtle.h"
#include "src/model/piece_parser.h"
#include "src/model/statement_scan.h"

namespace shacl {

std::vector<TurtlePiece> plan_turtle_pieces(std::span<const TurtleChunk> chunks,
                                            std::span<const size_t> ends, size_t piece_bytes) {
  std::vector<TurtlePiece> pieces;
  for (size_t k = 0; k < chunks.size(); ++k) {
    size_t start = chunks[k].start;
    while (chunks[k].end - start > piece_bytes) {
      auto cut = std::lower_bound(ends.begin(), ends.end(), start + piece_bytes);
      if (cut == ends.end() || *cut >= chunks[k].end) break;
      pieces.push_back({k, start, *cut});
      start = *cut;
    }
    pieces.push_back({k, start, chunks[k].end});
  }
  return pieces;
}

PiecePlanner::PiecePlanner(size_t length, unsigned threads, size_t piece_bytes)
    : length_(length), threads_(threads), piece_bytes_(piece_bytes) {}

uint64_t PiecePlanner::target(unsigned i) const {
  uint64_t body = length_ - prologue_end_;
  return prologue_end_ + i * body / threads_;
}

std::optional<TurtlePiece> PiecePlanner::statement_end(size_t end, size_t prologue_end) {
  if (!started_) {
    started_ = true;
    prologue_end_ = chunk_start_ = piece_start_ = prologue_end;
    // Targets at the prologue end find the end of the directive before it: no cut there.
    while (prologue_end > 0 && next_target_ < threads_ && target(next_target_) <= prologue_end) {
      ++next_target_;
    }
  }
  bool cut = false;
  while (next_target_ < threads_ && target(next_target_) <= end) {
    cut = true;
    ++next_target_;
  }
  if (cut && end > chunk_start_) {
    chunks_.push_back({chunk_start_, end});
    TurtlePiece piece{chunks_.size() - 1, piece_start_, end};
    chunk_start_ = piece_start_ = end;
    return piece;
  }
  if (end < length_ && end - piece_start_ >= piece_bytes_) {
    TurtlePiece piece{chunks_.size(), piece_start_, end};
    piece_start_ = end;
    return piece;
  }
  return std::nullopt;
}

std::optional<TurtlePiece> PiecePlanner::finish() {
  if (chunks_.empty()) return std::nullopt;
  chunks_.push_back({chunk_start_, length_});
  return TurtlePiece{chunks_.size() - 1, piece_start_, length_};
}

namespace {

// One load's pieces, their results, and the threads that parse them. Pieces are handed
// out through `published_`; `epoch_` changes whenever a waiting worker should look again.
class PieceRun {
 public:
  PieceRun(std::string_view text, std::string_view base_iri, uint32_t blank_scope,
           TermStore& store, std::vector<Triple>& triples, size_t piece_bytes)
      : text_(text),
        base_iri_(base_iri),
        blank_scope_(blank_scope),
        store_(store),
        triples_(triples),
        piece_bytes_(std::max<size_t>(piece_bytes, 1)),
        seed_(string_seed(store)),
        merger_(store, triples) {}

  ~PieceRun() {
    try {
      stop_workers();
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
    ahead_ = std::max<size_t>(64, size_t{16} * threads);  // set before any worker reads it
    for (unsigned t = 1; t < threads; ++t) {
      workers_.run([this] {
        std::optional<PieceParser> parser;
        while (parse_next(parser, true)) {
        }
      });
    }
    workers_started_ = true;

    PiecePlanner planner(text_.size(), threads, piece_bytes_);
    if (!scan(planner, threads)) return give_up();
    finished_.store(true, std::memory_order_release);
    wake_workers();
    return merge_all(planner.chunks());
  }

 private:
  // Scans the text and hands out its pieces; false when one thread must parse it.
  bool scan(PiecePlanner& planner, unsigned threads) {
    StatementScanner scanner(text_);
    for (ScanStep step; (step = scanner.next()) != ScanStep::Done;) {
      if (step == ScanStep::DirectiveAfterData) return false;
      if (!scanner.saw_data()) continue;
      if (prologue_.data() == nullptr) prologue_ = text_.substr(0, scanner.prologue_end());
      if (auto piece = planner.statement_end(scanner.end(), scanner.prologue_end())) publish(*piece);
    }
    if (!scanner.saw_data() || scanner.statements() < MIN_STATEMENTS_PER_THREAD * threads) {
      return false;
    }
    auto last = planner.finish();
    if (!last) return false;
    publish(*last);
    return true;
  }

  void publish(const TurtlePiece& piece) {
    size_t n = published_.load(std::memory_order_relaxed);
    if (n == pieces_.size()) internal_failure("more Turtle pieces than planned");
    pieces_[n] = piece;
    published_.store(n + 1, std::memory_order_release);
    wake_workers();
  }

  void wake_workers() {
    epoch_.fetch_add(1, std::memory_order_release);
    epoch_.notify_all();
  }

  PiecesOutcome give_up() {
    stop_workers();
    return PiecesOutcome::OneThread;
  }

  // Parses the next piece nobody has taken, once it is handed out (and, for a worker,
  // once it is at most ahead_ pieces past the merge, so that parsed pieces waiting for
  // the merge hold little memory); false when none is left.
  bool parse_next(std::optional<PieceParser>& parser, bool worker) {
    if (stop_.load(std::memory_order_relaxed)) return false;
    const size_t p = next_.fetch_add(1, std::memory_order_relaxed);
    for (;;) {
      uint32_t epoch = epoch_.load(std::memory_order_acquire);
      // The last piece is handed out before the scan is marked finished.
      const bool finished = finished_.load(std::memory_order_acquire);
      if (p < published_.load(std::memory_order_acquire)) {
        if (!worker || p < merged_.load(std::memory_order_acquire) + ahead_) break;
      } else if (finished) {
        return false;
      }
      if (stop_.load(std::memory_order_acquire)) return false;
      epoch_.wait(epoch, std::memory_order_acquire);
    }
    if (!parser) parser.emplace(prologue_, base_iri_, seed_, pool_);
    const TurtlePiece& piece = pieces_[p];
    try {
      parser->parse(text_.substr(piece.start, piece.end - piece.start), results_[p]);
    } catch (...) {
      results_[p].thrown = std::current_exception();
    }
    results_[p].ready.store(true, std::memory_order_release);
    results_[p].ready.notify_one();
    return true;
  }

  // Interns the pieces in order, parsing some itself while the next is not ready.
  std::expected<PiecesOutcome, Error> merge_all(const std::vector<TurtleChunk>& chunks) {
    // The store as it was, for the rare text whose pieces turn out to need one thread.
    TermStore before = clone_store(store_);
    const size_t triples_before = triples_.size();
    auto rollback = [&] {
      stop_workers();
      store_ = std::move(before);
      triples_.resize(triples_before);
      return PiecesOutcome::OneThread;
    };
    size_t chunk = SIZE_MAX;
    uint64_t blanks = 0;    // generated by the chunk's pieces merged so far
    size_t statements = 0;  // ... and their statements
    const size_t count = published_.load(std::memory_order_relaxed);
    for (size_t m = 0; m < count; ++m) {
      PieceResult& result = results_[m];
      while (!result.ready.load(std::memory_order_acquire)) {
        if (!parse_next(own_, false)) result.ready.wait(false, std::memory_order_acquire);
      }
      if (result.thrown) std::rethrow_exception(result.thrown);
      if (pieces_[m].chunk != chunk) {
        chunk = pieces_[m].chunk;
        blanks = 0;
        statements = 0;
      }
      if (result.directive) return rollback();
      if (result.failed) {
        stop_workers();
        auto rest = finish_one_thread(chunks, chunk, statements);
        if (rest && *rest == PiecesOutcome::OneThread) return rollback();
        return rest;
      }
      merger_.set_blank_shift(blanks);
      merge(result, chunk);
      blanks += result.blanks;
      statements += result.statements;
      merged_.store(m + 1, std::memory_order_release);
      if (m + 1 + ahead_ <= count) wake_workers();
    }
    stop_workers();
    return PiecesOutcome::Loaded;
  }

  void merge(PieceResult& result, size_t chunk) {
    const auto scope = static_cast<uint32_t>((chunk + 1) * CHUNK_BLANK_SCOPE_STRIDE) + blank_scope_;
    for (TermBatch& batch : result.batches) {
      merger_.merge(batch, scope);
      pool_.put(std::move(batch));
    }
    result.batches.clear();
  }

  // After a piece of chunk `chunk` failed: that chunk parsed whole, its first `skip`
  // statements (those of its pieces already merged) left out, then the later chunks,
  // each whole; the first error ends it.
  std::expected<PiecesOutcome, Error> finish_one_thread(const std::vector<TurtleChunk>& chunks,
                                                        size_t chunk, size_t skip) {
    merger_.set_blank_shift(0);
    if (!own_) own_.emplace(prologue_, base_iri_, seed_, pool_);
    for (size_t k = chunk; k < chunks.size(); ++k) {
      PieceResult whole;
      auto parsed = own_->parse(text_.substr(chunks[k].start, chunks[k].end - chunks[k].start),
                                whole, k == chunk ? skip : 0);
      if (whole.directive) return PiecesOutcome::OneThread;
      if (!parsed) return std::unexpected(wrap_parse_error(base_iri_, parsed.error()));
      merge(whole, k);
    }
    return PiecesOutcome::Loaded;
  }

  void stop_workers() {
    stop_.store(true, std::memory_order_release);
    wake_workers();
    if (!workers_started_) return;
    workers_started_ = false;
    workers_.wait();
  }

  std::string_view text_, prologue_;
  std::string_view base_iri_;
  uint32_t blank_scope_;
  TermStore& store_;
  std::vector<Triple>& triples_;
  size_t piece_bytes_;
  uint64_t seed_;
  std::vector<TurtlePiece> pieces_;
  std::vector<PieceResult> results_;
  BatchPool pool_;
  std::optional<PieceParser> own_;
  TermMerger merger_;
  size_t ahead_ = 0;
  std::atomic<size_t> published_{0};
  std::atomic<size_t> merged_{0};
  std::atomic<size_t> next_{0};
  std::atomic<uint32_t> epoch_{0};
  std::atomic<bool> finished_{false};
  std::atomic<bool> stop_{false};
  tbb::task_group workers_;
  bool workers_started_ = false;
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
