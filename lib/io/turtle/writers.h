// Writers of N-Triples, N-Quads, Turtle and TriG, under the contract of
// lib/io/writer.h: triples in the order given, blank-node labels as given.
//
// N-Triples (and N-Quads) output is one line per triple: the terms' N-Triples
// text, " ." and a line feed; no prefixes. Turtle (and TriG, whose output is the
// same text: triples of the default graph) declares the prefixes with @prefix,
// then groups consecutive triples of one subject with ';' and of one subject and
// predicate with ','; IRIs under a declared namespace are written as prefixed
// names where the local part allows, rdf:type as 'a', and integers, decimals,
// doubles and booleans in their short forms when their lexical form allows.
//
// A term these syntaxes cannot write (an IRI holding a character that IRIs do
// not allow, a blank-node label outside the label grammar) is refused with a
// message naming it.
#pragma once

#include <span>

#include "lib/io/writer.h"

namespace rdf::io {

WriteResult write_ntriples(TripleList triples, std::span<const Prefix> prefixes);
WriteResult write_nquads(TripleList triples, std::span<const Prefix> prefixes);
WriteResult write_turtle(TripleList triples, std::span<const Prefix> prefixes);
WriteResult write_trig(TripleList triples, std::span<const Prefix> prefixes);

}  // namespace rdf::io
