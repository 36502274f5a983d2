// TextArena: stable views, texts larger than a slot, copies, and the 4 GiB limit.
#include "src/store/text_arena.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/error/error.h"

namespace shacl {
namespace {

TEST(TextArenaTest, ViewsStayValidAndCopiesOwnTheirTexts) {
  auto arena = std::make_unique<TextArena>();
  std::vector<std::pair<Span, std::string>> texts;
  std::string_view first_view = arena->view(arena->append("first"));
  for (size_t length : {0, 1, 100, 5000, 70000, 1 << 20, (1 << 20) + 1, 3 << 20, 10, 0}) {
    std::string text(length, static_cast<char>('a' + length % 26));
    texts.emplace_back(arena->append(text), text);
  }
  EXPECT_EQ(first_view, "first");
  TextArena copy = *arena;
  arena.reset();
  for (const auto& [span, text] : texts) EXPECT_EQ(copy.view(span), text);
  Span after = copy.append("after");
  EXPECT_EQ(copy.view(after), "after");
}

TEST(TextArenaTest, BlocksSpanningSeveralSlotsKeepEveryText) {
  // Enough texts to fill blocks of the largest size, whose texts cross slot boundaries.
  TextArena arena;
  std::vector<std::pair<Span, std::string>> texts;
  uint64_t total = 0;
  for (size_t i = 0; total < 3 * TextArena::MAX_BLOCK; ++i) {
    std::string text(70000 + i % 1000, static_cast<char>('a' + i % 26));
    text += std::to_string(i);
    total += text.size();
    texts.emplace_back(arena.append(text), std::move(text));
  }
  TextArena copy = arena;
  for (const auto& [span, text] : texts) {
    ASSERT_EQ(arena.view(span), text);
    ASSERT_EQ(copy.view(span), text);
  }
  EXPECT_EQ(arena.text_bytes(), total);
}

TEST(TextArenaTest, TextPastFourGibIsAnInternalFailure) {
  char byte = 'y';
  // Lengths are checked before a byte is read or a block allocated.
  std::string_view huge(&byte, TextArena::LIMIT);
  TextArena empty;
  EXPECT_THROW(empty.append(huge), InternalFailure);
  TextArena arena;
  arena.append("x");
  EXPECT_THROW(arena.append(huge.substr(0, TextArena::LIMIT - 1)), InternalFailure);
  EXPECT_EQ(arena.view(arena.append("z")), "z");
}

}  // namespace
}  // namespace shacl
