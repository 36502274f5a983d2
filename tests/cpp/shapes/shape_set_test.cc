// The compiled model: constraint codes and shape look-up by node.
#include "src/shapes/shape_set.h"

#include <gtest/gtest.h>

namespace shacl {
namespace {

// Each kind's numeric code is its alternative's position in the constraint variant, checked here
// at sample positions from 0 to 41. Inserting or reordering alternatives shifts these codes.
TEST(ConstraintTest, KindFollowsTheVariantCodes) {
  struct Case {
    Constraint constraint;
    ConstraintKind kind;
    size_t code;
  };
  const Case cases[] = {
      {{constraint::Class{}}, ConstraintKind::Class, 0},
      {{constraint::Pattern{}}, ConstraintKind::Pattern, 11},
      {{constraint::Not{}}, ConstraintKind::Not, 18},
      {{constraint::QualifiedValueShape{}}, ConstraintKind::QualifiedValueShape, 24},
      {{constraint::ReifierShape{}}, ConstraintKind::ReifierShape, 26},
      {{constraint::UniqueValuesFor{}}, ConstraintKind::UniqueValuesFor, 37},
      {{constraint::Sparql{}}, ConstraintKind::Sparql, 38},
      {{constraint::Custom{}}, ConstraintKind::Custom, 39},
      {{constraint::NodeByExpression{}}, ConstraintKind::NodeByExpression, 41},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.constraint.kind(), c.kind);
    EXPECT_EQ(static_cast<size_t>(c.constraint.kind()), c.code);
  }
}

// The index maps node ids to positions in `shapes`, in any order: node 300 sits at position 0 and
// node 250 at position 1. An id that was never registered, such as 251, gives nullopt, even though
// it lies between registered ones.
TEST(ShapeSetTest, FindShapeKnowsOnlyRegisteredNodes) {
  ShapeSet set;
  set.shapes.resize(2);
  set.index.try_emplace(300, 0);
  set.index.try_emplace(250, 1);
  EXPECT_EQ(find_shape(set, 250), 1u);
  EXPECT_EQ(find_shape(set, 300), 0u);
  EXPECT_EQ(find_shape(set, 251), std::nullopt);
}

// steps[1] is the inverse step and steps[0] inside it is its inner predicate. Changing the copy's
// inner IRI from 301 to 302 leaves the original at 301, so the copy shares no nested steps, and
// equality compares contents.
TEST(PathTest, CopiesAreDeepAndCompareByValue) {
  Path seq = Path::sequence({Path::predicate(300), Path::inverse(Path::predicate(301))});
  Path copy = seq;
  EXPECT_EQ(copy, seq);
  copy.steps[1].steps[0].iri = 302;
  EXPECT_NE(copy, seq);
  EXPECT_EQ(seq.steps[1].inner().iri, 301u);
}

}  // namespace
}  // namespace shacl
