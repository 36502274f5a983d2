// The statement scan for parsing a Turtle text in pieces: finds where statements end, byte by
// byte, knowing strings, long strings, comments, IRIs, escapes, brackets, the '<<' /
// '>>' tokens of reified triples and triple terms, and directives: '@prefix', '@base' and
// '@version' end at their '.' whatever follows it (white space, a comment, the next token),
// SPARQL-style PREFIX / BASE / VERSION at the IRI's '>' or the version string's quote. A
// data statement ends at a '.' followed by white space or the end of the text. A byte-order
// mark at the start is skipped.
//
//   StatementScanner scan(text);
//   while (auto step = scan.next(); step == ScanStep::Statement) use(scan.end());
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rdf::io {

enum class ScanStep {
  Statement,           // a statement ends just before end()
  Done,                // no statement ends after the last one
  DirectiveAfterData,  // a directive follows a data statement: one thread must parse the text
  Unclear,             // an '@' statement whose end the scan cannot tell: one thread as well
};

class StatementScanner {
 public:
  explicit StatementScanner(std::string_view text);

  ScanStep next();

  size_t end() const { return end_; }                    // after the last statement found
  size_t statements() const { return statements_; }      // statements found so far
  bool saw_data() const { return saw_data_; }            // a data statement was found
  size_t prologue_end() const { return prologue_end_; }  // where the first data statement begins

 private:
  std::string_view text_;
  size_t i_ = 0;
  int32_t depth_ = 0;
  size_t statement_start_ = 0;
  bool token_seen_ = false;  // the current statement's first token has been met
  bool directive_ = false;   // ... and it makes the statement a directive
  size_t end_ = 0;
  size_t statements_ = 0;
  bool saw_data_ = false;
  size_t prologue_end_ = 0;
};

}  // namespace rdf::io
