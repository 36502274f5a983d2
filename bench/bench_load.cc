// Loading speed: parse + intern + build_graph of generated N-Triples and Turtle,
// single-threaded and with the parallel Turtle road.
//
//   bench_load                                   Google Benchmark runs on in-memory data
//                                                (SHACL_BENCH_MB sets the size, default 50)
//   bench_load --generate=PATH --format=nt|ttl|ttl-labelled (--mb=N | --triples=N)
//                                                writes a generated document (ttl-labelled:
//                                                its entities are labelled blank nodes)
//   bench_load --load=PATH [--threads=N] [--repeat=K]   loads a file K times (default 3) with a
//                                                pool of N threads
//                                                and prints one JSON line: bytes, triples,
//                                                best seconds, MB/s, peak RSS
//   bench_load --read=PATH [--threads=N] [--repeat=K]   reads a file whole and checks it as
//                                                UTF-8 (load_file's first step for Turtle) K
//                                                times (default 5) on N threads; prints the
//                                                best and the median seconds
//   bench_load --digest=PATH [--threads=N]       loads a file once and prints a digest of every
//                                                text, term record and triple, in id order (two
//                                                builds that load alike print the same digest;
//                                                each syntax on the road load_file takes),
//                                                and "graph_digest" of the graph built from the
//                                                triples on N threads (its three copies and
//                                                indexes)
//   bench_load --phases=PATH.ttl --threads=N     CPU time of each step of the one-thread and
//                                                the parallel Turtle road, one step at a time,
//                                                and the wall time they add up to on N free
//                                                cores (a figure that a busy machine does not
//                                                distort)
//   bench_load --piece-parse=PATH.ttl [--repeat=K] [--hold=N]  CPU time of parsing every
//                                                piece into recorded batches on one thread, best
//                                                of K rounds, each under a new store's hash seed,
//                                                and per round the records that hold a text and
//                                                the bytes of text recorded; the batches go back
//                                                to the pool at once, or N batches later (as
//                                                batches wait for their window's interning)
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <tbb/global_control.h>
#include <tbb/task_arena.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>

#include "lib/io/turtle/turtle_split.h"
#include "src/load/file_loader.h"
#include "src/load/loader.h"
#include "src/load/parallel/parallel_lines.h"
#include "src/load/parallel/parallel_turtle.h"
#include "src/load/parallel/piece_parser.h"
#include "src/load/parallel/turtle_pieces.h"
#include "src/store/graph.h"
#include "src/store/vocabulary.h"

