// Language tags: well-formedness by the BCP 47 grammar (RFC 5646 section 2.1) and by a
// looser form, and matching against basic language ranges.
#pragma once

#include <string_view>

namespace rdf {

// True when `tag` matches Language-Tag: langtag, privateuse or grandfathered.
bool is_well_formed_language_tag(std::string_view tag);

// True when `tag` is letters, then groups of letters and digits after '-', each group 1 to 8
// long (looser than BCP 47).
bool is_simple_language_tag(std::string_view tag);

// Basic filtering (RFC 4647) as SPARQL's langMatches and sh:languageIn do it: "*" matches every
// non-empty tag; otherwise the tag equals the range, or begins with it followed by '-', ASCII
// case ignored.
bool language_matches(std::string_view tag, std::string_view range);

}  // namespace rdf
