// sh:pattern with sh:flags on the XPath regex layer.
#include "src/shapes/pattern.h"

#include "lib/term/ntriples_text.h"
#include "lib/util/str_cat.h"

namespace shacl {

// A null ShapeName converts to an empty std::function, so this form's error messages never get the
// " (the pattern ... of shape ...)" suffix.
std::expected<std::shared_ptr<const rdf::regex::Regex>, Error> compile_pattern(
    std::string_view pattern, std::string_view flags) {
  return compile_pattern(pattern, flags, nullptr);
}

std::expected<std::shared_ptr<const rdf::regex::Regex>, Error> compile_pattern(
    std::string_view pattern, std::string_view flags, const ShapeName& shape_name) {
  // The flags are parsed before the pattern, so an unsupported flag is reported even when the
  // pattern is also invalid.
  std::expected<rdf::regex::Flags, rdf::Error> parsed = rdf::regex::parse_flags(flags);
  if (!parsed) {
    return std::unexpected(Error::invalid_shapes(
        rdf::str_cat("unsupported sh:flags value '", parsed.error().detail, "'")));
  }
  auto regex = rdf::regex::compile(pattern, *parsed);
  if (!regex) {
    std::string message = rdf::str_cat("invalid sh:pattern: ", regex.error().message());
    // The shape name is built only on this failure path. The pattern is shown as an N-Triples
    // simple literal, so its quotes and escapes stay readable.
    if (shape_name) {
      rdf::str_append(message, " (the pattern ",
                      rdf::ntriples_text(rdf::make_simple_literal(std::string(pattern))),
                      " of shape ", shape_name(), ")");
    }
    return std::unexpected(Error::invalid_shapes(std::move(message)));
  }
  return std::move(*regex);
}

}  // namespace shacl
