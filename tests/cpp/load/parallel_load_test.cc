// The same documents loaded on 1, 2, 3 and 8 threads give the same texts, term records,
// ids and triples as the one-thread load: Turtle with every nested form, labelled and
// anonymous blank nodes and triple terms; N-Triples and N-Quads, with their errors.
#include <gtest/gtest.h>
#include <tbb/global_control.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "src/load/file_loader.h"
#include "src/load/loader.h"
#include "src/load/parallel/parallel_lines.h"
#include "src/load/parallel/parallel_turtle.h"
#include "tests/cpp/io/gzip_bytes.h"
#include "tests/cpp/load/store_fixture.h"

namespace shacl {
namespace {

using testing::Loaded;

constexpr std::string_view BASE = "file:///data/doc";

// FNV-1a over everything a load leaves behind.
struct Digest {
  uint64_t value = 0xcbf29ce484222325ull;
  void add(std::string_view bytes) {
    for (unsigned char c : bytes) value = (value ^ c) * 0x100000001b3ull;
    add_word(bytes.size());
  }
  void add_word(uint64_t v) {
    for (int i = 0; i < 8; ++i) value = (value ^ ((v >> (8 * i)) & 0xFF)) * 0x100000001b3ull;
  }
};

// The text of a blank node's stored label without its scope ("65536:b7" as "b7"): the
// parallel road scopes anonymous nodes by chunk, and nothing else may differ.
std::string without_scope(std::string_view label) {
  return std::string(label.substr(label.find(':') + 1));
}

// Every text (blank labels without scope), term record, triple and blank-node key, in id
// order. Also checks that blank nodes written with a label carry the load's scope.
uint64_t digest_of(const Loaded& l) {
  const TermStore& store = l.store;
  std::vector<bool> label(string_count(store), false);
  Digest d;
  for (TermId id = 0; id < term_count(store); ++id) {
    const Term& t = term_record(store, id);
    if (t.is_blank()) label[t.label()] = true;
    d.add_word(static_cast<uint64_t>(t.kind) | uint64_t{t.ref} << 8);
    d.add_word(uint64_t{t.datatype} | uint64_t{t.language} << 32);
    d.add_word(t.direction ? 1 + static_cast<uint64_t>(*t.direction) : 0);
  }
  for (StringId id = 0; id < string_count(store); ++id) {
    std::string_view text = string_text(store, id);
    d.add(label[id] ? without_scope(text) : std::string(text));
  }
  for (const Triple& t : l.triples) {
    d.add_word(t.subject);
    d.add_word(t.predicate);
    d.add_word(t.object);
  }
  const BlankKeys& keys = store.blank_keys;
  for (size_t n = 0; n < keys.spans.size(); ++n) {
    std::string_view key = keys.arena.view(keys.spans[n]);
    // Labels the parser generated count within a chunk on the parallel road.
    const std::string_view written = key.substr(key.find(':') + 1);
    if (written.starts_with('-')) {
      d.add("-");
    } else {
      d.add(written);
      EXPECT_TRUE(key.starts_with("0:")) << key;
    }
  }
  return d.value;
}

// Whether the load took the parallel road: anonymous blank nodes then carry chunk scopes.
bool chunk_scoped(const Loaded& l) {
  for (TermId id = 0; id < term_count(l.store); ++id) {
    const Term& t = term_record(l.store, id);
    if (t.is_blank() && string_text(l.store, t.label()).starts_with("65536:")) return true;
  }
  return false;
}

// A Turtle document over the parallel threshold with every nested form: blank-node
// property lists, collections, labelled blank nodes met again far apart, reified
// triples and annotations, literals of every kind. Triple terms, which the parallel
// interning leaves to the one-by-one road, appear in one stretch only when asked for.
std::string turtle_document(int statements, bool triple_terms) {
  std::string doc =
      "@prefix : <http://ex/> .\n@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n"
      "PREFIX x: <http://x/>\nBASE <http://b/>\n";
  for (int i = 0; i < statements; ++i) {
    const std::string n = std::to_string(i), m = std::to_string(i % 97);
    doc += ":s" + n + " :p \"v" + n + "\"@en , \"w\"@en--rtl , [ :q " + m + ".5 ; :r ( 1 _:l" + m +
           " [ :t true ] ) ] ;\n  x:r _:b" + std::to_string(i % 300) + " , <rel" + m +
           "> ;\n  :u \"" + m + "\"^^xsd:integer , \"" + m + "\"^^xsd:string , \"" + m +
           "\"^^:type" + std::to_string(i % 3) + " .\n";
    if (i % 50 == 7) doc += "_:b" + m + " :p :s" + n + " {| :by _:l" + m + " |} .\n";
    if (i % 50 == 9) doc += "<< :a :b _:b" + m + " >> :p [] .\n";
    if (triple_terms && i > statements / 2 && i < statements / 2 + 100) {
      doc += ":t" + n + " :q <<( _:b" + m + " :b <<( [] :c \"" + n + "\" )>> )>> .\n";
    }
  }
  return doc;
}

TEST(ParallelLoad, TurtleOnAnyThreadsGivesTheOneThreadIds) {
  struct Case {
    std::string name;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"no triple terms", turtle_document(7000, false)},
      {"triple terms in one stretch", turtle_document(7000, true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GE(c.text.size(), PARALLEL_PARSE_MIN_BYTES);
    Loaded one;
    ASSERT_TRUE(parse_text(c.text, RdfFormat::Turtle, BASE, DATA_BLANK_SCOPE, one.store,
                           one.triples));
    const uint64_t expected = digest_of(one);
    for (unsigned threads : {1u, 2u, 3u, 8u}) {
      tbb::global_control pool(tbb::global_control::max_allowed_parallelism, threads);
      // Small pieces: many windows, and terms first met in one window and met again in
      // the next ones.
      for (size_t piece_bytes : {size_t{4096}, PIECE_BYTES}) {
        Loaded l;
        ASSERT_TRUE(load_turtle_text(c.text, BASE, DATA_BLANK_SCOPE, l.store, l.triples,
                                     threads, piece_bytes));
        EXPECT_EQ(digest_of(l), expected) << threads << " threads, pieces of " << piece_bytes;
        EXPECT_EQ(chunk_scoped(l), threads > 1);
        EXPECT_EQ(l.triples, one.triples);
      }
    }
  }
}

// Writes `text` to a file of the test's temporary folder named `name`; its path.
// The name carries the process id: CTest runs this file's tests in parallel processes.
std::string write_file(const std::string& name, const std::string& text) {
  const std::string path = ::testing::TempDir() + "/" + std::to_string(::getpid()) + "_" + name;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  EXPECT_NE(out, nullptr);
  if (out != nullptr) {
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
  }
  return path;
}

// Data statements over the parallel threshold, each with an anonymous blank node and a list.
std::string blank_node_statements() {
  std::string body;
  for (int i = 0; body.size() < PARALLEL_PARSE_MIN_BYTES + 4096; ++i) {
    const std::string n = std::to_string(i);
    body += "ex:s" + n + " ex:p [ ex:q " + n + " ] , ( " + n + " ) ; ex:r <o" + n + "> .\n";
  }
  return body;
}

TEST(ParallelLoad, DirectivesEndedAnyWayGiveTheOneThreadTriples) {
  // Each prologue ends its directives otherwise: a comment or the next token right after the
  // '.', no white space before it, comments between the tokens, SPARQL-style forms followed at
  // once by a comment or a statement. The parallel road must parse each statement once.
  const std::vector<std::string> prologues = {
      "@prefix ex: <http://ex/> .\n",
      "@prefix ex: <http://ex/> .# the namespace\n",
      "@prefix ex: <http://ex/> .ex:a ex:p [ ex:q 1 ] .\n",
      "@prefix ex: <http://ex/>.@base <http://b/>.<a> <p> ( [] ) .\n",
      "@prefix ex: # the name\n <http://ex/> # the namespace\n . # the end\n",
      "# header\n@base <http://b/> .\t@prefix ex: <http://ex/> .\r\n",
      "@version \"1.2\".@prefix ex: <http://ex/> .[] ex:p ex:o .\n",
      "@version '1.2' .# c\n@prefix ex:<http://ex/>.\n",
      "PREFIX ex: <http://ex/># the namespace\n",
      "PREFIX ex: <http://ex/>ex:a ex:p [ ex:q 1 ] .\n",
      "prefix ex: # the name\n <http://ex/>BASE <http://b/><a> <p> ( 1 ) .\n",
      "VERSION \"1.2\"# c\nPrefix ex:<http://ex/>\n",
  };
  const std::string body = blank_node_statements();
  for (size_t k = 0; k < prologues.size(); ++k) {
    SCOPED_TRACE(prologues[k]);
    const std::string path = write_file("directives.ttl", prologues[k] + body);
    Loaded one;
    ASSERT_TRUE(load_file(path, DATA_BLANK_SCOPE, one.store, one.triples, 1));
    for (unsigned threads : {2u, 3u, 8u}) {
      tbb::global_control pool(tbb::global_control::max_allowed_parallelism, threads);
      Loaded l;
      ASSERT_TRUE(load_file(path, DATA_BLANK_SCOPE, l.store, l.triples, threads));
      EXPECT_TRUE(chunk_scoped(l)) << threads << " threads";  // the parallel road ran
      EXPECT_EQ(l.triples, one.triples) << threads << " threads";
      EXPECT_EQ(digest_of(l), digest_of(one)) << threads << " threads";
    }
    std::remove(path.c_str());
  }
}

TEST(ParallelLoad, ParseErrorsAreTheOneThreadErrorsOnAnyThreads) {
  // Errors far into a file, at the start of a statement that a piece starts with, inside the
  // prologue, and a quote that makes the statement scan take code for strings from there on:
  // the whole message, line and column in the file included, as on one thread.
  const std::string body = blank_node_statements();
  const std::string prologue = "# header\n@prefix ex: <http://ex/> .\n";
  const size_t middle = body.find("\nex:", body.size() / 2) + 1;
  const size_t late = body.rfind("\nex:") + 1;
  struct Case {
    std::string name;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"late", prologue + body.substr(0, late) + "ex:t ex:p ?x .\n" + body.substr(late)},
      {"middle, first byte of a line",
       prologue + body.substr(0, middle) + "?" + body.substr(middle)},
      {"middle, within a line",
       prologue + body.substr(0, middle) + "ex:é ex:p ex:o , é:x .\n" + body.substr(middle)},
      {"prologue", "@prefix ex: <http://ex/> .\n@base <b c> .\n" + body},
      {"unclosed string", prologue + body.substr(0, middle) + "ex:t ex:p \"open ." +
                              body.substr(middle) + "ex:z ex:p \"closed\" .\n" + body},
      {"undefined prefix", prologue + body + "nope:s ex:p ex:o .\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write_file("errors.ttl", c.text);
    Loaded one;
    auto expected = load_file(path, DATA_BLANK_SCOPE, one.store, one.triples, 1);
    ASSERT_FALSE(expected.has_value());
    for (unsigned threads : {2u, 3u, 8u}) {
      tbb::global_control pool(tbb::global_control::max_allowed_parallelism, threads);
      Loaded l;
      auto got = load_file(path, DATA_BLANK_SCOPE, l.store, l.triples, threads);
      ASSERT_FALSE(got.has_value()) << threads << " threads";
      EXPECT_EQ(got.error(), expected.error()) << threads << " threads";
    }
    std::remove(path.c_str());
  }
  // The line is the file's: the error of "late" is on its last lines.
  const Case& late_case = cases[0];
  const std::string path = write_file("late.ttl", late_case.text);
  Loaded l;
  auto got = load_file(path, DATA_BLANK_SCOPE, l.store, l.triples, 3);
  ASSERT_FALSE(got.has_value());
  const size_t at = late_case.text.find("?x");
  const size_t line = std::count(late_case.text.begin(), late_case.text.begin() + at, '\n') + 1;
  EXPECT_NE(error_display(got.error()).find(": line " + std::to_string(line) + ", column 11: "),
            std::string::npos)
      << error_display(got.error());
  std::remove(path.c_str());
}

// An N-Triples (or N-Quads) document with labelled blank nodes met again far apart,
// literals of every kind, nested triple terms, VERSION lines, comments and blank lines.
std::string lines_document(int statements, bool quads) {
  std::string doc = "VERSION \"1.2\"\n# header\n\n";
  for (int i = 0; i < statements; ++i) {
    const std::string n = std::to_string(i), m = std::to_string(i % 97);
    const std::string graph = quads ? (i % 3 ? " <http://g/" + m + ">" : " _:g" + m) : "";
    doc += "<http://ex/s" + n + "> <http://ex/p> \"v" + n + "\"@en" + graph + " .\n";
    doc += "_:b" + m + " <http://ex/q> \"" + m + "\"^^<http://www.w3.org/2001/XMLSchema#integer>" +
           graph + " . # note\n";
    doc += "<http://ex/s" + m + ">\t<http://ex/r> \"w\\n\\u00e9\"@en--rtl" + graph + " .\n";
    if (i % 10 == 3) {
      doc += "<http://ex/t" + n + "> <http://ex/q> <<( _:b" + m +
             " <http://ex/p> <<( <http://ex/a> <http://ex/b> \"" + n + "\" )>> )>>" + graph +
             " .\n\n";
    }
  }
  return doc;
}

struct LinesLoad {
  Loaded loaded;
  std::expected<void, Error> result;
};

// The one-thread road: the streaming parse of the whole reader.
LinesLoad stream(const std::string& bytes, bool gzip, RdfFormat format) {
  LinesLoad l;
  l.result = parse_reader(rdf::io::Reader::from_bytes(bytes, gzip), format, BASE,
                          DATA_BLANK_SCOPE, l.loaded.store, l.loaded.triples);
  return l;
}

LinesLoad in_lines(const std::string& bytes, bool gzip, RdfFormat format, unsigned threads,
                   size_t piece_bytes, size_t long_line_bytes = LONG_LINE_BYTES) {
  LinesLoad l;
  l.result = load_lines(rdf::io::Reader::from_bytes(bytes, gzip), format, BASE,
                        DATA_BLANK_SCOPE, l.loaded.store, l.loaded.triples, threads,
                        piece_bytes, long_line_bytes);
  return l;
}

// Same outcome, same error, and the same store and triples (on failure, those of the
// statements before it).
void expect_same_load(const LinesLoad& expected, const LinesLoad& got) {
  ASSERT_EQ(expected.result.has_value(), got.result.has_value());
  if (!expected.result) {
    EXPECT_EQ(expected.result.error(), got.result.error());
  }
  EXPECT_EQ(expected.loaded.triples, got.loaded.triples);
  EXPECT_EQ(digest_of(expected.loaded), digest_of(got.loaded));
}

TEST(ParallelLoad, NTriplesAndNQuadsOnAnyThreadsGiveTheOneThreadIds) {
  for (RdfFormat format : {RdfFormat::NTriples, RdfFormat::NQuads}) {
    const std::string doc = lines_document(3000, format == RdfFormat::NQuads);
    const LinesLoad one = stream(doc, false, format);
    ASSERT_TRUE(one.result);
    for (unsigned threads : {1u, 2u, 3u, 8u}) {
      tbb::global_control pool(tbb::global_control::max_allowed_parallelism, threads);
      for (size_t piece_bytes : {size_t{1000}, PIECE_BYTES}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads, pieces of " << piece_bytes);
        expect_same_load(one, in_lines(doc, false, format, threads, piece_bytes));
      }
    }
    // Through a file, as load_file reads it.
    const std::string path = ::testing::TempDir() + "/parallel_load." +
                             (format == RdfFormat::NQuads ? "nq" : "nt");
    {
      std::FILE* out = std::fopen(path.c_str(), "wb");
      ASSERT_NE(out, nullptr);
      std::fwrite(doc.data(), 1, doc.size(), out);
      std::fclose(out);
    }
    for (unsigned threads : {1u, 8u}) {
      Loaded file;
      ASSERT_TRUE(load_file(path, DATA_BLANK_SCOPE, file.store, file.triples, threads));
      EXPECT_EQ(file.triples, one.loaded.triples);
      EXPECT_EQ(digest_of(file), digest_of(one.loaded));
    }
    std::remove(path.c_str());
  }
}

TEST(ParallelLoad, EditedNTriplesGiveTheOneThreadResultOrError) {
  // Random edits with the bytes that matter to lines, terms and errors, a byte-order mark
  // among them; pieces and long-line limits of random sizes; the text gzip-compressed and
  // cut short now and then, so that the reader fails.
  std::mt19937 random(5);
  const std::string original = lines_document(60, false);
  const std::vector<std::string> inserts = {"\n", " ", ".", "<", ">", "\"", "_:", "#", "\\",
                                            "\xEF\xBB\xBF", "\r", "@", "^^", "<<(", "\xC3"};
  int failed = 0, loaded = 0;
  for (int round = 0; round < 400; ++round) {
    std::string doc = original;
    for (int edits = random() % 4; edits > 0; --edits) {
      const size_t at = random() % doc.size();
      if (random() % 2) {
        doc.insert(at, inserts[random() % inserts.size()]);
      } else {
        doc.erase(at, 1 + random() % 3);
      }
    }
    bool gzip = round % 5 == 0;
    std::string bytes = doc;
    if (gzip) {
      bytes = rdf::io::testing::gzip_bytes(doc);
      if (round % 10 == 0) bytes.resize(bytes.size() * (random() % 100) / 100);
    }
    SCOPED_TRACE(round);
    const LinesLoad one = stream(bytes, gzip, RdfFormat::NTriples);
    const LinesLoad cut = in_lines(bytes, gzip, RdfFormat::NTriples, 4, 1 + random() % 3000,
                                   1 + random() % 4000);
    expect_same_load(one, cut);
    (one.result ? loaded : failed)++;
  }
  EXPECT_GT(loaded, 50);
  EXPECT_GT(failed, 50);
}

TEST(ParallelLoad, FewerPoolThreadsThanPlannedGiveTheOneThreadIds) {
  // The Turtle scan runs ahead in a task and each piece's parse in a task of its own, and
  // N-Triples windows are read in a task: with fewer pool threads than the load plans for
  // (one: nobody but the calling thread runs them), the loads still end, with the ids of
  // one thread.
  const std::string turtle = turtle_document(7000, false);
  ASSERT_GE(turtle.size(), PARALLEL_PARSE_MIN_BYTES);
  Loaded one;
  ASSERT_TRUE(
      parse_text(turtle, RdfFormat::Turtle, BASE, DATA_BLANK_SCOPE, one.store, one.triples));
  const std::string lines = lines_document(2000, false);
  const LinesLoad one_lines = stream(lines, false, RdfFormat::NTriples);
  ASSERT_TRUE(one_lines.result);
  for (unsigned pool_threads : {1u, 2u}) {
    tbb::global_control pool(tbb::global_control::max_allowed_parallelism, pool_threads);
    SCOPED_TRACE(::testing::Message() << pool_threads << " pool threads");
    Loaded l;
    ASSERT_TRUE(load_turtle_text(turtle, BASE, DATA_BLANK_SCOPE, l.store, l.triples, 8, 2048));
    EXPECT_TRUE(chunk_scoped(l));
    EXPECT_EQ(digest_of(l), digest_of(one));
    EXPECT_EQ(l.triples, one.triples);
    expect_same_load(one_lines, in_lines(lines, false, RdfFormat::NTriples, 8, 1000));
  }
}

}  // namespace
}  // namespace shacl
