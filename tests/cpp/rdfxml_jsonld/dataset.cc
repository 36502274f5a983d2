// Test helpers: collecting statements and comparing datasets up to blank nodes.
#include "tests/cpp/rdfxml_jsonld/dataset.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace rdf::testing {

namespace {

using BlankName = std::function<std::string(const std::string&)>;

void append_term(std::string& out, const RdfTerm& t, const BlankName& blank) {
  if (t.is_iri()) {
    out += '<' + t.iri().text + '>';
  } else if (t.is_blank()) {
    out += blank(t.blank().label);
  } else if (t.is_literal()) {
    const Literal& l = t.literal();
    out += '"';
    for (unsigned char c : l.lexical) {
      if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c == '\n') {
        out += "\\n";
      } else if (c == '\r') {
        out += "\\r";
      } else if (c < 0x20) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04X", c);
        out += buf;
      } else {
        out += static_cast<char>(c);
      }
    }
    out += '"';
    if (!l.language.empty()) {
      out += '@' + l.language;
      if (l.direction) out += *l.direction == Direction::Ltr ? "--ltr" : "--rtl";
    } else if (!l.datatype.empty()) {
      out += "^^<" + l.datatype + '>';
    }
  } else {
    const TripleParts& p = *t.triple().parts;
    out += "<<( ";
    append_term(out, p.subject, blank);
    out += ' ';
    append_term(out, p.predicate, blank);
    out += ' ';
    append_term(out, p.object, blank);
    out += " )>>";
  }
}

std::string text_with(const Quad& q, const BlankName& blank) {
  std::string out;
  append_term(out, q.subject, blank);
  out += ' ';
  append_term(out, q.predicate, blank);
  out += ' ';
  append_term(out, q.object, blank);
  if (q.graph) {
    out += ' ';
    append_term(out, *q.graph, blank);
  }
  return out;
}

void blanks_of(const RdfTerm& t, std::set<std::string>& out) {
  if (t.is_blank()) out.insert(t.blank().label);
  if (t.is_triple()) {
    const TripleParts& p = *t.triple().parts;
    blanks_of(p.subject, out);
    blanks_of(p.object, out);
  }
}

std::set<std::string> blanks_of(const Quad& q) {
  std::set<std::string> out;
  blanks_of(q.subject, out);
  blanks_of(q.object, out);
  if (q.graph) blanks_of(*q.graph, out);
  return out;
}

// Colours of blank nodes by iterated refinement over the quads they occur in.
std::map<std::string, std::string> colours(const Dataset& d) {
  std::map<std::string, std::string> colour;
  std::vector<std::set<std::string>> occurs;
  for (const Quad& q : d) {
    occurs.push_back(blanks_of(q));
    for (const std::string& b : occurs.back()) colour[b] = "";
  }
  for (size_t round = 0; round < 8; ++round) {
    std::map<std::string, std::vector<std::string>> signature;
    for (size_t i = 0; i < d.size(); ++i) {
      for (const std::string& b : occurs[i]) {
        signature[b].push_back(text_with(d[i], [&](const std::string& label) {
          return label == b ? std::string("_:*") : "_:{" + colour[label] + "}";
        }));
      }
    }
    std::map<std::string, std::string> next;
    for (auto& [b, sig] : signature) {
      std::sort(sig.begin(), sig.end());
      std::string joined;
      for (const std::string& s : sig) joined += s + '\n';
      next[b] = std::to_string(std::hash<std::string>()(joined));
    }
    if (next == colour) break;
    colour = std::move(next);
  }
  return colour;
}

std::multiset<std::string> mapped(const Dataset& d, const std::map<std::string, std::string>& m) {
  std::multiset<std::string> out;
  for (const Quad& q : d) {
    out.insert(text_with(q, [&](const std::string& label) { return "_:" + m.at(label); }));
  }
  return out;
}

bool search(const std::vector<std::string>& order, size_t k,
            const std::map<std::string, std::string>& ca,
            const std::map<std::string, std::vector<std::string>>& by_colour_b,
            std::map<std::string, std::string>& mapping, std::set<std::string>& used,
            const Dataset& a, const std::multiset<std::string>& target) {
  if (k == order.size()) return mapped(a, mapping) == target;
  const std::string& blank = order[k];
  auto it = by_colour_b.find(ca.at(blank));
  if (it == by_colour_b.end()) return false;
  for (const std::string& candidate : it->second) {
    if (used.count(candidate)) continue;
    mapping[blank] = candidate;
    used.insert(candidate);
    if (search(order, k + 1, ca, by_colour_b, mapping, used, a, target)) return true;
    used.erase(candidate);
  }
  mapping.erase(blank);
  return false;
}

Dataset dedupe(const Dataset& d) {
  Dataset out;
  std::set<std::string> seen;
  for (const Quad& q : d) {
    if (seen.insert(quad_text(q)).second) out.push_back(q);
  }
  return out;
}

}  // namespace

std::expected<Dataset, std::string> collect(const TextParser& parse, std::string_view text,
                                            std::string_view base) {
  Dataset out;
  auto r = parse(text, base,
                 [&](const RdfTerm& s, const RdfTerm& p, const RdfTerm& o, const RdfTerm* g) {
                   out.push_back(Quad{s, p, o, g ? std::optional<RdfTerm>(*g) : std::nullopt});
                 });
  if (!r) return std::unexpected(r.error().message);
  return out;
}

std::string term_text(const RdfTerm& term) {
  std::string out;
  append_term(out, term, [](const std::string& label) { return "_:" + label; });
  return out;
}

std::string quad_text(const Quad& quad) {
  return text_with(quad, [](const std::string& label) { return "_:" + label; });
}

std::string dataset_text(const Dataset& dataset) {
  std::vector<std::string> lines;
  for (const Quad& q : dataset) lines.push_back(quad_text(q) + " .");
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& l : lines) out += l + '\n';
  return out;
}

bool isomorphic(const Dataset& a_in, const Dataset& b_in) {
  Dataset a = dedupe(a_in), b = dedupe(b_in);
  if (a.size() != b.size()) return false;
  auto ca = colours(a), cb = colours(b);
  if (ca.size() != cb.size()) return false;
  std::multiset<std::string> colours_a, colours_b;
  for (auto& [k, v] : ca) colours_a.insert(v);
  for (auto& [k, v] : cb) colours_b.insert(v);
  if (colours_a != colours_b) return false;
  std::map<std::string, std::vector<std::string>> by_colour_b;
  for (auto& [k, v] : cb) by_colour_b[v].push_back(k);
  std::vector<std::string> order;
  for (auto& [k, v] : ca) order.push_back(k);
  std::sort(order.begin(), order.end(), [&](const std::string& x, const std::string& y) {
    return by_colour_b[ca[x]].size() < by_colour_b[ca[y]].size();
  });
  std::multiset<std::string> target;
  for (const Quad& q : b) target.insert(quad_text(q));
  std::map<std::string, std::string> mapping;
  std::set<std::string> used;
  return search(order, 0, ca, by_colour_b, mapping, used, a, target);
}

std::vector<RdfTriple> triples_of(const Dataset& dataset) {
  std::vector<RdfTriple> out;
  for (const Quad& q : dataset) {
    if (!q.graph) out.push_back(RdfTriple{q.subject, q.predicate, q.object});
  }
  return out;
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace rdf::testing
