// Reading the W3C SPARQL test manifests.
#include "manifest.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "lib/iri/iri.h"
#include "lib/util/str_cat.h"
#include "lib/util/utf8.h"

namespace rdf::sparql::testing {
namespace {

constexpr std::string_view RDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr std::string_view XSD = "http://www.w3.org/2001/XMLSchema#";

// A reader for the Turtle the manifests are written in: prefixes, IRIs,
// prefixed names, literals, blank-node property lists and collections.
class MiniTurtle {
 public:
  MiniTurtle(std::string_view text, std::string base) : in_(text), base_(std::move(base)) {}

  bool run(std::vector<RdfTriple>& out, std::string* error) {
    out_ = &out;
    while (ok_) {
      space();
      if (pos_ >= in_.size()) break;
      statement();
    }
    if (!ok_ && error) *error = str_cat("offset ", pos_, ": ", error_);
    return ok_;
  }

 private:
  void fail(std::string m) {
    if (ok_) error_ = std::move(m);
    ok_ = false;
  }
  void space() {
    while (pos_ < in_.size()) {
      char c = in_[pos_];
      if (c == '#') {
        while (pos_ < in_.size() && in_[pos_] != '\n') ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++pos_;
      } else {
        break;
      }
    }
  }
  bool eat(char c) {
    space();
    if (pos_ < in_.size() && in_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool keyword(std::string_view k) {
    space();
    if (in_.size() - pos_ < k.size()) return false;
    for (size_t i = 0; i < k.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(in_[pos_ + i])) != k[i]) return false;
    }
    size_t end = pos_ + k.size();
    if (end < in_.size() &&
        (std::isalnum(static_cast<unsigned char>(in_[end])) || in_[end] == ':')) {
      return false;
    }
    pos_ = end;
    return true;
  }
  std::string name_chars() {
    size_t start = pos_;
    while (pos_ < in_.size()) {
      unsigned char c = static_cast<unsigned char>(in_[pos_]);
      if (std::isalnum(c) || c == '_' || c == '-' || c == '.' || c >= 0x80) {
        ++pos_;
      } else {
        break;
      }
    }
    while (pos_ > start && in_[pos_ - 1] == '.') --pos_;
    return std::string(in_.substr(start, pos_ - start));
  }
  std::string iriref() {
    size_t end = in_.find('>', pos_);
    if (end == std::string_view::npos) {
      fail("unterminated IRI");
      return {};
    }
    std::string ref(in_.substr(pos_ + 1, end - pos_ - 1));
    pos_ = end + 1;
    if (iri::has_scheme(ref)) return ref;
    return iri::resolve(base_, ref);
  }
  std::string pname() {
    std::string prefix = name_chars();
    if (pos_ >= in_.size() || in_[pos_] != ':') {
      fail(str_cat("expected ':' after '", prefix, "'"));
      return {};
    }
    ++pos_;
    std::string local = name_chars();
    auto it = prefixes_.find(prefix);
    if (it == prefixes_.end()) {
      fail(str_cat("unknown prefix ", prefix));
      return {};
    }
    return it->second + local;
  }
  std::string string_literal() {
    char q = in_[pos_];
    bool long_form = in_.substr(pos_, 3) == std::string(3, q);
    pos_ += long_form ? 3 : 1;
    std::string s;
    while (pos_ < in_.size()) {
      char c = in_[pos_];
      if (c == q && (!long_form || in_.substr(pos_, 3) == std::string(3, q))) {
        pos_ += long_form ? 3 : 1;
        return s;
      }
      if (c == '\\' && pos_ + 1 < in_.size()) {
        char e = in_[pos_ + 1];
        pos_ += 2;
        switch (e) {
          case 'n':
            s += '\n';
            break;
          case 't':
            s += '\t';
            break;
          case 'r':
            s += '\r';
            break;
          case 'u':
          case 'U': {
            size_t n = e == 'u' ? 4 : 8;
            uint32_t cp =
                static_cast<uint32_t>(std::stoul(std::string(in_.substr(pos_, n)), nullptr, 16));
            pos_ += n;
            utf8::append(s, cp);
            break;
          }
          default:
            s += e;
        }
        continue;
      }
      s += c;
      ++pos_;
    }
    fail("unterminated string");
    return s;
  }
  RdfTerm blank() { return make_blank(str_cat("m", next_blank_++)); }

