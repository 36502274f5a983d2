// Error: the one error value of the validator, a kind and a message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace shacl {

enum class ErrorKind : uint8_t {
  Io = 0,
  Parse = 1,
  InvalidShapes = 2,
  Sparql = 3,
  InferenceLimit = 4,
  RecursionLimit = 5,
};

struct Error {
  ErrorKind kind;
  std::string message;

  static Error io(std::string m) { return {ErrorKind::Io, std::move(m)}; }
  static Error parse(std::string m) { return {ErrorKind::Parse, std::move(m)}; }
  static Error invalid_shapes(std::string m) { return {ErrorKind::InvalidShapes, std::move(m)}; }
  static Error sparql(std::string m) { return {ErrorKind::Sparql, std::move(m)}; }
  static Error inference_limit(std::string m) { return {ErrorKind::InferenceLimit, std::move(m)}; }
  static Error recursion_limit(std::string m) { return {ErrorKind::RecursionLimit, std::move(m)}; }

  friend bool operator==(const Error&, const Error&) = default;
};

// The kind's words: "I/O error", "parse error", ...
std::string_view error_kind_words(ErrorKind kind);

// "{kind words}: {message}".
std::string error_display(const Error& error);

// Thrown when an internal invariant breaks (a 32-bit limit exceeded, a state
// that cannot occur). Only the Python boundary catches it.
struct InternalFailure {
  std::string message;
};

[[noreturn]] void internal_failure(std::string message);

}  // namespace shacl
