// Inference mode names and the inference step.
#include "src/inference/inference_mode.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/cpp/inference/turtle_fixture.h"

namespace shacl {
namespace {

using testing::load_turtle;
using testing::Loaded;

// Names match with ASCII case folding, the empty string means None, and rules-iterated accepts
// either "-" or "_" between its words.
TEST(InferenceMode, AcceptedNamesIgnoreAsciiCase) {
  const std::pair<const char*, InferenceMode> cases[] = {
      {"none", InferenceMode::None},
      {"", InferenceMode::None},
      {"NONE", InferenceMode::None},
      {"rdfs", InferenceMode::Rdfs},
      {"RDFS", InferenceMode::Rdfs},
      {"rules", InferenceMode::Rules},
      {"Rules", InferenceMode::Rules},
      {"rules-iterated", InferenceMode::RulesIterated},
      {"Rules-Iterated", InferenceMode::RulesIterated},
      {"rules_iterated", InferenceMode::RulesIterated},
      {"RULES_ITERATED", InferenceMode::RulesIterated},
  };
  for (const auto& [name, mode] : cases) {
    auto parsed = parse_inference_mode(name);
    ASSERT_TRUE(parsed.has_value()) << name;
    EXPECT_EQ(*parsed, mode) << name;
  }
  // The numeric value of RulesIterated is pinned at 3.
  EXPECT_EQ(static_cast<int>(InferenceMode::RulesIterated), 3);
}

// In the error text the name is lower-cased in ASCII letters only and quoted, with tab, quote and
// backslash escaped. Spaces are kept, so " rdfs" and "rules iterated" are both rejected.
TEST(InferenceMode, UnknownNamesAreShownLowerCasedAndQuoted) {
  const std::pair<std::string, std::string> cases[] = {
      {"OWL", "\"owl\""},
      {" rdfs", "\" rdfs\""},
      {"rules iterated", "\"rules iterated\""},
      {"Tab\there", "\"tab\\there\""},
      {"q\"uote\\", "\"q\\\"uote\\\\\""},
      {"ÉTÉ", "\"ÉtÉ\""},  // only ASCII letters are lower-cased
  };
  for (const auto& [name, shown] : cases) {
    auto parsed = parse_inference_mode(name);
    ASSERT_FALSE(parsed.has_value()) << name;
    EXPECT_EQ(parsed.error(), "unknown inference " + shown +
                                  "; use \"none\", \"rdfs\", \"rules\" or \"rules-iterated\"");
  }
}

// Each flag adds one Triple rule with that deactivation state, and shape-level deactivation is set
// separately from the rules.
Shape shape_with_rules(std::vector<bool> rules_deactivated, bool deactivated = false) {
  Shape shape;
  shape.deactivated = deactivated;
  for (bool off : rules_deactivated) {
    Rule rule;
    rule.kind = rule::Triple{};
    rule.deactivated = off;
    shape.rules.push_back(std::move(rule));
  }
  return shape;
}

// has_active_rules needs a shape that is not deactivated holding a rule that is not deactivated,
// so an active rule inside a deactivated shape does not count.
TEST(InferenceMode, ActiveRulesNeedAnActiveShapeAndAnActiveRule) {
  ShapeSet none;
  none.shapes.push_back(shape_with_rules({}));
  EXPECT_FALSE(has_active_rules(none));

  ShapeSet off;
  off.shapes.push_back(shape_with_rules({true, true}));
  off.shapes.push_back(shape_with_rules({false}, /*deactivated=*/true));
  EXPECT_FALSE(has_active_rules(off));

  // The inactive shapes are moved over, so a true result can only come from the added shape's
  // second, active rule.
  ShapeSet on = std::move(off);
  on.shapes.push_back(shape_with_rules({true, false}));
  EXPECT_TRUE(has_active_rules(on));
}

// The fixture pairs the loaded data graph with an empty shape set, an empty shapes graph and an
// empty expression tree, which is everything apply_inference takes.
struct Fixture {
  Loaded loaded;
  Graph graph;
  ShapeSet shape_set;
  Graph shapes_graph = build_graph({});
  ExprTree expressions;

  explicit Fixture(std::string_view turtle) {
    load_turtle(loaded, turtle, "http://example.org/");
    graph = build_graph(loaded.triples);
  }
  std::expected<Graph, Error> apply(InferenceMode mode) {
    return apply_inference(mode, graph, shape_set, shapes_graph, loaded.store, loaded.vocabulary,
                           expressions);
  }
};

// With no shapes, None and both rule modes return the same spo index. Only Rdfs adds a triple from
// the domain axiom, ex:a a ex:C, giving 3. The pos size shows the result is indexed in that order
// too.
TEST(InferenceMode, EachModeGivesItsGraph) {
  Fixture f("ex:p rdfs:domain ex:C . ex:a ex:p ex:b .");
  for (InferenceMode mode :
       {InferenceMode::None, InferenceMode::Rules, InferenceMode::RulesIterated}) {
    auto same = f.apply(mode);
    ASSERT_TRUE(same.has_value());
    EXPECT_EQ(same->spo, f.graph.spo);
  }
  auto closed = f.apply(InferenceMode::Rdfs);
  ASSERT_TRUE(closed.has_value());
  EXPECT_EQ(triple_count(*closed), 3u);
  EXPECT_EQ(closed->pos.size(), 3u);
}

// The shape's rule is active, but the shape has no focus nodes, so both rule modes leave the graph
// unchanged.
TEST(InferenceMode, RulesOfAShapeWithoutFocusNodesChangeNothing) {
  Fixture f("ex:a ex:p ex:b .");
  f.shape_set.shapes.push_back(shape_with_rules({false}));
  for (InferenceMode mode : {InferenceMode::Rules, InferenceMode::RulesIterated}) {
    auto same = f.apply(mode);
    ASSERT_TRUE(same.has_value());
    EXPECT_EQ(same->spo, f.graph.spo);
  }
}

}  // namespace
}  // namespace shacl
