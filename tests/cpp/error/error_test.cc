// Error values: the six kinds and their text forms.
#include "src/error/error.h"

#include <gtest/gtest.h>

namespace shacl {
namespace {

// Each kind puts its fixed phrase and ": " before the message, and the message is kept verbatim,
// even when it is empty or already starts with a kind phrase.
TEST(ErrorTest, DisplayPutsTheKindsWordsBeforeTheMessage) {
  struct Case {
    Error error;
    const char* shown;
  };
  const Case cases[] = {
      {Error::io("/tmp/x.ttl: No such file or directory"),
       "I/O error: /tmp/x.ttl: No such file or directory"},
      {Error::parse("line 3, column 14: expected '.'"),
       "parse error: line 3, column 14: expected '.'"},
      {Error::invalid_shapes("sh:nodeKind is not a known node kind"),
       "invalid shapes graph: sh:nodeKind is not a known node kind"},
      {Error::sparql("x"), "SPARQL error: x"},
      {Error::inference_limit("x"), "inference limit exceeded: x"},
      {Error::recursion_limit("x"), "recursion limit exceeded: x"},
      // A message quoting another error text keeps it whole; prefixes are never merged.
      {Error::parse("parse error: bad"), "parse error: parse error: bad"},
      {Error::io(""), "I/O error: "},
  };
  for (const Case& c : cases) EXPECT_EQ(error_display(c.error), c.shown);
  // The recursion-limit kind is pinned at the numeric value 5, so reordering the kind enum breaks
  // this check.
  EXPECT_EQ(static_cast<int>(Error::recursion_limit("").kind), 5);
}

TEST(ErrorTest, InternalFailureCarriesItsMessage) {
  // internal_failure must throw InternalFailure. If it returns, ADD_FAILURE fails the test. The
  // caught message must equal the argument exactly.
  try {
    internal_failure("a graph is indexed by u32 row offsets");
    ADD_FAILURE() << "no failure";
  } catch (const InternalFailure& failure) {
    EXPECT_EQ(failure.message, "a graph is indexed by u32 row offsets");
  }
}

}  // namespace
}  // namespace shacl
