// Reading expected SPARQL results and comparing solutions.
#include "results.h"

#include <expat.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>

#include "absl/container/flat_hash_map.h"
#include "absl/strings/match.h"
#include "lib/io/jsonld/json_value.h"
#include "lib/io/rdfxml/rdfxml_parser.h"
#include "lib/io/turtle/parsers.h"
#include "lib/util/str_cat.h"
#include "lib/util/utf8.h"
#include "manifest.h"

namespace rdf::sparql::testing {
namespace {

constexpr std::string_view RS = "http://www.w3.org/2001/sw/DataAccess/tests/result-set#";
constexpr std::string_view RDF_TYPE = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type";
constexpr std::string_view XSD = "http://www.w3.org/2001/XMLSchema#";

// Returns the text after the last dot, or an empty string when there is no dot; for example
// "data/q1.srx" gives "srx". Both result-set and RDF readers dispatch on this value.
std::string extension(const std::string& path) {
  size_t dot = path.rfind('.');
  return dot == std::string::npos ? "" : path.substr(dot + 1);
}

// A language tag takes precedence over a datatype. With a tag, dir "ltr" or "rtl" makes a
// directional literal and any other dir value is ignored. With neither tag nor datatype the result
// is a simple literal. Callers pass empty strings for absent attributes.
RdfTerm literal_of(std::string value, const std::string& lang, const std::string& dir,
                   const std::string& datatype) {
  if (!lang.empty()) {
    if (dir == "ltr") return make_dir_literal(std::move(value), lang, Direction::Ltr);
    if (dir == "rtl") return make_dir_literal(std::move(value), lang, Direction::Rtl);
    return make_lang_literal(std::move(value), lang);
  }
  if (!datatype.empty()) return make_typed_literal(std::move(value), datatype);
  return make_simple_literal(std::move(value));
}

// ---- SPARQL XML results ------------------------------------------------------------

struct SrxState {
  // Rows are added one per result element, each sized to the variables seen so far, so the head
  // must come before the results.
  ResultSet result;
  // Character data since the last start or end tag. Both handlers clear it, so when an element
  // closes it holds only that element's own text.
  std::string text;
  bool in_boolean = false;
  // Column of the binding being read. It is -1 outside a binding, or when the binding names an
  // undeclared variable; in that case its term is dropped.
  int var = -1;
  // Terms under construction: a triple pushes a frame for its three parts.
  struct Frame {
    // Finished terms inside one triple element, in document order: subject, predicate, object.
    std::vector<RdfTerm> parts;
  };
  // One frame per open triple element, so each nested triple term collects its own three parts.
  std::vector<Frame> frames;
  // Attributes of the current literal element. They are read at its start tag and used at its end
  // tag.
  std::string lang, dir, datatype;
};

// With namespace processing, expat reports a name as namespace, '|', local name. This keeps the
// part after the last '|' (for example "ns|literal" gives "literal"), or the whole name when there
// is no '|'.
std::string local_name(const char* name) {
  std::string n(name);
  size_t sep = n.rfind('|');
  return sep == std::string::npos ? n : n.substr(sep + 1);
}

// Sends a finished term to the innermost open triple if there is one, otherwise to the current
// row's binding column. Outside both, the term is discarded.
void srx_term(SrxState& s, RdfTerm t) {
  if (!s.frames.empty()) {
    s.frames.back().parts.push_back(std::move(t));
  } else if (s.var >= 0 && !s.result.rows.empty()) {
    s.result.rows.back()[s.var] = std::move(t);
  }
}

void XMLCALL srx_start(void* data, const char* name, const char** attrs) {
  SrxState& s = *static_cast<SrxState*>(data);
  std::string n = local_name(name);
  s.text.clear();
  // Expat passes attributes as a null-terminated array of name/value pairs. A missing attribute
  // yields an empty string, which literal_of treats as absent.
  auto attr = [&](std::string_view key) -> std::string {
    for (int i = 0; attrs[i]; i += 2) {
      if (local_name(attrs[i]) == key) return attrs[i + 1];
    }
    return {};
  };
  if (n == "variable") {
    s.result.variables.push_back(attr("name"));
  } else if (n == "result") {
    // The new row starts with every variable unbound; only binding elements fill columns.
    s.result.rows.emplace_back(s.result.variables.size());
  } else if (n == "binding") {
    std::string v = attr("name");
    auto it = std::find(s.result.variables.begin(), s.result.variables.end(), v);
    s.var = it == s.result.variables.end() ? -1 : static_cast<int>(it - s.result.variables.begin());
  } else if (n == "literal") {
    s.lang = attr("lang");
    s.dir = attr("dir");
    s.datatype = attr("datatype");
  } else if (n == "triple") {
    s.frames.emplace_back();
  } else if (n == "boolean") {
    s.in_boolean = true;
    s.result.is_boolean = true;
  }
}

// Runs when an element closes. At that point s.text holds exactly that element's text, because
// nested tags cleared anything before it.
void XMLCALL srx_end(void* data, const char* name) {
  SrxState& s = *static_cast<SrxState*>(data);
  std::string n = local_name(name);
  if (n == "uri") {
    srx_term(s, make_iri(s.text));
  } else if (n == "bnode") {
    srx_term(s, make_blank(s.text));
  } else if (n == "literal") {
    srx_term(s, literal_of(s.text, s.lang, s.dir, s.datatype));
  } else if (n == "triple") {
    // The frame is moved out and popped before srx_term runs. Without this, the finished triple
    // would be pushed into its own frame instead of the enclosing triple or the row.
    SrxState::Frame f = std::move(s.frames.back());
    s.frames.pop_back();
    // A triple that did not collect exactly three parts produces no term.
    if (f.parts.size() == 3) srx_term(s, make_triple(f.parts[0], f.parts[1], f.parts[2]));
  } else if (n == "boolean") {
    // Any text containing "true" counts as true; anything else is false.
    s.result.boolean = s.text.find("true") != std::string::npos;
    s.in_boolean = false;
  } else if (n == "binding") {
    // Clearing the column stops later terms outside this binding from overwriting the row.
    s.var = -1;
  }
  s.text.clear();
}

// Expat can deliver one element's text in several chunks, so chunks are appended rather than
// assigned.
void XMLCALL srx_text(void* data, const char* text, int len) {
  static_cast<SrxState*>(data)->text.append(text, static_cast<size_t>(len));
}

// The '|' separator given here is the one local_name splits on. The whole document goes to expat
// in one final call. On failure, the expat error text is stored and nullopt is returned; the
// parser is freed on both paths.
std::optional<ResultSet> read_srx(const std::string& text, std::string* error) {
  SrxState state;
  XML_Parser p = XML_ParserCreateNS(nullptr, '|');
  XML_SetUserData(p, &state);
  XML_SetElementHandler(p, srx_start, srx_end);
  XML_SetCharacterDataHandler(p, srx_text);
  bool ok = XML_Parse(p, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
  if (!ok) *error = XML_ErrorString(XML_GetErrorCode(p));
  XML_ParserFree(p);
  if (!ok) return std::nullopt;
  return std::move(state.result);
}

// ---- SPARQL JSON results -----------------------------------------------------------

std::optional<RdfTerm> json_term(const io::jsonld::Json& j) {
  // Both "type" and "value" are required. A "triple" value is an object whose subject, predicate
  // and object are read recursively; one bad part rejects the whole term. Every type other than
  // uri, bnode and triple is read as a literal.
  const io::jsonld::Json* type = j.get("type");
  const io::jsonld::Json* value = j.get("value");
  if (!type || !value) return std::nullopt;
  if (type->string == "uri") return make_iri(value->string);
  if (type->string == "bnode") return make_blank(value->string);
  if (type->string == "triple") {
    const io::jsonld::Json* s = value->get("subject");
    const io::jsonld::Json* p = value->get("predicate");
    const io::jsonld::Json* o = value->get("object");
    if (!s || !p || !o) return std::nullopt;
    auto ts = json_term(*s), tp = json_term(*p), to = json_term(*o);
    if (!ts || !tp || !to) return std::nullopt;
    return make_triple(*ts, *tp, *to);
  }
  auto member = [&](std::string_view k) -> std::string {
    const io::jsonld::Json* m = j.get(k);
    return m ? m->string : "";
  };
  return literal_of(value->string, member("xml:lang"), member("its:dir"), member("datatype"));
}

std::optional<ResultSet> read_srj(const std::string& text, std::string* error) {
  auto json = io::jsonld::parse_json(text, 1000);
  if (!json) {
    *error = json.error().message();
    return std::nullopt;
  }
  ResultSet r;
  // A "boolean" member makes this an ASK result, and the rest of the document is ignored.
  if (const io::jsonld::Json* b = json->get("boolean")) {
    r.is_boolean = true;
    r.boolean = b->boolean;
    return r;
  }
  if (const io::jsonld::Json* head = json->get("head")) {
    if (const io::jsonld::Json* vars = head->get("vars")) {
      for (const io::jsonld::Json& v : vars->array()) r.variables.push_back(v.string);
    }
  }
  const io::jsonld::Json* results = json->get("results");
  const io::jsonld::Json* bindings = results ? results->get("bindings") : nullptr;
  if (bindings) {
    for (const io::jsonld::Json& b : bindings->array()) {
      // Columns follow head.vars. A binding for a name not listed there is ignored. A missing
      // binding, or one json_term rejects, stays unbound.
      SolutionRow row(r.variables.size());
      for (size_t i = 0; i < r.variables.size(); ++i) {
        if (const io::jsonld::Json* t = b.get(r.variables[i])) row[i] = json_term(*t);
      }
      r.rows.push_back(std::move(row));
    }
  }
  return r;
}

// ---- TSV and CSV -------------------------------------------------------------------

std::vector<std::string> split_lines(const std::string& text) {
  // Trailing '\r' is stripped so CRLF files work. Trailing empty lines are dropped, but empty
  // lines in the middle remain and become rows with every column unbound.
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::string unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out.push_back(s[i]);
      continue;
    }
    char e = s[++i];
    switch (e) {
      case 't':
        out.push_back('\t');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 'u':
      case 'U': {
        size_t n = e == 'u' ? 4 : 8;
        uint32_t cp =
            static_cast<uint32_t>(std::stoul(std::string(s.substr(i + 1, n)), nullptr, 16));
        utf8::append(out, cp);
        // Skips the hex digits; the loop's own ++i then moves past the last one.
        i += n;
        break;
      }
      default:
        out.push_back(e);
    }
  }
  return out;
}

// One TSV cell: an N-Triples term, or a number or boolean as Turtle writes it.
std::optional<RdfTerm> tsv_term(std::string_view cell) {
  // An empty cell is an unbound variable.
  if (cell.empty()) return std::nullopt;
  if (cell.front() == '<') return make_iri(unescape(cell.substr(1, cell.size() - 2)));
  if (cell.starts_with("_:")) return make_blank(std::string(cell.substr(2)));
  if (cell.front() == '"') {
    // The last quote closes the lexical form, so escaped quotes inside it are kept. For the cell
    // "chat"@fr, close is 5, the lexical form is chat and rest is @fr.
    size_t close = cell.rfind('"');
    std::string lexical = unescape(cell.substr(1, close - 1));
    std::string_view rest = cell.substr(close + 1);
    if (rest.starts_with("@")) return make_lang_literal(lexical, std::string(rest.substr(1)));
    if (rest.starts_with("^^<")) {
      // Strips the leading "^^<" and the trailing '>' to get the datatype IRI.
      return make_typed_literal(lexical, std::string(rest.substr(3, rest.size() - 4)));
    }
    return make_simple_literal(lexical);
  }
  if (cell == "true" || cell == "false") {
    return make_typed_literal(std::string(cell), str_cat(XSD, "boolean"));
  }
  // Any other bare cell is read as a number. An exponent makes it a double, otherwise a '.' makes
  // it a decimal, otherwise it is an integer. For example "1.5e3" is a double, "1.5" a decimal and
  // "-7" an integer.
  std::string type = cell.find_first_of("eE") != std::string_view::npos ? "double"
                     : cell.find('.') != std::string_view::npos         ? "decimal"
                                                                        : "integer";
  return make_typed_literal(std::string(cell), str_cat(XSD, type));
}

std::vector<std::string> split(const std::string& line, char sep) {
  // Always returns at least one field. Adjacent separators give empty fields, so "a\t\tb" yields
  // "a", "" and "b". No quoting is recognised.
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == sep) {
      out.emplace_back();
    } else {
      out.back().push_back(c);
    }
  }
  return out;
}