  RdfTerm term() {
    space();
    if (pos_ >= in_.size()) {
      fail("unexpected end");
      return {};
    }
    char c = in_[pos_];
    if (c == '<') return make_iri(iriref());
    if (c == '"' || c == '\'') {
      std::string lex = string_literal();
      if (pos_ < in_.size() && in_[pos_] == '@') {
        ++pos_;
        size_t start = pos_;
        while (pos_ < in_.size() &&
               (std::isalnum(static_cast<unsigned char>(in_[pos_])) || in_[pos_] == '-'))
          ++pos_;
        return make_lang_literal(lex, std::string(in_.substr(start, pos_ - start)));
      }
      if (in_.substr(pos_, 2) == "^^") {
        pos_ += 2;
        RdfTerm dt = term();
        return make_typed_literal(lex, dt.is_iri() ? dt.iri().text : "");
      }
      return make_simple_literal(lex);
    }
    if (c == '[') {
      ++pos_;
      RdfTerm b = blank();
      space();
      if (!eat(']')) {
        predicate_objects(b);
        if (!eat(']')) fail("expected ']'");
      }
      return b;
    }
    if (c == '(') {
      ++pos_;
      std::vector<RdfTerm> items;
      while (ok_ && !eat(')')) items.push_back(term());
      RdfTerm head = make_iri(str_cat(RDF, "nil"));
      for (size_t i = items.size(); i-- > 0;) {
        RdfTerm node = blank();
        out_->push_back({node, make_iri(str_cat(RDF, "first")), items[i]});
        out_->push_back({node, make_iri(str_cat(RDF, "rest")), head});
        head = node;
      }
      return head;
    }
    if (c == '_' && pos_ + 1 < in_.size() && in_[pos_ + 1] == ':') {
      pos_ += 2;
      return make_blank("l" + name_chars());
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+') {
      size_t start = pos_;
      ++pos_;
      while (pos_ < in_.size() &&
             (std::isdigit(static_cast<unsigned char>(in_[pos_])) || in_[pos_] == '.'))
        ++pos_;
      return make_typed_literal(std::string(in_.substr(start, pos_ - start)),
                                str_cat(XSD, "integer"));
    }
    if (keyword("true")) return make_typed_literal("true", str_cat(XSD, "boolean"));
    if (keyword("false")) return make_typed_literal("false", str_cat(XSD, "boolean"));
    return make_iri(pname());
  }

  void predicate_objects(const RdfTerm& subject) {
    while (ok_) {
      space();
      RdfTerm p;
      if (pos_ < in_.size() && in_[pos_] == 'a' && pos_ + 1 < in_.size() &&
          (in_[pos_ + 1] == ' ' || in_[pos_ + 1] == '\t' || in_[pos_ + 1] == '\n')) {
        ++pos_;
        p = make_iri(str_cat(RDF, "type"));
      } else {
        p = term();
      }
      do {
        RdfTerm o = term();
        out_->push_back({subject, p, o});
      } while (ok_ && eat(','));
      if (!eat(';')) return;
      space();
      while (eat(';')) {
      }
      space();
      if (pos_ < in_.size() && (in_[pos_] == '.' || in_[pos_] == ']')) return;
    }
  }

  void statement() {
    if (keyword("@prefix") || keyword("prefix")) {
      space();
      std::string prefix = name_chars();
      if (!eat(':')) return fail("expected ':' in prefix");
      space();
      prefixes_[prefix] = iriref();
      eat('.');
      return;
    }
    if (keyword("@base") || keyword("base")) {
      space();
      base_ = iriref();
      eat('.');
      return;
    }
    RdfTerm s = term();
    space();
    if (pos_ < in_.size() && in_[pos_] != '.') predicate_objects(s);
    if (!eat('.')) fail("expected '.'");
  }

  std::string_view in_;
  size_t pos_ = 0;
  std::string base_;
  std::map<std::string, std::string> prefixes_;
  std::vector<RdfTriple>* out_ = nullptr;
  bool ok_ = true;
  std::string error_;
  int next_blank_ = 0;
};

class ManifestGraph {
 public:
  explicit ManifestGraph(std::vector<RdfTriple> triples) : triples_(std::move(triples)) {}

