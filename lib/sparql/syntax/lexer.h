// The SPARQL tokenizer: turns query text into tokens one at a time, decoding the
// escapes of each token (so an escaped quote never ends a string) and keeping
// the byte offset of each token for error positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rdf::sparql::syntax {

enum class TokenKind : uint8_t {
  End,
  Word,          // a keyword, function name, 'a', 'true', 'false' (text = as written)
  IriRef,        // <...> (text = decoded IRI reference)
  PrefixedName,  // prefix ':' local (text = prefix, local = decoded local part)
  BlankLabel,    // _:label (text = label)
  Var,           // ?x or $x (text = name)
  LangDir,       // @en or @en--ltr (text = tag, local = direction or empty)
  Integer,       // text = digits with optional sign
  Decimal,
  Double,
  String,  // text = decoded value
  Nil,     // ( WS* )
  Anon,    // [ WS* ]
  LBrace,
  RBrace,
  LParen,
  RParen,
  LBracket,
  RBracket,
  Dot,
  Comma,
  Semicolon,
  Star,
  Slash,
  Pipe,
  Caret,
  CaretCaret,
  Question,
  Plus,
  Minus,
  Bang,
  Equal,
  NotEqual,
  Less,
  Greater,
  LessEqual,
  GreaterEqual,
  AndAnd,
  OrOr,
  Tilde,
  AnnotationOpen,   // {|
  AnnotationClose,  // |}
  ReifiedOpen,      // <<
  ReifiedClose,     // >>
  TripleTermOpen,   // <<(
  TripleTermClose,  // )>>
  Error,            // text = message
};

struct Token {
  TokenKind kind = TokenKind::End;
  size_t offset = 0;  // byte offset of the first character
  std::string text;
  std::string local;
  bool long_string = false;    // String: written with three quotes
  bool double_quoted = false;  // String: written with '"'
};

class Lexer {
 public:
  explicit Lexer(std::string_view input) : in_(input) {}

  // Reads the next token into `token`. A lexical error gives TokenKind::Error.
  void next(Token& token);

  std::string_view input() const { return in_; }
  // Byte offset just past the last token read.
  size_t offset() const { return pos_; }

 private:
  void skip_space();
  bool read_iri(Token& t);
  void read_string(Token& t, char quote);
  void read_number(Token& t);
  void read_name_or_pname(Token& t);
  bool read_pn_local(Token& t);
  void read_var(Token& t);
  void read_blank(Token& t);
  void read_langdir(Token& t);
  void fail(Token& t, std::string message);
  uint32_t peek_cp(size_t at, size_t* len) const;

  std::string_view in_;
  size_t pos_ = 0;
};

// Case-insensitive comparison of a word with an upper-case keyword.
bool keyword_is(std::string_view word, std::string_view upper);

}  // namespace rdf::sparql::syntax