std::optional<ResultSet> read_tsv(const std::string& text) {
  ResultSet r;
  std::vector<std::string> lines = split_lines(text);
  if (lines.empty()) return r;
  // The first character of each header name is dropped, removing the variable sigil.
  for (std::string& v : split(lines[0], '\t')) r.variables.push_back(v.substr(1));
  for (size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> cells = split(lines[i], '\t');
    SolutionRow row(r.variables.size());
    // Cells beyond the header's width are ignored. A short line leaves its remaining columns
    // unbound.
    for (size_t k = 0; k < cells.size() && k < row.size(); ++k) row[k] = tsv_term(cells[k]);
    r.rows.push_back(std::move(row));
  }
  return r;
}

// Inside quotes, a doubled quote is a literal quote and commas do not split. For a,"b,""c""" the
// fields are a and b,"c". Quote characters themselves never reach the output.
std::vector<std::string> csv_cells(const std::string& line) {
  std::vector<std::string> out(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        out.back().push_back('"');
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        out.back().push_back(c);
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      out.emplace_back();
    } else {
      out.back().push_back(c);
    }
  }
  return out;
}

std::optional<ResultSet> read_csv(const std::string& text) {
  ResultSet r;
  r.csv = true;
  std::vector<std::string> lines = split_lines(text);
  if (lines.empty()) return r;
  // Header names are kept as written, with no sigil to strip.
  r.variables = csv_cells(lines[0]);
  for (size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> cells = csv_cells(lines[i]);
    SolutionRow row(r.variables.size());
    for (size_t k = 0; k < cells.size() && k < row.size(); ++k) {
      // An empty cell is unbound and "_:" starts a blank node. Everything else, including IRIs and
      // numbers, becomes a simple literal of its text.
      if (cells[k].empty()) continue;
      if (cells[k].starts_with("_:")) {
        row[k] = make_blank(cells[k].substr(2));
      } else {
        row[k] = make_simple_literal(cells[k]);
      }
    }
    r.rows.push_back(std::move(row));
  }
  return r;
}

