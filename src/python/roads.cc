// Compiling, validating and closing, with the interpreter lock released around the work.
#include "src/python/roads.h"

namespace shacl::python {

std::expected<InferenceMode, PendingException> check_inference(std::string_view name,
                                                               const ShapeSet& shape_set) {
  auto mode = parse_inference_mode(name);
  if (!mode) return std::unexpected(make_value_error(std::move(mode.error())));
  if (rules_unsupported(*mode, shape_set)) {
    return std::unexpected(make_not_implemented_error(std::string(RULES_NOT_SUPPORTED)));
  }
  return *mode;
}

std::expected<ShapesValue, PendingException> compile_shapes_file(const std::string&) {
  return std::unexpected(make_not_implemented_error("compiling shapes is not built yet"));
}

std::expected<ShapesValue, PendingException> compile_shapes_text(const std::string&, RdfFormat,
                                                                 const std::string&) {
  return std::unexpected(make_not_implemented_error("compiling shapes is not built yet"));
}

std::expected<ReportValue, PendingException> validate_data_text(const ShapesValue&,
                                                                const std::string&, RdfFormat,
                                                                const std::string&,
                                                                const ValidationRequest&) {
  return std::unexpected(make_not_implemented_error("validation is not built yet"));
}

std::expected<ReportValue, PendingException> validate_data_file(const ShapesValue& shapes,
                                                                const std::string&,
                                                                std::string_view inference,
                                                                std::optional<uint64_t>, bool) {
  auto mode = check_inference(inference, shapes.shape_set);
  if (!mode) return std::unexpected(std::move(mode.error()));
  return std::unexpected(make_not_implemented_error("validation is not built yet"));
}

std::expected<std::string, PendingException> rdfs_closure_text(const std::string&,
                                                               const std::string&) {
  return std::unexpected(make_not_implemented_error("the RDFS closure is not built yet"));
}

}  // namespace shacl::python