namespace {

using namespace shacl;

// A document of about `megabytes` MB, or of about `triples` triples when that is not 0:
// entities with a type, a language-tagged name, an integer, a decimal, a link to another
// entity and a longer comment. With `labelled`, the entities of a Turtle document are
// blank nodes written with labels (_:e1) instead of IRIs: the same graph shape.
std::string generate(bool turtle, size_t megabytes, size_t triples = 0, bool labelled = false) {
  std::string out;
  const size_t target = megabytes * 1000 * 1000;
  out.reserve(triples ? triples * (turtle ? 36 : 120) : target + 4096);
  const std::string ex = "http://example.org/data/";
  const std::string xsd = "http://www.w3.org/2001/XMLSchema#";
  if (turtle) {
    out += "@prefix ex: <" + ex + "> .\n@prefix xsd: <" + xsd + "> .\n";
    out += "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n\n";
  }
  const std::string entity = labelled ? "_:e" : "ex:e";
  for (size_t i = 0; triples ? 6 * i < triples : out.size() < target; ++i) {
    std::string n = std::to_string(i);
    std::string cls = std::to_string(i % 20);
    std::string age = std::to_string(i % 97);
    std::string score = std::to_string(i % 1000) + "." + std::to_string(i % 7);
    std::string other = std::to_string((i * 7919) % (i + 1));
    std::string comment = "Entity number " + n + " has a comment with a few words of text in it";
    if (turtle) {
      out += entity + n + " a ex:Class" + cls + " ;\n    ex:name \"Name " + n +
             "\"@en ;\n    ex:age " + age + " ;\n    ex:score " + score + " ;\n    ex:knows " +
             entity + other + " ;\n    ex:comment \"" + comment + "\" .\n";
    } else {
      std::string s = "<" + ex + "e" + n + "> ";
      out +=
          s + "<http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <" + ex + "Class" + cls + "> .\n";
      out += s + "<" + ex + "name> \"Name " + n + "\"@en .\n";
      out += s + "<" + ex + "age> \"" + age + "\"^^<" + xsd + "integer> .\n";
      out += s + "<" + ex + "score> \"" + score + "\"^^<" + xsd + "decimal> .\n";
      out += s + "<" + ex + "knows> <" + ex + "e" + other + "> .\n";
      out += s + "<" + ex + "comment> \"" + comment + "\" .\n";
    }
  }
  return out;
}

size_t bench_megabytes() {
  const char* env = std::getenv("SHACL_BENCH_MB");
  return env ? std::strtoul(env, nullptr, 10) : 50;
}

const std::string& document(bool turtle) {
  static const std::string nt = generate(false, bench_megabytes());
  static const std::string ttl = generate(true, bench_megabytes());
  return turtle ? ttl : nt;
}

constexpr std::string_view BASE = "file:///bench/data";

// One load into a fresh store, then the graph build; returns the triple count.
size_t load_once(std::string_view text, RdfFormat format, unsigned threads) {
  TermStore store = new_term_store();
  intern_vocabulary(store);
  std::vector<Triple> triples;
  std::expected<void, Error> ok =
      format == RdfFormat::Turtle
          ? load_turtle_text(text, BASE, DATA_BLANK_SCOPE, store, triples, threads)
          : parse_text(text, format, BASE, DATA_BLANK_SCOPE, store, triples);
  if (!ok) {
    std::fprintf(stderr, "%s\n", error_display(ok.error()).c_str());
    std::exit(1);
  }
  size_t count = triples.size();
  Graph graph = build_graph(std::move(triples));
  benchmark::DoNotOptimize(graph);
  return count;
}

void BM_LoadNTriples(benchmark::State& state) {
  const std::string& text = document(false);
  size_t triples = 0;
  for (auto _ : state) triples = load_once(text, RdfFormat::NTriples, 1);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["triples"] = static_cast<double>(triples);
}

void BM_LoadTurtle(benchmark::State& state) {
  const std::string& text = document(true);
  size_t triples = 0;
  for (auto _ : state)
    triples = load_once(text, RdfFormat::Turtle, static_cast<unsigned>(state.range(0)));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["triples"] = static_cast<double>(triples);
}

BENCHMARK(BM_LoadNTriples)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadTurtle)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

std::string flag(int argc, char** argv, std::string_view name, std::string fallback = "") {
  std::string prefix = "--" + std::string(name) + "=";
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.starts_with(prefix)) return std::string(arg.substr(prefix.size()));
  }
  return fallback;
}

// CPU seconds the calling thread has run.
double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// --load: times load_file (Turtle read whole, then the parallel road with the given
// threads; other syntaxes streamed through the reader), then build_graph.
int load_file_mode(const std::string& path, unsigned threads, int repeat) {
  double best = 1e30, best_thread_cpu = 0;
  size_t triples = 0, bytes = 0;
  for (int r = 0; r < repeat; ++r) {
    const double thread_cpu = thread_cpu_seconds();
    auto start = std::chrono::steady_clock::now();
    TermStore store = new_term_store();
    intern_vocabulary(store);
    std::vector<Triple> list;
    if (auto ok = load_file(path, DATA_BLANK_SCOPE, store, list, threads); !ok) {
      std::fprintf(stderr, "%s\n", error_display(ok.error()).c_str());
      return 1;
    }
    triples = list.size();
    Graph graph = build_graph(std::move(list));
    benchmark::DoNotOptimize(graph);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds < best) {
      best = seconds;
      best_thread_cpu = thread_cpu_seconds() - thread_cpu;
    }
  }
  bytes = std::filesystem::file_size(path);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf(
      "{\"bytes\": %zu, \"triples\": %zu, \"seconds\": %.4f, \"mb_per_s\": %.1f, "
      "\"peak_rss_mb\": %.1f, \"threads\": %u, \"calling_thread_cpu_s\": %.3f}\n",
      bytes, triples, best, bytes / best / 1e6, usage.ru_maxrss / 1024.0, threads, best_thread_cpu);
  return 0;
}

