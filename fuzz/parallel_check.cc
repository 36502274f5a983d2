// The parallel loading roads against the one-thread ones.
#include "fuzz/parallel_check.h"

#include <cstddef>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "lib/io/reader.h"
#include "lib/util/str_cat.h"
#include "lib/util/utf8.h"
#include "src/load/loader.h"
#include "src/load/parallel/parallel_lines.h"
#include "src/load/parallel/turtle_pieces.h"
#include "src/store/interner.h"
#include "src/store/vocabulary.h"

namespace fuzz {

namespace {

struct Load {
  shacl::TermStore store = shacl::new_term_store();
  std::vector<shacl::Triple> triples;
  Load() { shacl::intern_vocabulary(store); }
};

// Threads and piece size from the input's length, so that a run is repeatable: 2 to 4
// threads, pieces of 1 to 64 bytes (a piece then holds one statement or a few).
unsigned threads_for(std::string_view text) { return 2 + text.size() % 3; }
size_t piece_bytes_for(std::string_view text) { return 1 + text.size() % 64; }

// A stored text without the "{scope}:" that starts a blank node's label.
std::string_view without_scope(std::string_view label) { return label.substr(label.find(':') + 1); }

// The same records, texts (blank labels compared without scope), triples and blank-node keys
// (the labels a parser generates, "-1" and on, compared as one).
void check_same_store(const Load& one, const Load& other, std::string_view road) {
  const shacl::TermStore &a = one.store, &b = other.store;
  check(one.triples == other.triples, rdf::str_cat(road, ": other triples"));
  check(shacl::term_count(a) == shacl::term_count(b), rdf::str_cat(road, ": other term count"));
  check(shacl::string_count(a) == shacl::string_count(b),
        rdf::str_cat(road, ": other string count"));
  std::vector<bool> label(shacl::string_count(a), false);
  for (shacl::TermId id = 0; id < shacl::term_count(a); ++id) {
    const shacl::Term &x = shacl::term_record(a, id), &y = shacl::term_record(b, id);
    check(x.kind == y.kind && x.ref == y.ref && x.datatype == y.datatype &&
              x.language == y.language && x.direction == y.direction,
          rdf::str_cat(road, ": other record for term ", id));
    if (x.is_blank()) label[x.label()] = true;
  }
  for (shacl::StringId id = 0; id < shacl::string_count(a); ++id) {
    std::string_view x = shacl::string_text(a, id), y = shacl::string_text(b, id);
    if (label[id]) x = without_scope(x), y = without_scope(y);
    check(x == y, rdf::str_cat(road, ": other text for string ", id, ": ", x, " / ", y));
  }
  const shacl::BlankKeys &ka = a.blank_keys, &kb = b.blank_keys;
  check(ka.spans.size() == kb.spans.size(), rdf::str_cat(road, ": other blank-node key count"));
  for (size_t n = 0; n < ka.spans.size(); ++n) {
    std::string_view x = without_scope(ka.arena.view(ka.spans[n]));
    std::string_view y = without_scope(kb.arena.view(kb.spans[n]));
    check(x == y || (x.starts_with('-') && y.starts_with('-')),
          rdf::str_cat(road, ": other blank-node key ", n, ": ", x, " / ", y));
  }
}

}  // namespace

namespace {

// One text through the parallel road against parse_text.
void check_parallel_turtle_text(std::string_view text) {
  Load one, parallel;
  auto one_ok = shacl::parse_text(text, shacl::RdfFormat::Turtle, BASE, shacl::DATA_BLANK_SCOPE,
                                  one.store, one.triples);
  const uint32_t fresh_terms = shacl::term_count(parallel.store);
  auto outcome =
      shacl::load_turtle_pieces(text, BASE, shacl::DATA_BLANK_SCOPE, parallel.store,
                                parallel.triples, threads_for(text), piece_bytes_for(text));
  if (!outcome) {
    check(!one_ok, rdf::str_cat("parallel Turtle failed, one thread did not: ",
                                shacl::error_display(outcome.error())));
    check(one_ok.error() == outcome.error(),
          rdf::str_cat("parallel Turtle fails otherwise: ", shacl::error_display(one_ok.error()),
                       " / ", shacl::error_display(outcome.error())));
    return;
  }
  if (*outcome == shacl::PiecesOutcome::OneThread) {
    check(parallel.triples.empty() && shacl::term_count(parallel.store) == fresh_terms,
          "parallel Turtle fell back to one thread with the store changed");
    return;
  }
  check(one_ok.has_value(), rdf::str_cat("one-thread Turtle failed, parallel did not: ",
                                         one_ok ? "" : shacl::error_display(one_ok.error())));
  check_same_store(one, parallel, "parallel Turtle");
}

// Statements put after an input so that it has enough to be cut in pieces: most inputs hold
// too few, and a prologue reaches the pieces only when data follows it.
constexpr std::string_view MORE_STATEMENTS =
    "\n<http://t/s1> <http://t/p> [ <http://t/q> 1 ] .\n<http://t/s2> <http://t/p> ( 2 ) .\n"
    "<http://t/s3> <http://t/p> 3 .\n<http://t/s4> <http://t/p> 4 .\n"
    "<http://t/s5> <http://t/p> 5 .\n<http://t/s6> <http://t/p> 6 .\n"
    "<http://t/s7> <http://t/p> 7 .\n<http://t/s8> <http://t/p> 8 .\n";

// `text` with the white space after each '.' replaced by nothing, or by a comment when the
// text's length is odd: directives then end with their '.' glued to what follows, which few
// inputs write.
std::string glued(std::string_view text) {
  const bool comment = text.size() % 2 == 1;
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] != '.') continue;
    size_t j = i + 1;
    while (j < text.size() && (text[j] == ' ' || text[j] == '\t' || text[j] == '\n' ||
                               text[j] == '\r')) {
      ++j;
    }
    if (j == i + 1) continue;
    if (comment) out += "# after a dot\n";
    i = j - 1;
  }
  return out;
}

}  // namespace

void check_parallel_turtle(std::string_view text) {
  // A file's text reaches the Turtle loader checked as UTF-8.
  if (!rdf::utf8::is_valid(text)) return;
  check_parallel_turtle_text(text);
  check_parallel_turtle_text(rdf::str_cat(text, MORE_STATEMENTS));
  check_parallel_turtle_text(rdf::str_cat(glued(text), MORE_STATEMENTS));
}

void check_parallel_lines(std::string_view text, shacl::RdfFormat format) {
  Load one, parallel;
  auto one_ok = shacl::parse_reader(rdf::io::Reader::from_bytes(std::string(text), false), format,
                                    BASE, shacl::DATA_BLANK_SCOPE, one.store, one.triples);
  // Lines longer than a few pieces are streamed on the calling thread from their start.
  const size_t piece_bytes = piece_bytes_for(text);
  auto parallel_ok = shacl::load_lines(
      rdf::io::Reader::from_bytes(std::string(text), false), format, BASE, shacl::DATA_BLANK_SCOPE,
      parallel.store, parallel.triples, threads_for(text), piece_bytes, 4 * piece_bytes + 16);
  check(one_ok.has_value() == parallel_ok.has_value(),
        "parallel lines and one thread: one failed, the other did not");
  if (!one_ok) {
    check(one_ok.error() == parallel_ok.error(),
          rdf::str_cat("parallel lines fail otherwise: ", shacl::error_display(one_ok.error()),
                       " / ", shacl::error_display(parallel_ok.error())));
  }
  check_same_store(one, parallel, "parallel lines");
}

}  // namespace fuzz
