// One validation of a data file against a shapes file, timed by phase, for bench/compare.py:
// loading (shapes compiled, data parsed and indexed), validation (the run, report included).
// Prints one JSON line: load_s, validate_s and its phases (produce_s: the results; order_s: their
// sort; records_s and plan_s: the records and the plan of the report graph), conforms, results,
// components; with --turtle also graph_s (the report graph made), turtle_s (the graph written as
// Turtle) and turtle_mb.
//
//   build/bench/bench/bench_validate_file SHAPES DATA [--threads=N] [--details=FILE] [--turtle]
//
// --threads=N plans the run for N hardware threads (1: the sequential road); the default is the
// platform's. --details writes "focus<TAB>component<TAB>path<TAB>value" per result (N-Triples
// terms, the path as SPARQL text).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "src/write/serializer.h"
#include "src/error/error.h"
#include "src/validator.h"

namespace shacl {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

[[noreturn]] void fail(std::string_view what, const Error& error) {
  std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(what.size()), what.data(),
               error_display(error).c_str());
  std::exit(1);
}

int run(const std::string& shapes_path, const std::string& data_path,
        std::optional<uint32_t> threads, const std::string& details_path, bool turtle) {
  const Clock::time_point start = Clock::now();
  auto shapes = compile_shapes_file(shapes_path);
  if (!shapes) fail(shapes_path, shapes.error());
  auto data = load_data_file(*shapes, data_path);
  if (!data) fail(data_path, data.error());
  const double load_s = seconds_since(start);

  const Clock::time_point validation = Clock::now();
  ValidationOptions options;
  options.run.threads = threads;
  RunStats stats;
  options.run.stats = &stats;
  auto report = validate_loaded(*shapes, *data, options);
  if (!report) fail("validation", report.error());
  const double validate_s = seconds_since(validation);

  double graph_s = 0, turtle_s = 0, turtle_mb = 0;
  if (turtle) {
    const Clock::time_point graph = Clock::now();
    const rdf::TextGraph& made = report->report_graph();
    graph_s = seconds_since(graph);
    const Clock::time_point writing = Clock::now();
    auto text = serialize_graph(made, RdfFormat::Turtle);
    if (!text) fail("turtle", text.error());
    turtle_s = seconds_since(writing);
    turtle_mb = static_cast<double>(text->size()) / 1e6;
  }

  std::map<std::string, uint64_t> components;
  for (const Result& r : report->results()) ++components[r.component];
  if (!details_path.empty()) {
    std::ofstream out(details_path);
    for (const Result& r : report->results()) {
      out << r.focus_node << '\t' << r.component << '\t' << r.path.value_or("") << '\t'
          << r.value.value_or("") << '\n';
    }
  }
  std::printf(
      "{\"load_s\": %.6f, \"validate_s\": %.6f, \"produce_s\": %.6f, \"order_s\": %.6f, "
      "\"records_s\": %.6f, \"plan_s\": %.6f, ",
      load_s, validate_s, stats.produce_s, stats.order_s, stats.records_s, stats.plan_s);
  if (turtle) {
    std::printf("\"graph_s\": %.6f, \"turtle_s\": %.6f, \"turtle_mb\": %.3f, ", graph_s,
                turtle_s, turtle_mb);
  }
  std::printf("\"conforms\": %s, \"results\": %zu, \"components\": {",
              report->conforms ? "true" : "false", report->results().size());
  bool first = true;
  for (const auto& [name, count] : components) {
    std::printf("%s\"%s\": %llu", first ? "" : ", ", name.c_str(),
                static_cast<unsigned long long>(count));
    first = false;
  }
  std::printf("}}\n");
  return 0;
}

}  // namespace
}  // namespace shacl

int main(int argc, char** argv) {
  std::vector<std::string> paths;
  std::optional<uint32_t> threads;
  std::string details;
  bool turtle = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.starts_with("--threads=")) {
      threads = static_cast<uint32_t>(std::strtoul(argv[i] + 10, nullptr, 10));
    } else if (arg == "--turtle") {
      turtle = true;
    } else if (arg.starts_with("--details=")) {
      details = std::string(arg.substr(10));
    } else {
      paths.emplace_back(arg);
    }
  }
  if (paths.size() != 2) {
    std::fprintf(stderr, "usage: %s SHAPES DATA [--threads=N] [--details=FILE] [--turtle]\n",
                 argv[0]);
    return 2;
  }
  return shacl::run(paths[0], paths[1], threads, details, turtle);
}
