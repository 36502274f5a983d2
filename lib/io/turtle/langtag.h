// Well-formedness of language tags by the BCP 47 grammar (RFC 5646 section 2.1).
#pragma once

#include <string_view>

namespace rdf::io {

// True when `tag` matches Language-Tag: langtag, privateuse or grandfathered.
bool is_well_formed_language_tag(std::string_view tag);

}  // namespace rdf::io
