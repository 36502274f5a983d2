// Names as the RDF/XML reader's XML parser (expat) accepts them, for writers.
//
// expat's name tables are those of XML 1.0 before its fifth edition: narrower
// than the classes of xml_chars.h (U+FEFF, for one, and every character above
// U+FFFF are not name characters to it). A writer that puts a name into an
// element or a namespace prefix checks it here, so that what it writes reads back.
#pragma once

#include <string_view>

namespace rdf::io::xml {

// The classes of xml_chars.h narrowed to what expat accepts; answers are asked of
// expat once per character and remembered. Safe to call from several threads.
bool is_readable_name_start_char(char32_t c);
bool is_readable_name_char(char32_t c);

// An NCName that expat accepts as an element name or a prefix.
bool is_readable_ncname(std::string_view text);

}  // namespace rdf::io::xml
