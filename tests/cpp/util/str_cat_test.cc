// str_cat over the kinds of pieces it accepts.
#include "lib/util/str_cat.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace rdf {
namespace {

TEST(StrCat, MixedPieces) {
  std::string_view view = "view";
  std::string owned = "owned";
  EXPECT_EQ(str_cat(view, ' ', owned, "-", 42, "/", -7, "/", uint64_t{18446744073709551615u}),
            "view owned-42/-7/18446744073709551615");
  EXPECT_EQ(str_cat(), "");
  std::string out = "a";
  str_append(out, 'b', std::string_view("c"), 0u);
  EXPECT_EQ(out, "abc0");
}

}  // namespace
}  // namespace rdf
