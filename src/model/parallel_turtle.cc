// Parallel Turtle: statement scan, chunk plan, and the choice between the two roads.
#include "src/model/parallel_turtle.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <string>
#include <thread>

#include "src/model/loader.h"
#include "src/model/turtle_pieces.h"

namespace shacl {
namespace {

// The bytes that split_turtle_statements acts on once a statement's first token is met.
constexpr std::array<bool, 256> make_scan_special() {
  // Marks brackets, quotes, the comment sign, IRI angles, backslash and dot; every other byte is
  // skipped in bulk once a statement has begun.
  std::array<bool, 256> t{};
  for (char c : std::string_view("()[]\"'#<>\\.")) t[static_cast<unsigned char>(c)] = true;
  return t;
}
constexpr std::array<bool, 256> SCAN_SPECIAL = make_scan_special();

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Matches `word` case-insensitively at `i` and demands one more byte that is white space, so a
// longer word or a keyword at the very end of the text does not count; `word` itself must be lower
// case.
bool keyword_at(std::string_view text, size_t i, std::string_view word) {
  if (text.size() - i < word.size() + 1) return false;
  for (size_t k = 0; k < word.size(); ++k) {
    char c = text[i + k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[k]) return false;
  }
  return is_space(text[i + word.size()]);
}

size_t skip_spaces(std::string_view text, size_t i) {
  while (i < text.size() && is_space(text[i])) ++i;
  return i;
}

// The end of an IRI '<...>' starting at `i`, or npos.
size_t iri_end(std::string_view text, size_t i) {
  // There is no escape handling: the first '>' after the '<' closes the IRI, and a missing one
  // gives npos.
  if (i >= text.size() || text[i] != '<') return std::string_view::npos;
  size_t close = text.find('>', i + 1);
  return close == std::string_view::npos ? close : close + 1;
}

// A SPARQL-style directive at `i` (keyword, white space, name, IRI; or VERSION
// and a short string): where it ends, or npos when the text there is not one.
size_t sparql_directive_end(std::string_view text, size_t i) {
  if (keyword_at(text, i, "prefix")) {
    // The prefix name runs up to ':'; meeting white space or '<' first means the text is no SPARQL
    // PREFIX; "PREFIX ex: <a>" ends just after '>'.
    size_t p = skip_spaces(text, i + 6);
    while (p < text.size() && text[p] != ':' && !is_space(text[p]) && text[p] != '<') ++p;
    if (p >= text.size() || text[p] != ':') return std::string_view::npos;
    return iri_end(text, skip_spaces(text, p + 1));
  }
  if (keyword_at(text, i, "base")) return iri_end(text, skip_spaces(text, i + 4));
  if (keyword_at(text, i, "version")) {
    size_t p = skip_spaces(text, i + 7);
    if (p >= text.size() || (text[p] != '"' && text[p] != '\'')) return std::string_view::npos;
    // Looks for the same quote character that opened the string; a newline, carriage return or
    // backslash before it rejects the directive.
    size_t close = text.find_first_of(std::string_view(&text[p], 1), p + 1);
    size_t newline = text.find_first_of("\n\r\\", p + 1);
    if (close == std::string_view::npos || newline < close) return std::string_view::npos;
    return close + 1;
  }
  return std::string_view::npos;
}

// The end of a string whose first quote is at `i`, or npos when it never ends.
size_t string_end(std::string_view text, size_t i) {
  char q = text[i];
  // Three equal quotes open a long string; two quotes followed by another byte are an empty short
  // string, which the loop closes at i + 2.
  size_t delimiter = text.size() - i >= 3 && text[i + 1] == q && text[i + 2] == q ? 3 : 1;
  size_t j = i + delimiter;
  while (j < text.size()) {
    if (text[j] == '\\') {
      // An escape skips the backslash and the byte after it, so an escaped quote never closes the
      // string.
      j += 2;
    } else if (text.size() - j < delimiter) {
      ++j;
    } else if (text[j] == q && (delimiter == 1 || (text[j + 1] == q && text[j + 2] == q))) {
      return j + delimiter;
    } else {
      ++j;
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::optional<StatementSplit> split_turtle_statements(std::string_view text) {
  StatementSplit split;
  const size_t n = text.size();
  size_t i = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  int32_t depth = 0;
  size_t statement_start = 0;
  bool token_seen = false;  // the current statement's first token has been met
  bool directive = false;   // ... and it makes the statement a directive

  // Records a statement ending just before `end`; false for a directive after data.
  auto finish = [&](size_t end) {
    if (directive) {
      // Directives are allowed only before the first data statement; one after it makes the whole
      // split fail.
      if (split.saw_data) return false;
    } else if (!split.saw_data) {
      split.prologue_end = statement_start;
      split.saw_data = true;
    }
    split.ends.push_back(end);
    statement_start = end;
    depth = 0;
    token_seen = false;
    directive = false;
    return true;
  };

  while (i < n) {
    if (token_seen) {
      // Skip the bytes that play no part in the scan.
      while (i < n && !SCAN_SPECIAL[static_cast<unsigned char>(text[i])]) ++i;
      if (i == n) break;
    }
    char c = text[i];
    // The first token decides the statement kind: '@' marks a Turtle directive that its later '.'
    // ends, while a SPARQL directive ends at its IRI or string and is recorded right away.
    if (!token_seen && !is_space(c) && c != '#') {
      token_seen = true;
      directive = c == '@';
      size_t end = sparql_directive_end(text, i);
      if (end != std::string_view::npos) {
        directive = true;
        if (!finish(end)) return std::nullopt;
        i = end;
        continue;
      }
    }
    switch (c) {
      case '(':
      case '[':
        ++depth;
        ++i;
        break;
      case ')':
      case ']':
        --depth;
        ++i;
        break;
      case '"':
      case '\'':
        i = string_end(text, i);
        // An unterminated string stops the scan and returns the statements recorded so far; an
        // unclosed IRI or a comment with no newline does the same.
        if (i == std::string_view::npos) return split;
        break;
      case '#': {
        size_t newline = text.find('\n', i);
        if (newline == std::string_view::npos) return split;
        i = newline;
        break;
      }
      case '<':
        if (i + 1 < n && text[i + 1] == '<') {
          ++depth;  // '<<' opens a reified triple or a triple term
          i += 2;
        } else {
          i = iri_end(text, i);
          if (i == std::string_view::npos) return split;
        }
        break;
      case '>':
        if (i + 1 < n && text[i + 1] == '>') {
          --depth;  // '>>' closes one
          i += 2;
        } else {
          ++i;
        }
        break;
      case '\\':
        i += 2;
        break;
      case '.':
        // A dot ends a statement only outside brackets and triple terms and only when white space
        // or the end of text follows, so the dot in 1.5 or a:b.c does not.
        if (depth == 0 && (i + 1 == n || is_space(text[i + 1]))) {
          if (!finish(i + 1)) return std::nullopt;
        }
        ++i;
        break;
      default:
        ++i;
    }
  }
  return split;
}

// Cuts the data after the prologue into chunks, each ending at the first statement end at or after
// an even share of the body; length 1000, prologue_end 100 and 3 threads give targets 400 and 700.
// A target with no later end, or with the same end as the previous cut, is dropped, and with no
// cut at all the result is empty.
std::vector<TurtleChunk> plan_turtle_chunks(size_t length, size_t prologue_end,
                                            std::span<const size_t> ends, unsigned threads) {
  std::vector<TurtleChunk> chunks;
  uint64_t body = length - prologue_end;
  size_t previous = prologue_end;
  for (unsigned i = 1; i < threads; ++i) {
    uint64_t target = prologue_end + i * body / threads;
    auto cut = std::lower_bound(ends.begin(), ends.end(), target);
    if (cut == ends.end() || *cut <= previous) continue;
    chunks.push_back({previous, *cut});
    previous = *cut;
  }
  if (chunks.empty()) return chunks;
  chunks.push_back({previous, length});
  return chunks;
}

// Prefers the number of CPUs this process may run on; hardware_concurrency may return 0, which the
// caller treats like one thread.
unsigned available_threads() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  return std::thread::hardware_concurrency();
}

std::expected<void, Error> load_turtle_text(std::string_view text, std::string_view base_iri,
                                            uint32_t blank_scope, TermStore& store,
                                            std::vector<Triple>& triples) {
  return load_turtle_text(text, base_iri, blank_scope, store, triples, available_threads());
}

std::expected<void, Error> load_turtle_text(std::string_view text, std::string_view base_iri,
                                            uint32_t blank_scope, TermStore& store,
                                            std::vector<Triple>& triples, unsigned threads) {
  auto one_thread = [&] {
    return parse_text(text, RdfFormat::Turtle, base_iri, blank_scope, store, triples);
  };
  // Fewer than two threads or short text go straight to the single-threaded parser.
  if (threads < 2 || text.size() < PARALLEL_PARSE_MIN_BYTES) return one_thread();
  // Any "_:" in the text, even inside a string, IRI or comment, sends the whole text to one
  // thread.
  if (text.find("_:") != std::string_view::npos) return one_thread();
  auto split = split_turtle_statements(text);
  // A failed split, text with only directives, or too few statements for each thread to get
  // MIN_STATEMENTS_PER_THREAD also stays on one thread.
  if (!split || !split->saw_data || split->ends.size() < MIN_STATEMENTS_PER_THREAD * threads) {
    return one_thread();
  }
  auto chunks = plan_turtle_chunks(text.size(), split->prologue_end, split->ends, threads);
  if (chunks.empty()) return one_thread();
  auto pieces = plan_turtle_pieces(chunks, split->ends);
  auto loaded = load_turtle_pieces(text, text.substr(0, split->prologue_end), chunks, pieces,
                                   base_iri, blank_scope, store, triples, threads);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  // OneThread from the pieces road means parse_text parses the whole text again from the start.
  if (*loaded == PiecesOutcome::OneThread) return one_thread();
  return {};
}

}  // namespace shacl
