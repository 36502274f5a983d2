// REGEX and REPLACE patterns on the XPath regex layer.
#include "lib/sparql/eval/regex.h"

namespace rdf::sparql {

std::shared_ptr<const regex::Regex> compile_regex(std::string_view pattern,
                                                  std::string_view flags) {
  std::expected<regex::Flags, Error> parsed = regex::parse_flags(flags);
  if (!parsed) return nullptr;
  auto compiled = regex::compile(pattern, *parsed);
  if (!compiled) return nullptr;
  return std::move(*compiled);
}

}  // namespace rdf::sparql