// ---- result sets as RDF graphs -----------------------------------------------------

std::optional<ResultSet> read_graph_result(const std::string& path, std::string* error) {
  std::optional<std::vector<RdfTriple>> triples = read_rdf(path, error);
  if (!triples) return std::nullopt;
  // Linear scan that returns every object of subject s under the predicate built by joining RS
  // with the local name.
  auto objects = [&](const RdfTerm& s, std::string_view local) {
    std::string p = str_cat(RS, local);
    std::vector<RdfTerm> out;
    for (const RdfTriple& t : *triples) {
      if (t.subject == s && t.predicate.is_iri() && t.predicate.iri().text == p)
        out.push_back(t.object);
    }
    return out;
  };
  ResultSet r;
  std::optional<RdfTerm> set;
  // If more than one node is typed as a result set, the last one in triple order is used.
  for (const RdfTriple& t : *triples) {
    if (t.predicate.is_iri() && t.predicate.iri().text == RDF_TYPE && t.object.is_iri() &&
        t.object.iri().text == str_cat(RS, "ResultSet")) {
      set = t.subject;
    }
  }
  if (!set) {
    *error = "no rs:ResultSet in " + path;
    return std::nullopt;
  }
  for (const RdfTerm& b : objects(*set, "boolean")) {
    r.is_boolean = true;
    r.boolean = b.is_literal() && b.literal().lexical == "true";
  }
  // Variable order follows the order of the triples in the file.
  for (const RdfTerm& v : objects(*set, "resultVariable"))
    r.variables.push_back(v.literal().lexical);
  std::vector<std::pair<long, SolutionRow>> rows;
  for (const RdfTerm& solution : objects(*set, "solution")) {
    SolutionRow row(r.variables.size());
    for (const RdfTerm& binding : objects(solution, "binding")) {
      std::vector<RdfTerm> var = objects(binding, "variable");
      std::vector<RdfTerm> value = objects(binding, "value");
      // A binding lacking a variable or a value is skipped. When several are present, only the
      // first of each is used.
      if (var.empty() || value.empty()) continue;
      auto it = std::find(r.variables.begin(), r.variables.end(), var[0].literal().lexical);
      if (it != r.variables.end()) row[static_cast<size_t>(it - r.variables.begin())] = value[0];
    }
    // A solution with no index sorts as 0. Any index at all marks the whole set as ordered.
    long index = 0;
    for (const RdfTerm& i : objects(solution, "index")) {
      r.ordered = true;
      index = std::stol(i.literal().lexical);
    }
    rows.emplace_back(index, std::move(row));
  }
  // A stable sort keeps file order among equal indices, including all unindexed solutions.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [i, row] : rows) r.rows.push_back(std::move(row));
  return r;
}

