// The twelve texts of a result record.
#include "src/validate/records.h"

#include <optional>
#include <stdexcept>

#include "lib/util/hash_containers.h"
#include "lib/util/shrink.h"
#include "lib/util/threads.h"
#include "oneapi/tbb/blocked_range.h"
#include "oneapi/tbb/parallel_for.h"
#include "oneapi/tbb/task_arena.h"
#include "src/path/path.h"
#include "src/store/term_export.h"

namespace shacl {

std::string term_ntriples(const TermStore& store, TermId id) {
  return ntriples_text(export_term(store, id));
}

const std::string& RecordWriter::cached(rdf::HashMap<TermId, std::string>& cache, TermId id,
                                        std::string (*make)(const TermStore&, TermId)) {
  auto it = cache.find(id);
  if (it == cache.end()) it = cache.emplace(id, make(store_, id)).first;
  return it->second;
}

std::string RecordWriter::path_text(TermId path_node) {
  auto it = paths_.find(path_node);
  if (it != paths_.end()) return it->second;
  std::expected<Path, Error> path = parse_path(path_node, shapes_graph_, store_, vocab_, 0);
  std::string text = path ? path_to_sparql(*path, store_) : term_ntriples(store_, path_node);
  paths_.emplace(path_node, text);
  return text;
}

std::optional<std::string> RecordWriter::root_shape(TermId shape) {
  auto it = roots_.find(shape);
  if (it != roots_.end()) return it->second;
  std::optional<std::string> root;
  TermId current = shape;
  for (int hop = 0; hop < ROOT_SHAPE_MAX_HOPS; ++hop) {
    if (term_record(store_, current).is_iri()) {
      root = term_ntriples(store_, current);
      break;
    }
    std::span<const Triple> parents = subjects_of(shapes_graph_, vocab_.sh_property, current);
    if (parents.empty()) break;
    current = parents.front().subject;
  }
  roots_.emplace(shape, root);
  return root;
}

Result RecordWriter::record(const ValidationResult& r) {
  Result out;
  out.focus_node = term_ntriples(store_, r.focus_node);
  if (r.value) {
    out.value = term_ntriples(store_, *r.value);
    if (std::optional<std::string_view> plain = term_text(store_, *r.value)) {
      out.value_plain = std::string(*plain);
    }
  }
  if (r.path) out.path = path_text(*r.path);
  if (r.source_shape) {
    out.source_shape = term_ntriples(store_, *r.source_shape);
    out.root_shape = root_shape(*r.source_shape);
  }
  out.component = cached(local_names_, r.component, term_local_name);
  out.component_iri = cached(plain_texts_, r.component, term_plain_text);
  out.severity = cached(local_names_, r.severity, term_local_name);
  out.severity_iri = cached(plain_texts_, r.severity, term_plain_text);
  for (TermId m : r.messages) {
    if (std::optional<std::string_view> text = term_text(store_, m))
      out.messages.emplace_back(*text);
  }
  if (!out.messages.empty()) out.message = out.messages.front();
  return out;
}

namespace {

// The record of `r`: the ids of its texts, its messages appended to `message_texts`.
ResultRecord keep(const Result& r, rdf::TextPool& texts, std::vector<uint32_t>& message_texts) {
  auto optional = [&](const std::optional<std::string>& text) {
    return text ? texts.intern(*text) : NO_TEXT;
  };
  if (message_texts.size() + r.messages.size() > UINT32_MAX) {
    throw std::length_error("too many messages");
  }
  ResultRecord out{
      .focus_node = texts.intern(r.focus_node),
      .value = optional(r.value),
      .value_plain = optional(r.value_plain),
      .path = optional(r.path),
      .source_shape = optional(r.source_shape),
      .root_shape = optional(r.root_shape),
      .component = texts.intern(r.component),
      .component_iri = texts.intern(r.component_iri),
      .severity = texts.intern(r.severity),
      .severity_iri = texts.intern(r.severity_iri),
      .first_message = static_cast<uint32_t>(message_texts.size()),
      .message_count = static_cast<uint32_t>(r.messages.size()),
  };
  for (const std::string& m : r.messages) message_texts.push_back(texts.intern(m));
  return out;
}

}  // namespace

void make_records(std::span<const ValidationResult> results, const TermStore& store,
                  const Graph& shapes_graph, const Vocabulary& vocab, uint32_t threads,
                  rdf::TextPool& texts, Report& report) {
  report.records.reserve(results.size());
  auto fill = [&](std::span<const ValidationResult> part, std::span<Result> out) {
    rdf::prepare_to_throw();
    RecordWriter writer(store, shapes_graph, vocab);
    for (size_t i = 0; i < part.size(); ++i) out[i] = writer.record(part[i]);
  };
  const bool parallel = threads >= 2 && results.size() >= PARALLEL_MIN_RECORDS;
  // The texts of a run of results at a time, then kept in order.
  const size_t window = parallel ? 256 * 8 * static_cast<size_t>(threads) : 4096;
  std::vector<Result> made(std::min(window, results.size()));
  std::optional<tbb::task_arena> arena;
  if (parallel) arena.emplace(static_cast<int>(threads));
  for (size_t start = 0; start < results.size(); start += window) {
    const size_t count = std::min(window, results.size() - start);
    const std::span<const ValidationResult> part = results.subspan(start, count);
    if (!parallel) {
      fill(part, made);
    } else {
      arena->execute([&] {
        tbb::parallel_for(
            tbb::blocked_range<size_t>(0, count, 256), [&](const tbb::blocked_range<size_t>& r) {
              fill(part.subspan(r.begin(), r.size()), std::span(made).subspan(r.begin(), r.size()));
            });
      });
    }
    for (size_t i = 0; i < count; ++i) {
      report.records.push_back(keep(made[i], texts, report.message_texts));
    }
  }
  rdf::shrink_exactly(report.message_texts);
}

}  // namespace shacl
