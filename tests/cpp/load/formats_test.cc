// The format table: one entry per syntax with its parsers and writer, and names and
// extensions that lead to one syntax each and can match (lookups are in ASCII lower case).
#include "src/load/formats.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "lib/util/ascii.h"

namespace shacl {
namespace {

TEST(FormatTableTest, EverySyntaxHasOneEntryWithParsersAndWriter) {
  constexpr int SYNTAXES = 7;
  EXPECT_EQ(format_table().size(), static_cast<size_t>(SYNTAXES));
  for (int code = 0; code < SYNTAXES; ++code) {
    auto format = static_cast<RdfFormat>(code);
    SCOPED_TRACE(code);
    const FormatEntry* entry = format_entry(format);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->format, format);
    EXPECT_NE(entry->parse_text, nullptr);
    EXPECT_NE(entry->parse_reader, nullptr);
    EXPECT_NE(entry->write, nullptr);
    EXPECT_FALSE(entry->title.empty());
  }
  EXPECT_EQ(format_entry(static_cast<RdfFormat>(SYNTAXES)), nullptr);
}

TEST(FormatTableTest, NamesAndExtensionsAreLowerCaseAndLeadToOneSyntax) {
  std::set<std::string_view> names;
  std::set<std::string_view> extensions;
  for (const FormatEntry& entry : format_table()) {
    SCOPED_TRACE(entry.title);
    EXPECT_FALSE(entry.names.empty());
    EXPECT_FALSE(entry.extensions.empty());
    for (std::string_view name : entry.names) {
      EXPECT_EQ(rdf::ascii_lower(name), name);
      EXPECT_TRUE(names.insert(name).second) << name;
    }
    for (std::string_view extension : entry.extensions) {
      EXPECT_EQ(rdf::ascii_lower(extension), extension);
      EXPECT_TRUE(extensions.insert(extension).second) << extension;
    }
  }
}

}  // namespace
}  // namespace shacl
