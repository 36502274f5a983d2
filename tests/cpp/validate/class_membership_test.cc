// Class membership over the data graph: subclass closures in walk order, and class instances
// with a node once per class of the closure it is typed with.
#include "src/valueset/class_membership.h"

#include "src/validate/records.h"
#include "tests/cpp/validate/validate_fixture.h"

namespace shacl::testing {
namespace {

std::vector<std::string> texts(const TermStore& store, const std::vector<TermId>& ids) {
  std::vector<std::string> out;
  for (TermId id : ids) out.push_back(shorten(term_ntriples(store, id)));
  return out;
}

TEST(ClassMembership, SubclassClosureIsADepthFirstWalkInDiscoveryOrder) {
  Shapes shapes = load_shapes("");
  // The first line fixes the ids: A < B < C < D < E.
  DataRun run = load_data(shapes,
                          "ex:z ex:ids ex:A, ex:B, ex:C, ex:D, ex:E, ex:F, ex:G, ex:H, ex:L .\n"
                          "ex:B rdfs:subClassOf ex:A . ex:C rdfs:subClassOf ex:A .\n"
                          "ex:D rdfs:subClassOf ex:B . ex:E rdfs:subClassOf ex:C .\n"
                          "ex:F rdfs:subClassOf ex:G . ex:G rdfs:subClassOf ex:F .\n"
                          "ex:H rdfs:subClassOf ex:H .\n"
                          "ex:A rdfs:subClassOf ex:L .\n");
  struct Case {
    const char* cls;
    std::vector<std::string> closure;
  };
  const Case cases[] = {
      // B and C are found from A; C, found last, is followed first.
      {"A", {"ex:A", "ex:B", "ex:C", "ex:E", "ex:D"}},
      {"L", {"ex:L", "ex:A", "ex:B", "ex:C", "ex:E", "ex:D"}},
      {"B", {"ex:B", "ex:D"}},
      {"F", {"ex:F", "ex:G"}},
      {"G", {"ex:G", "ex:F"}},
      {"H", {"ex:H"}},
      {"z", {"ex:z"}},  // no subclasses, no instances
  };
  for (const Case& c : cases) {
    EXPECT_EQ(texts(run.store, subclass_closure(run.data, shapes.vocabulary, ex(run.store, c.cls))),
              c.closure)
        << c.cls;
  }
}

TEST(ClassMembership, LargeHierarchiesKeepTheWalkOrderAndVisitEachClassOnce) {
  Shapes shapes = load_shapes("");
  // 40 subclasses of R, each also a superclass of R, and a chain of 40 below S0.
  std::string turtle;
  for (int i = 0; i < 40; ++i) {
    turtle +=
        rdf::str_cat("ex:S", i, " rdfs:subClassOf ex:R . ex:R rdfs:subClassOf ex:S", i, " .\n");
    turtle += rdf::str_cat("ex:T", i, " rdfs:subClassOf ", i == 0 ? "ex:S0" : "ex:T",
                           i == 0 ? "" : std::to_string(i - 1), " .\n");
  }
  DataRun run = load_data(shapes, turtle);
  std::vector<std::string> expected{"ex:R"};
  for (int i = 0; i < 40; ++i) expected.push_back(rdf::str_cat("ex:S", i));
  // S39, found last, is followed first and reaches R only; S0's chain comes last.
  for (int i = 0; i < 40; ++i) expected.push_back(rdf::str_cat("ex:T", i));
  EXPECT_EQ(texts(run.store, subclass_closure(run.data, shapes.vocabulary, ex(run.store, "R"))),
            expected);
}

TEST(ClassMembership, InstancesFollowTheClosureAndRepeatPerClass) {
  Shapes shapes = load_shapes("");
  DataRun run = load_data(shapes,
                          "ex:z ex:ids ex:A, ex:B, ex:C, ex:w, ex:x, ex:y .\n"
                          "ex:B rdfs:subClassOf ex:A . ex:C rdfs:subClassOf ex:A .\n"
                          "ex:y a ex:C . ex:x a ex:A, ex:B . ex:w a ex:A .\n");
  std::vector<TermId> out{ex(run.store, "z")};  // appended to, never cleared
  class_instances(run.data, shapes.vocabulary, ex(run.store, "A"), out);
  EXPECT_EQ(texts(run.store, out),
            (std::vector<std::string>{"ex:z", "ex:w", "ex:x", "ex:x", "ex:y"}));
  out.clear();
  class_instances(run.data, shapes.vocabulary, ex(run.store, "ids"), out);
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace shacl::testing
