// XPath regular expressions (fn:matches, fn:replace) on RE2: the flags s, m, i,
// x and q, and XPath replacement strings. RE2 runs in linear time, so a hostile
// pattern cannot hang a query.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace re2 {
class RE2;
}

namespace rdf::sparql {

// The compiled pattern; null when the pattern or the flags are invalid.
std::shared_ptr<const re2::RE2> compile_regex(std::string_view pattern, std::string_view flags);

// fn:replace: every non-overlapping match of `re` in `text` replaced by the XPath
// replacement string ($0-$9 for groups, \$ and \\ for the characters); none when
// the replacement is invalid or the pattern matches the empty string.
std::optional<std::string> regex_replace(const re2::RE2& re, std::string_view text,
                                         std::string_view replacement);

}  // namespace rdf::sparql