// --read: times read_whole, the read of a Turtle file before its parse.
int read_mode(const std::string& path, unsigned threads, int repeat) {
  std::vector<double> seconds;
  for (int r = 0; r < repeat; ++r) {
    auto start = std::chrono::steady_clock::now();
    auto reader = rdf::io::Reader::open_file(path, false);
    if (!reader) return 1;
    auto text = read_whole(std::move(*reader), path, threads);
    if (!text) {
      std::fprintf(stderr, "%s\n", error_display(text.error()).c_str());
      return 1;
    }
    seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::ranges::sort(seconds);
  std::printf("{\"threads\": %u, \"seconds\": %.4f, \"median_s\": %.4f}\n", threads,
              seconds.front(), seconds[seconds.size() / 2]);
  return 0;
}

// FNV-1a over bytes.
struct Digest {
  uint64_t value = 0xcbf29ce484222325ull;
  void add(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) value = (value ^ p[i]) * 0x100000001b3ull;
  }
  void add(uint64_t v) { add(&v, sizeof v); }
};

int digest_mode(const std::string& path, unsigned threads) {
  auto syntax = format_for_path(path);
  auto reader = rdf::io::Reader::open_file(path, false);
  std::string text;
  if (!syntax || !reader || !reader->read_all(text)) return 1;
  TermStore store = new_term_store();
  intern_vocabulary(store);
  std::vector<Triple> triples;
  std::string base = file_base_iri(path);
  // The roads of load_file: Turtle's text taken over; N-Triples and N-Quads on 2 or more
  // threads in parallel.
  const bool lines = syntax->format == RdfFormat::NTriples || syntax->format == RdfFormat::NQuads;
  auto ok = syntax->format == RdfFormat::Turtle
                ? load_read_turtle_text(std::move(text), base, DATA_BLANK_SCOPE, store, triples,
                                        threads)
            : lines && threads >= 2
                ? load_lines(rdf::io::Reader::from_bytes(std::move(text), false), syntax->format,
                             base, DATA_BLANK_SCOPE, store, triples, threads)
                : parse_text(text, syntax->format, base, DATA_BLANK_SCOPE, store, triples);
  if (!ok) {
    std::printf("%s\n", error_display(ok.error()).c_str());
    return 1;
  }
  Digest d;
  for (StringId id = 0; id < string_count(store); ++id) {
    std::string_view s = string_text(store, id);
    d.add(s.size());
    d.add(s.data(), s.size());
  }
  for (TermId id = 0; id < term_count(store); ++id) {
    const Term& t = term_record(store, id);
    d.add(static_cast<uint64_t>(t.kind) | uint64_t{t.ref} << 8);
    d.add(uint64_t{t.datatype} | uint64_t{t.language} << 32);
    d.add(t.direction ? 1 + static_cast<uint64_t>(*t.direction) : 0);
  }
  for (const Triple& t : triples) d.add(t.subject), d.add(t.predicate), d.add(t.object);
  Graph graph;
  tbb::task_arena(static_cast<int>(std::max(threads, 1u))).execute([&] {
    graph = build_graph(triples);
  });
  Digest g;
  auto add_rows = [&](std::span<const Triple> rows) {
    g.add(rows.size());
    for (const Triple& t : rows) g.add(t.subject), g.add(t.predicate), g.add(t.object);
  };
  auto add_index = [&](const RowIndex& index) {
    g.add(index.base_key);
    g.add(index.offsets.size());
    for (uint32_t offset : index.offsets) g.add(offset);
  };
  add_rows(graph.spo), add_rows(graph.pos), add_rows(graph.osp);
  add_index(graph.spo_index), add_index(graph.pos_index), add_index(graph.osp_index);
  std::printf(
      "{\"strings\": %u, \"terms\": %u, \"triples\": %zu, \"digest\": \"%016llx\", "
      "\"graph_digest\": \"%016llx\"}\n",
      string_count(store), term_count(store), triples.size(),
      static_cast<unsigned long long>(d.value), static_cast<unsigned long long>(g.value));
  return 0;
}

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// --phases: the steps of both roads, timed one at a time in CPU seconds.
int phases_mode(const std::string& path, unsigned threads) {
  auto reader = rdf::io::Reader::open_file(path, false);
  std::string text;
  double t = cpu_seconds();
  if (!reader || !reader->read_all(text)) return 1;
  const double read = cpu_seconds() - t;
  const std::string base = file_base_iri(path);

  t = cpu_seconds();
  double one_parse, one_graph;
  {
    TermStore store = new_term_store();
    intern_vocabulary(store);
    std::vector<Triple> triples;
    if (!parse_text(text, RdfFormat::Turtle, base, DATA_BLANK_SCOPE, store, triples)) return 1;
    one_parse = cpu_seconds() - t;
    t = cpu_seconds();
    Graph graph = build_graph(std::move(triples));
    one_graph = cpu_seconds() - t;
  }

  t = cpu_seconds();
  auto split = rdf::io::split_turtle_statements(text);
  const double split_time = cpu_seconds() - t;
  if (!split) return 1;
  auto chunks = rdf::io::plan_turtle_chunks(text.size(), split->prologue_end, split->ends, threads);
  if (chunks.empty()) return 1;
  auto pieces = rdf::io::plan_turtle_pieces(chunks, split->ends, PIECE_BYTES);
  std::string_view prologue = std::string_view(text).substr(0, split->prologue_end);
  TermStore store = new_term_store();
  intern_vocabulary(store);
  BatchPool pool;
  PieceParser parser(prologue, base, string_seed(store), pool);
  std::vector<PieceResult> results(pieces.size());
  t = cpu_seconds();
  for (size_t p = 0; p < pieces.size(); ++p) {
    parser.parse(std::string_view(text).substr(pieces[p].start, pieces[p].end - pieces[p].start),
                 results[p]);
  }
  const double parse = cpu_seconds() - t;
  std::vector<Triple> triples;
  TermMerger merger(store, triples);
  t = cpu_seconds();
  uint64_t blanks = 0;
  for (size_t p = 0; p < pieces.size(); ++p) {
    if (p > 0 && pieces[p].chunk != pieces[p - 1].chunk) blanks = 0;
    merger.set_blank_shift(blanks);
    blanks += results[p].blanks;
    auto scope = static_cast<uint32_t>((pieces[p].chunk + 1) * CHUNK_BLANK_SCOPE_STRIDE);
    for (const TermBatch& batch : results[p].batches) merger.merge(batch, scope);
  }
  const double merge = cpu_seconds() - t;
  t = cpu_seconds();
  Graph graph = build_graph(std::move(triples));
  const double graph_time = cpu_seconds() - t;

  // The calling thread merges while the others parse; it parses too when it can.
  const double one_thread = read + one_parse + one_graph;
  const double shared = std::max(merge, (parse + merge) / threads);
  const double parallel = read + split_time + shared + graph_time;
  std::printf(
      "{\"read\": %.3f, \"one_thread_parse_intern\": %.3f, \"one_thread_graph\": %.3f, "
      "\"split\": %.3f, \"pieces\": %zu, \"parse\": %.3f, \"merge\": %.3f, "
      "\"graph\": %.3f, \"one_thread\": %.3f, \"parallel\": %.3f, \"speed_up\": %.2f}\n",
      read, one_parse, one_graph, split_time, pieces.size(), parse, merge, graph_time, one_thread,
      parallel, one_thread / parallel);
  return 0;
}

