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

 private:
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
    if (!t.predicate.is_iri())
      return std::unexpected(Error{.detail = "a predicate that is not an IRI"});
    const std::string& p = t.predicate.iri().text;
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
    if (t.object.is_literal() && t.object.literal().direction) needs_its_ = needs_12_ = true;
    if (t.object.is_triple()) {
      needs_12_ = true;
      const TripleParts& inner = *t.object.triple().parts;
      if (inner.subject.is_triple()) {
        return std::unexpected(Error{
            .detail = "cannot write a triple term whose subject is a triple term in RDF/XML"});
      }
      return scan(RdfTriple{inner.subject, inner.predicate, inner.object}, depth + 1);
    }
    return {};
  }

  bool is_declared_name(std::string_view name) const {
    for (const auto& [p, ns] : declared_)
      if (p == name) return true;
    return false;
  }

  std::expected<void, Error> open_description(std::string& out, const RdfTerm& subject) {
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
                                           std::string_view iri) {
    if (iri::resolve(iri, iri) != iri) {
      return std::unexpected(
          Error{.detail = str_cat("cannot write the IRI <", iri,
                                  "> in RDF/XML: reading it back would remove its dot segments")});
    }
    return attribute(out, name, iri);
  }

  std::expected<void, Error> attribute(std::string& out, std::string_view name,
                                       std::string_view value) {
    if (auto ok = check_xml_text(value); !ok) {
      return std::unexpected(Error{
          .detail = str_cat("cannot write \"", value, "\" in RDF/XML: ", ok.error().message())});
    }
    out += ' ';
    out += name;
    out += "=\"";
    xml::append_escaped(out, value, true);
    out += '"';
    return {};
  }

  std::expected<void, Error> property(std::string& out, const RdfTerm& predicate,
                                      const RdfTerm& object, int indent) {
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
    const Literal& lit = object.literal();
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
    out += "</";
    out += name;
    out += ">\n";
    return {};
  }

  std::vector<std::pair<std::string, std::string>> declared_;  // (prefix, namespace)
  rdf::HashMap<std::string, std::string> prefix_of_;           // namespace -> prefix
  rdf::HashMap<std::string, std::string> names_;               // predicate -> qname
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
  return write_measured([&](TextOut& sink) { return Writer().write(triples, prefixes, sink); });
}

}  // namespace rdf::io
