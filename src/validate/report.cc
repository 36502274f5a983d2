// The texts of a report's records, read from its pool, and the report graph made on demand.
#include "src/validate/report.h"

#include "src/validate/report_graph.h"

namespace shacl {

// Made sits behind a pointer because a mutex and an atomic cannot be moved. Keeping them there
// lets the defaulted move operations work.
Report::Report() : made_(std::make_unique<Made>()) {}
Report::Report(Report&&) noexcept = default;
Report& Report::operator=(Report&&) noexcept = default;
Report::~Report() = default;

// Double-checked building: once done is set, readers take the acquire fast path without locking.
// Under the lock a relaxed recheck suffices, since the mutex orders it. The release store
// publishes the built graph. The graph is built once from graph_plan and texts, so later changes
// to either are not seen.
const rdf::TextGraph& Report::report_graph() const {
  if (made_->done.load(std::memory_order_acquire)) return made_->graph;
  std::lock_guard lock(made_->mutex);
  if (!made_->done.load(std::memory_order_relaxed)) {
    made_->graph = build_report_graph(graph_plan, texts);
    made_->done.store(true, std::memory_order_release);
  }
  return made_->graph;
}

bool Report::has_report_graph() const { return made_->done.load(std::memory_order_acquire); }

// Expects i < records.size(). Ids equal to NO_TEXT become none. The messages are the record's
// slice of message_texts, and message is the first of them, or none when there are none.
Result Report::result(size_t i) const {
  const ResultRecord& r = records[i];
    auto text = [&](uint32_t id) { return std::string(texts[id]); };
  auto optional = [&](uint32_t id) -> std::optional<std::string> {
    if (id == NO_TEXT) return std::nullopt;
    return text(id);
  };
  Result out{
      .focus_node = text(r.focus_node),
      .value = optional(r.value),
      .value_plain = optional(r.value_plain),
      .path = optional(r.path),
      .source_shape = optional(r.source_shape),
      .root_shape = optional(r.root_shape),
      .component = text(r.component),
      .component_iri = text(r.component_iri),
      .severity = text(r.severity),
      .severity_iri = text(r.severity_iri),
      .message = std::nullopt,
      .messages = {},
  };
  out.messages.reserve(r.message_count);
  for (uint32_t k = 0; k < r.message_count; ++k) {
    out.messages.push_back(text(message_texts[r.first_message + k]));
  }
  if (!out.messages.empty()) out.message = out.messages.front();
  return out;
}

// Every record is turned into a Result in record order, each text copied out of the pool.
std::vector<Result> Report::results() const {
  std::vector<Result> out;
  out.reserve(records.size());
  for (size_t i = 0; i < records.size(); ++i) out.push_back(result(i));
  return out;
}

}  // namespace shacl
