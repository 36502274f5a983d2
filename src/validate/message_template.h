// Message templates of SPARQL-based constraints and components: {?name} and {$name}
// placeholders filled with the text of a solution's or a pre-bound variable's value.
//
//   SparqlMessageScope scope{&row, focus_text, shape_text};
//   TermId message = fill_message_template(store, template_id, [&](std::string_view name) {
//     return lookup_sparql_placeholder(scope, name);
//   });                      // the template itself when nothing was replaced
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "absl/functional/function_ref.h"
#include "lib/term/rdf_term.h"
#include "src/sparql/bindings.h"
#include "src/store/interner.h"

namespace shacl {

// Variable name -> the text that replaces its placeholder, or none to leave it as written.
using PlaceholderLookup = absl::FunctionRef<std::optional<std::string>(std::string_view)>;

// What the messages of one sh:sparql solution see: the solution, and the focus node and the
// shape node rendered once per focus node.
struct SparqlMessageScope {
  const SolutionRow& row;
  std::string_view this_text;
  std::string_view current_shape_text;
};

// What the messages of a custom component's violation see: the validator's first solution
// (none for an ASK validator) and the pre-bound variables ("this", "value", the parameters).
struct CustomMessageScope {
  const SolutionRow* first_row;
  std::span<const PreBinding> bindings;
};

// A filled message before it is interned: the new text with the template's datatype, language
// and direction (xsd:string for an IRI or blank-node template).
struct MessageLiteral {
  std::string text;
  std::string datatype;
  std::optional<std::string> language;
  std::optional<Direction> direction;
};

// The template with every placeholder the lookup answers replaced; none when nothing was.
std::optional<MessageLiteral> filled_message(const TermStore& store, TermId message_template,
                                             PlaceholderLookup lookup);
TermId intern_message(TermStore& store, const MessageLiteral& message);

// The template with every placeholder the lookup answers replaced. Nothing replaced: the
// template itself. Otherwise the filled message, interned.
TermId fill_message_template(TermStore& store, TermId message_template, PlaceholderLookup lookup);

// A term as message text: an IRI without brackets, "_:" and the label for a blank node, the
// lexical form of a literal, the N-Triples form of a triple term.
std::string render_message_term(const rdf::RdfTerm& term);

// A solution, or the pre-bound values, as placeholders read them: the message text of the
// term bound to a name, or none.
using BoundText = absl::FunctionRef<std::optional<std::string>(std::string_view)>;

// lookup_sparql_placeholder and lookup_custom_placeholder over solutions read by name.
std::optional<std::string> lookup_sparql_placeholder(BoundText row, std::string_view this_text,
                                                     std::string_view current_shape_text,
                                                     std::string_view name);
std::optional<std::string> lookup_custom_placeholder(BoundText first_row, BoundText bindings,
                                                     std::string_view name);

// The row's value of `name`; else the pre-rendered focus node for "this" and shape node for
// "currentShape"; else none.
std::optional<std::string> lookup_sparql_placeholder(const SparqlMessageScope& scope,
                                                     std::string_view name);

// The first row's value of `name`; else the first pre-bound value of that name; else none.
std::optional<std::string> lookup_custom_placeholder(const CustomMessageScope& scope,
                                                     std::string_view name);

}  // namespace shacl
