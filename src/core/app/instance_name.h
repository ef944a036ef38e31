#pragma once
// The name that one running program per store goes by: derived from the store's full path, so a
// second start on the same KWB.ini finds the first, while copies in two folders run side by side.
#include <string>
#include <string_view>

namespace tessaly {

// How the file system spells paths: Windows (either slash, letter case ignored, drive letters,
// "\\?\" prefixes) or POSIX ("/" only, case kept).
enum class PathRules { kWindows, kPosix };

// One spelling for every spelling of the same full path: separators unified, "." and ".."
// resolved (never above the root), repeated separators and a trailing one dropped; under the
// Windows rules also the "\\?\" and "\\?\UNC\" prefixes removed and letters upper-cased as NTFS
// compares names (the Latin, Greek, Cyrillic, Armenian and full-width letters; characters
// without case stay). UTF-16 text.
std::u16string NormalPath(std::u16string_view full_path, PathRules rules);

// "Tessaly-" and 16 hexadecimal digits (lower case) of a hash of NormalPath's UTF-16 text, the
// same in every build and on every machine for the same spelling.
std::string InstanceName(std::u16string_view full_path, PathRules rules);

// Whether a Windows command line (the program's path first, in quotes when it holds blanks) holds
// the switch as a word of its own, ASCII letter case ignored.
bool CommandLineHasSwitch(std::u16string_view command_line, std::u16string_view name);

}  // namespace tessaly