// --piece-parse: the parallel road's parse and recording alone, on one thread, each round
// under a new store's hash seed.
int piece_parse_mode(const std::string& path, int repeat, size_t hold) {
  auto reader = rdf::io::Reader::open_file(path, false);
  std::string text;
  if (!reader || !reader->read_all(text)) return 1;
  auto split = rdf::io::split_turtle_statements(text);
  if (!split) return 1;
  auto chunks = rdf::io::plan_turtle_chunks(text.size(), split->prologue_end, split->ends, 8);
  auto pieces = rdf::io::plan_turtle_pieces(chunks, split->ends, PIECE_BYTES);
  std::string_view prologue = std::string_view(text).substr(0, split->prologue_end);
  BatchPool pool;
  double best = 1e30;
  // Per round: records that hold a text (not a reference to an earlier record), and the
  // bytes of text recorded.
  std::string rounds;
  std::deque<TermBatch> held;
  for (int r = 0; r < repeat; ++r) {
    TermStore store = new_term_store();
    PieceParser parser(prologue, file_base_iri(path), string_seed(store), pool);
    size_t kinds[16] = {};
    size_t text_bytes = 0;
    const double t = cpu_seconds();
    for (const auto& piece : pieces) {
      PieceResult result;
      if (!parser.parse(std::string_view(text).substr(piece.start, piece.end - piece.start),
                        result)) {
        return 1;
      }
      for (TermBatch& batch : result.batches) {
        for (const ChunkTerm& term : batch.terms) ++kinds[static_cast<size_t>(term.kind)];
        text_bytes += batch.text.size();
        held.push_back(std::move(batch));
      }
      while (held.size() > hold) {
        pool.put(std::move(held.front()));
        held.pop_front();
      }
    }
    best = std::min(best, cpu_seconds() - t);
    const size_t references = kinds[static_cast<size_t>(ChunkTermKind::SameAsBefore)] +
                              kinds[static_cast<size_t>(ChunkTermKind::Earlier)];
    size_t all = 0;
    for (size_t k : kinds) all += k;
    rounds += (r > 0 ? ", " : "") + std::string("[") + std::to_string(all - references) + ", " +
              std::to_string(text_bytes) + "]";
  }
  std::printf("{\"pieces\": %zu, \"parse_cpu_s\": %.3f, \"recorded_texts\": [%s]}\n", pieces.size(),
              best, rounds.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string generate_path = flag(argc, argv, "generate");
  if (!generate_path.empty()) {
    const std::string format = flag(argc, argv, "format", "nt");
    size_t mb = std::strtoul(flag(argc, argv, "mb", "50").c_str(), nullptr, 10);
    size_t triples = std::strtoul(flag(argc, argv, "triples", "0").c_str(), nullptr, 10);
    std::ofstream(generate_path, std::ios::binary)
        << generate(format != "nt", mb, triples, format == "ttl-labelled");
    return 0;
  }
  std::string digest_path = flag(argc, argv, "digest");
  if (!digest_path.empty()) {
    return digest_mode(digest_path, static_cast<unsigned>(std::strtoul(
                                        flag(argc, argv, "threads", "1").c_str(), nullptr, 10)));
  }
  std::string phases_path = flag(argc, argv, "phases");
  if (!phases_path.empty()) {
    return phases_mode(phases_path, static_cast<unsigned>(std::strtoul(
                                        flag(argc, argv, "threads", "2").c_str(), nullptr, 10)));
  }
  std::string piece_parse_path = flag(argc, argv, "piece-parse");
  if (!piece_parse_path.empty()) {
    return piece_parse_mode(piece_parse_path, std::atoi(flag(argc, argv, "repeat", "3").c_str()),
                            std::strtoul(flag(argc, argv, "hold", "0").c_str(), nullptr, 10));
  }
  std::string load_path = flag(argc, argv, "load"), read_path = flag(argc, argv, "read");
  if (!load_path.empty() || !read_path.empty()) {
    unsigned threads =
        static_cast<unsigned>(std::strtoul(flag(argc, argv, "threads", "1").c_str(), nullptr, 10));
    int repeat = std::atoi(flag(argc, argv, "repeat", load_path.empty() ? "5" : "3").c_str());
    // The pool gets as many threads as the load makes chunks.
    // --pool=K caps it lower (--threads=2 --pool=1: the parallel road's work on one thread).
    unsigned pool_size = static_cast<unsigned>(
        std::strtoul(flag(argc, argv, "pool", std::to_string(threads)).c_str(), nullptr, 10));
    tbb::global_control pool(tbb::global_control::max_allowed_parallelism, std::max(1u, pool_size));
    return load_path.empty() ? read_mode(read_path, threads, std::max(1, repeat))
                             : load_file_mode(load_path, threads, repeat);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
