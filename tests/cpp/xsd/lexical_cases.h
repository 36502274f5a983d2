// Table-driven check of a lexical parser: each text is either refused or read
// into a value whose canonical form is the one expected.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string_view>

namespace rdf::xsd {

struct LexicalCase {
  std::string_view text;
  const char* canonical;  // nullptr: the text is refused
};

template <typename Parse, typename Show>
void expect_lexical_cases(std::span<const LexicalCase> cases, Parse parse, Show show) {
  for (const LexicalCase& c : cases) {
    auto v = parse(c.text);
    if (c.canonical == nullptr) {
      EXPECT_FALSE(v.has_value()) << '"' << c.text << '"';
    } else {
      ASSERT_TRUE(v.has_value()) << '"' << c.text << '"';
      EXPECT_EQ(show(*v), c.canonical) << '"' << c.text << '"';
    }
  }
}

}  // namespace rdf::xsd
