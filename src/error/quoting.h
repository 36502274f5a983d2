// quoted_name: the quoted form in which error messages show a name or value they refuse.
#pragma once

#include <string>
#include <string_view>

namespace shacl {

// `text` between double quotes, with \" \\ \0 \t \n \r for those characters and
// \u{hex} for other characters that do not print (controls, format characters,
// separators other than the space, combining marks, private use, noncharacters).
// Single quotes and printable non-ASCII characters stay as they are; a byte that is not
// part of valid UTF-8 is shown as \x{hex}.
std::string quoted_name(std::string_view text);

}  // namespace shacl
