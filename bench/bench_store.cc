// Micro-benchmarks of the term store (interning, look-ups, clones) and of build_graph.
#include <benchmark/benchmark.h>
#include <tbb/global_control.h>
#include <time.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "lib/util/str_cat.h"
#include "src/store/graph.h"
#include "src/store/interner.h"
#include "src/store/vocabulary.h"

namespace shacl {
namespace {

// Terms of a synthetic data set: IRIs, blank nodes and literals in realistic proportions.
std::vector<rdf::RdfTerm> generate_terms(size_t n) {
  std::vector<rdf::RdfTerm> terms;
  terms.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    switch (i % 4) {
      case 0:
      case 1:
        terms.push_back(rdf::make_iri(rdf::str_cat("http://example.org/resource/", i)));
        break;
      case 2:
        terms.push_back(rdf::make_typed_literal(rdf::str_cat(i * 7),
                                                "http://www.w3.org/2001/XMLSchema#integer"));
        break;
      default:
        terms.push_back(rdf::make_blank(rdf::str_cat("b", i)));
        break;
    }
  }
  return terms;
}

// A store holding the vocabulary and `terms`.
TermStore filled_store(const std::vector<rdf::RdfTerm>& terms) {
  TermStore store = new_term_store();
  intern_vocabulary(store);
  for (const rdf::RdfTerm& term : terms) intern_term(store, term, DATA_BLANK_SCOPE);
  return store;
}

void BM_InternNewTerms(benchmark::State& state) {
  std::vector<rdf::RdfTerm> terms = generate_terms(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(filled_store(terms).terms.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InternNewTerms)->Arg(4'000'000)->Unit(benchmark::kMillisecond);

void BM_InternKnownTerms(benchmark::State& state) {
  std::vector<rdf::RdfTerm> terms = generate_terms(state.range(0));
  TermStore store = filled_store(terms);
  for (auto _ : state) {
    for (const rdf::RdfTerm& term : terms) {
      benchmark::DoNotOptimize(intern_term(store, term, DATA_BLANK_SCOPE));
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InternKnownTerms)->Arg(4'000'000)->Unit(benchmark::kMillisecond);

void BM_InternStr(benchmark::State& state) {
  std::vector<std::string> texts;
  for (int64_t i = 0; i < state.range(0); ++i) {
    texts.push_back(rdf::str_cat("http://example.org/resource/", i));
  }
  for (auto _ : state) {
    TermStore store = new_term_store();
    for (const std::string& text : texts) benchmark::DoNotOptimize(intern_str(store, text));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InternStr)->Arg(4'000'000)->Unit(benchmark::kMillisecond);

// Reference point: the same texts into an Abseil Swiss table holding its own copies.
void BM_AbslMapBaseline(benchmark::State& state) {
  std::vector<std::string> texts;
  for (int64_t i = 0; i < state.range(0); ++i) {
    texts.push_back(rdf::str_cat("http://example.org/resource/", i));
  }
  for (auto _ : state) {
    absl::flat_hash_map<std::string, uint32_t> map;
    for (const std::string& text : texts) {
      benchmark::DoNotOptimize(map.try_emplace(text, static_cast<uint32_t>(map.size())));
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AbslMapBaseline)->Arg(4'000'000)->Unit(benchmark::kMillisecond);

void BM_CloneStore(benchmark::State& state) {
  std::vector<rdf::RdfTerm> terms = generate_terms(state.range(0));
  TermStore store = filled_store(terms);
  for (auto _ : state) {
    TermStore copy = clone_store(store);
    benchmark::DoNotOptimize(copy.terms.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CloneStore)->Arg(4'000'000)->Unit(benchmark::kMillisecond);

// Triples over dense ids as a loader produces them: subjects with a handful of
// predicates each, objects spread over all terms, in load order with some shuffling.
std::vector<Triple> generate_triples(size_t n) {
  std::mt19937 random(42);
  uint32_t terms = static_cast<uint32_t>(n / 2);
  std::uniform_int_distribution<uint32_t> object(233, 233 + terms);
  std::uniform_int_distribution<uint32_t> predicate(0, 49);
  std::vector<Triple> triples;
  triples.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    uint32_t subject = 233 + static_cast<uint32_t>(i / 5);
    triples.push_back({subject, 233 + terms + predicate(random), object(random)});
  }
  std::shuffle(triples.begin(), triples.end(), random);
  return triples;
}

// Arguments: triples, and the worker pool's thread cap (0: the whole pool).
void BM_BuildGraph(benchmark::State& state) {
  std::vector<Triple> triples = generate_triples(state.range(0));
  std::optional<tbb::global_control> cap;
  if (state.range(1) > 0) {
    cap.emplace(tbb::global_control::max_allowed_parallelism, static_cast<size_t>(state.range(1)));
  }
  for (auto _ : state) {
    Graph graph = build_graph(triples);
    benchmark::DoNotOptimize(graph.spo.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildGraph)
    ->ArgsProduct({{1'000'000, 4'000'000}, {0, 1, 2, 4}})
    ->ArgNames({"triples", "threads"})
    ->Unit(benchmark::kMillisecond);

// Triples as the loader gives them for bench_load's generated documents: ids in
// first-appearance order, six statements per entity (a class of 20, a new name, an age of
// 97, a score of 7000, a link to an earlier entity, a new comment), in document order.
std::vector<Triple> loaded_triples(size_t n) {
  uint32_t next_id = 233;
  auto first_use = [&](uint32_t& id) {
    if (id == 0) id = next_id++;
    return id;
  };
  std::vector<uint32_t> entity, classes(20), ages(97), scores(7000), predicates(6);
  entity.reserve(n / 6 + 1);
  std::vector<Triple> triples;
  triples.reserve(n);
  for (size_t i = 0; triples.size() < n; ++i) {
    uint32_t subject = next_id++;
    entity.push_back(subject);
    uint32_t other = entity[(i * 7919) % (i + 1)];
    uint32_t predicate[6];
    for (int k = 0; k < 6; ++k) predicate[k] = first_use(predicates[k]);
    triples.push_back({subject, predicate[0], first_use(classes[i % 20])});
    triples.push_back({subject, predicate[1], next_id++});
    triples.push_back({subject, predicate[2], first_use(ages[i % 97])});
    triples.push_back({subject, predicate[3], first_use(scores[(i % 1000) * 7 + i % 7])});
    triples.push_back({subject, predicate[4], other});
    triples.push_back({subject, predicate[5], next_id++});
  }
  triples.resize(n);
  return triples;
}

double process_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// build_graph alone on loaded triples: wall time, and "cpu_s" the CPU seconds of the whole
// process (every pool thread) per build. Arguments as for BM_BuildGraph; the input is copied
// (and its pages touched) outside the timing, as a loader leaves it.
void BM_BuildGraphLoaded(benchmark::State& state) {
  const std::vector<Triple> triples = loaded_triples(state.range(0));
  std::optional<tbb::global_control> cap;
  if (state.range(1) > 0) {
    cap.emplace(tbb::global_control::max_allowed_parallelism, static_cast<size_t>(state.range(1)));
  }
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Triple> input = triples;
    state.ResumeTiming();
    const double before = process_cpu_seconds();
    Graph graph = build_graph(std::move(input));
    benchmark::DoNotOptimize(graph.spo.data());
    cpu += process_cpu_seconds() - before;
    state.PauseTiming();
    graph = Graph();  // freed outside the timing
    state.ResumeTiming();
  }
  state.counters["cpu_s"] = benchmark::Counter(cpu / static_cast<double>(state.iterations()));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildGraphLoaded)
    ->ArgsProduct({{10'000'000, 30'000'000}, {0, 1}})
    ->ArgNames({"triples", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Reference point: comparison-sorting the three copies, as a plain build would.
void BM_SortThreeCopiesBaseline(benchmark::State& state) {
  std::vector<Triple> triples = generate_triples(state.range(0));
  for (auto _ : state) {
    std::vector<Triple> spo = triples;
    std::sort(spo.begin(), spo.end());
    spo.erase(std::unique(spo.begin(), spo.end()), spo.end());
    std::vector<Triple> pos = spo, osp = spo;
    std::sort(pos.begin(), pos.end(), [](const Triple& a, const Triple& b) {
      return std::tie(a.predicate, a.object, a.subject) <
             std::tie(b.predicate, b.object, b.subject);
    });
    std::sort(osp.begin(), osp.end(), [](const Triple& a, const Triple& b) {
      return std::tie(a.object, a.subject, a.predicate) <
             std::tie(b.object, b.subject, b.predicate);
    });
    benchmark::DoNotOptimize(pos.data());
    benchmark::DoNotOptimize(osp.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortThreeCopiesBaseline)->Arg(4'000'000)->Unit(benchmark::kMillisecond);

void BM_ObjectsOf(benchmark::State& state) {
  std::vector<Triple> triples = generate_triples(state.range(0));
  Graph graph = build_graph(triples);
  size_t i = 0;
  for (auto _ : state) {
    const Triple& t = triples[i++ % triples.size()];
    benchmark::DoNotOptimize(objects_of(graph, t.subject, t.predicate).size());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ObjectsOf)->Arg(4'000'000);

}  // namespace
}  // namespace shacl

BENCHMARK_MAIN();
