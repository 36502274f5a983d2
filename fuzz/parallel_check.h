// Shared by the parser fuzz targets: a text loaded on several threads in small pieces must
// leave the store and triples that loading it on the calling thread leaves.
#pragma once

#include <string_view>

#include "src/load/syntax_names.h"

namespace fuzz {

// Turtle through the parallel road (several threads, pieces of a few bytes), against
// parse_text: both fail with the same error, the parallel road falls back to one thread
// (leaving the store as it was), or both load the same terms with the same ids and the same
// triples (anonymous blank nodes differ only in their chunk scope). Checked for the text, the
// text followed by a few statements, and the text with the white space after each '.' taken
// out (or made a comment) followed by them.
void check_parallel_turtle(std::string_view text);

// N-Triples or N-Quads (`format`) through load_lines (several threads, pieces of a few
// bytes, a low limit on the line cut) against parse_reader: the same outcome, the same
// error, and the same terms, ids and triples.
void check_parallel_lines(std::string_view text, shacl::RdfFormat format);

}  // namespace fuzz
