// Cutting Turtle texts between statements: statement ends past dots that do not end
// statements, directives and the prologue, chunks and pieces at statement ends.
#include "lib/io/turtle/turtle_split.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace rdf::io {
namespace {

TEST(SplitTurtleStatements, DotsThatDoNotEndStatements) {
  // Each text is one statement.
  for (std::string_view text :
       {":s :p \"a. b\" .", ":s :p '''x. \n y.''' .", ":s :p <http://a. b/> .",
        ":s :p :o # c. d\n .", ":s :p 1.5 .", ":s :p ex:a.b .", ":s :p ex:a\\. .",
        ":s :p :o .# no end\n:t :p :o .", ":s :p [ :q :o . ] .", ":s :p ( 1. ) .",
        ":s :p << :a :b \"x>y. \" >> .", ":s :p <<( :a :b \"x>y. \" )>> .",
        ":s :p :o {| :q \">. \" |} ."}) {
    auto split = split_turtle_statements(text);
    ASSERT_TRUE(split) << text;
    EXPECT_EQ(split->ends.size(), text.find("# no end") == text.npos ? 1u : 1u) << text;
    EXPECT_EQ(split->ends.back(), text.size()) << text;
  }
}

TEST(SplitTurtleStatements, TrickyBytesAtEveryOffset) {
  // Statements whose strings, IRIs and comments hold quotes, escapes and ". " at every
  // offset from the start of the text, so that each lands everywhere in a block of bytes.
  std::string text;
  std::vector<size_t> ends;
  for (size_t k = 0; k < 40; ++k) {
    std::string pad(k, 'a');
    for (const std::string& statement :
         {":s :p \"" + pad + "\\\". \\\\\" .", ":s :p '''" + pad + "'' . \\''' ''' .",
          ":s :p <http://x/" + pad + ". y> .", ":s :p :o # " + pad + ". c\n .",
          ":s :p ( \"" + pad + "\" [ ] ) .", ":s :p " + std::to_string(k) + ".5 ."}) {
      text += statement;
      ends.push_back(text.size());
      text += k % 2 ? "\n" : " ";
    }
  }
  auto split = split_turtle_statements(text);
  ASSERT_TRUE(split);
  EXPECT_EQ(split->ends, ends);
}

TEST(SplitTurtleStatements, DirectivesAndPrologue) {
  // SPARQL-style directives end at their IRI; prefix:a and base:x subjects are data.
  std::string_view text =
      "\xEF\xBB\xBF# header\n@prefix : <http://ex/> .\n# between\nPREFIX x: <http://x/>\n"
      "base <http://b/> VERSION \"1.2\"\n:s :p :o .\nprefix:a :p :o .\nbase:x :p :o .";
  auto split = split_turtle_statements(text);
  ASSERT_TRUE(split);
  EXPECT_TRUE(split->saw_data);
  size_t first_data = text.find("\n:s");
  EXPECT_EQ(split->prologue_end, first_data);
  ASSERT_EQ(split->ends.size(), 7u);
  EXPECT_EQ(split->ends[1], text.find("http://x/>") + 10);
  EXPECT_EQ(split->ends[2], text.find("b/>") + 3);
  EXPECT_EQ(split->ends[3], text.find("\"1.2\"") + 5);
  // A directive after data: one thread.
  EXPECT_FALSE(split_turtle_statements(":s :p :o .\n@prefix : <http://ex/> .\n"));
  EXPECT_FALSE(split_turtle_statements(":s :p :o .\nPREFIX : <http://ex/>\n:t :p :o ."));
  // Only directives: no data.
  auto directives = split_turtle_statements("@base <http://b/> .");
  ASSERT_TRUE(directives);
  EXPECT_FALSE(directives->saw_data);
}

TEST(SplitTurtleStatements, DirectivesEndAtTheirDotWhateverFollows) {
  // Each text: directives, then the data statement ":s :p :o ." that begins the body.
  for (std::string_view text : {
           "@prefix : <http://ex/> .# the namespace\n:s :p :o .",
           "@prefix : <http://ex/> .:s :p :o .",
           "@prefix :<http://ex/>.@base <http://b/>.:s :p :o .",
           "@prefix : # the name\n <http://ex/> # the namespace\n . # the end\n:s :p :o .",
           "@base <http://b/>\t.\r\n:s :p :o .",
           "@version \"1.2\".:s :p :o .",
           "@version '1.2' .# c\n@prefix : <http://ex/> .:s :p :o .",
           "PREFIX : <http://ex/># the namespace\n:s :p :o .",
           "PREFIX : # the name\n<http://ex/>:s :p :o .",
           "BASE # c\n<http://b/>VERSION \"1.2\":s :p :o .",
       }) {
    auto split = split_turtle_statements(text);
    ASSERT_TRUE(split) << text;
    EXPECT_TRUE(split->saw_data) << text;
    // The prologue ends after the last directive; the data statement is not in it.
    EXPECT_EQ(text.substr(0, split->prologue_end).find(":s "), std::string_view::npos) << text;
    ASSERT_GE(split->ends.size(), 2u) << text;
    EXPECT_EQ(split->ends.back(), text.size()) << text;
    EXPECT_EQ(split->ends[split->ends.size() - 2], split->prologue_end) << text;
  }
  // An '@' statement that is not a directive of those forms: the scan cannot tell where it
  // ends, and one thread parses the text.
  for (std::string_view text : {"@prefix : <http://ex/> :s :p :o .\n:t :p :o .",
                                "@prefixes : <http://ex/> .\n:s :p :o .",
                                "@keywords a .\n:s :p :o .", "@prefix : <http://ex/\n:s :p :o .",
                                "@base <http://b/> # no end\n", "@version \"1.2\n\" .\n:s :p :o ."}) {
    EXPECT_FALSE(split_turtle_statements(text)) << text;
  }
}

TEST(PlanTurtleChunks, CutsAtStatementEnds) {
  std::vector<size_t> ends = {20, 30, 55, 60, 100};
  EXPECT_EQ(plan_turtle_chunks(100, 10, ends, 4),
            (std::vector<TurtleChunk>{{10, 55}, {55, 100}, {100, 100}}));
  EXPECT_EQ(plan_turtle_chunks(100, 10, ends, 2), (std::vector<TurtleChunk>{{10, 55}, {55, 100}}));
  EXPECT_TRUE(plan_turtle_chunks(100, 10, std::vector<size_t>{100}, 1).empty());
  EXPECT_TRUE(plan_turtle_chunks(100, 90, std::vector<size_t>{}, 4).empty());
}

TEST(PlanTurtlePieces, CutsEachChunkAtStatementEnds) {
  std::vector<size_t> ends = {20, 30, 55, 60, 100};
  std::vector<TurtleChunk> chunks = {{10, 55}, {55, 100}};
  EXPECT_EQ(plan_turtle_pieces(chunks, ends, 15),
            (std::vector<TurtlePiece>{{0, 10, 30}, {0, 30, 55}, {1, 55, 100}}));
  EXPECT_EQ(
      plan_turtle_pieces(chunks, ends, 1),
      (std::vector<TurtlePiece>{{0, 10, 20}, {0, 20, 30}, {0, 30, 55}, {1, 55, 60}, {1, 60, 100}}));
  EXPECT_EQ(plan_turtle_pieces(chunks, ends, 1000),
            (std::vector<TurtlePiece>{{0, 10, 55}, {1, 55, 100}}));
  // An empty last chunk still gets its (empty) piece.
  EXPECT_EQ(plan_turtle_pieces(std::vector<TurtleChunk>{{10, 100}, {100, 100}}, ends, 1000),
            (std::vector<TurtlePiece>{{0, 10, 100}, {1, 100, 100}}));
}

}  // namespace
}  // namespace rdf::io