// ---- comparison --------------------------------------------------------------------

struct Matcher {
  // forward maps blank labels of actual rows to expected ones, and backward maps the reverse.
  // Together they form a one-to-one renaming shared by all rows.
  std::map<std::string, std::string> forward, backward;

  // Two blank nodes match only if neither is mapped yet, in which case the pair is recorded in
  // added, or if they are already mapped to each other. After _:a↔_:x, comparing _:a with _:y
  // fails, and so does _:b with _:x. Triple terms match part by part under the same renaming. Any
  // other mix is compared exactly.
  bool term(const RdfTerm& a, const RdfTerm& b, std::vector<std::string>& added) {
    if (a.is_blank() && b.is_blank()) {
      const std::string& x = a.blank().label;
      const std::string& y = b.blank().label;
      auto f = forward.find(x);
      auto g = backward.find(y);
      if (f != forward.end() || g != backward.end()) {
        return f != forward.end() && g != backward.end() && f->second == y && g->second == x;
      }
      forward[x] = y;
      backward[y] = x;
      added.push_back(x);
      return true;
    }
    if (a.is_triple() && b.is_triple()) {
      const TripleParts& p = *a.triple().parts;
      const TripleParts& q = *b.triple().parts;
      return term(p.subject, q.subject, added) && term(p.predicate, q.predicate, added) &&
             term(p.object, q.object, added);
    }
    if (a.is_literal() && b.is_literal()) {
      // RDF term equality: language tags compare without regard to case.
      const Literal& x = a.literal();
      const Literal& y = b.literal();
      return x.lexical == y.lexical && x.datatype_iri() == y.datatype_iri() &&
             x.direction == y.direction && absl::EqualsIgnoreCase(x.language, y.language);
    }
    return a == b;
  }
  // Reverses the pairs recorded in added so that a failed attempt leaves no trace in the renaming.
  void undo(const std::vector<std::string>& added) {
    for (const std::string& x : added) {
      backward.erase(forward[x]);
      forward.erase(x);
    }
  }
  // Rows must have the same width and the same bound and unbound columns. Pairs recorded before a
  // failing column stay in added for the caller to undo.
  bool row(const SolutionRow& a, const SolutionRow& b, std::vector<std::string>& added) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i].has_value() != b[i].has_value()) return false;
      if (a[i] && !term(*a[i], *b[i], added)) return false;
    }
    return true;
  }
};

