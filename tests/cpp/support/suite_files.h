// Shared by the runners over the W3C suites: where the suites are, reading their files, file IRIs
// and the expected-failures lists with the check of each outcome against them. Header only, so
// that any test folder can include it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace shacl::testing {

// The suites' folder: SHACL_TESTSUITES_DIR in the environment, else the build's default (the
// shared copy beside the tree) when it exists, else testsuites/ in the tree, where
// scripts/fetch_testsuites puts them.
inline std::filesystem::path testsuites_dir() {
  const char* env = std::getenv("SHACL_TESTSUITES_DIR");
  if (env && *env) return env;
  if (std::filesystem::is_directory(SHACL_TESTSUITES_DIR)) return SHACL_TESTSUITES_DIR;
  return std::filesystem::path(SHACL_SOURCE_DIR) / "testsuites";
}

// Why a test over a suite skips when the suite is absent, and how to get it.
inline std::string suite_absent(const std::filesystem::path& path) {
  return "test suite not present: " + path.string() +
         " (scripts/fetch_testsuites fetches the suites into testsuites/)";
}

// The whole file; nothing when it cannot be opened.
inline std::optional<std::string> try_read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// The whole file; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
  return try_read_file(path).value_or("");
}

inline std::string file_iri(const std::filesystem::path& path) {
  return "file://" + std::filesystem::absolute(path).lexically_normal().string();
}

// The path a "file://" IRI names; any other IRI is returned as it is.
inline std::filesystem::path file_path(std::string_view iri) {
  if (iri.starts_with("file://")) iri.remove_prefix(7);
  return std::filesystem::path(iri);
}

// The expected failures of a suite: tests/conformance/expected_failures/<suite>.txt, the one list
// that every runner of the suite reads. Per line a test id, a space and the reason; lines starting
// with '#' are comments. A line without a reason fails the running test.
inline std::map<std::string, std::string> read_expected_failures(const std::string& suite) {
  const std::filesystem::path path = std::filesystem::path(SHACL_SOURCE_DIR) / "tests" /
                                     "conformance" / "expected_failures" / (suite + ".txt");
  std::optional<std::string> text = try_read_file(path);
  EXPECT_TRUE(text) << "cannot read " << path;
  std::map<std::string, std::string> out;
  std::istringstream in(text.value_or(""));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t space = line.find(' ');
    std::string reason = space == std::string::npos ? "" : line.substr(space + 1);
    EXPECT_FALSE(reason.empty()) << path << ": " << line
                                 << ": an expected failure needs its reason";
    out[line.substr(0, space)] = reason;
  }
  return out;
}

// One test's outcome against the expected-failures list: a failure that is not listed, or a
// listed test that passes, fails the running test. `failure` is empty for a pass; `detail`, when
// given, describes the test further in the message of a failure. True on a pass.
inline bool check_outcome(const std::map<std::string, std::string>& expected, const std::string& id,
                          const std::string& failure, const std::string& detail = "") {
  const bool listed = expected.contains(id);
  if (failure.empty()) {
    EXPECT_FALSE(listed) << id << ": listed as an expected failure, but passes";
    return true;
  }
  EXPECT_TRUE(listed) << id << (detail.empty() ? "" : " (" + detail + ")") << ": " << failure;
  return false;
}

}  // namespace shacl::testing
