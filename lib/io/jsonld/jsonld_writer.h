// JSON-LD writer, under the writer contract of lib/io/writer.h: expanded form
// with no context (prefixes are ignored). Consecutive triples of one subject
// share a node object; every object is a value object or a node reference.
// A triple term is refused with "JSON-LD does not support RDF 1.2 yet".
#pragma once

#include <span>

#include "lib/io/writer.h"

namespace rdf::io {

WriteResult write_jsonld(TripleList triples, std::span<const Prefix> prefixes);

}  // namespace rdf::io
