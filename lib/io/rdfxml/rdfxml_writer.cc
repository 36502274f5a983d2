// RDF/XML writer: namespaces, node elements per subject, property elements
// per triple, triple terms and directional literals in the RDF 1.2 forms.
#include "lib/io/rdfxml/rdfxml_writer.h"

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "lib/io/rdfxml/rdfxml_vocab.h"
#include "lib/io/rdfxml/xml_chars.h"
#include "lib/io/rdfxml/xml_names.h"
#include "lib/iri/iri.h"
#include "lib/util/hash_containers.h"
#include "lib/util/str_cat.h"

namespace rdf::io {

namespace {

using namespace rdfxml;
using namespace std::string_view_literals;

constexpr int MAX_TRIPLE_TERM_DEPTH = 256;

// An element name for a predicate IRI.
struct PropertyName {
  std::string ns;
  std::string local;
};

// Splits a predicate after the last character an NCName cannot hold (as the
// reader's XML parser knows NCNames), so that the local name starts with a letter or '_'.
std::expected<PropertyName, Error> split_predicate(std::string_view iri) {
  // The starts of the characters of the longest suffix of NCName characters.
  std::vector<size_t> char_starts;
  size_t pos = 0;
  while (pos < iri.size()) {
    size_t begin = pos;
    char32_t c = xml::decode_utf8(iri, pos);
    if (xml::is_readable_name_char(c)) {
      char_starts.push_back(begin);
    } else {
      char_starts.clear();
    }
  }
  for (size_t begin : char_starts) {
    size_t p = begin;
    if (xml::is_readable_name_start_char(xml::decode_utf8(iri, p))) {
      return PropertyName{std::string(iri.substr(0, begin)), std::string(iri.substr(begin))};
    }
  }
  return std::unexpected(Error{.detail = str_cat("cannot write the predicate <", iri,
                                                 "> in RDF/XML: it ends in no XML name")});
}

// A namespace that starts with the RDF namespace and goes on, which RDF/XML does not allow.
bool extends_rdf_namespace(std::string_view ns) {
  return ns.size() > RDF_NS.size() && ns.starts_with(RDF_NS);
}

bool is_reserved_property(std::string_view iri) {
  if (!iri.starts_with(RDF_NS)) return false;
  return !is_property_element_iri(iri) || iri == RDF_LI;
}

std::expected<void, Error> check_xml_text(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = xml::decode_utf8(text, pos);
    if (!xml::is_char(c)) {
      if (c == 0xFFFFFFFF) return std::unexpected(Error{.detail = "text that is not UTF-8"});
      char buf[16];
      std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
      return std::unexpected(
          Error{.detail = str_cat("the character ", buf, " cannot be written in XML 1.0")});
    }
  }
  return {};
}

char hex_digit(unsigned v) { return "0123456789ABCDEF"[v & 15]; }

class Writer {
 public:
  std::expected<void, Error> write(TripleList triples, std::span<const Prefix> prefixes,
                                   TextOut& sink) {
    if (auto r = declare_prefixes(prefixes); !r) return std::unexpected(r.error());
    for (const RdfTriple& t : triples) {
      if (auto r = scan(t, 0); !r) return std::unexpected(r.error());
    }
    std::string& out = sink.text;
    header(out);
    // The subject of the description open, copied: a triple list may hand out each triple only
    // until the next is read.
    std::optional<RdfTerm> current;
    for (const RdfTriple& t : triples) {
      if (!current || !(*current == t.subject)) {
        if (current) out += "  </rdf:Description>\n";
        out += "  ";
        if (auto r = open_description(out, t.subject); !r) return std::unexpected(r.error());
        out += ">\n";
        current = t.subject;
      }
      if (auto r = property(out, t.predicate, t.object, 2); !r) return std::unexpected(r.error());
      sink.piece_done();
    }
    if (current) out += "  </rdf:Description>\n";
    out += "</rdf:RDF>\n";
    sink.piece_done();
    return {};
  }

