// Builds the lexical form of an rdf:XMLLiteral from the expat events inside a
// parseType="Literal" element, in exclusive canonical XML form: each namespace
// declared where the output first uses it, attributes sorted, empty elements as
// start and end tag, the canonical character escapes.
#pragma once

#include <expat.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rdf::io::rdfxml {

class XmlLiteralWriter {
 public:
  void begin();
  void start_element(const XML_Char* name, const XML_Char** atts);
  void end_element();
  void text(std::string_view text);
  // The literal's text; the writer is left empty.
  std::string finish();

 private:
  std::string out_;
  std::vector<std::string> tags_;
  // Declarations in force in the output (prefix, namespace); "" is the default.
  std::vector<std::pair<std::string, std::string>> declared_;
  std::vector<size_t> declared_marks_;
};

}  // namespace rdf::io::rdfxml
