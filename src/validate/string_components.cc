// sh:minLength, sh:maxLength, sh:pattern, sh:singleLine, sh:languageIn and sh:uniqueLang.
#include <optional>
#include <string_view>

#include "absl/container/inlined_vector.h"
#include "lib/regex/regex.h"
#include "lib/term/language_tag.h"
#include "lib/util/str_cat.h"
#include "src/store/node_name.h"
#include "src/store/term_export.h"
#include "src/validate/components.h"

namespace shacl {
namespace {

// Unicode scalar values of UTF-8 text: the bytes that are not continuation bytes.
uint64_t character_count(std::string_view text) {
  uint64_t n = 0;
  // Counts every byte except UTF-8 continuation bytes (top bits 10), so each encoded character
  // counts once: "héllo" is six bytes, é gives 0xC3 (counted) and 0xA9 (skipped), so the result is
  // 5.
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// The text a length or pattern is tested on: none for blank nodes and triple terms.
std::optional<std::string_view> lexical_text(const TermStore& store, TermId v) {
  const Term& term = term_record(store, v);
  if (term.is_blank() || term.is_triple()) return std::nullopt;
  return string_text(store, term.ref);
}

template <typename Fails>
void check_length(const ConstraintCall& call, TermId component, Fails fails) {
  const TermStore& store = call.terms();
  // The lambda answers true when the value passes, and a value without lexical text never passes,
  // so blank nodes and triple terms are reported by both sh:minLength and sh:maxLength.
  check_each_value<Reads::Text>(call, component, [&](TermId v) {
    std::optional<std::string_view> text = lexical_text(store, v);
    return text && !fails(character_count(*text));
  });
}

}  // namespace

Outcome evaluate_component(const ConstraintCall& call, const constraint::MinLength& c) {
  // A value fails when its character count is below c.length: with length 3, "ab" (2) fails and
  // "abc" (3) passes.
  check_length(call, call.vocab().sh_MinLengthConstraintComponent,
               [&](uint64_t n) { return n < c.length; });
  return {};
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::MaxLength& c) {
  // A value fails when its character count exceeds c.length, so a count equal to the limit passes.
  check_length(call, call.vocab().sh_MaxLengthConstraintComponent,
               [&](uint64_t n) { return n > c.length; });
  return {};
}

// The expression to match with on this thread: the shared one, or the context's own copy.
const rdf::regex::Regex& regex_for(ValidationContext& context, const rdf::regex::Regex& shared) {
  if (!context.copy_regexes) return shared;
  // operator[] adds an empty slot keyed by the shared expression's address on first use, and the
  // next step fills it, so a context makes at most one copy per expression and reuses it.
  std::shared_ptr<const rdf::regex::Regex>& copy = context.regex_copies[&shared];
  if (!copy) copy = rdf::regex::private_copy(shared);
  return *copy;
}

// A search that reached the match limit ends the run: its verdict would be a guess.
Error pattern_limit_error(const ConstraintCall& call, const rdf::regex::Regex& regex, TermId value,
                          const rdf::Error& reason) {
  const TermStore& store = call.terms();
  return Error::invalid_shapes(rdf::str_cat(
      "sh:pattern ", rdf::ntriples_text(rdf::make_simple_literal(regex.pattern)), " of shape ",
      shapes_node_name(call.config.shapes_graph, store, call.shape.node), " on the value ",
      rdf::ntriples_text(export_term(store, value)), ": ", reason.message()));
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::Pattern& c) {
  const TermStore& store = call.terms();
  // The expression is resolved once per call, before the loop, so every value of this constraint
  // is searched with the same copy.
  const rdf::regex::Regex* regex = c.regex ? &regex_for(call.context, *c.regex) : nullptr;
  std::optional<Error> error;
  check_each_value<Reads::Text>(call, call.vocab().sh_PatternConstraintComponent, [&](TermId v) {
    std::optional<std::string_view> text = lexical_text(store, v);
    if (!text || !regex) return false;
    if (error) return true;  // the run fails; what is recorded after the error is dropped
    std::expected<bool, rdf::Error> found = rdf::regex::search(*regex, *text);
    // A completed search decides the value; only a search that returns an error reaches the next
    // step.
    if (found) return *found;
    // Only the first failed search is kept; later values return true without searching, and the
    // stored error becomes the call's outcome at the end.
    error = pattern_limit_error(call, *regex, v, found.error());
    return true;
  });
  if (error) return std::unexpected(std::move(*error));
  return {};
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::SingleLine&) {
  const TermStore& store = call.terms();
  check_each_value<Reads::Text>(call, call.vocab().sh_SingleLineConstraintComponent, [&](TermId v) {
    std::optional<std::string_view> text = term_text(store, v);
    // A value fails when it has no text, or when its text holds a line feed, vertical tab, form
    // feed or carriage return.
    return text && text->find_first_of("\n\v\f\r") == std::string_view::npos;
  });
  return {};
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::LanguageIn& c) {
  const TermStore& store = call.terms();
  const TermId component = call.vocab().sh_LanguageInConstraintComponent;
  check_each_value<Reads::Record>(call, component, [&](TermId v) {
    const Term& term = term_record(store, v);
    // Only language-tagged literals can pass; IRIs, blank nodes and untagged literals fail.
    if (!term.is_literal() || !term.has_language()) return false;
    std::string_view tag = string_text(store, term.language);
    for (TermId member : c.languages) {
      std::optional<std::string_view> range = term_text(store, member);
      // The value passes on the first listed range that matches its tag; members without text are
      // skipped, and an empty list fails every tagged literal.
      if (range && rdf::language_matches(tag, *range)) return true;
    }
    return false;
  });
  return {};
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::UniqueLang&) {
  const TermStore& store = call.terms();
  const ValueSet& set = call.values;
  struct Key {
    StringId tag;
    std::optional<Direction> direction;
    bool operator==(const Key&) const = default;
  };
  absl::InlinedVector<Key, 8> seen;
  absl::InlinedVector<Key, 8> reported;
  for (size_t i = 0; i < set.size(); ++i) {
    // Keys are tracked per focus node, so the same tag on two different focus nodes is no clash.
    seen.clear();
    reported.clear();
    for (TermId v : set.row(i)) {
      const Term& term = term_record(store, v);
      if (!term.is_literal() || !term.has_language()) continue;
      if (string_text(store, term.language).empty()) continue;
      // Equal texts share one StringId, so ids compare tags byte for byte.
      const Key key{term.language, term.direction};
      // The key pairs tag and direction, so an "en" value with a direction and an "en" value
      // without one are different keys.
      if (std::find(seen.begin(), seen.end(), key) == seen.end()) {
        seen.push_back(key);
      } else if (std::find(reported.begin(), reported.end(), key) == reported.end()) {
        reported.push_back(key);
        // One result per duplicated key: values "a"@en, "b"@en, "c"@en give one result, and adding
        // "d"@de, "e"@de gives a second result for the same focus node.
        call.focus_result(i, call.vocab().sh_UniqueLangConstraintComponent);
      }
    }
  }
  return {};
}

}  // namespace shacl
