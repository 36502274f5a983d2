// TextPool, the sort of a TextGraph by N-Triples line, and terms read back from their texts.
#include "lib/term/text_graph.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "absl/hash/hash.h"
#include "lib/term/ntriples_text.h"
#include "lib/util/shrink.h"
#include "lib/util/utf8.h"

namespace rdf {
namespace {

// Characters are kept in blocks of this many bytes; a longer text gets a block of its own.
constexpr size_t BLOCK_BYTES = size_t{1} << 16;

// True when the line of triple a sorts before that of triple b, comparing the texts in place of
// the joined lines "s p o".
bool line_less(const TextPool& texts, const TextTriple& a, const TextTriple& b) {
  // Splits a triple's line into five pieces, so no joined string is ever built; the ids index the
  // pool.
  auto segments = [&](const TextTriple& t) {
    return std::array<std::string_view, 5>{texts[t.subject], " ", texts[t.predicate], " ",
                                           texts[t.object]};
  };
  // Equal leading terms are equal leading segments: the comparison starts after them.
  size_t i = 0;
  // Skipping starts at piece 2 after an equal subject, and at piece 4 after an equal subject and
  // predicate; the space after each equal term is equal too.
  if (a.subject == b.subject) {
    i = 2;
    if (a.predicate == b.predicate) {
      if (a.object == b.object) return false;
      i = 4;
    }
  }
  const std::array<std::string_view, 5> x = segments(a), y = segments(b);
  // j starts where i does because both lines skipped the same pieces.
  size_t j = i, p = 0, q = 0;  // segment and offset in x and in y
  while (true) {
    while (i < x.size() && p == x[i].size()) ++i, p = 0;
    while (j < y.size() && q == y[j].size()) ++j, q = 0;
    // Once either line runs out, a sorts first only when it ran out and b did not, which makes a a
    // proper prefix of b; both running out means the lines are equal, which is not less.
    if (i == x.size() || j == y.size()) return i == x.size() && j != y.size();
    // Compares the longest run that both current pieces still hold, so pieces of unequal length
    // line up; for subjects <a> and <ab>, the three bytes <a> and <ab differ at '>' against 'b',
    // so a sorts first.
    const size_t n = std::min(x[i].size() - p, y[j].size() - q);
    // string_view compare goes through char_traits<char>, which orders bytes as unsigned char.
    if (int c = x[i].substr(p, n).compare(y[j].substr(q, n)); c != 0) return c < 0;
    p += n;
    q += n;
  }
}

[[noreturn]] void unreadable(std::string_view text) {
  throw std::logic_error("not an N-Triples term text: " + std::string(text.substr(0, 80)));
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The lexical form inside the quotes of `text` (from position 1), unescaped; `end` is left at
// the closing quote.
std::string unescape_lexical(std::string_view text, size_t& end) {
  std::string out;
  // run marks the first byte not yet copied, so plain bytes are appended in one stretch at each
  // escape and at the closing quote.
  size_t i = 1, run = 1;
  for (; i < text.size() && text[i] != '"'; ++i) {
    if (text[i] != '\\') continue;
    out.append(text.data() + run, i - run);
    // A backslash as the last byte has no escape letter after it.
    if (i + 1 >= text.size()) unreadable(text);
    const char c = text[++i];
    switch (c) {
      case 'b':
        out += '\b';
        break;
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'f':
        out += '\f';
        break;
      case 'r':
        out += '\r';
        break;
      case '"':
      case '\\':
        out += c;
        break;
      case 'u': {
        uint32_t code = 0;
        for (int k = 0; k < 4; ++k) {
          const int h = i + 1 < text.size() ? hex_value(text[++i]) : -1;
          if (h < 0) unreadable(text);
          code = code * 16 + static_cast<uint32_t>(h);
        }
        utf8::append(out, code);
        break;
      }
      default:
        unreadable(text);
    }
    run = i + 1;
  }
  if (i >= text.size()) unreadable(text);
  out.append(text.data() + run, i - run);
  end = i;
  return out;
}

}  // namespace

TextPool::TextPool()
    : store_(std::make_unique<Store>()), ids_(0, TextHash{store_.get()}, TextEq{store_.get()}) {}

size_t TextPool::TextHash::operator()(uint32_t id) const {
  const Span& s = store->spans[id];
  return (*this)(std::string_view(s.data, s.size));
}

size_t TextPool::TextHash::operator()(std::string_view text) const { return absl::HashOf(text); }

bool TextPool::TextEq::operator()(uint32_t a, std::string_view b) const {
  const Span& s = store->spans[a];
  return std::string_view(s.data, s.size) == b;
}

std::string_view TextPool::stored(std::string_view text) {
  Store& s = *store_;
  // A new block is opened when there is none or the last one has too little room; that leftover
  // room stays unused and older blocks are kept, so every earlier span still points at its bytes.
  if (s.blocks.empty() || s.block_size - s.block_used < text.size()) {
    const size_t size = std::max(BLOCK_BYTES, text.size());
    // Reserving first means the push_back after the allocation cannot throw, so the new block
    // cannot be lost between the two steps.
    s.blocks.reserve(s.blocks.size() + 1);
    s.blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
    s.block_used = 0;
    s.block_size = size;
  }
  char* at = s.blocks.back().get() + s.block_used;
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  s.block_used += text.size();
  return {at, text.size()};
}

uint32_t TextPool::intern(std::string_view text) {
  if (ids_.empty() && !store_->spans.empty()) {
    // The table was dropped: build it again, whole before it replaces the empty one.
    HashSet<uint32_t, TextHash, TextEq> ids(0, TextHash{store_.get()}, TextEq{store_.get()});
    for (uint32_t id = 0; id < store_->spans.size(); ++id) ids.insert(id);
    ids_ = std::move(ids);
  }
  // The transparent functors look the text up as a string_view, without copying it.
  if (auto it = ids_.find(text); it != ids_.end()) return *it;
  const uint32_t id = push(text);
  try {
    ids_.insert(id);
  } catch (...) {
    // If the table insert throws, the span just pushed is removed, so no id exists that the table
    // lacks; its bytes stay taken in the block.
    store_->spans.pop_back();
    throw;
  }
  return id;
}

uint32_t TextPool::add_new(std::string_view text) {
  const uint32_t id = push(text);
  // A table that misses this text would answer wrongly: it is built again on the next intern.
  if (!ids_.empty()) ids_.clear();
  return id;
}

uint32_t TextPool::push(std::string_view text) {
  // Ids and span sizes are 32-bit, so a further text or a longer text could not be numbered.
  if (text.size() > UINT32_MAX || store_->spans.size() >= UINT32_MAX) {
    throw std::length_error("too many texts");
  }
  std::vector<Span>& spans = store_->spans;
  // Growing the span vector before the bytes are stored means push_back below cannot throw after
  // they are copied.
  if (spans.size() == spans.capacity()) spans.reserve(std::max<size_t>(16, 2 * spans.size()));
  const std::string_view kept = stored(text);
  const uint32_t id = static_cast<uint32_t>(spans.size());
  spans.push_back({kept.data(), static_cast<uint32_t>(kept.size())});
  return id;
}

void TextPool::reserve(size_t count) { store_->spans.reserve(count); }

void TextPool::shrink() {
  // Assigning a fresh empty table releases the old one's array; intern then finds it empty and
  // rebuilds it.
  ids_ = HashSet<uint32_t, TextHash, TextEq>(0, TextHash{store_.get()}, TextEq{store_.get()});
  shrink_exactly(store_->spans);
}

RdfTerm flat_term_from_ntriples(std::string_view text) {
  if (text.size() >= 2 && text.front() == '<' && text.back() == '>') {
    // The text between the angle brackets is taken as written, with nothing unescaped.
    return make_iri(std::string(text.substr(1, text.size() - 2)));
  }
  if (text.starts_with("_:")) return make_blank(std::string(text.substr(2)));
  if (!text.starts_with('"')) unreadable(text);
  size_t end = 0;
  std::string lexical = unescape_lexical(text, end);
  // What follows the closing quote picks the form: nothing, ^^<datatype>, or @language with an
  // optional --ltr or --rtl.
  std::string_view rest = text.substr(end + 1);
  if (rest.empty()) return make_simple_literal(std::move(lexical));
  if (rest.starts_with("^^<") && rest.ends_with('>')) {
    return make_typed_literal(std::move(lexical), std::string(rest.substr(3, rest.size() - 4)));
  }
  if (!rest.starts_with('@')) unreadable(text);
  rest.remove_prefix(1);
  // Direction suffixes are tried first, so @ar--rtl gives language ar and direction Rtl, while @en
  // falls through to a plain language tag.
  for (auto [suffix, direction] : {std::pair{std::string_view("--ltr"), Direction::Ltr},
                                   std::pair{std::string_view("--rtl"), Direction::Rtl}}) {
    if (rest.ends_with(suffix)) {
      return make_dir_literal(std::move(lexical),
                              std::string(rest.substr(0, rest.size() - suffix.size())), direction);
    }
  }
  return make_lang_literal(std::move(lexical), std::string(rest));
}

RdfTerm TextGraph::term(uint32_t id) const {
  // Triple terms come from the map because flat_term_from_ntriples reads back only IRIs, blank
  // nodes and literals.
  if (auto it = triple_terms.find(id); it != triple_terms.end()) return it->second;
  return flat_term_from_ntriples(texts[id]);
}

RdfTriple TextGraph::triple(size_t i) const {
  const TextTriple& t = triples[i];
  return {term(t.subject), term(t.predicate), term(t.object)};
}

uint32_t TextGraphBuilder::term(const RdfTerm& term) {
  scratch_.clear();
  append_ntriples_text(scratch_, term);
  const uint32_t id = graph_.texts.intern(scratch_);
  // A triple term's text is mapped to the first term seen with it; later equal texts add nothing.
  if (term.is_triple() && !graph_.triple_terms.contains(id)) graph_.triple_terms.emplace(id, term);
  return id;
}

void TextGraphBuilder::insert(const RdfTriple& triple) {
  const TextTriple t{term(triple.subject), term(triple.predicate), term(triple.object)};
  std::vector<TextTriple>& triples = graph_.triples;
  if (triples.size() == triples.capacity()) {
    triples.reserve(std::max<size_t>(16, 2 * triples.size()));
  }
  triples.push_back(t);
}

TextGraph TextGraphBuilder::finish() && {
  std::vector<TextTriple>& triples = graph_.triples;
  const TextPool& texts = graph_.texts;
  // Sorting puts triples with the same three ids next to each other, which std::unique needs in
  // order to drop all but the first.
  std::sort(triples.begin(), triples.end(),
            [&](const TextTriple& a, const TextTriple& b) { return line_less(texts, a, b); });
  triples.erase(std::unique(triples.begin(), triples.end()), triples.end());
  shrink_exactly(triples);
  // The pool's lookup table is dropped once the triples are final; the rvalue qualifier means the
  // builder is spent after this call.
  graph_.texts.shrink();
  return std::move(graph_);
}

TextGraph text_graph(const RdfGraph& graph) {
  TextGraphBuilder builder;
  for (const RdfTriple& t : graph.triples()) builder.insert(t);
  return std::move(builder).finish();
}

RdfGraph to_rdf_graph(const TextGraph& graph) {
  RdfGraph out;
  // Reserving the full count means inserting moves nothing; the triples go in in the text graph's
  // sorted order, which triples() then yields.
  out.reserve(graph.size());
  for (size_t i = 0; i < graph.size(); ++i) out.insert(graph.triple(i));
  return out;
}

}  // namespace rdf
