// Compiling, validating and closing through the front door, with the interpreter lock released
// around the work.
#include "src/python/unlocked_work.h"

#include <utility>

#include "src/write/serializer.h"
#include "src/validator.h"

namespace shacl::python {

namespace {

// The value of `result`, or its Error as a pending exception (made without the lock).
template <class T>
std::expected<T, PendingException> or_exception(std::expected<T, Error> result) {
  if (!result) return std::unexpected(error_to_exception(result.error()));
  return std::move(*result);
}

// The options of `arguments`; ValueError for an unknown inference name. Lock held; does no work.
std::expected<ValidationOptions, PendingException> validation_options(
    const ValidationArguments& arguments) {
  auto mode = parse_inference_mode(arguments.inference);
  if (!mode) return std::unexpected(make_value_error(std::move(mode.error())));
  return ValidationOptions{.inference = *mode,
                           .max_results = arguments.max_results,
                           .allow_warnings = arguments.allow_warnings,
                           .run = {}};
}

}  // namespace

std::expected<ShapesValue, PendingException> compile_shapes_file(const std::string& path) {
  return without_lock([&] { return or_exception(shacl::compile_shapes_file(path)); });
}

std::expected<ShapesValue, PendingException> compile_shapes_text(const std::string& text,
                                                                 RdfFormat format,
                                                                 const std::string& base) {
  return without_lock([&] { return or_exception(shacl::compile_shapes_text(text, format, base)); });
}

// The store copy and the data graph live inside the front door's call, so they are dropped before
// the lock is retaken.
std::expected<ReportValue, PendingException> validate_data_text(
    const ShapesValue& shapes, const std::string& text, RdfFormat format, const std::string& base,
    const ValidationArguments& arguments) {
  auto options = validation_options(arguments);
  if (!options) return std::unexpected(std::move(options.error()));
  return without_lock(
      [&] { return or_exception(shacl::validate_text(shapes, text, format, base, *options)); });
}

std::expected<ReportValue, PendingException> validate_data_file(
    const ShapesValue& shapes, const std::string& path, const ValidationArguments& arguments) {
  auto options = validation_options(arguments);
  if (!options) return std::unexpected(std::move(options.error()));
  return without_lock([&] { return or_exception(shacl::validate_file(shapes, path, *options)); });
}

std::expected<std::string, PendingException> rdfs_closure_text(const std::string& text,
                                                               const std::string& base) {
  return without_lock([&]() -> std::expected<std::string, PendingException> {
    auto closed = shacl::rdfs_closure_text(text, RdfFormat::Turtle, base);
    if (!closed) return std::unexpected(error_to_exception(closed.error()));
    return or_exception(serialize_graph(*closed, RdfFormat::Turtle));
  });
}

}  // namespace shacl::python
