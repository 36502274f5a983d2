// Syntax names read from the format table.
#include "src/load/syntax_names.h"

#include <algorithm>
#include <array>

#include "lib/util/ascii.h"
#include "lib/util/str_cat.h"
#include "src/error/quoting.h"
#include "src/load/formats.h"

namespace shacl {

namespace {

// The accepted names of the syntaxes (all of them, or those that can be written), looked up
// in ASCII lower case; a refused name gets the list of the syntaxes' shown names.
std::expected<RdfFormat, std::string> parse_format(std::string_view name, bool output) {
  std::string lower = rdf::ascii_lower(name);
  std::string choices;
  for (const FormatEntry& entry : format_table()) {
    if (output && !entry.output) continue;
    for (std::string_view known : entry.names) {
      if (known == lower) return entry.format;
    }
    if (!choices.empty()) choices += ", ";
    choices += entry.shown;
  }
  return std::unexpected(
      rdf::str_cat("unsupported format ", quoted_name(lower), "; use one of ", choices));
}

}  // namespace

std::expected<RdfFormat, std::string> parse_input_format(std::string_view name) {
  return parse_format(name, false);
}

std::expected<RdfFormat, std::string> parse_output_format(std::string_view name) {
  return parse_format(name, true);
}

}  // namespace shacl
