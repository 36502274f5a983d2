// Test helpers: statements collected from a parser as quads and their text form; the suites'
// files through tests/cpp/support.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lib/io/statement.h"
#include "lib/term/isomorphism.h"
#include "lib/term/rdf_term.h"
#include "tests/cpp/support/suite_files.h"

namespace rdf::testing {

using Quad = RdfQuad;
using Dataset = std::vector<RdfQuad>;

// A parser over a whole text, as the syntaxes offer it.
using TextParser = std::function<std::expected<void, Error>(
    std::string_view text, std::string_view base, io::StatementSink sink)>;

// Runs a parser and collects its statements.
std::expected<Dataset, std::string> collect(const TextParser& parse, std::string_view text,
                                            std::string_view base);

// The statements as sorted N-Quads lines (for messages).
std::string dataset_text(const Dataset& dataset);

// The triples of the default graph, for the writers.
std::vector<RdfTriple> triples_of(const Dataset& dataset);
Dataset as_dataset(const std::vector<RdfTriple>& triples);

using shacl::testing::read_expected_failures;
using shacl::testing::testsuites_dir;
using shacl::testing::try_read_file;

}  // namespace rdf::testing
