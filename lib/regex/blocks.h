// Unicode blocks by name, for the block escapes \p{IsBasicLatin} and \P{IsGreek}.
//
//   auto greek = rdf::regex::unicode_block("Greek");  // {{0x370, 0x3FF}}
//   rdf::regex::unicode_block("Klingon");              // none
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "lib/regex/char_sets.h"

namespace rdf::regex {

// The code points of the block named `name` (as written after "Is", case and hyphens as they
// stand), sorted; none for a name that is no block. The surrogate blocks are returned as they
// are: no text holds their code points.
std::optional<std::vector<Range>> unicode_block(std::string_view name);

}  // namespace rdf::regex