  // The namespaces and RDF 1.2 forms of a TextGraph's triples, each predicate and triple term
  // looked at once: what write() finds before it writes.
  std::expected<void, Error> prepare(const TextGraph& graph, std::span<const Prefix> prefixes) {
    if (auto r = declare_prefixes(prefixes); !r) return std::unexpected(r.error());
    rdf::HashSet<uint32_t> scanned_triple_terms;
    for (const TextTriple& t : graph.triples) {
      if (!names_of_ids_.contains(t.predicate)) {
        const RdfTerm predicate = graph.term(t.predicate);
        if (auto r = scan_predicate(predicate); !r) return std::unexpected(r.error());
        names_of_ids_.emplace(t.predicate, names_.at(predicate.iri().text));
      }
      if (is_triple_term(graph, t.object)) {
        needs_12_ = true;
        if (!scanned_triple_terms.insert(t.object).second) continue;
        if (auto r = scan_triple_term(graph.term(t.object), 0); !r) {
          return std::unexpected(r.error());
        }
      } else {
        const std::string_view text = graph.texts[t.object];
        if (text.starts_with('"') && (text.ends_with("--ltr") || text.ends_with("--rtl")))
          needs_its_ = needs_12_ = true;
      }
    }
    return {};
  }

  // The document of a TextGraph's triples once prepare() has looked at them, each term's form
  // made and checked once in `forms`: the text write() makes of the triples read back one by one.
  // Triples [begin, end) of it, the head with the first and the tail with the last; once every
  // form is made, this only reads the writer and `forms`.
  std::expected<void, Error> write_graph(const TextGraph& graph, TermTexts& forms, TextOut& sink,
                                         size_t begin, size_t end) const {
    std::string& out = sink.text;
    if (begin == 0) header(out);
    for (size_t i = begin; i < end; ++i) {
      const TextTriple& t = graph.triples[i];
      const uint32_t before = i == 0 ? 0 : graph.triples[i - 1].subject;
      if (i == 0 || !(t.subject == before || graph.texts[t.subject] == graph.texts[before])) {
        if (i != 0) out += "  </rdf:Description>\n"sv;
        if (is_triple_term(graph, t.subject) || graph.texts[t.subject].starts_with('"')) {
          return std::unexpected(
              Error{.detail = "a subject that is neither an IRI nor a blank node"});
        }
        if (auto r = node_form(graph, forms, t.subject); !r) return r;
        out += graph.texts[t.subject].starts_with("_:") ? "  <rdf:Description rdf:nodeID=\""sv
                                                        : "  <rdf:Description rdf:about=\""sv;
        out += forms[t.subject];
        out += "\">\n"sv;
      }
      const std::string& name = names_of_ids_.at(t.predicate);
      const std::string_view object = graph.texts[t.object];
      if (is_triple_term(graph, t.object)) {
        if (auto r = property(out, graph.term(t.predicate), graph.term(t.object), 2); !r) return r;
      } else if (object.starts_with('"')) {
        if (!forms.made(t.object)) {
          const size_t start = forms.arena().size();
          if (auto r = literal_form(forms.arena(), graph.term(t.object).literal()); !r) return r;
          forms.keep(t.object, start);
        }
        out += "    <"sv;
        out += name;
        out += forms[t.object];
        out += "</"sv;
        out += name;
        out += ">\n"sv;
      } else {
        if (auto r = node_form(graph, forms, t.object); !r) return r;
        out += "    <"sv;
        out += name;
        out += object.starts_with("_:") ? " rdf:nodeID=\""sv : " rdf:resource=\""sv;
        out += forms[t.object];
        out += "\"/>\n"sv;
      }
      sink.piece_done();
    }
    if (end == graph.triples.size()) {
      if (end != 0) out += "  </rdf:Description>\n"sv;
      out += "</rdf:RDF>\n"sv;
    }
    sink.piece_done();
    return {};
  }

