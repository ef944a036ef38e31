#include "core/text/secure_wipe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaly {
namespace {

// The storage is still owned by the text after the wipe, so reading it is safe.
TEST(SecureWipe, ZerosEveryByteOfTheStorageAndEmptiesTheText) {
  std::string short_text = "pw";
  std::string long_text(100, 'K');
  long_text.resize(10);  // the bytes past the end still hold 'K'
  for (std::string* text : {&short_text, &long_text}) {
    const char* storage = text->data();
    const std::size_t capacity = text->capacity();
    SecureWipe(*text);
    EXPECT_TRUE(text->empty());
    ASSERT_EQ(text->data(), storage);
    for (std::size_t i = 0; i < capacity; ++i) ASSERT_EQ(storage[i], '\0') << i;
  }
}

// Raw buffers (a console's read buffer, the classic cipher's key stream) are wiped with
// SecureZero itself: there no clear() zeros the first byte behind the wipe's back, so every byte
// from the first to the last is checked, and the bytes around are left alone.
TEST(SecureWipe, ZerosExactlyTheBytesOfARawBuffer) {
  for (const std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{31}, std::size_t{256}}) {
    std::vector<unsigned char> buffer(size + 2, 0xA5);
    SecureZero(buffer.data() + 1, size);
    EXPECT_EQ(buffer.front(), 0xA5) << size;
    EXPECT_EQ(buffer.back(), 0xA5) << size;
    for (std::size_t i = 1; i <= size; ++i) ASSERT_EQ(buffer[i], 0) << size << " at " << i;
  }
  unsigned char untouched = 0x5A;
  SecureZero(&untouched, 0);
  EXPECT_EQ(untouched, 0x5A);
}

TEST(SecureWipe, ZerosWideTexts) {
  std::wstring text(40, L'\x5BC6');
  const wchar_t* storage = text.data();
  const std::size_t capacity = text.capacity();
  SecureWipe(text);
  EXPECT_TRUE(text.empty());
  ASSERT_EQ(text.data(), storage);
  for (std::size_t i = 0; i < capacity; ++i) ASSERT_EQ(storage[i], L'\0') << i;
}

TEST(SecureWipe, TheGuardWipesWhenItsScopeEnds) {
  std::string code(64, '7');
  const char* storage = code.data();
  {
    WipeOnExit<std::string> wipe(code);
    EXPECT_EQ(code, std::string(64, '7'));
  }
  EXPECT_TRUE(code.empty());
  for (std::size_t i = 0; i < 64; ++i) ASSERT_EQ(storage[i], '\0') << i;
}

}  // namespace
}  // namespace tessaly
