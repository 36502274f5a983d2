// Pieces of the parallel Turtle load: scanned and parsed on the pool, interned in order.
#include "src/load/parallel/turtle_pieces.h"

#include <sys/mman.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <thread>

#include "absl/cleanup/cleanup.h"
#include "lib/io/turtle/statement_scan.h"
#include "lib/io/turtle/turtle_split.h"
#include "src/load/load_estimate.h"
#include "src/load/loader.h"
#include "src/load/parallel/parallel_intern.h"
#include "src/load/parallel/parallel_turtle.h"
#include "src/load/parallel/piece_parser.h"
#include "src/store/huge_pages.h"

namespace shacl {

namespace {

// One load's pieces, their results, and the tasks that scan and parse ahead. A task scans
// the text for statement ends and hands out pieces up to WINDOWS_AHEAD windows past the one
// being interned, each parsed by a task of its own as soon as it is handed out; the calling
// thread interns the parsed pieces window after window on the pool (parallel_intern.h),
// parsing itself the pieces of its window that no task has taken yet. So the pool parses
// ahead while a window is interned, through the interning's serial steps, and the scan is
// never waited for once it is ahead.
class PieceRun {
 public:
  PieceRun(std::string_view text, std::string_view base_iri, uint32_t blank_scope, TermStore& store,
           std::vector<Triple>& triples, size_t piece_bytes, TextAfterParse after)
      : text_(text),
        after_(after),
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
    threads_ = threads;
    // Every piece but the last of each chunk holds at least piece_bytes and ends at a
    // statement end, and statement ends lie at least two bytes apart.
    const size_t capacity =
        std::min(text_.size() / piece_bytes_, text_.size() / 2 + 1) + threads + 1;
    pieces_.resize(capacity);
    results_ = std::vector<PieceResult>(capacity);
    states_ = std::make_unique<std::atomic<uint8_t>[]>(capacity);
    // A window is interned while the next WINDOWS_AHEAD are parsed: one piece per thread
    // each keeps the parsed statements in hand few.
    window_ = std::max<size_t>(4, threads);
    planner_.emplace(text_.size(), threads, piece_bytes_);
    // The scan and the first parses start before the store is made ready below (its first
    // pages faulted in on this thread), which they do not touch.
    ask_for(window_ * (1 + WINDOWS_AHEAD));
    reserve_for_load(store_, triples_, turtle_triples_for(text_.size()),
                     turtle_terms_for(text_.size()));
    // Whatever way the load ends, the estimate must not outlive it.
    absl::Cleanup forget_estimate = [this] { store_.load_estimate = {}; };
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
    for (;;) {
      ask_for(next + window_ * (1 + WINDOWS_AHEAD));
      const size_t end = wait_for_pieces(next, next + window_);
      const ScanState state = scan_state_.load();
      if (state == ScanState::Thrown) {
        stop_tasks();
        std::rethrow_exception(scan_thrown_);
      }
      if (state == ScanState::OneThread) return rollback();
      if (next == end) break;  // the scan is done and every piece interned
      wait_for_parses(next, end);
      for (size_t p = next; p < end; ++p) {
        PieceResult& result = results_[p];
        if (result.thrown) {
          stop_tasks();
          std::rethrow_exception(result.thrown);
        }
        if (result.misread) return rollback();
        if (result.failed) {
          intern(next, p);
          stop_tasks();
          if (scan_state_.load() == ScanState::Thrown) std::rethrow_exception(scan_thrown_);
          if (scan_state_.load() == ScanState::OneThread) return rollback();
          auto rest = finish_from(pieces_[p]);
          if (rest && *rest == PiecesOutcome::OneThread) return rollback();
          return rest;
        }
      }
      release_text_once_parsed(next);
      // The interning's steps run isolated, so that the calling thread does not wait in one
      // of them for a piece it took from a later window.
      tbb::this_task_arena::isolate([&] { intern(next, end); });
      next = end;
    }
    stop_tasks();
    return PiecesOutcome::Loaded;
  }

 private:
  // How far the scan and the parses run ahead of the interning.
  static constexpr size_t WINDOWS_AHEAD = 2;
  // The text's pages are given back in spans of this many bytes.
  static constexpr size_t RELEASE_SPAN = size_t{32} << 20;

  enum class ScanState : uint8_t { Scanning, Done, OneThread, Thrown };
  enum PieceState : uint8_t { FREE, TAKEN, PARSED };