// Backtracking search. For expected row i it tries each unused actual row (only row i when
// ordered), extends the renaming and recurses. On failure it releases that row and undoes its
// pairs. Each call spends one unit of budget, and an exhausted budget counts as a mismatch.
bool match_from(Matcher& m, const std::vector<SolutionRow>& actual,
                const std::vector<SolutionRow>& expected, std::vector<bool>& used, size_t i,
                bool ordered, int& budget) {
  if (i == expected.size()) return true;
  if (--budget < 0) return false;
  for (size_t j = ordered ? i : 0; j < (ordered ? i + 1 : actual.size()); ++j) {
    if (used[j]) continue;
    std::vector<std::string> added;
    if (m.row(actual[j], expected[i], added)) {
      used[j] = true;
      if (match_from(m, actual, expected, used, i + 1, ordered, budget)) return true;
      used[j] = false;
    }
    // Runs after a failed row match as well, because row can record pairs before it fails. A
    // successful recursion has already returned.
    m.undo(added);
  }
  return false;
}

}  // namespace

// Graph names are discarded, so triples from all graphs are merged into one list.
std::optional<std::vector<RdfTriple>> read_rdf(const std::string& path, std::string* error) {
  std::vector<std::pair<RdfTriple, std::optional<RdfTerm>>> quads;
  if (!read_rdf_quads(path, quads, error)) return std::nullopt;
  std::vector<RdfTriple> out;
  for (auto& [t, g] : quads) out.push_back(std::move(t));
  return out;
}