 private:
  static bool is_triple_term(const TextGraph& graph, uint32_t id) {
    return !graph.triple_terms.empty() && graph.triple_terms.contains(id);
  }

  // The attribute value of an IRI or blank node (`id`, not a literal or triple term) made once:
  // the escaped IRI, as iri_attribute() checks and writes it, or the rdf:nodeID.
  std::expected<void, Error> node_form(const TextGraph& graph, TermTexts& forms,
                                       uint32_t id) const {
    if (forms.made(id)) return {};
    const std::string_view text = graph.texts[id];
    std::string& arena = forms.arena();
    const size_t start = arena.size();
    if (text.starts_with("_:")) {
      arena += rdfxml_node_id(text.substr(2));
      forms.keep_or_slice(id, start, 2, 0);
      return {};
    }
    const std::string iri(text.substr(1, text.size() - 2));
    if (auto r = iri_value(arena, iri); !r) return r;
    forms.keep_or_slice(id, start, 1, 1);
    return {};
  }

  void header(std::string& out) const {
    out += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rdf:RDF";
    for (const auto& [prefix, ns] : declared_) {
      out += "\n    xmlns:";
      out += prefix;
      out += "=\"";
      xml::append_escaped(out, ns, true);
      out += '"';
    }
    if (needs_its_) out += "\n    xmlns:its=\"http://www.w3.org/2005/11/its\" its:version=\"2.0\"";
    if (needs_12_) out += "\n    rdf:version=\"1.2\"";
    out += ">\n";
  }

  std::expected<void, Error> declare_prefixes(std::span<const Prefix> prefixes) {
    declared_.emplace_back("rdf", std::string(RDF_NS));
    prefix_of_[std::string(RDF_NS)] = "rdf";
    for (const Prefix& p : prefixes) {
      if (auto ok = iri::check_absolute_iri(p.iri); !ok) {
        return std::unexpected(
            Error{.detail = str_cat("bad prefix ", p.name, ": ", ok.error().message())});
      }
      if (!xml::is_readable_ncname(p.name) || p.name.starts_with("xml") || p.name == "its") {
        continue;
      }
      if (p.name == "rdf" || p.iri == RDF_NS) continue;  // rdf is always the RDF namespace
      if (extends_rdf_namespace(p.iri)) continue;
      bool taken = false;
      for (const auto& [name, ns] : declared_) taken = taken || name == p.name;
      if (taken || prefix_of_.contains(p.iri)) continue;
      if (!check_xml_text(p.iri)) continue;
      declared_.emplace_back(p.name, p.iri);
      prefix_of_[p.iri] = p.name;
    }
    return {};
  }

  // First pass: namespaces of every predicate, and which RDF 1.2 forms are needed.
  std::expected<void, Error> scan(const RdfTriple& t, int depth) {
    if (depth > MAX_TRIPLE_TERM_DEPTH)
      return std::unexpected(Error{.detail = "triple terms nested too deeply"});
    if (auto r = scan_predicate(t.predicate); !r) return r;
    if (t.object.is_literal() && t.object.literal().direction) needs_its_ = needs_12_ = true;
    if (t.object.is_triple()) {
      needs_12_ = true;
      return scan_triple_term(t.object, depth);
    }
    return {};
  }

  // A triple term standing as an object at `depth`.
  std::expected<void, Error> scan_triple_term(const RdfTerm& term, int depth) {
    const TripleParts& inner = *term.triple().parts;
    if (inner.subject.is_triple()) {
      return std::unexpected(
          Error{.detail = "cannot write a triple term whose subject is a triple term in RDF/XML"});
    }
    return scan(RdfTriple{inner.subject, inner.predicate, inner.object}, depth + 1);
  }