  std::vector<RdfTerm> objects(const RdfTerm& s, std::string_view p) const {
    std::vector<RdfTerm> out;
    for (const RdfTriple& t : triples_) {
      if (t.subject == s && t.predicate.is_iri() && t.predicate.iri().text == p) {
        out.push_back(t.object);
      }
    }
    return out;
  }
  std::optional<RdfTerm> object(const RdfTerm& s, std::string_view p) const {
    for (const RdfTriple& t : triples_) {
      if (t.subject == s && t.predicate.is_iri() && t.predicate.iri().text == p) return t.object;
    }
    return std::nullopt;
  }
  std::vector<RdfTerm> list(RdfTerm head) const {
    std::vector<RdfTerm> out;
    std::string nil = str_cat(RDF, "nil");
    for (int guard = 0; guard < 100000; ++guard) {
      if (head.is_iri() && head.iri().text == nil) break;
      std::optional<RdfTerm> first = object(head, str_cat(RDF, "first"));
      std::optional<RdfTerm> rest = object(head, str_cat(RDF, "rest"));
      if (!first || !rest) break;
      out.push_back(*first);
      head = *rest;
    }
    return out;
  }
  const std::vector<RdfTriple>& triples() const { return triples_; }

 private:
  std::vector<RdfTriple> triples_;
};

std::string text_of(const RdfTerm& t) {
  if (t.is_iri()) return t.iri().text;
  if (t.is_literal()) return t.literal().lexical;
  return {};
}

void collect(const std::string& path, std::vector<TestEntry>& out, std::set<std::string>& seen,
             std::string* error) {
  if (!seen.insert(path).second) return;
  std::optional<std::string> text = read_file(path);
  if (!text) {
    *error = "cannot read " + path;
    return;
  }
  std::vector<RdfTriple> triples;
  std::string base = file_iri(path);
  MiniTurtle reader(*text, base);
  if (!reader.run(triples, error)) {
    *error = path + ": " + *error;
    return;
  }
  ManifestGraph g(std::move(triples));
  std::vector<RdfTerm> manifests;
  for (const RdfTriple& t : g.triples()) {
    if (t.predicate.is_iri() && t.predicate.iri().text == str_cat(RDF, "type") &&
        t.object.is_iri() && t.object.iri().text == str_cat(MF, "Manifest")) {
      manifests.push_back(t.subject);
    }
  }
  for (const RdfTerm& manifest : manifests) {
    for (const RdfTerm& inc : g.objects(manifest, str_cat(MF, "include"))) {
      for (const RdfTerm& m : g.list(inc)) collect(iri_path(m.iri().text), out, seen, error);
    }
    for (const RdfTerm& entries : g.objects(manifest, str_cat(MF, "entries"))) {
      for (const RdfTerm& e : g.list(entries)) {
        TestEntry entry;
        entry.manifest = path;
        entry.id = text_of(e);
        for (const RdfTerm& type : g.objects(e, str_cat(RDF, "type"))) {
          std::string t = text_of(type);
          if (t.starts_with(MF)) entry.type = t.substr(MF.size());
        }
        if (auto n = g.object(e, str_cat(MF, "name"))) entry.name = text_of(*n);
        if (auto action = g.object(e, str_cat(MF, "action"))) {
          if (action->is_iri()) {
            entry.query = iri_path(action->iri().text);
          } else {
            if (auto q = g.object(*action, str_cat(QT, "query")))
              entry.query = iri_path(text_of(*q));
            for (const RdfTerm& d : g.objects(*action, str_cat(QT, "data"))) {
              entry.data.push_back(iri_path(text_of(d)));
            }
            for (const RdfTerm& d : g.objects(*action, str_cat(QT, "graphData"))) {
              entry.graph_data.push_back(iri_path(text_of(d)));
              entry.graph_data_iris.push_back(text_of(d));
            }
          }
        }
        if (auto r = g.object(e, str_cat(MF, "result"))) entry.result = iri_path(text_of(*r));
        out.push_back(std::move(entry));
      }
    }
  }
}

}  // namespace

std::vector<RdfTriple> read_turtle(std::string_view text, const std::string& base,
                                   std::string* error) {
  std::vector<RdfTriple> out;
  MiniTurtle reader(text, base);
  if (!reader.run(out, error)) return {};
  return out;
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string suite_root() {
  const char* env = std::getenv("SHACL_TESTSUITES_DIR");
  return std::string(env && *env ? env : SHACL_TESTSUITES_DIR) + "/sparql-query";
}

std::string file_iri(const std::string& path) { return "file://" + path; }

std::string iri_path(const std::string& iri) {
  if (iri.starts_with("file://")) return iri.substr(7);
  return iri;
}

std::vector<TestEntry> read_manifest(const std::string& path, std::string* error) {
  std::vector<TestEntry> out;
  std::set<std::string> seen;
  collect(path, out, seen, error);
  return out;
}

}  // namespace rdf::sparql::testing
