// expat parsers whose memory comes from operator new, so that memory running out inside expat
// is std::bad_alloc as it is everywhere else, never a parse error or a null parser.
#pragma once

#include <expat.h>

#include <memory>

namespace rdf::io::xml {

struct ExpatFree {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using ExpatParser = std::unique_ptr<XML_ParserStruct, ExpatFree>;

// A parser for `encoding` (null: the document says), with namespace processing when
// `separator` is not 0. Throws std::bad_alloc when expat cannot allocate it.
ExpatParser new_expat_parser(const XML_Char* encoding, XML_Char separator);

// XML_Parse, which throws std::bad_alloc when an allocation of expat failed during the call:
// expat reports some of those as syntax errors ("unbound prefix" for one).
XML_Status parse_or_throw(XML_Parser parser, const char* data, int size, bool final);

}  // namespace rdf::io::xml
