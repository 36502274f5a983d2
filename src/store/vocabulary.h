// Vocabulary: the 233 fixed IRIs interned first into every store, ids 0 to 232.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "src/store/interner.h"
#include "src/store/term.h"

namespace shacl {

// Namespaces of the vocabulary's prefixes.
#define SHACL_VOCAB_NS_sh "http://www.w3.org/ns/shacl#"
// These are string literals so that, placed next to a quoted local name, they join into one IRI at
// compile time. Editing one changes every IRI of that prefix here and in VOCABULARY_IRIS.
#define SHACL_VOCAB_NS_rdf "http://www.w3.org/1999/02/22-rdf-syntax-ns#"
#define SHACL_VOCAB_NS_rdfs "http://www.w3.org/2000/01/rdf-schema#"
#define SHACL_VOCAB_NS_xsd "http://www.w3.org/2001/XMLSchema#"
#define SHACL_VOCAB_NS_owl "http://www.w3.org/2002/07/owl#"
// Every prefix used in an X(prefix, local) entry needs a macro here, since each generator pastes
// SHACL_VOCAB_NS_##prefix.
#define SHACL_VOCAB_NS_mf "http://www.w3.org/2001/sw/DataAccess/tests/test-manifest#"
#define SHACL_VOCAB_NS_sht "http://www.w3.org/ns/shacl-test#"

// The one list of the vocabulary, in id order: X(prefix, local name). Every table below
// is generated from it. The constraint components (133-174) are in alphabetical order of
// their names, case ignored. The mf: and sht: terms are read by nothing; they hold their
// ids so that the terms of loaded documents start at 233.
// clang-format off
#define SHACL_VOCABULARY(X) \
  X(sh, NodeShape) /* 0 */ \
  X(sh, PropertyShape) /* 1 */ \
  X(sh, ShapeClass) /* 2 */ \
  X(sh, ShapesGraph) /* 3 */ \
  X(sh, property) /* 4 */ \
  X(sh, path) /* 5 */ \
  X(sh, deactivated) /* 6 */ \
  X(sh, severity) /* 7 */ \
  X(sh, message) /* 8 */ \
  X(sh, name) /* 9 */ \
  X(sh, description) /* 10 */ \
  X(sh, order) /* 11 */ \
  X(sh, Violation) /* 12 */ \
  X(sh, Warning) /* 13 */ \
  X(sh, Info) /* 14 */ \
  X(sh, Debug) /* 15 */ \
  X(sh, Trace) /* 16 */ \
  X(sh, targetClass) /* 17 */ \
  X(sh, targetNode) /* 18 */ \
  X(sh, targetObjectsOf) /* 19 */ \
  X(sh, targetSubjectsOf) /* 20 */ \
  X(sh, target) /* 21 */ \
  X(sh, targetWhere) /* 22 */ \
  X(sh, inversePath) /* 23 */ \
  X(sh, alternativePath) /* 24 */ \
  X(sh, zeroOrMorePath) /* 25 */ \
  X(sh, oneOrMorePath) /* 26 */ \
  X(sh, zeroOrOnePath) /* 27 */ \
  X(sh, class) /* 28 */ \
  X(sh, datatype) /* 29 */ \
  X(sh, datatypes) /* 30 */ \
  X(sh, nodeKind) /* 31 */ \
  X(sh, IRI) /* 32 */ \
  X(sh, BlankNode) /* 33 */ \
  X(sh, Literal) /* 34 */ \
  X(sh, BlankNodeOrIRI) /* 35 */ \
  X(sh, BlankNodeOrLiteral) /* 36 */ \
  X(sh, IRIOrLiteral) /* 37 */ \
  X(sh, minCount) /* 38 */ \
  X(sh, maxCount) /* 39 */ \
  X(sh, minExclusive) /* 40 */ \
  X(sh, minInclusive) /* 41 */ \
  X(sh, maxExclusive) /* 42 */ \
  X(sh, maxInclusive) /* 43 */ \
  X(sh, minLength) /* 44 */ \
  X(sh, maxLength) /* 45 */ \
  X(sh, pattern) /* 46 */ \
  X(sh, flags) /* 47 */ \
  X(sh, languageIn) /* 48 */ \
  X(sh, uniqueLang) /* 49 */ \
  X(sh, singleLine) /* 50 */ \
  X(sh, equals) /* 51 */ \
  X(sh, disjoint) /* 52 */ \
  X(sh, lessThan) /* 53 */ \
  X(sh, lessThanOrEquals) /* 54 */ \
  X(sh, not) /* 55 */ \
  X(sh, and) /* 56 */ \
  X(sh, or) /* 57 */ \
  X(sh, xone) /* 58 */ \
  X(sh, node) /* 59 */ \
  X(sh, qualifiedValueShape) /* 60 */ \
  X(sh, qualifiedMinCount) /* 61 */ \
  X(sh, qualifiedMaxCount) /* 62 */ \
  X(sh, qualifiedValueShapesDisjoint) /* 63 */ \
  X(sh, closed) /* 64 */ \
  X(sh, ByTypes) /* 65 */ \
  X(sh, ignoredProperties) /* 66 */ \
  X(sh, hasValue) /* 67 */ \
  X(sh, in) /* 68 */ \
  X(sh, minListLength) /* 69 */ \
  X(sh, maxListLength) /* 70 */ \
  X(sh, memberShape) /* 71 */ \
  X(sh, uniqueMembers) /* 72 */ \
  X(sh, subsetOf) /* 73 */ \
  X(sh, uniqueValuesFor) /* 74 */ \
  X(sh, rootClass) /* 75 */ \
  X(sh, someValue) /* 76 */ \
  X(sh, reifierShape) /* 77 */ \
  X(sh, reificationRequired) /* 78 */ \
  X(sh, expression) /* 79 */ \
  X(sh, nodeByExpression) /* 80 */ \
  X(sh, sparqlExpr) /* 81 */ \
  X(sh, values) /* 82 */ \
  X(sh, nodeShape) /* 83 */ \
  X(sh, shape) /* 84 */ \
  X(sh, sparql) /* 85 */ \
  X(sh, select) /* 86 */ \
  X(sh, ask) /* 87 */ \
  X(sh, prefixes) /* 88 */ \
  X(sh, declare) /* 89 */ \
  X(sh, prefix) /* 90 */ \
  X(sh, namespace) /* 91 */ \
  X(sh, parameter) /* 92 */ \
  X(sh, optional) /* 93 */ \
  X(sh, validator) /* 94 */ \
  X(sh, nodeValidator) /* 95 */ \
  X(sh, propertyValidator) /* 96 */ \
  X(sh, labelTemplate) /* 97 */ \
  X(sh, SPARQLConstraint) /* 98 */ \
  X(sh, SPARQLAskValidator) /* 99 */ \
  X(sh, SPARQLSelectValidator) /* 100 */ \
  X(sh, ConstraintComponent) /* 101 */ \
  X(sh, Parameter) /* 102 */ \
  X(sh, PrefixDeclaration) /* 103 */ \
  X(sh, this) /* 104 */ \
  X(sh, nodes) /* 105 */ \
  X(sh, filterShape) /* 106 */ \
  X(sh, union) /* 107 */ \
  X(sh, intersection) /* 108 */ \
  X(sh, rule) /* 109 */ \
  X(sh, TripleRule) /* 110 */ \
  X(sh, SPARQLRule) /* 111 */ \
  X(sh, subject) /* 112 */ \
  X(sh, predicate) /* 113 */ \
  X(sh, object) /* 114 */ \
  X(sh, construct) /* 115 */ \
  X(sh, condition) /* 116 */ \
  X(sh, ValidationReport) /* 117 */ \
  X(sh, ValidationResult) /* 118 */ \
  X(sh, conforms) /* 119 */ \
  X(sh, conformanceDisallows) /* 120 */ \
  X(sh, result) /* 121 */ \
  X(sh, focusNode) /* 122 */ \
  X(sh, value) /* 123 */ \
  X(sh, resultPath) /* 124 */ \
  X(sh, resultSeverity) /* 125 */ \
  X(sh, resultMessage) /* 126 */ \
  X(sh, sourceShape) /* 127 */ \
  X(sh, sourceConstraint) /* 128 */ \
  X(sh, sourceConstraintComponent) /* 129 */ \
  X(sh, detail) /* 130 */ \
  X(sh, shapesGraph) /* 131 */ \
  X(sh, entailment) /* 132 */ \
  X(sh, AndConstraintComponent) /* 133 */ \
  X(sh, ClassConstraintComponent) /* 134 */ \
  X(sh, ClosedConstraintComponent) /* 135 */ \
  X(sh, DatatypeConstraintComponent) /* 136 */ \
  X(sh, DisjointConstraintComponent) /* 137 */ \
  X(sh, EqualsConstraintComponent) /* 138 */ \
  X(sh, ExpressionConstraintComponent) /* 139 */ \
  X(sh, HasValueConstraintComponent) /* 140 */ \
  X(sh, InConstraintComponent) /* 141 */ \
  X(sh, LanguageInConstraintComponent) /* 142 */ \
  X(sh, LessThanConstraintComponent) /* 143 */ \
  X(sh, LessThanOrEqualsConstraintComponent) /* 144 */ \
  X(sh, MaxCountConstraintComponent) /* 145 */ \
  X(sh, MaxExclusiveConstraintComponent) /* 146 */ \
  X(sh, MaxInclusiveConstraintComponent) /* 147 */ \
  X(sh, MaxLengthConstraintComponent) /* 148 */ \
  X(sh, MaxListLengthConstraintComponent) /* 149 */ \
  X(sh, MemberShapeConstraintComponent) /* 150 */ \
  X(sh, MinCountConstraintComponent) /* 151 */ \
  X(sh, MinExclusiveConstraintComponent) /* 152 */ \
  X(sh, MinInclusiveConstraintComponent) /* 153 */ \
  X(sh, MinLengthConstraintComponent) /* 154 */ \
  X(sh, MinListLengthConstraintComponent) /* 155 */ \
  X(sh, NodeConstraintComponent) /* 156 */ \
  X(sh, NodeByExpressionConstraintComponent) /* 157 */ \
  X(sh, NodeKindConstraintComponent) /* 158 */ \
  X(sh, NotConstraintComponent) /* 159 */ \
  X(sh, OrConstraintComponent) /* 160 */ \
  X(sh, PatternConstraintComponent) /* 161 */ \
  X(sh, PropertyConstraintComponent) /* 162 */ \
  X(sh, QualifiedMaxCountConstraintComponent) /* 163 */ \
  X(sh, QualifiedMinCountConstraintComponent) /* 164 */ \
  X(sh, ReifierShapeConstraintComponent) /* 165 */ \
  X(sh, RootClassConstraintComponent) /* 166 */ \
  X(sh, SingleLineConstraintComponent) /* 167 */ \
  X(sh, SomeValueConstraintComponent) /* 168 */ \
  X(sh, SPARQLConstraintComponent) /* 169 */ \
  X(sh, SubsetOfConstraintComponent) /* 170 */ \
  X(sh, UniqueLangConstraintComponent) /* 171 */ \
  X(sh, UniqueMembersConstraintComponent) /* 172 */ \
  X(sh, UniqueValuesForConstraintComponent) /* 173 */ \
  X(sh, XoneConstraintComponent) /* 174 */ \
  X(rdf, type) /* 175 */ \
  X(rdf, first) /* 176 */ \
  X(rdf, rest) /* 177 */ \
  X(rdf, nil) /* 178 */ \
  X(rdf, List) /* 179 */ \
  X(rdf, langString) /* 180 */ \
  X(rdf, Property) /* 181 */ \
  X(rdf, subject) /* 182 */ \
  X(rdf, predicate) /* 183 */ \
  X(rdf, object) /* 184 */ \
  X(rdf, reifies) /* 185 */ \
  X(rdfs, subClassOf) /* 186 */ \
  X(rdfs, subPropertyOf) /* 187 */ \
  X(rdfs, Class) /* 188 */ \
  X(rdfs, Literal) /* 189 */ \
  X(rdfs, Resource) /* 190 */ \
  X(rdfs, domain) /* 191 */ \
  X(rdfs, range) /* 192 */ \
  X(rdfs, label) /* 193 */ \
  X(rdfs, comment) /* 194 */ \
  X(xsd, string) /* 195 */ \
  X(xsd, boolean) /* 196 */ \
  X(xsd, integer) /* 197 */ \
  X(xsd, decimal) /* 198 */ \
  X(xsd, float) /* 199 */ \
  X(xsd, double) /* 200 */ \
  X(xsd, date) /* 201 */ \
  X(xsd, dateTime) /* 202 */ \
  X(xsd, time) /* 203 */ \
  X(xsd, duration) /* 204 */ \
  X(xsd, anyURI) /* 205 */ \
  X(xsd, long) /* 206 */ \
  X(xsd, int) /* 207 */ \
  X(xsd, short) /* 208 */ \
  X(xsd, byte) /* 209 */ \
  X(xsd, nonNegativeInteger) /* 210 */ \
  X(xsd, positiveInteger) /* 211 */ \
  X(xsd, nonPositiveInteger) /* 212 */ \
  X(xsd, negativeInteger) /* 213 */ \
  X(xsd, unsignedLong) /* 214 */ \
  X(xsd, unsignedInt) /* 215 */ \
  X(xsd, unsignedShort) /* 216 */ \
  X(xsd, unsignedByte) /* 217 */ \
  X(owl, imports) /* 218 */ \
  X(owl, Class) /* 219 */ \
  X(mf, Manifest) /* 220 */ \
  X(mf, include) /* 221 */ \
  X(mf, entries) /* 222 */ \
  X(mf, action) /* 223 */ \
  X(mf, result) /* 224 */ \
  X(mf, status) /* 225 */ \
  X(mf, name) /* 226 */ \
  X(sht, Validate) /* 227 */ \
  X(sht, dataGraph) /* 228 */ \
  X(sht, shapesGraph) /* 229 */ \
  X(sht, approved) /* 230 */ \
  X(sht, proposed) /* 231 */ \
  X(sht, failure) /* 232 */

// clang-format on

inline constexpr size_t VOCABULARY_SIZE = 233;

// One TermId per fixed IRI, named prefix_localName (sh_NodeShape, rdf_type, ...).
struct Vocabulary {
// Every field defaults to NO_TERM, so a default-constructed Vocabulary holds no valid id; the
// defaulted == compares all fields.
#define SHACL_VOCAB_FIELD(prefix, local) TermId prefix##_##local = NO_TERM;
  SHACL_VOCABULARY(SHACL_VOCAB_FIELD)
#undef SHACL_VOCAB_FIELD
  friend bool operator==(const Vocabulary&, const Vocabulary&) = default;
};

// The IRI of each field, in field order.
inline constexpr std::array<std::string_view, VOCABULARY_SIZE> VOCABULARY_IRIS = {
#define SHACL_VOCAB_IRI(prefix, local) SHACL_VOCAB_NS_##prefix #local,
    SHACL_VOCABULARY(SHACL_VOCAB_IRI)
#undef SHACL_VOCAB_IRI
};

namespace vocabulary_detail {
// Each entry expands to "+1", so LISTED is 0 followed by one "+1" per entry.
#define SHACL_VOCAB_ONE(prefix, local) +1
inline constexpr size_t LISTED = 0 SHACL_VOCABULARY(SHACL_VOCAB_ONE);
#undef SHACL_VOCAB_ONE
}  // namespace vocabulary_detail
static_assert(vocabulary_detail::LISTED == VOCABULARY_SIZE, "the vocabulary has 233 IRIs");
// Confirms that the struct has no member or padding beyond the generated fields, one TermId per
// entry.
static_assert(sizeof(Vocabulary) == VOCABULARY_SIZE * sizeof(TermId));

// Interns the vocabulary's IRIs in field order. Called right after new_term_store, so
// field i holds TermId i and its text StringId i.
Vocabulary intern_vocabulary(TermStore& store);

// The fields in order (field i is vocabulary_ids(v)[i]).
std::array<TermId, VOCABULARY_SIZE> vocabulary_ids(const Vocabulary& vocabulary);

}  // namespace shacl
