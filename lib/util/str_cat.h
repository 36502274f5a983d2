// str_cat: concatenates texts and numbers into a new std::string.
//
// Debian's Abseil is built with its own absl::string_view, so absl::StrCat does
// not accept std::string_view; this one takes std::string_view, std::string,
// C strings, single chars and integers. absl::StrFormat accepts std::string_view
// and serves where a format is clearer.
#pragma once

#include <charconv>
#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

namespace rdf {

namespace str_cat_detail {

struct Piece {
  char buffer[24];
  std::string_view text;

  Piece(std::string_view s) : text(s) {}
  Piece(const std::string& s) : text(s) {}
  Piece(const char* s) : text(s) {}
  Piece(char c) : buffer{c}, text(buffer, 1) {}
  template <std::integral T>
  requires(!std::same_as<T, char> && !std::same_as<T, bool>) Piece(T v) {
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    text = std::string_view(buffer, static_cast<size_t>(end - buffer));
  }
  Piece(const Piece&) = delete;
};

}  // namespace str_cat_detail

// Appends the pieces to `out`.
template <typename... Args>
void str_append(std::string& out, const Args&... args) {
  [[maybe_unused]] auto append_one = [&out](const str_cat_detail::Piece& p) { out.append(p.text); };
  (append_one(str_cat_detail::Piece(args)), ...);
}

template <typename... Args>
std::string str_cat(const Args&... args) {
  std::string out;
  str_append(out, args...);
  return out;
}

}  // namespace rdf