  // Lets the scan hand out pieces up to `limit`, starting a scanning task when none runs.
  void ask_for(size_t limit) {
    limit_.store(limit);
    if (scan_state_.load() == ScanState::Scanning && !scanning_.load()) {
      tasks_.run([this] { scan_ahead(); });
    }
  }

  // The scanning task: one at a time scans on until limit_ pieces are handed out or the text
  // ends, starting a parse for each piece. The calling thread runs it itself when it waits
  // for pieces that nobody scans (say, while the task is queued behind other work).
  void scan_ahead() {
    if (scanning_.exchange(true)) return;
    for (;;) {
      try {
        if (!scan(limit_.load())) {
          scan_state_.store(ScanState::OneThread);
        } else if (scan_done_) {
          scan_state_.store(ScanState::Done);
        }
      } catch (...) {
        scan_thrown_ = std::current_exception();
        scan_state_.store(ScanState::Thrown);
      }
      scanning_.store(false);
      // A limit raised while this task stopped is this task's to reach.
      if (scan_state_.load() != ScanState::Scanning || stop_.load() ||
          published_.load() >= limit_.load() || scanning_.exchange(true)) {
        return;
      }
    }
  }

  // The end of the window [next, want) once its pieces are handed out or the scan has
  // stopped; meanwhile the calling thread parses pieces of the window or scans.
  size_t wait_for_pieces(size_t next, size_t want) {
    for (;;) {
      const bool scanning = scan_state_.load() == ScanState::Scanning;
      const size_t published = published_.load();
      if (published >= want || !scanning) return std::min(published, want);
      bool helped = false;
      for (size_t p = next; p < published && !helped; ++p) helped = take_and_parse(p);
      if (!helped && !scanning_.load()) {
        scan_ahead();
        helped = true;
      }
      if (!helped) std::this_thread::yield();
    }
  }

  // Parses the pieces of [next, end) that no task has taken and waits for the others.
  void wait_for_parses(size_t next, size_t end) {
    for (size_t p = next; p < end; ++p) take_and_parse(p);
    for (size_t p = next; p < end; ++p) {
      while (states_[p].load(std::memory_order_acquire) != PARSED) std::this_thread::yield();
    }
  }

  // Parses piece `p` unless another thread has taken it; whether this one did.
  bool take_and_parse(size_t p) {
    uint8_t free = FREE;
    if (states_[p].load(std::memory_order_relaxed) != FREE ||
        !states_[p].compare_exchange_strong(free, TAKEN)) {
      return false;
    }
    parse(p);
    states_[p].store(PARSED, std::memory_order_release);
    return true;
  }

  // Scans on until `until` pieces are handed out or the text ends, a parse started for each
  // piece; false when one thread must parse the text: the scan finds a directive after data,
  // an '@' directive whose end it cannot tell, no data, fewer than MIN_STATEMENTS_PER_THREAD
  // statements per thread or no cut. A scanning task stops early once the run stops.
  bool scan(size_t until) {
    if (scan_done_) return true;
    while (published_.load(std::memory_order_relaxed) < until) {
      if (stop_.load(std::memory_order_relaxed)) return true;
      rdf::io::ScanStep step = scanner_.next();
      if (step == rdf::io::ScanStep::DirectiveAfterData || step == rdf::io::ScanStep::Unclear) {
        return false;
      }
      if (step == rdf::io::ScanStep::Done) {
        if (!scanner_.saw_data() || scanner_.statements() < MIN_STATEMENTS_PER_THREAD * threads_) {
          return false;
        }
        auto last = planner_->finish();
        if (!last) return false;
        publish(*last);
        scan_done_ = true;
        return true;
      }
      if (!scanner_.saw_data()) continue;
      if (prologue_.data() == nullptr) prologue_ = text_.substr(0, scanner_.prologue_end());
      if (auto piece = planner_->statement_end(scanner_.end(), scanner_.prologue_end())) {
        publish(*piece);
      }
    }
    return true;
  }

  void publish(const rdf::io::TurtlePiece& piece) {
    const size_t p = published_.load(std::memory_order_relaxed);
    if (p == pieces_.size()) internal_failure("more Turtle pieces than planned");
    pieces_[p] = piece;
    published_.store(p + 1, std::memory_order_release);
    tasks_.run([this, p] {
      if (!stop_.load(std::memory_order_relaxed)) take_and_parse(p);
    });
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
      }
      for (const TermBatch& batch : results_[p].batches) {
        window_batches_.push_back({&batch, chunk_scope(chunk_), blank_scope_, chunk_blanks_});
      }
      chunk_blanks_ += results_[p].blanks;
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

