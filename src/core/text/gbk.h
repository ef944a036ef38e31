#pragma once
// GBK byte strings: every length, position and limit counts bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// A lead byte (0x81-0xFE) starts a two-byte character when a byte follows it.
bool IsLeadByte(unsigned char b);
// Whether text is what Windows can give when it converts text to code page 936 (the program's
// every box and paste): single bytes 0x01..0x80 (0x80 is the euro sign, control characters
// included) and characters of a lead byte and a trail byte (0x40..0x7E, 0x80..0xFE). A zero
// byte, 0xFF, a lead byte at the end or before a byte that is no trail make it false.
bool IsCp936Text(std::string_view text);
// Length in bytes of the character starting at text[pos] (1 or 2).
std::size_t CharLength(std::string_view text, std::size_t pos);

// The full-width forms (A3A1..A3FE stand for ASCII 21..7E) and the full-width space folded to
// their ASCII forms, so that what is typed with an input method reads like ASCII.
std::string FoldFullWidth(std::string_view text);
// Removes ASCII spaces and full-width spaces (A1 A1) at both ends; inner spaces stay.
std::string TrimSpaces(std::string_view text);
// Removes every ASCII space and every full-width space, wherever it stands.
std::string RemoveSpaces(std::string_view text);
// Full-width digits, signs and letters folded to ASCII, then read like strtol in base 10,
// saturating to 32 bits; a text that does not start with a number gives 0.
std::int32_t TextToInt(std::string_view text);
// The text as one whole number within lo..hi: after the same folding, white space at both ends,
// an optional sign and decimal digits, nothing else. nullopt for anything else ("abc", "12px",
// "", a number out of range), where TextToInt would quietly read some number.
std::optional<std::int32_t> WholeNumberIn(std::string_view text, std::int32_t lo,
                                          std::int32_t hi);
// Cuts text at every occurrence of sep, matching only at character boundaries. Every piece
// before an occurrence counts even if empty; the rest after the last one only if not empty.
// An empty sep gives the whole text as one piece (when not empty).
std::vector<std::string> SplitBySeparator(std::string_view text, std::string_view sep);
// The same pieces as views into text, which must outlive them.
std::vector<std::string_view> SplitBySeparatorViews(std::string_view text, std::string_view sep);
// Whether sep occurs in text at a character boundary, where SplitBySeparator would cut it.
bool ContainsSeparator(std::string_view text, std::string_view sep);
// Two upper-case hex digits a byte, as the store and the registry keep bytes in text.
std::string BytesToHex(std::string_view bytes);
// The bytes back from such text, hex digits of either case: nullopt for an odd count of digits
// or anything that is not a hex digit.
std::optional<std::string> HexToBytes(std::string_view hex);
// How a message names a character it cannot show in GBK: "U+" and at least four hex digits.
std::string CodePointName(char32_t c);
// ASCII a-z to A-Z; double-byte characters are left untouched (their trail bytes too).
std::string AsciiUpper(std::string_view text);
// Name comparison used by the card checks: equal after AsciiUpper.
bool SameNameIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace tessaly
