// Filling {?name} / {$name} placeholders in SPARQL message templates.
#include "src/validate/message_template.h"

#include "lib/term/ntriples_text.h"
#include "src/store/term_export.h"

namespace shacl {

// Returns nullopt unless at least one placeholder was replaced, so fill_message_template then
// keeps the template term itself.
std::optional<MessageLiteral> filled_message(const TermStore& store, TermId message_template,
                                             PlaceholderLookup lookup) {
  std::optional<std::string_view> text = term_text(store, message_template);
  // A template with no text, or text without '{', cannot hold a placeholder.
  if (!text || text->find('{') == std::string_view::npos) return std::nullopt;
  std::string_view in = *text;
  std::string out;
  bool replaced = false;
  size_t pos = 0;
  while (pos < in.size()) {
    size_t open = in.find('{', pos);
    if (open == std::string_view::npos) {
      out.append(in.substr(pos));
      break;
    }
    out.append(in.substr(pos, open - pos));
    size_t close = std::string_view::npos;
    // Only "{?" or "{$" opens a placeholder, and the name runs to the next '}'.
    if (open + 1 < in.size() && (in[open + 1] == '?' || in[open + 1] == '$')) {
      close = in.find('}', open + 2);
    }
    // An unclosed "{?" or an empty name "{?}" is kept as text: only the '{' is emitted and the
    // scan resumes after it, so "{{?a}" emits "{" and then fills "{?a}".
    if (close == std::string_view::npos || close == open + 2) {
      out.push_back('{');  // not a placeholder: a later '{' may still open one
      pos = open + 1;
      continue;
    }
    std::string_view name = in.substr(open + 2, close - open - 2);
    if (std::optional<std::string> value = lookup(name)) {
      out.append(*value);
      replaced = true;
    } else {
      // A name the lookup does not know is copied verbatim with its braces and does not count as a
      // replacement.
      out.append(in.substr(open, close - open + 1));
    }
    pos = close + 1;
  }
  if (!replaced) return std::nullopt;

  const Term& t = term_record(store, message_template);
  // A literal template passes its datatype, language and direction to the message; any other
  // template term gives a plain xsd:string.
  MessageLiteral message{std::move(out), std::string(rdf::XSD_STRING), std::nullopt, std::nullopt};
  if (t.is_literal()) {
    message.datatype = string_text(store, term_record(store, t.datatype).text());
    if (t.has_language()) message.language = std::string(string_text(store, t.language));
    message.direction = t.direction;
  }
  return message;
}

TermId intern_message(TermStore& store, const MessageLiteral& message) {
  std::optional<std::string_view> language;
  if (message.language) language = *message.language;
  return intern_literal(store, message.text, message.datatype, language, message.direction);
}

TermId fill_message_template(TermStore& store, TermId message_template, PlaceholderLookup lookup) {
  std::optional<MessageLiteral> message = filled_message(store, message_template, lookup);
  return message ? intern_message(store, *message) : message_template;
}

std::string render_message_term(const rdf::RdfTerm& term) {
  // IRIs are rendered without angle brackets and literals by their lexical form alone, dropping
  // datatype and language.
  if (term.is_iri()) return term.iri().text;
  if (term.is_blank()) return "_:" + term.blank().label;
  if (term.is_literal()) return term.literal().lexical;
  return rdf::ntriples_text(term);  // "<<( s p o )>>" with each part in N-Triples form
}

std::optional<std::string> lookup_sparql_placeholder(BoundText row, std::string_view this_text,
                                                     std::string_view current_shape_text,
                                                     std::string_view name) {
  // A binding of the row wins over the built-in names, so a row that binds ?this overrides
  // `this_text`.
  if (std::optional<std::string> text = row(name)) return text;
  if (name == "this") return std::string(this_text);
  if (name == "currentShape") return std::string(current_shape_text);
  return std::nullopt;
}

std::optional<std::string> lookup_custom_placeholder(BoundText first_row, BoundText bindings,
                                                     std::string_view name) {
  // The first row of the results is asked before the component's parameter bindings.
  if (std::optional<std::string> text = first_row(name)) return text;
  return bindings(name);
}

std::optional<std::string> lookup_sparql_placeholder(const SparqlMessageScope& scope,
                                                     std::string_view name) {
  return lookup_sparql_placeholder(
      [&](std::string_view n) -> std::optional<std::string> {
        if (const rdf::RdfTerm* bound = row_binding(scope.row, n)) {
          return render_message_term(*bound);
        }
        return std::nullopt;
      },
      scope.this_text, scope.current_shape_text, name);
}

std::optional<std::string> lookup_custom_placeholder(const CustomMessageScope& scope,
                                                     std::string_view name) {
  return lookup_custom_placeholder(
      [&](std::string_view n) -> std::optional<std::string> {
        // Without a first row, only the parameter bindings can answer.
        if (scope.first_row == nullptr) return std::nullopt;
        if (const rdf::RdfTerm* bound = row_binding(*scope.first_row, n)) {
          return render_message_term(*bound);
        }
        return std::nullopt;
      },
      [&](std::string_view n) -> std::optional<std::string> {
        if (std::optional<rdf::RdfTerm> value = lookup_binding(scope.bindings, n)) {
          return render_message_term(*value);
        }
        return std::nullopt;
      },
      name);
}

}  // namespace shacl
