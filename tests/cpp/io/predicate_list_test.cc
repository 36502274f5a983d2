// Predicate-object lists in Turtle, TriG and N3: the ';' that may end a list or repeat, inside
// and outside blank-node property lists and annotations, and the places where it may not stand.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "lib/io/turtle/n3_parser.h"
#include "tests/cpp/io/collect.h"

namespace rdf::io {
namespace {

using testing::parse;
using testing::Syntax;

// The number of statements, or nothing on a syntax error.
std::optional<size_t> count(std::string_view syntax, const std::string& body) {
  std::string text = "@prefix ex: <http://ex/> .\n" + body;
  if (syntax == "N3") {
    size_t n = 0;
    auto ok =
        parse_n3(text, "http://ex/",
                 [&](const RdfTerm&, const RdfTerm&, const RdfTerm&, const RdfTerm*) { ++n; });
    if (!ok) return std::nullopt;
    return n;
  }
  auto parsed = parse(syntax == "Turtle" ? Syntax::Turtle : Syntax::TriG, text);
  if (parsed.error) return std::nullopt;
  return parsed.quads.size();
}

TEST(PredicateObjectList, SemicolonsBeforeTheEnd) {
  struct Case {
    std::string text;
    std::optional<size_t> statements;  // nothing: a syntax error
    bool n3 = true;                    // N3 reads it too
  };
  const Case cases[] = {
      {"[ ex:p 1 ; ] .", 1},
      {"ex:s ex:p [ ex:q 1 ; ] .", 2},
      {"ex:s ex:p [ ex:q 1 ;; ex:r 2 ; ] .", 3},
      {"ex:s ex:p [ ex:q [ ex:r 1 ; ] ; ] ; .", 3},
      {"[ ex:p 1 ; ] ex:q 2 ; .", 2},
      {"ex:s ex:p 1 ; .", 1},
      {"ex:s ex:p 1 ; ; ex:q 2 .", 2},
      {"ex:s ex:p ( [ ex:q 1 ; ] ) .", 4},
      {"ex:s ex:p 1 {| ex:q 2 ; |} .", 3, false},
      {"[ ; ex:p 1 ] .", std::nullopt},
      {"ex:s ex:p [ ; ] .", std::nullopt},
      {"ex:s ex:p [ ex:q ; ] .", std::nullopt},
      {"ex:s ; ex:p 1 .", std::nullopt},
      {"ex:s ex:p 1 ; ]", std::nullopt},
      {"ex:s ex:p [ ex:q 1 ; .", std::nullopt},
      {"[ ex:p 1 ; ]", std::nullopt},
      {"ex:s ex:p 1 ;", std::nullopt},
  };
  for (const Case& c : cases) {
    for (std::string_view syntax : {"Turtle", "TriG", "N3"}) {
      if (syntax == "N3" && !c.n3) continue;
      EXPECT_EQ(count(syntax, c.text), c.statements) << syntax << ": " << c.text;
    }
  }
}

}  // namespace
}  // namespace rdf::io