bool read_rdf_quads(const std::string& path,
                    std::vector<std::pair<RdfTriple, std::optional<RdfTerm>>>& out,
                    std::string* error) {
  std::optional<std::string> text = try_read_file(path);
  if (!text) {
    *error = "cannot read " + path;
    return false;
  }
  auto sink = [&](const RdfTerm& s, const RdfTerm& p, const RdfTerm& o, const RdfTerm* g) {
    out.push_back({RdfTriple{s, p, o}, g ? std::optional<RdfTerm>(*g) : std::nullopt});
  };
  // The extension chooses the parser. Any extension not listed here, "ttl" included, is parsed as
  // Turtle.
  std::string ext = extension(path);
  // The file's own IRI is the base, so relative IRIs resolve against the file's location.
  std::string base = file_iri(path);
  std::expected<void, Error> ok;
  if (ext == "rdf" || ext == "xml") {
    ok = io::parse_rdfxml(*text, base, sink);
  } else if (ext == "nt") {
    ok = io::parse_ntriples(*text, base, sink);
  } else if (ext == "nq") {
    ok = io::parse_nquads(*text, base, sink);
  } else if (ext == "trig") {
    ok = io::parse_trig(*text, base, sink);
  } else {
    ok = io::parse_turtle(*text, base, sink);
  }
  if (!ok) {
    *error = path + ": " + ok.error().message();
    return false;
  }
  return true;
}

std::optional<ResultSet> read_result_set(const std::string& path, std::string* error) {
  std::string ext = extension(path);
  // These four document formats are read as whole text. Any other extension is treated as an RDF
  // graph holding a result set.
  if (ext == "srx" || ext == "srj" || ext == "tsv" || ext == "csv") {
    std::optional<std::string> text = try_read_file(path);
    if (!text) {
      *error = "cannot read " + path;
      return std::nullopt;
    }
    if (ext == "srx") return read_srx(*text, error);
    if (ext == "srj") return read_srj(*text, error);
    if (ext == "tsv") return read_tsv(*text);
    return read_csv(*text);
  }
  return read_graph_result(path, error);
}

// IRIs and literals become simple literals of their text and blank nodes are kept. Any other kind
// of term, such as a triple term, is left unbound.
SolutionRow csv_row(const SolutionRow& row) {
  SolutionRow out(row.size());
  for (size_t i = 0; i < row.size(); ++i) {
    if (!row[i]) continue;
    const RdfTerm& t = *row[i];
    if (t.is_blank()) {
      out[i] = t;
    } else if (t.is_iri()) {
      out[i] = make_simple_literal(t.iri().text);
    } else if (t.is_literal()) {
      out[i] = make_simple_literal(t.literal().lexical);
    }
  }
  return out;
}

bool same_solutions(const std::vector<SolutionRow>& actual,
                    const std::vector<SolutionRow>& expected, bool ordered) {
  // Different row counts fail at once. The budget caps the number of search calls when many rows
  // hold blank nodes.
  if (actual.size() != expected.size()) return false;
  Matcher m;
  std::vector<bool> used(actual.size(), false);
  int budget = 200000;
  return match_from(m, actual, expected, used, 0, ordered, budget);
}

}  // namespace rdf::sparql::testing
