// Parallel Turtle loading: the piece planner on real texts, equality with the one-thread
// road, fallbacks, and the first failing chunk's error.
#include "src/load/parallel/parallel_turtle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>

#include "lib/io/turtle/turtle_split.h"
#include "src/load/loader.h"
#include "src/load/parallel/turtle_pieces.h"
#include "tests/cpp/load/store_fixture.h"

namespace shacl {
namespace {

using rdf::io::PiecePlanner;
using rdf::io::plan_turtle_chunks;
using rdf::io::plan_turtle_pieces;
using rdf::io::split_turtle_statements;
using rdf::io::TurtleChunk;
using rdf::io::TurtlePiece;
using testing::Loaded;

constexpr std::string_view BASE = "file:///data/big.ttl";

// A Turtle text over the parallel threshold, with directives, anonymous blank
// nodes, reified triples holding '>' and '.' in literals, and decimals.
std::string big_document(int statements) {
  std::string doc =
      "# header\n@prefix : <http://ex/> .\n# between\nPREFIX x: <http://x/>\nBASE <http://b/>\n";
  for (int i = 0; i < statements; ++i) {
    std::string n = std::to_string(i);
    doc += ":s" + n + " :p \"v" + n + ". more\" , [ :q " + n +
           ".5 ] ;\n  x:r << :a :b \"c>d. \" >> ; :u <<( [] :b :c )>> ; :t <o" +
           std::to_string(i % 7) + "> .\n";
  }
  return doc;
}

// The parallel road with pieces of `piece_bytes`, on `threads` threads.
std::expected<PiecesOutcome, Error> load_in_pieces(const std::string& doc, unsigned threads,
                                                   size_t piece_bytes, Loaded& into,
                                                   TextAfterParse after = TextAfterParse::Kept) {
  return load_turtle_pieces(doc, BASE, DATA_BLANK_SCOPE, into.store, into.triples, threads,
                            piece_bytes, after);
}

TEST(PiecePlanner, MakesThePlannedChunksAndPieces) {
  // Every text, thread count and piece size: the same chunks and pieces as planning
  // from the whole list of statement ends.
  std::string doc = big_document(40);
  std::string data_first = doc.substr(doc.find(":s0 "));
  for (const std::string& text : {doc, data_first}) {
    auto split = split_turtle_statements(text);
    ASSERT_TRUE(split);
    for (unsigned threads : {2u, 3u, 8u, 200u}) {
      for (size_t piece_bytes : {size_t{1}, size_t{90}, size_t{500}, text.size()}) {
        auto chunks = plan_turtle_chunks(text.size(), split->prologue_end, split->ends, threads);
        auto expected = plan_turtle_pieces(chunks, split->ends, piece_bytes);
        PiecePlanner planner(text.size(), threads, piece_bytes);
        std::vector<TurtlePiece> pieces;
        for (size_t end : split->ends) {
          if (end <= split->prologue_end) continue;
          if (auto piece = planner.statement_end(end, split->prologue_end))
            pieces.push_back(*piece);
        }
        if (auto last = planner.finish()) pieces.push_back(*last);
        EXPECT_EQ(pieces, expected) << threads << " threads, pieces of " << piece_bytes;
        EXPECT_EQ(planner.chunks(), chunks);
      }
    }
  }
}

TEST(ParallelTurtle, PiecesOfAnySizeGiveTheChunksResult) {
  std::string doc = big_document(3000);
  Loaded whole_chunks;
  ASSERT_EQ(load_in_pieces(doc, 4, doc.size(), whole_chunks), PiecesOutcome::Loaded);
  for (size_t piece_bytes : {size_t{1}, size_t{700}, size_t{40000}}) {
    for (unsigned threads : {2u, 4u}) {
      Loaded pieces;
      ASSERT_EQ(load_in_pieces(doc, threads, piece_bytes, pieces), PiecesOutcome::Loaded);
      if (threads == 4) {
        // Blank nodes too: generated labels continue from one piece to the next.
        EXPECT_EQ(pieces.text(), whole_chunks.text()) << piece_bytes;
      } else {
        EXPECT_EQ(pieces.triples, whole_chunks.triples) << piece_bytes;
      }
    }
  }
}

TEST(ParallelTurtle, MutatedTextsGiveTheChunksResultInAnyPieces) {
  // Random edits with the bytes that matter to the scan and the parser: whatever comes
  // of a text (triples, an error, a fall-back to one thread), pieces give the same as
  // whole chunks, and an error is the one-thread road's.
  std::mt19937 random(7);
  const std::string original = big_document(120);
  const std::string bytes = ". \"'<>[]()#\\\n@:_{|}~01aZ;,^";
  int loaded = 0;
  for (int round = 0; round < 300; ++round) {
    std::string doc = original;
    for (int edits = 1 + random() % 4; edits > 0; --edits) {
      size_t at = random() % doc.size();
      char c = bytes[random() % bytes.size()];
      switch (random() % 3) {
        case 0:
          doc.insert(at, 1, c);
          break;
        case 1:
          doc.erase(at, 1);
          break;
        default:
          doc[at] = c;
      }
    }
    const unsigned threads = 2 + random() % 3;
    const size_t piece_bytes = 1 + random() % 2000;
    Loaded chunks, pieces, released;
    auto whole = load_in_pieces(doc, threads, doc.size(), chunks);
    auto cut = load_in_pieces(doc, threads, piece_bytes, pieces);
    // Also with the text's pages given back once it has parsed: whatever reads the text again
    // (a failed chunk parsed whole, a fall-back to one thread) must find it as it was.
    std::string copy = doc;
    auto cut_released =
        load_in_pieces(copy, threads, piece_bytes, released, TextAfterParse::Released);
    ASSERT_EQ(cut.has_value(), cut_released.has_value()) << doc;
    ASSERT_EQ(whole.has_value(), cut.has_value()) << doc;
    if (!whole) {
      Loaded one;
      auto serial =
          parse_text(doc, RdfFormat::Turtle, BASE, DATA_BLANK_SCOPE, one.store, one.triples);
      ASSERT_FALSE(serial.has_value()) << doc;
      EXPECT_EQ(whole.error(), serial.error()) << doc;
      EXPECT_EQ(whole.error(), cut.error()) << doc;
      EXPECT_EQ(cut.error(), cut_released.error()) << doc;
    } else if (*whole != *cut || *cut != *cut_released) {
      ADD_FAILURE() << doc;
    } else if (*whole == PiecesOutcome::Loaded) {
      EXPECT_EQ(chunks.text(), pieces.text()) << doc;
      EXPECT_EQ(pieces.text(), released.text()) << doc;
      ++loaded;
    }
  }
  EXPECT_GT(loaded, 20);  // the edits leave many texts loadable
}

TEST(ParallelTurtle, ReleasedTextLoadsAlikeAndIsGivenBack) {
  const std::string doc = big_document(3000);
  Loaded kept, released;
  ASSERT_EQ(load_in_pieces(doc, 4, 5000, kept), PiecesOutcome::Loaded);
  std::string copy = doc;
  ASSERT_EQ(load_in_pieces(copy, 4, 5000, released, TextAfterParse::Released),
            PiecesOutcome::Loaded);
  EXPECT_EQ(released.text(), kept.text());
  // Its whole pages went back to the system: they read as zeros now.
  const std::string_view middle = std::string_view(copy).substr(copy.size() / 4, copy.size() / 2);
  EXPECT_EQ(middle.find_first_not_of('\0'), std::string_view::npos);
}

TEST(ParallelTurtle, DirectiveInALaterPieceLeavesStoreAndListAsTheyWere) {
  std::string doc = big_document(3000);
  size_t late_end = doc.find(" .\n", doc.find(":s2900 ")) + 2;
  doc.insert(late_end, "@prefix y: <http://y/> .");
  ASSERT_TRUE(split_turtle_statements(doc));  // the statement scan does not see it
  Loaded l;
  intern_term(l.store, rdf::make_iri("http://before/"), DATA_BLANK_SCOPE);
  l.triples.push_back({0, 1, 2});
  const TermId terms = term_count(l.store);
  const StringId strings = string_count(l.store);
  EXPECT_EQ(load_in_pieces(doc, 2, 1000, l), PiecesOutcome::OneThread);
  EXPECT_EQ(term_count(l.store), terms);
  EXPECT_EQ(string_count(l.store), strings);
  EXPECT_EQ(l.triples, (std::vector<Triple>{{0, 1, 2}}));
  EXPECT_EQ(find_term(l.store, rdf::make_iri("http://ex/s0")), std::nullopt);
}

// N-Triples text with the scope taken out of every blank label ("_:65536_b7" as "_:b7").
std::string without_scopes(std::string text) {
  for (size_t at = text.find("_:"); at != std::string::npos; at = text.find("_:", at + 2)) {
    size_t digits = at + 2;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
    if (digits < text.size() && text[digits] == '_') text.erase(at + 2, digits + 1 - (at + 2));
  }
  return text;
}

TEST(ParallelTurtle, FourChunksEqualTheOneThreadLoad) {
  std::string doc = big_document(14000);
  ASSERT_GE(doc.size(), PARALLEL_PARSE_MIN_BYTES);
  Loaded serial, parallel;
  ASSERT_TRUE(
      parse_text(doc, RdfFormat::Turtle, BASE, DATA_BLANK_SCOPE, serial.store, serial.triples));
  ASSERT_TRUE(load_turtle_text(doc, BASE, DATA_BLANK_SCOPE, parallel.store, parallel.triples, 4));
  ASSERT_EQ(serial.triples, parallel.triples);  // same order, same ids
  ASSERT_EQ(term_count(serial.store), term_count(parallel.store));
  // Same terms, except that blank nodes carry their chunk's scope.
  bool chunk0 = false, chunk1 = false;
  for (TermId id = 0; id < term_count(serial.store); ++id) {
    rdf::RdfTerm a = export_term(serial.store, id), b = export_term(parallel.store, id);
    if (a.is_triple()) {  // its blank node: the scope differs, the serial number not
      ASSERT_EQ(without_scopes(rdf::ntriples_text(a)), without_scopes(rdf::ntriples_text(b)));
      continue;
    }
    if (!a.is_blank()) {
      ASSERT_EQ(a, b);
      continue;
    }
    std::string serial_label = a.blank().label, label = b.blank().label;
    std::string serial_n = serial_label.substr(serial_label.find('_'));
    EXPECT_EQ(label.substr(label.find('_')), serial_n);
    chunk0 |= label.starts_with("65536_b");
    chunk1 |= label.starts_with("131072_b");
  }
  EXPECT_TRUE(chunk0 && chunk1);
  // A shapes load scopes its first chunk 65537.
  Loaded shapes;
  ASSERT_TRUE(load_turtle_text(doc, BASE, SHAPES_BLANK_SCOPE, shapes.store, shapes.triples, 4));
  TermId first_blank = 0;
  while (!term_record(shapes.store, first_blank).is_blank()) ++first_blank;
  EXPECT_EQ(export_term(shapes.store, first_blank).blank().label, "65537_b0");
}

TEST(ParallelTurtle, FallsBackToOneThread) {
  std::string doc = big_document(14000);
  auto labels_of = [](const std::string& text, unsigned threads) {
    Loaded l;
    EXPECT_TRUE(load_turtle_text(text, BASE, DATA_BLANK_SCOPE, l.store, l.triples, threads));
    TermId first_blank = 0;
    while (!term_record(l.store, first_blank).is_blank()) ++first_blank;
    return export_term(l.store, first_blank).blank().label == "0_b0" ? "one thread" : "parallel";
  };
  EXPECT_STREQ(labels_of(doc, 4), "parallel");
  EXPECT_STREQ(labels_of(doc, 1), "one thread");
  EXPECT_STREQ(labels_of(doc.substr(0, PARALLEL_PARSE_MIN_BYTES - 1)
                             .substr(0, doc.rfind(" .\n", PARALLEL_PARSE_MIN_BYTES - 2) + 3),
                         4),
               "one thread");
  // Blank-node labels written in the document no longer keep it on one thread.
  EXPECT_STREQ(labels_of(doc + "# a comment with _: in it\n_:x :p _:y .\n", 4), "parallel");
  EXPECT_STREQ(labels_of(doc + "@prefix y: <http://y/> .\n", 4), "one thread");
  // A directive glued to the '.' before it hides from the statement scan inside a
  // data statement; the chunk that parses it reports it, and the load falls back.
  std::string hidden = doc;
  size_t first_end = hidden.find(" .\n", hidden.find(":s0 ")) + 2;
  hidden.insert(first_end, "@prefix y: <http://y/> .");
  hidden += "y:s y:p y:o .\n";
  EXPECT_STREQ(labels_of(hidden, 4), "one thread");
}

TEST(ParallelTurtle, FirstFailingChunkWins) {
  std::string doc = big_document(14000);
  auto split = split_turtle_statements(doc);
  ASSERT_TRUE(split);
  auto chunks = plan_turtle_chunks(doc.size(), split->prologue_end, split->ends, 4);
  ASSERT_EQ(chunks.size(), 4u);
  // Break one statement inside chunks 2 and 4 (counted from 1), keeping every length.
  auto break_in = [&](const TurtleChunk& chunk) {
    size_t at = doc.find(":t <o", (chunk.start + chunk.end) / 2);
    doc[at] = '?';
    return at;
  };
  size_t second = break_in(chunks[1]);
  break_in(chunks[3]);
  Loaded l;
  auto r = load_turtle_text(doc, BASE, DATA_BLANK_SCOPE, l.store, l.triples, 4);
  ASSERT_FALSE(r.has_value());
  // The same error whatever pieces the chunks are parsed in.
  for (size_t piece_bytes : {size_t{1}, size_t{5000}}) {
    Loaded pieces;
    auto in_pieces = load_in_pieces(doc, 4, piece_bytes, pieces);
    ASSERT_FALSE(in_pieces.has_value());
    EXPECT_EQ(in_pieces.error(), r.error()) << piece_bytes;
  }
  // Lines and columns count in the file, as on one thread.
  size_t line = std::count(doc.begin(), doc.begin() + second, '\n') + 1;
  size_t column = second - doc.rfind('\n', second);
  EXPECT_EQ(r.error(),
            Error::parse(std::string(BASE) + ": line " + std::to_string(line) + ", column " +
                         std::to_string(column) + ": expected a predicate, found '?'"));
  Loaded one;
  auto serial = parse_text(doc, RdfFormat::Turtle, BASE, DATA_BLANK_SCOPE, one.store, one.triples);
  ASSERT_FALSE(serial.has_value());
  EXPECT_EQ(r.error(), serial.error());
}

}  // namespace
}  // namespace shacl
