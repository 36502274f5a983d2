// The validator's work behind the calls, through its front door (src/validator.h): compiling
// shapes, validating data and closing a graph under RDFS. Each is entered and left with the
// interpreter lock held, checks the names it was given while it holds it, and releases it for all
// of the work; failures come back as pending exceptions, so no Python object is touched without
// the lock.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "src/load/syntax_names.h"
#include "src/python/guard.h"
#include "src/python/values.h"

namespace shacl::python {

// A shapes document compiled: from a file (syntax and compression from its name) or from text.
std::expected<ShapesValue, PendingException> compile_shapes_file(const std::string& path);
std::expected<ShapesValue, PendingException> compile_shapes_text(const std::string& text,
                                                                 RdfFormat format,
                                                                 const std::string& base);

// The options of a validation call as given: inference, max_results and allow_warnings, with
// their defaults.
struct ValidationArguments {
  std::string inference = "none";
  std::optional<uint64_t> max_results;
  bool allow_warnings = false;
};

// One validation of a data text or file against `shapes`. The inference name is checked first,
// with the lock held (ValueError for an unknown name, before the data is touched).
std::expected<ReportValue, PendingException> validate_data_text(
    const ShapesValue& shapes, const std::string& text, RdfFormat format, const std::string& base,
    const ValidationArguments& arguments);
std::expected<ReportValue, PendingException> validate_data_file(
    const ShapesValue& shapes, const std::string& path, const ValidationArguments& arguments);

// The RDFS closure of a Turtle document, as Turtle.
std::expected<std::string, PendingException> rdfs_closure_text(const std::string& text,
                                                               const std::string& base);

}  // namespace shacl::python