  // The element name of a predicate, made once.
  std::expected<void, Error> scan_predicate(const RdfTerm& predicate) {
    if (!predicate.is_iri())
      return std::unexpected(Error{.detail = "a predicate that is not an IRI"});
    const std::string& p = predicate.iri().text;
    if (is_reserved_property(p)) {
      return std::unexpected(Error{.detail = str_cat("cannot write the predicate <", p,
                                                     "> in RDF/XML: the syntax reserves it")});
    }
    if (!names_.contains(p)) {
      auto name = split_predicate(p);
      if (!name) return std::unexpected(name.error());
      if (extends_rdf_namespace(name->ns)) {
        return std::unexpected(
            Error{.detail = str_cat("cannot write the predicate <", p,
                                    "> in RDF/XML: its namespace would extend the RDF one")});
      }
      if (auto ok = check_xml_text(p); !ok) {
        return std::unexpected(
            Error{.detail = str_cat("cannot write <", p, "> in RDF/XML: ", ok.error().message())});
      }
      if (!prefix_of_.contains(name->ns)) {
        std::string prefix;
        do {
          prefix = str_cat("ns", ++generated_);
        } while (is_declared_name(prefix));
        declared_.emplace_back(prefix, name->ns);
        prefix_of_[name->ns] = prefix;
      }
      names_[p] = str_cat(prefix_of_[name->ns], ":", name->local);
    }
    return {};
  }

  bool is_declared_name(std::string_view name) const {
    for (const auto& [p, ns] : declared_)
      if (p == name) return true;
    return false;
  }

  std::expected<void, Error> open_description(std::string& out, const RdfTerm& subject) const {
    out += "<rdf:Description";
    if (subject.is_iri()) {
      if (auto r = iri_attribute(out, "rdf:about", subject.iri().text); !r) return r;
    } else if (subject.is_blank()) {
      out += " rdf:nodeID=\"";
      out += rdfxml_node_id(subject.blank().label);
      out += '"';
    } else {
      return std::unexpected(Error{.detail = "a subject that is neither an IRI nor a blank node"});
    }
    return {};
  }

  // An attribute whose value the reader resolves against the base: an IRI that resolving
  // would change (by removing dot segments) cannot be written.
  std::expected<void, Error> iri_attribute(std::string& out, std::string_view name,
                                           std::string_view iri) const {
    return attribute(out, name, iri, true);
  }

  std::expected<void, Error> iri_value(std::string& out, std::string_view iri) const {
    if (iri::resolve(iri, iri) != iri) {
      return std::unexpected(
          Error{.detail = str_cat("cannot write the IRI <", iri,
                                  "> in RDF/XML: reading it back would remove its dot segments")});
    }
    return attribute_value(out, iri);
  }

  std::expected<void, Error> attribute(std::string& out, std::string_view name,
                                       std::string_view value, bool iri = false) const {
    out += ' ';
    out += name;
    out += "=\"";
    if (auto r = iri ? iri_value(out, value) : attribute_value(out, value); !r) return r;
    out += '"';
    return {};
  }

  std::expected<void, Error> attribute_value(std::string& out, std::string_view value) const {
    if (auto ok = check_xml_text(value); !ok) {
      return std::unexpected(Error{
          .detail = str_cat("cannot write \"", value, "\" in RDF/XML: ", ok.error().message())});
    }
    xml::append_escaped(out, value, true);
    return {};
  }

  std::expected<void, Error> property(std::string& out, const RdfTerm& predicate,
                                      const RdfTerm& object, int indent) const {
    const std::string& name = names_.at(predicate.iri().text);
    out.append(static_cast<size_t>(indent) * 2, ' ');
    out += '<';
    out += name;
    if (object.is_iri()) {
      if (auto r = iri_attribute(out, "rdf:resource", object.iri().text); !r) return r;
      out += "/>\n";
      return {};
    }
    if (object.is_blank()) {
      out += " rdf:nodeID=\"";
      out += rdfxml_node_id(object.blank().label);
      out += "\"/>\n";
      return {};
    }
    if (object.is_triple()) {
      const TripleParts& inner = *object.triple().parts;
      out += " rdf:parseType=\"Triple\">\n";
      out.append(static_cast<size_t>(indent + 1) * 2, ' ');
      if (auto r = open_description(out, inner.subject); !r) return r;
      out += ">\n";
      if (auto r = property(out, inner.predicate, inner.object, indent + 2); !r) return r;
      out.append(static_cast<size_t>(indent + 1) * 2, ' ');
      out += "</rdf:Description>\n";
      out.append(static_cast<size_t>(indent) * 2, ' ');
      out += "</";
      out += name;
      out += ">\n";
      return {};
    }
    if (auto r = literal_form(out, object.literal()); !r) return r;
    out += "</";
    out += name;
    out += ">\n";
    return {};
  }