  // After piece `failed` failed to parse, every piece before it interned: the rest of the
  // text from its start, parsed after the prologue on this thread as a part of its chunk (the
  // blank labels it generates continue those of the chunk's pieces interned so far). The
  // statements before it parsed cleanly and end where the scan found them, so this parse meets
  // what the one-thread road meets from there on: the same error, with its line and column in
  // the whole text, or, where a piece ended inside a statement the scan misjudged, the rest of
  // the triples.
  std::expected<PiecesOutcome, Error> finish_from(const rdf::io::TurtlePiece& failed) {
    merger_.set_blank_shift(failed.chunk == chunk_ ? chunk_blanks_ : 0);
    PieceParser own(prologue_, base_iri_, seed_, pool_);
    PieceResult rest;
    auto parsed = own.parse(text_.substr(failed.start), rest, text_);
    if (rest.misread) return PiecesOutcome::OneThread;
    if (!parsed) return std::unexpected(wrap_parse_error(base_iri_, parsed.error()));
    merge(rest, failed.chunk);
    return PiecesOutcome::Loaded;
  }

  // With TextAfterParse::Released, once the scan is done and every piece from `from` on has
  // parsed cleanly (only a failed piece or a directive sends a chunk or the whole text back to
  // be parsed), gives the text's whole pages back to the system in spans, each a task: the
  // pool frees them while the last windows are interned, not the calling thread after the load.
  void release_text_once_parsed(size_t from) {
    if (after_ != TextAfterParse::Released || scan_state_.load() != ScanState::Done) return;
    const size_t published = published_.load();
    for (size_t p = from; p < published; ++p) {
      if (states_[p].load(std::memory_order_acquire) != PARSED) return;
      const PieceResult& result = results_[p];
      if (result.failed || result.misread || result.thrown) return;
    }
    after_ = TextAfterParse::Kept;  // released once
    const PageRange pages = whole_pages(text_.data(), text_.size());
    for (uintptr_t at = pages.first; at < pages.end; at += RELEASE_SPAN) {
      const size_t bytes = std::min<uintptr_t>(RELEASE_SPAN, pages.end - at);
      tasks_.run([at, bytes] { madvise(reinterpret_cast<void*>(at), bytes, MADV_DONTNEED); });
    }
  }

  // Stops the scanning and parsing tasks and waits for them.
  void stop_tasks() {
    stop_.store(true);
    tasks_.wait();
  }

  std::string_view text_, prologue_;
  TextAfterParse after_;
  std::string_view base_iri_;
  uint32_t blank_scope_;
  TermStore& store_;
  std::vector<Triple>& triples_;
  size_t piece_bytes_;
  uint64_t seed_;
  unsigned threads_ = 1;
  // The scan, run by one task at a time.
  rdf::io::StatementScanner scanner_;
  std::optional<rdf::io::PiecePlanner> planner_;
  bool scan_done_ = false;
  std::exception_ptr scan_thrown_;
  std::atomic<ScanState> scan_state_{ScanState::Scanning};
  std::atomic<bool> scanning_{false};  // a task scans
  std::atomic<size_t> limit_{0};       // the pieces the scan may hand out
  std::atomic<bool> stop_{false};
  std::vector<rdf::io::TurtlePiece> pieces_;
  std::vector<PieceResult> results_;
  std::unique_ptr<std::atomic<uint8_t>[]> states_;  // PieceState of each piece
  std::atomic<size_t> published_{0};                // pieces handed out
  size_t window_ = 0;
  BatchPool pool_;
  tbb::enumerable_thread_specific<std::optional<PieceParser>> parsers_;
  TermMerger merger_;
  BatchInterner interner_;
  std::vector<BatchToIntern> window_batches_;
  size_t chunk_ = SIZE_MAX;      // the chunk of the last piece interned
  uint64_t chunk_blanks_ = 0;    // blank nodes generated by its pieces interned so far
  tbb::task_group tasks_;
};

}  // namespace

std::expected<PiecesOutcome, Error> load_turtle_pieces(std::string_view text,
                                                       std::string_view base_iri,
                                                       uint32_t blank_scope, TermStore& store,
                                                       std::vector<Triple>& triples,
                                                       unsigned threads, size_t piece_bytes,
                                                       TextAfterParse after) {
  if (auto ok = check_base_iri(base_iri); !ok) return std::unexpected(ok.error());
  PieceRun run(text, base_iri, blank_scope, store, triples, piece_bytes, after);
  return run.run(threads);
}

}  // namespace shacl
