#pragma once
// Byte stream cipher of the RC4 family used by the store (not the published RC4).
#include <string>
#include <string_view>

namespace tessaly {

// Two uppercase hex digits and a comma per byte; "" for "".
std::string EncipherText(std::string_view plain, std::string_view key);
// Accepts commas anywhere, odd length, lower-case and non-hex digits; stops at the first zero byte.
std::string DecipherText(std::string_view cipher, std::string_view key);
// Whether text has the form EncipherText gives a non-empty text: two hex digits (either case)
// and a comma for every byte.
bool IsCipherTextForm(std::string_view text);

std::string FormatRadixText(long long n, int base);
std::string ParseRadixText(std::string_view text, int base);

}  // namespace tessaly
