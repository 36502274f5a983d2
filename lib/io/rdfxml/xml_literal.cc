// Exclusive canonical XML text of the content of a parseType="Literal" element.
#include "lib/io/rdfxml/xml_literal.h"

#include <algorithm>
#include <tuple>

#include "lib/io/rdfxml/rdfxml_vocab.h"
#include "lib/io/rdfxml/xml_chars.h"

namespace rdf::io::rdfxml {

// All four members are reset, so one writer can build literals one after another; finish() calls
// this too.
void XmlLiteralWriter::begin() {
  out_.clear();
  tags_.clear();
  declared_.clear();
  declared_marks_.clear();
}

void XmlLiteralWriter::start_element(const XML_Char* name, const XML_Char** atts) {
  QName q = split_name(name);
  std::string tag =
      q.prefix.empty() ? std::string(q.local) : std::string(q.prefix) + ":" + std::string(q.local);
  // This is the number of declarations in force before this element, so end_element() can drop
  // exactly the ones this element adds.
  declared_marks_.push_back(declared_.size());

  // Namespaces this element uses visibly: its own and those of its prefixed attributes.
  std::vector<std::pair<std::string, std::string>> needed;
  // The xml prefix is bound by definition and is never declared. The search runs from the
  // innermost declaration outward and stops at the nearest one for this prefix. If that one
  // already binds `ns`, nothing is needed; if it binds another namespace, or none exists, a
  // declaration is queued once.
  auto need = [&](std::string_view prefix, std::string_view ns) {
    if (prefix == "xml") return;
    for (auto it = declared_.rbegin(); it != declared_.rend(); ++it) {
      if (it->first == prefix) {
        if (it->second == ns) return;
        break;
      }
    }
    // An element in no namespace needs xmlns="" only under a declared default.
    if (prefix.empty() && ns.empty()) {
      // The loop keeps the last, innermost default. For example, xmlns="a" then a nested xmlns=""
      // leaves it false, so no xmlns="" is written again.
      bool default_declared = false;
      for (auto& [p, u] : declared_)
        if (p.empty()) default_declared = !u.empty();
      if (!default_declared) return;
    }
    for (auto& [p, u] : needed)
      if (p == prefix) return;
    needed.emplace_back(prefix, ns);
  };
  need(q.prefix, q.ns);

  struct Attr {
    std::string_view ns, local, prefix, value;
  };
  std::vector<Attr> attrs;
  for (const XML_Char** a = atts; *a; a += 2) {
    QName an = split_name(a[0]);
    if (!an.prefix.empty()) need(an.prefix, an.ns);
    attrs.push_back({an.ns, an.local, an.prefix, a[1]});
  }
  // Sorting the pairs by prefix puts the default namespace ("") first. Attributes are ordered by
  // namespace, then local name.
  std::sort(needed.begin(), needed.end());
  std::sort(attrs.begin(), attrs.end(), [](const Attr& x, const Attr& y) {
    return std::tie(x.ns, x.local) < std::tie(y.ns, y.local);
  });

  out_ += '<';
  out_ += tag;
  for (auto& [prefix, ns] : needed) {
    out_ += prefix.empty() ? " xmlns=\"" : " xmlns:" + prefix + "=\"";
    xml::append_escaped(out_, ns, true);
    out_ += '"';
    // These are pushed after the mark, so they stay in force for descendants until this element
    // ends.
    declared_.emplace_back(prefix, ns);
  }
  for (const Attr& a : attrs) {
    out_ += ' ';
    if (!a.prefix.empty()) {
      out_ += a.prefix;
      out_ += ':';
    }
    out_ += a.local;
    out_ += "=\"";
    xml::append_escaped(out_, a.value, true);
    out_ += '"';
  }
  out_ += '>';
  tags_.push_back(std::move(tag));
}

void XmlLiteralWriter::end_element() {
  out_ += "</";
  out_ += tags_.back();
  out_ += '>';
  tags_.pop_back();
  // Truncating to the mark removes this element's declarations. Each call needs a matching earlier
  // start_element().
  declared_.resize(declared_marks_.back());
  declared_marks_.pop_back();
}

void XmlLiteralWriter::text(std::string_view text) { xml::append_escaped(out_, text, false); }

std::string XmlLiteralWriter::finish() {
  // The text is moved out before begin() clears the rest.
  std::string result = std::move(out_);
  begin();
  return result;
}

}  // namespace rdf::io::rdfxml
