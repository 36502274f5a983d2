// Each constraint component with the smallest data that fails it and passes it.
#include <gtest/gtest.h>

#include "tests/cpp/validate/validate_fixture.h"

namespace shacl::testing {
namespace {

// One case: its name, the shapes and data graphs as Turtle, and the results the run must give. The
// case's name becomes part of the test's name.
struct ComponentCase {
  std::string name;
  std::string shapes;
  std::string data;
  // Each entry reads as the component, the focus node and the value, with "-" where the result
  // carries no value. Duplicates count, as in LessThanPerPair.
  std::vector<std::string> expected;  // summaries, compared as a sorted list
};

// A property shape on ex:p of the focus node ex:a with the given parameters.
std::string on_p(std::string_view parameters) {
  // Every shape made here targets ex:a only. Data about ex:b therefore never yields a focus node,
  // which the "EmptyRow" cases use to give ex:a no values at all.
  return rdf::str_cat("ex:S sh:targetNode ex:a ; sh:property [ sh:path ex:p ; ", parameters,
                      " ] .\n");
}

// googletest finds this PrintTo by argument-dependent lookup and prints the case's name for a
// failing parameter instead of its raw bytes.
void PrintTo(const ComponentCase& c, std::ostream* os) { *os << c.name; }

class ComponentTest : public ::testing::TestWithParam<ComponentCase> {};

TEST_P(ComponentTest, FailsAndPasses) {
  const ComponentCase& c = GetParam();
  // A failed run is an error rather than a report. The ASSERT below stops there and shows the
  // message, so `*report` is never read on an error.
  auto report = validate(c.shapes, c.data);
  ASSERT_TRUE(report) << report.error().message;
  // Both sides are sorted, so the order of results does not matter but their number does.
  EXPECT_EQ(sorted(summaries(*report)), sorted(c.expected));
  // The report conforms exactly when no result is expected.
  EXPECT_EQ(report->conforms, c.expected.empty());
}

// googletest needs the names within one instantiation to be unique and made of letters, digits and
// underscores; the case names keep to that.
std::string name_of(const ::testing::TestParamInfo<ComponentCase>& info) { return info.param.name; }

// In ClassDirectAndSubclass, ex:x (typed C) and ex:y (typed D, a subclass of C) pass, while ex:z
// (typed E) and the literal fail. In ClassCycleInHierarchy, C and D are subclasses of each other
// and ex:x still passes.
const std::string CLASS = on_p("sh:class ex:C");
// "1.0"^^xsd:integer fails because its lexical form is not an integer, and "x" fails as an
// xsd:string.
const std::string DATATYPE_INT = on_p("sh:datatype xsd:integer");
const std::string DATATYPE_STRING = on_p("sh:datatype xsd:string");
// "1" and false pass; "TRUE" and " true" fail, so neither case nor surrounding spaces are
// forgiven.
const std::string DATATYPE_BOOL = on_p("sh:datatype xsd:boolean");
// The range is -128 to 127: "+127" and "-0128" pass, "128" is out of range and "1.0" is not an
// integer form.
const std::string DATATYPE_BYTE = on_p("sh:datatype xsd:byte");
// 18446744073709551615 is 2^64 − 1, the largest value, and passes; one more fails, and so does
// "-1".
const std::string DATATYPE_ULONG = on_p("sh:datatype xsd:unsignedLong");
// "-0" has the value zero, which is non-positive, so it passes here.
const std::string DATATYPE_NONPOS = on_p("sh:datatype xsd:nonPositiveInteger");
// "-0" is zero, not negative, and fails; "-1" passes.
const std::string DATATYPE_NEG = on_p("sh:datatype xsd:negativeInteger");
// For a datatype the validator has no rules for, any lexical form passes, but the datatype IRI
// must still match: ex:other fails.
const std::string DATATYPE_OTHER = on_p("sh:datatype ex:dt");
// "1e3" and "INF" pass; "inf" fails, since only the upper-case form is accepted.
const std::string DATATYPE_DOUBLE = on_p("sh:datatype xsd:double");
// An IRI and a literal pass; the blank node and the triple term fail.
const std::string NODEKIND_IOL = on_p("sh:nodeKind sh:IRIOrLiteral");
// The blank node passes and the IRI ex:x fails.
const std::string NODEKIND_BLANK = on_p("sh:nodeKind sh:BlankNode");
// In MinCountEmpty, ex:a has no ex:p values at all, so the single result carries no value.
const std::string MIN_COUNT = on_p("sh:minCount 1");
// Two values against a maximum of 0 give one result for the focus node, not one per value.
const std::string MAX_COUNT = on_p("sh:maxCount 0");
// 5 and 5.0 pass because an integer and a decimal compare by value. 4 fails, and the string "5"
// fails as it cannot be compared with a number.
const std::string MIN_INCLUSIVE = on_p("sh:minInclusive 5");
// 5 equals the bound and fails, while 6 passes.
const std::string MIN_EXCLUSIVE = on_p("sh:minExclusive 5");
// 6 is above the bound, and the IRI ex:x cannot be compared, so both fail.
const std::string MAX_INCLUSIVE = on_p("sh:maxInclusive 5");
// In MaxExclusiveNaN, 4 passes, but NaN compares with nothing, so it fails.
const std::string MAX_EXCLUSIVE = on_p("sh:maxExclusive 5");
// Length counts characters, not bytes: "éé" is 4 bytes but 2 characters and passes, "é" has 1 and
// fails. A blank node has no length and fails.
const std::string MIN_LENGTH = on_p("sh:minLength 2");
// The IRI's text counts: urn:x has 5 characters and fails, while "ab" passes.
const std::string MAX_LENGTH = on_p("sh:maxLength 2");
// "^a" passes "ab" and fails "ba" and a blank node. In PatternBackReference the Turtle "\\\\17"
// gives the regex \17, the back-reference \1 then 7: "aa7" passes, while "a" followed by U+000F
// (octal 17) and "ab7" fail. In PatternLookAhead, "été" passes, so \w matches non-ASCII letters.
const std::string PATTERN = on_p("sh:pattern \"^a\"");
// "a\rb" fails because of its carriage return. The text with U+2028 between a and b passes, and so
// does the IRI ex:x.
const std::string SINGLE_LINE = on_p("sh:singleLine true");
// "en", "EN" and "en-GB" pass the range "en"; "eng" fails, and an untagged literal fails.
const std::string LANGUAGE_IN = on_p("sh:languageIn ( \"en\" )");
// The wildcard accepts any tag, but the untagged "y" still fails.
const std::string LANGUAGE_ANY = on_p("sh:languageIn ( \"*\" )");
// Three values tagged "en" give one result, not one per repeat. In UniqueLangCaseMatters, "en" and
// "EN" count as different tags and pass.
const std::string UNIQUE_LANG = on_p("sh:uniqueLang true");
// A value on only one side fails: ex:x (only on ex:p) and ex:z (only on ex:q), while the shared
// ex:y passes. In EqualsEmptyRow, ex:a has no ex:p values, yet ex:z on ex:q is still reported.
const std::string EQUALS = on_p("sh:equals ex:q");
// ex:y is a value of both ex:p and ex:q and fails; ex:x passes.
const std::string DISJOINT = on_p("sh:disjoint ex:q");
// ex:a has no ex:q values, so every ex:p value fails.
const std::string SUBSET_OF = on_p("sh:subsetOf ex:q");
// Each pair of an ex:p value and an ex:q value is checked. 5 is not below 3 nor below 4, giving
// two results; 1 passes. Equal values fail. In LessThanIri the IRI ex:x cannot be compared with
// either 3 or 4, giving two results.
const std::string LESS_THAN = on_p("sh:lessThan ex:q");
// 3 ≤ 3 and 3 ≤ 4 both hold, so nothing is reported.
const std::string LESS_THAN_OR_EQUALS = on_p("sh:lessThanOrEquals ex:q");
// In HasValueEmptyRow, ex:a has no values, so there is one result without a value. In HasValueMet,
// the extra value ex:w does not matter.
const std::string HAS_VALUE = on_p("sh:hasValue ex:v");
// ex:v and the integer 1 pass. The string "1" is a different term from the integer 1 and fails, as
// does ex:w.
const std::string IN = on_p("sh:in ( ex:v 1 )");
// An empty list admits nothing, so every value fails.
const std::string IN_EMPTY = on_p("sh:in ()");
// ex:C itself and its subclass ex:D pass; ex:E fails.
const std::string ROOT_CLASS = on_p("sh:rootClass ex:C");
// () is rdf:nil, a list of length 0, and fails; ( 1 ) passes, and 7 is not a list and fails.
const std::string MIN_LIST = on_p("sh:minListLength 1");
// () has length 0 and passes; 7 fails as it is not a list.
const std::string MAX_LIST = on_p("sh:maxListLength 0");
// A list with repeats gives one result, at its head blank node, however many members repeat; (
// ex:x ) passes.
const std::string UNIQUE_MEMBERS = on_p("sh:uniqueMembers true");
// Value shapes: ex:T accepts exactly the values with ex:ok true.
const std::string T = "ex:T sh:property [ sh:path ex:ok ; sh:hasValue true ] .\n";
// ex:U accepts values with at least one ex:u. In AndStopsAtFirstFailure, ex:x meets both, ex:y
// lacks ex:u and ex:z meets neither, giving one result each. In Or, ex:x meets T and ex:y meets U;
// ex:z meets neither. In Xone, ex:x meets only T and passes, ex:y meets both and fails, and ex:z
// meets none and fails. An empty sh:and passes every value; an empty sh:or fails every value.
const std::string U = "ex:U sh:property [ sh:path ex:u ; sh:minCount 1 ] .\n";

// Cases for class, datatype and node kind. Blank nodes in the expected entries appear as _:b
// whatever their label in the data.
INSTANTIATE_TEST_SUITE_P(
    ValueType, ComponentTest,
    ::testing::Values(
        ComponentCase{"ClassDirectAndSubclass",
                      CLASS,
                      "ex:a ex:p ex:x, ex:y, ex:z, \"lit\" . ex:x a ex:C . ex:y a ex:D .\n"
                      "ex:D rdfs:subClassOf ex:C . ex:z a ex:E .",
                      {"Class ex:a ex:z", "Class ex:a \"lit\""}},
        ComponentCase{
            "ClassWithoutInstances",
            CLASS,
            "ex:a ex:p ex:x, 1 .",
            {"Class ex:a ex:x", "Class ex:a \"1\"^^<http://www.w3.org/2001/XMLSchema#integer>"}},
        ComponentCase{"ClassCycleInHierarchy",
                      CLASS,
                      "ex:a ex:p ex:x . ex:x a ex:D . ex:D rdfs:subClassOf ex:C . "
                      "ex:C rdfs:subClassOf ex:D .",
                      {}},
        ComponentCase{"DatatypeInteger",
                      DATATYPE_INT,
                      "ex:a ex:p 1, \"1.0\"^^xsd:integer, \"x\" .",
                      {"Datatype ex:a \"1.0\"^^<http://www.w3.org/2001/XMLSchema#integer>",
                       "Datatype ex:a \"x\""}},
        ComponentCase{"DatatypeStringRejectsLangString",
                      DATATYPE_STRING,
                      "ex:a ex:p \"a\", \"a\"@en .",
                      {"Datatype ex:a \"a\"@en"}},
        ComponentCase{"DatatypeBoolean",
                      DATATYPE_BOOL,
                      "ex:a ex:p \"1\"^^xsd:boolean, false, \"TRUE\"^^xsd:boolean, "
                      "\" true\"^^xsd:boolean .",
                      {"Datatype ex:a \"TRUE\"^^<http://www.w3.org/2001/XMLSchema#boolean>",
                       "Datatype ex:a \" true\"^^<http://www.w3.org/2001/XMLSchema#boolean>"}},
        ComponentCase{"DatatypeByteRange",
                      DATATYPE_BYTE,
                      "ex:a ex:p \"127\"^^xsd:byte, \"+127\"^^xsd:byte, \"-0128\"^^xsd:byte, "
                      "\"128\"^^xsd:byte, \"1.0\"^^xsd:byte .",
                      {"Datatype ex:a \"128\"^^<http://www.w3.org/2001/XMLSchema#byte>",
                       "Datatype ex:a \"1.0\"^^<http://www.w3.org/2001/XMLSchema#byte>"}},
        ComponentCase{"DatatypeUnsignedLongRange",
                      DATATYPE_ULONG,
                      "ex:a ex:p \"18446744073709551615\"^^xsd:unsignedLong, "
                      "\"18446744073709551616\"^^xsd:unsignedLong, \"-1\"^^xsd:unsignedLong .",
                      {"Datatype ex:a "
                       "\"18446744073709551616\"^^<http://www.w3.org/2001/XMLSchema#unsignedLong>",
                       "Datatype ex:a \"-1\"^^<http://www.w3.org/2001/XMLSchema#unsignedLong>"}},
        ComponentCase{"DatatypeNonPositiveZero",
                      DATATYPE_NONPOS,
                      "ex:a ex:p \"-0\"^^xsd:nonPositiveInteger .",
                      {}},
        ComponentCase{"DatatypeNegativeZero",
                      DATATYPE_NEG,
                      "ex:a ex:p \"-0\"^^xsd:negativeInteger, \"-1\"^^xsd:negativeInteger .",
                      {"Datatype ex:a "
                       "\"-0\"^^<http://www.w3.org/2001/XMLSchema#negativeInteger>"}},
        ComponentCase{"DatatypeUnknownAcceptsAnyForm",
                      DATATYPE_OTHER,
                      "ex:a ex:p \"anything\"^^ex:dt, \"x\"^^ex:other .",
                      {"Datatype ex:a \"x\"^^<http://example.org/other>"}},
        ComponentCase{"DatatypeDouble",
                      DATATYPE_DOUBLE,
                      "ex:a ex:p \"1e3\"^^xsd:double, \"INF\"^^xsd:double, "
                      "\"inf\"^^xsd:double .",
                      {"Datatype ex:a \"inf\"^^<http://www.w3.org/2001/XMLSchema#double>"}},
        ComponentCase{"NodeKindIriOrLiteral",
                      NODEKIND_IOL,
                      "ex:a ex:p ex:x, 1, [] , <<( ex:s ex:p ex:o )>> .",
                      {"NodeKind ex:a _:b",
                       "NodeKind ex:a <<( <http://example.org/s> <http://example.org/p> "
                       "<http://example.org/o> )>>"}},
        ComponentCase{
            "NodeKindBlankNode", NODEKIND_BLANK, "ex:a ex:p [], ex:x .", {"NodeKind ex:a ex:x"}}),
    name_of);

// Cases for counts, value ranges, string facets, patterns and language tags. The pattern cases
// beyond PATTERN build their own parameters with on_p.
INSTANTIATE_TEST_SUITE_P(
    CountRangeString, ComponentTest,
    ::testing::Values(
        ComponentCase{"MinCountEmpty", MIN_COUNT, "ex:b ex:p 1 .", {"MinCount ex:a -"}},
        ComponentCase{"MinCountMet", MIN_COUNT, "ex:a ex:p 1 .", {}},
        ComponentCase{"MaxCountExceeded", MAX_COUNT, "ex:a ex:p 1, 2 .", {"MaxCount ex:a -"}},
        ComponentCase{"MinInclusive",
                      MIN_INCLUSIVE,
                      "ex:a ex:p 5, 5.0, 4, \"5\" .",
                      {"MinInclusive ex:a \"4\"^^<http://www.w3.org/2001/XMLSchema#integer>",
                       "MinInclusive ex:a \"5\""}},
        ComponentCase{"MinExclusive",
                      MIN_EXCLUSIVE,
                      "ex:a ex:p 5, 6 .",
                      {"MinExclusive ex:a \"5\"^^<http://www.w3.org/2001/XMLSchema#integer>"}},
        ComponentCase{"MaxInclusive",
                      MAX_INCLUSIVE,
                      "ex:a ex:p 5, 6, ex:x .",
                      {"MaxInclusive ex:a \"6\"^^<http://www.w3.org/2001/XMLSchema#integer>",
                       "MaxInclusive ex:a ex:x"}},
        ComponentCase{"MaxExclusiveNaN",
                      MAX_EXCLUSIVE,
                      "ex:a ex:p 4, \"NaN\"^^xsd:double .",
                      {"MaxExclusive ex:a \"NaN\"^^<http://www.w3.org/2001/XMLSchema#double>"}},
        ComponentCase{"MinLengthCountsCharacters",
                      MIN_LENGTH,
                      "ex:a ex:p \"\xC3\xA9\xC3\xA9\", \"\xC3\xA9\", [] .",
                      {"MinLength ex:a \"\xC3\xA9\"", "MinLength ex:a _:b"}},
        ComponentCase{"MaxLengthOnIri",
                      MAX_LENGTH,
                      "ex:a ex:p <urn:x>, \"ab\" .",
                      {"MaxLength ex:a <urn:x>"}},
        ComponentCase{"PatternUnanchoredSearch",
                      PATTERN,
                      "ex:a ex:p \"ab\", \"ba\", [] .",
                      {"Pattern ex:a \"ba\"", "Pattern ex:a _:b"}},
        // XPath reads \\17 as the back-reference \\1 and a 7, not as an octal escape.
        ComponentCase{"PatternBackReference",
                      on_p("sh:pattern \"^(a)\\\\17$\""),
                      "ex:a ex:p \"aa7\", \"a\\u000F\", \"ab7\" .",
                      {"Pattern ex:a \"a\\u000F\"", "Pattern ex:a \"ab7\""}},
        ComponentCase{"PatternLookAhead",
                      on_p("sh:pattern \"^(?!x)\\\\w+$\""),
                      "ex:a ex:p \"ab\", \"xb\", \"\xC3\xA9t\xC3\xA9\" .",
                      {"Pattern ex:a \"xb\""}},
        ComponentCase{"SingleLine",
                      SINGLE_LINE,
                      "ex:a ex:p \"a\\rb\", \"a\xE2\x80\xA8"
                      "b\", ex:x .",
                      {"SingleLine ex:a \"a\\rb\""}},
        ComponentCase{"LanguageIn",
                      LANGUAGE_IN,
                      "ex:a ex:p \"x\"@en, \"y\"@EN, \"z\"@en-GB, \"w\"@eng, \"v\" .",
                      {"LanguageIn ex:a \"w\"@eng", "LanguageIn ex:a \"v\""}},
        ComponentCase{"LanguageInWildcard",
                      LANGUAGE_ANY,
                      "ex:a ex:p \"x\"@de, \"y\" .",
                      {"LanguageIn ex:a \"y\""}},
        ComponentCase{"UniqueLangOncePerKey",
                      UNIQUE_LANG,
                      "ex:a ex:p \"x\"@en, \"y\"@en, \"z\"@en, \"w\"@de .",
                      {"UniqueLang ex:a -"}},
        ComponentCase{"UniqueLangCaseMatters", UNIQUE_LANG, "ex:a ex:p \"x\"@en, \"y\"@EN .", {}}),
    name_of);

// Cases comparing the values of ex:p with those of ex:q on the same focus node.
INSTANTIATE_TEST_SUITE_P(
    PropertyPairs, ComponentTest,
    ::testing::Values(
        ComponentCase{"EqualsBothSides",
                      EQUALS,
                      "ex:a ex:p ex:x, ex:y ; ex:q ex:y, ex:z .",
                      {"Equals ex:a ex:x", "Equals ex:a ex:z"}},
        ComponentCase{"EqualsEmptyRow", EQUALS, "ex:a ex:q ex:z .", {"Equals ex:a ex:z"}},
        ComponentCase{
            "Disjoint", DISJOINT, "ex:a ex:p ex:x, ex:y ; ex:q ex:y .", {"Disjoint ex:a ex:y"}},
        ComponentCase{"SubsetOfEmptyOthers",
                      SUBSET_OF,
                      "ex:a ex:p ex:x, ex:y .",
                      {"SubsetOf ex:a ex:x", "SubsetOf ex:a ex:y"}},
        ComponentCase{"LessThanPerPair",
                      LESS_THAN,
                      "ex:a ex:p 1, 5 ; ex:q 3, 4 .",
                      {"LessThan ex:a \"5\"^^<http://www.w3.org/2001/XMLSchema#integer>",
                       "LessThan ex:a \"5\"^^<http://www.w3.org/2001/XMLSchema#integer>"}},
        ComponentCase{"LessThanEqualFails",
                      LESS_THAN,
                      "ex:a ex:p 3 ; ex:q 3 .",
                      {"LessThan ex:a \"3\"^^<http://www.w3.org/2001/XMLSchema#integer>"}},
        ComponentCase{
            "LessThanOrEqualsEqualPasses", LESS_THAN_OR_EQUALS, "ex:a ex:p 3 ; ex:q 3, 4 .", {}},
        ComponentCase{"LessThanIri",
                      LESS_THAN,
                      "ex:a ex:p ex:x ; ex:q 3, 4 .",
                      {"LessThan ex:a ex:x", "LessThan ex:a ex:x"}}),
    name_of);

// In Not, ex:x conforms to T and fails. A deactivated ex:D is met by every value, so sh:not of it
// fails ex:x. In QualifiedMaxCount, two conforming values exceed 1. With
// QualifiedDisjointSiblings, ex:x also meets the sibling shape U, so it is not counted and 0 < 1.
// In MemberShape, ( ex:x ex:y ) fails because ex:y fails T, () passes, and a non-list fails. For
// reifiers, a value without one fails only when one is required, and a reifier failing T fails its
// value. On a node shape, nothing is reported.
INSTANTIATE_TEST_SUITE_P(
    ShapeBased, ComponentTest,
    ::testing::Values(
        ComponentCase{"Not",
                      (on_p("sh:not ex:T") + T),
                      "ex:a ex:p ex:x, ex:y . ex:x ex:ok true .",
                      {"Not ex:a ex:x"}},
        ComponentCase{"NotOfDeactivatedShape",
                      (on_p("sh:not ex:D") + "ex:D sh:deactivated true ; sh:minCount 5 ."),
                      "ex:a ex:p ex:x .",
                      {"Not ex:a ex:x"}},
        ComponentCase{"Node",
                      (on_p("sh:node ex:T") + T),
                      "ex:a ex:p ex:x, ex:y . ex:x ex:ok true .",
                      {"Node ex:a ex:y"}},
        ComponentCase{"AndStopsAtFirstFailure",
                      (on_p("sh:and ( ex:T ex:U )") + T + U),
                      "ex:a ex:p ex:x, ex:y, ex:z . ex:x ex:ok true ; ex:u 1 . ex:y ex:ok true .",
                      {"And ex:a ex:y", "And ex:a ex:z"}},
        ComponentCase{"AndEmpty", on_p("sh:and ()"), "ex:a ex:p ex:x .", {}},
        ComponentCase{"Or",
                      (on_p("sh:or ( ex:T ex:U )") + T + U),
                      "ex:a ex:p ex:x, ex:y, ex:z . ex:x ex:ok true . ex:y ex:u 1 .",
                      {"Or ex:a ex:z"}},
        ComponentCase{"OrEmpty", on_p("sh:or ()"), "ex:a ex:p ex:x .", {"Or ex:a ex:x"}},
        ComponentCase{"Xone",
                      (on_p("sh:xone ( ex:T ex:U )") + T + U),
                      "ex:a ex:p ex:x, ex:y, ex:z . ex:x ex:ok true . ex:y ex:ok true ; ex:u 1 .",
                      {"Xone ex:a ex:y", "Xone ex:a ex:z"}},
        ComponentCase{"QualifiedMinCountEmptyRow",
                      (on_p("sh:qualifiedValueShape ex:T ; sh:qualifiedMinCount 1") + T),
                      "ex:b ex:p ex:x .",
                      {"QualifiedMinCount ex:a -"}},
        ComponentCase{"QualifiedMaxCount",
                      (on_p("sh:qualifiedValueShape ex:T ; sh:qualifiedMaxCount 1") + T),
                      "ex:a ex:p ex:x, ex:y . ex:x ex:ok true . ex:y ex:ok true .",
                      {"QualifiedMaxCount ex:a -"}},
        ComponentCase{"QualifiedDisjointSiblings",
                      ("ex:S sh:targetNode ex:a ;"
                       " sh:property [ sh:path ex:p ; sh:qualifiedValueShape ex:T ;"
                       "   sh:qualifiedMinCount 1 ; sh:qualifiedValueShapesDisjoint true ] ;"
                       " sh:property [ sh:path ex:p ; sh:qualifiedValueShape ex:U ] .\n" +
                       T + U),
                      "ex:a ex:p ex:x . ex:x ex:ok true ; ex:u 1 .",
                      {"QualifiedMinCount ex:a -"}},
        ComponentCase{"SomeValue",
                      (on_p("sh:someValue ex:T") + T),
                      "ex:a ex:p ex:x . ex:b ex:p ex:y .",
                      {"SomeValue ex:a -"}},
        ComponentCase{"MemberShapeNotAList",
                      (on_p("sh:memberShape ex:T") + T),
                      "ex:a ex:p ex:x .",
                      {"MemberShape ex:a ex:x"}},
        ComponentCase{"MemberShapeFailingMembers",
                      (on_p("sh:memberShape ex:T") + T),
                      "ex:a ex:p ( ex:x ex:y ), () . ex:x ex:ok true .",
                      {"MemberShape ex:a _:b"}},
        ComponentCase{"ReifierShapeRequired",
                      (on_p("sh:reifierShape ex:T ; sh:reificationRequired true") + T),
                      "ex:a ex:p ex:x, ex:y . ex:r rdf:reifies <<( ex:a ex:p ex:x )>> ;"
                      " ex:ok true .",
                      {"ReifierShape ex:a ex:y"}},
        ComponentCase{"ReifierShapeFailingReifier",
                      (on_p("sh:reifierShape ex:T") + T),
                      "ex:a ex:p ex:x, ex:y . ex:r rdf:reifies <<( ex:a ex:p ex:x )>> .",
                      {"ReifierShape ex:a ex:x"}},
        ComponentCase{"ReifierShapeOnNodeShape",
                      ("ex:S sh:targetNode ex:a ; sh:reifierShape ex:T ;"
                       " sh:reificationRequired true .\n" +
                       T),
                      "ex:a ex:p ex:x .",
                      {}}),
    name_of);

// ClosedIgnoringType reports the value ex:x of the undeclared ex:q, not the predicate. Without
// ignored properties, rdf:type's value ex:C is reported. With sh:ByTypes, ex:a's class Sub is a
// subclass of Super, whose shape declares ex:p, so only ex:q's 2 is reported. In UniqueValuesFor,
// ex:a and ex:b share the value 1 and are both reported, while ex:c passes. When no focus node has
// ex:q, there is no result.
INSTANTIATE_TEST_SUITE_P(
    ClosedValuesLists, ComponentTest,
    ::testing::Values(
        ComponentCase{
            "ClosedIgnoringType",
            "ex:S sh:targetNode ex:a ; sh:closed true ; sh:ignoredProperties ( rdf:type ) ;"
            " sh:property [ sh:path ex:p ] .",
            "ex:a ex:p 1 ; a ex:C ; ex:q ex:x .",
            {"Closed ex:a ex:x"}},
        ComponentCase{"ClosedDoesNotAllowType",
                      "ex:S sh:targetNode ex:a ; sh:closed true .",
                      "ex:a a ex:C .",
                      {"Closed ex:a ex:C"}},
        ComponentCase{"ClosedByTypesFollowsSuperclasses",
                      "ex:S sh:targetNode ex:a ; sh:closed sh:ByTypes .\n"
                      "ex:Super2 sh:targetClass ex:Super ; sh:property [ sh:path ex:p ] .",
                      "ex:a a ex:Sub ; ex:p 1 ; ex:q 2 . ex:Sub rdfs:subClassOf ex:Super .",
                      {"Closed ex:a \"2\"^^<http://www.w3.org/2001/XMLSchema#integer>"}},
        ComponentCase{"HasValueEmptyRow", HAS_VALUE, "ex:b ex:p ex:v .", {"HasValue ex:a -"}},
        ComponentCase{"HasValueMet", HAS_VALUE, "ex:a ex:p ex:v, ex:w .", {}},
        ComponentCase{
            "In", IN, "ex:a ex:p ex:v, 1, \"1\", ex:w .", {"In ex:a \"1\"", "In ex:a ex:w"}},
        ComponentCase{"InEmpty", IN_EMPTY, "ex:a ex:p ex:v .", {"In ex:a ex:v"}},
        ComponentCase{"RootClass",
                      ROOT_CLASS,
                      "ex:a ex:p ex:C, ex:D, ex:E . ex:D rdfs:subClassOf ex:C .",
                      {"RootClass ex:a ex:E"}},
        ComponentCase{"MinListLength",
                      MIN_LIST,
                      "ex:a ex:p (), ( 1 ), 7 .",
                      {"MinListLength ex:a <http://www.w3.org/1999/02/22-rdf-syntax-ns#nil>",
                       "MinListLength ex:a \"7\"^^<http://www.w3.org/2001/XMLSchema#integer>"}},
        ComponentCase{"MaxListLength",
                      MAX_LIST,
                      "ex:a ex:p (), 7 .",
                      {"MaxListLength ex:a \"7\"^^<http://www.w3.org/2001/XMLSchema#integer>"}},
        ComponentCase{"UniqueMembers",
                      UNIQUE_MEMBERS,
                      "ex:a ex:p ( ex:x ex:y ex:x ex:y ex:x ), ( ex:x ) .",
                      {"UniqueMembers ex:a _:b"}},
        ComponentCase{"UniqueValuesFor",
                      "ex:S sh:targetSubjectsOf ex:p ; sh:uniqueValuesFor ( ex:p ) .",
                      "ex:a ex:p 1 . ex:b ex:p 1 . ex:c ex:p 2 .",
                      {"UniqueValuesFor ex:a -", "UniqueValuesFor ex:b -"}},
        ComponentCase{"UniqueValuesForMissingValues",
                      "ex:S sh:targetSubjectsOf ex:k ; sh:uniqueValuesFor ( ex:p ex:q ) .",
                      "ex:a ex:k 0 ; ex:p 1 . ex:b ex:k 0 ; ex:p 1 .",
                      {}}),
    name_of);

// A backtracking search that reaches the match limit ends the run with an error that names the
// shape, the pattern and the value; it never becomes a verdict.
TEST(PatternLimitTest, AHostileValueEndsTheRunWithAnError) {
  // The nested quantifiers in (a+)+ let the engine split a run of a's in very many ways. "aaaa"
  // matches as "aa" followed by its repeat, and "aab" simply fails.
  const char* shapes =
      "ex:S sh:targetNode ex:a ; sh:property ex:P .\n"
      "ex:P sh:path ex:p ; sh:pattern \"^(a+)+\\\\1$\" .";
  // 40 a's end in a b, so no split ever matches and the backtracking grows until the engine's
  // limit stops it.
  const std::string hostile = std::string(40, 'a') + "b";
  struct Case {
    std::string data;
    std::optional<std::vector<std::string>> results;  // none: the run fails
  };
  // The first case expects results from a normal run; the second, whose data holds `hostile`,
  // expects the run to fail.
  const Case cases[] = {
      {"ex:a ex:p \"aaaa\", \"aab\" .", std::vector<std::string>{"Pattern ex:a \"aab\""}},
      {rdf::str_cat("ex:a ex:p \"aaaa\", \"", hostile, "\" ."), std::nullopt},
  };
  for (const Case& c : cases) {
    auto report = validate(shapes, c.data);
    if (c.results) {
      ASSERT_TRUE(report) << report.error().message;
      // The results are compared in their given order here, unlike the sorted comparison in
      // FailsAndPasses.
      EXPECT_EQ(summaries(*report), *c.results);
      continue;
    }
    ASSERT_FALSE(report) << c.data;
    // The error is of the InvalidShapes kind, although the value that set it off comes from the
    // data.
    EXPECT_EQ(report.error().kind, ErrorKind::InvalidShapes);
    // The message quotes the pattern as written in Turtle, the shape's full IRI and the whole
    // 41-character value.
    EXPECT_EQ(report.error().message,
              rdf::str_cat("sh:pattern \"^(a+)+\\\\1$\" of shape <http://example.org/P> on the "
                           "value \"",
                           hostile,
                           "\": the search reached a limit of the backtracking engine (match "
                           "limit exceeded)"));
  }
}

}  // namespace
}  // namespace shacl::testing
