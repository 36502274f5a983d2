// Full Unicode upper-casing of one code point (no locale; a code point may become several,
// as ß becomes SS).
#pragma once

#include <cstdint>
#include <string>

namespace rdf::unicode {

// Appends the UTF-8 form of the upper case of `cp` to `out`.
void append_upper_case(std::string& out, uint32_t cp);

}  // namespace rdf::unicode
