// The work behind the calls: compiling shapes, validating data and closing a graph under RDFS.
// Each is entered and left with the interpreter lock held and releases it for all of the work;
// failures come back as pending exceptions, so no Python object is touched without the lock.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "src/inference/inference_mode.h"
#include "src/load/syntax_names.h"
#include "src/python/guard.h"
#include "src/python/values.h"

namespace shacl::python {

// The inference mode of `name`; ValueError for an unknown name. Lock held; does no work.
std::expected<InferenceMode, PendingException> check_inference(std::string_view name);

// A shapes document compiled: from a file (syntax and compression from its name) or from text.
std::expected<ShapesValue, PendingException> compile_shapes_file(const std::string& path);
std::expected<ShapesValue, PendingException> compile_shapes_text(const std::string& text,
                                                                 RdfFormat format,
                                                                 const std::string& base);

// One validation of a data document against `shapes`, on a clone of its store.
struct ValidationRequest {
  InferenceMode inference = InferenceMode::None;
  std::optional<uint64_t> max_results;
  bool allow_warnings = false;
};
std::expected<ReportValue, PendingException> validate_data_text(const ShapesValue& shapes,
                                                                const std::string& text,
                                                                RdfFormat format,
                                                                const std::string& base,
                                                                const ValidationRequest& request);
// Checks the inference name first (before the file is touched), then validates the file.
std::expected<ReportValue, PendingException> validate_data_file(const ShapesValue& shapes,
                                                                const std::string& path,
                                                                std::string_view inference,
                                                                std::optional<uint64_t> max_results,
                                                                bool allow_warnings);

// The RDFS closure of a Turtle document, as Turtle.
std::expected<std::string, PendingException> rdfs_closure_text(const std::string& text,
                                                               const std::string& base);

}  // namespace shacl::python