  // A literal's attributes, '>' and its escaped text, between its property's tags.
  std::expected<void, Error> literal_form(std::string& out, const Literal& lit) const {
    if (!lit.language.empty()) {
      if (auto r = attribute(out, "xml:lang", lit.language); !r) return r;
      if (lit.direction)
        out += *lit.direction == Direction::Rtl ? " its:dir=\"rtl\"" : " its:dir=\"ltr\"";
    } else if (!lit.datatype.empty()) {
      if (auto r = iri_attribute(out, "rdf:datatype", lit.datatype); !r) return r;
    }
    if (auto ok = check_xml_text(lit.lexical); !ok) {
      return std::unexpected(
          Error{.detail = str_cat("cannot write a literal in RDF/XML: ", ok.error().message())});
    }
    out += '>';
    xml::append_escaped(out, lit.lexical, false);
    return {};
  }

  std::vector<std::pair<std::string, std::string>> declared_;  // (prefix, namespace)
  rdf::HashMap<std::string, std::string> prefix_of_;           // namespace -> prefix
  rdf::HashMap<std::string, std::string> names_;               // predicate -> qname
  rdf::HashMap<uint32_t, std::string> names_of_ids_;           // predicate's text id -> qname
  int generated_ = 0;
  bool needs_its_ = false;
  bool needs_12_ = false;
};

}  // namespace

std::string rdfxml_node_id(std::string_view label) {
  if (xml::is_ncname(label) && label[0] != '_') return std::string(label);
  std::string prefixed = str_cat("_", label);
  size_t pos = 0;
  if (!label.empty() && xml::is_ncname(prefixed) &&
      !xml::is_name_start_char(xml::decode_utf8(label, pos))) {
    return prefixed;  // a label such as 0_b7: '_' in front makes it a name
  }
  // Otherwise "_x" and the label with '_' and every non-name character escaped as
  // '_' and two hex digits per byte; the 'x' keeps these apart from the form above.
  std::string out = "_x";
  pos = 0;
  while (pos < label.size()) {
    size_t begin = pos;
    char32_t c = xml::decode_utf8(label, pos);
    if (c != '_' && xml::is_name_char(c)) {
      out.append(label.substr(begin, pos - begin));
    } else {
      for (size_t i = begin; i < pos; ++i) {
        unsigned b = static_cast<unsigned char>(label[i]);
        out += '_';
        out += hex_digit(b >> 4);
        out += hex_digit(b);
      }
    }
  }
  return out;
}

WriteResult write_rdfxml(TripleList triples, std::span<const Prefix> prefixes) {
  if (const TextGraph* graph = triples.text_graph()) {
    Writer writer;
    if (auto r = writer.prepare(*graph, prefixes); !r) return std::unexpected(r.error());
    TermTexts forms(*graph);
    // A chunk may start at any triple: it closes the description open before it when its
    // subject differs.
    return write_in_chunks(
        graph->size(), [](size_t) { return true; },
        [&](TextOut& sink, size_t begin, size_t end) {
          return writer.write_graph(*graph, forms, sink, begin, end);
        });
  }
  return write_measured([&](TextOut& sink) { return Writer().write(triples, prefixes, sink); });
}

}  // namespace rdf::io
