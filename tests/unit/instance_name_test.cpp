#include <gtest/gtest.h>

#include <string>

#include "core/app/instance_name.h"

namespace tessaly {
namespace {

std::string Utf8(std::u16string_view text) {
  std::string out;
  for (const char16_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

struct SpellingCase {
  PathRules rules;
  std::u16string_view a, b;
  bool same;
};

const SpellingCase kSpellings[] = {
    // Windows: one store, many spellings.
    {PathRules::kWindows, u"C:\\Tools\\Tessaly\\KWB.ini", u"c:/tools/TESSALY/kwb.INI", true},
    {PathRules::kWindows, u"C:\\Tools\\Tessaly\\KWB.ini",
     u"C:\\Tools\\.\\Old\\..\\Tessaly\\\\KWB.ini", true},
    {PathRules::kWindows, u"C:\\Tools\\Tessaly\\KWB.ini", u"\\\\?\\C:\\Tools\\Tessaly\\KWB.ini",
     true},
    {PathRules::kWindows, u"C:\\Tools\\Tessaly\\KWB.ini", u"C:\\..\\..\\Tools\\Tessaly\\KWB.ini",
     true},
    {PathRules::kWindows, u"\\\\nas\\home\\Tessaly\\KWB.ini",
     u"\\\\?\\UNC\\NAS\\Home\\Tessaly\\KWB.ini", true},
    {PathRules::kWindows, u"\\\\nas\\home\\a\\KWB.ini", u"//nas/home/x/../a/KWB.ini", true},
    {PathRules::kWindows, u"C:\\用户\\密保卡\\KWB.ini", u"c:/用户/./密保卡/kwb.ini", true},
    {PathRules::kWindows, u"C:\\Müller\\Ærø\\KWB.ini", u"C:\\MÜLLER\\æRØ\\KWB.ini", true},
    {PathRules::kWindows, u"C:\\Папка\\Ωμέγα\\Łódź\\KWB.ini", u"C:\\ПАПКА\\ΩΜέΓΑ\\ŁÓDŹ\\KWB.ini",
     true},
    {PathRules::kWindows, u"C:\\ｔｏｏｌｓ\\KWB.ini", u"C:\\ＴＯＯＬＳ\\KWB.ini", true},
    // What NTFS upper-cases beyond the plain letters: ё and the other Cyrillic letters above я,
    // the final sigma and the Greek vowels with tonos and dialytika, ÿ, the letter pairs of Latin
    // Extended-A, of Vietnamese and of the older Cyrillic letters, the full-width letters.
    {PathRules::kWindows, u"C:\\Ёлка\\Ђак\\KWB.ini", u"C:\\ёЛКА\\ђАК\\KWB.ini", true},
    {PathRules::kWindows, u"C:\\ѐѝџ\\KWB.ini", u"C:\\ЀЍЏ\\KWB.ini", true},
    {PathRules::kWindows, u"C:\\λόγος\\άέήίύώϊϋ\\KWB.ini", u"C:\\ΛΌΓΟΣ\\ΆΈΉΊΎΏΪΫ\\KWB.ini",
     true},
    {PathRules::kWindows, u"C:\\ÿ\\ĳŋ\\KWB.ini", u"C:\\Ÿ\\ĲŊ\\KWB.ini", true},
    {PathRules::kWindows, u"C:\\Việt\\ѡѿ\\KWB.ini", u"C:\\VIỆT\\ѠѾ\\KWB.ini", true},
    {PathRules::kWindows, u"C:\\ｚａ\\KWB.ini", u"C:\\ＺＡ\\KWB.ini", true},
    // Windows: other stores.
    {PathRules::kWindows, u"C:\\Tools\\Tessaly\\KWB.ini", u"C:\\Tools\\Tessaly2\\KWB.ini", false},
    {PathRules::kWindows, u"C:\\Tools\\Tessaly\\KWB.ini", u"D:\\Tools\\Tessaly\\KWB.ini", false},
    {PathRules::kWindows, u"C:\\用户\\密保卡\\KWB.ini", u"C:\\用户\\密码卡\\KWB.ini", false},
    {PathRules::kWindows, u"C:\\Tools\\KWB.ini", u"C:\\ToolsKWB.ini", false},
    {PathRules::kWindows, u"\\\\nas\\home\\KWB.ini", u"\\\\nas\\homes\\KWB.ini", false},
    {PathRules::kWindows, u"\\\\nas\\home\\KWB.ini", u"\\\\nas\\home\\..\\other\\KWB.ini", false},
    // Letters NTFS keeps apart: the dotless and the dotted i are no case pair of each other or of i.
    {PathRules::kWindows, u"C:\\ı\\KWB.ini", u"C:\\I\\KWB.ini", false},
    {PathRules::kWindows, u"C:\\ı\\KWB.ini", u"C:\\İ\\KWB.ini", false},
    {PathRules::kWindows, u"C:\\ß\\KWB.ini", u"C:\\SS\\KWB.ini", false},
    // Names that differ only in the high byte of one UTF-16 unit: 中 U+4E2D and 席 U+5E2D, д U+0434
    // and ⴴ U+2D34 (the low bytes alone are the same).
    {PathRules::kWindows, u"C:\\中\\KWB.ini", u"C:\\席\\KWB.ini", false},
    {PathRules::kPosix, u"/home/中/KWB.ini", u"/home/席/KWB.ini", false},
    {PathRules::kPosix, u"/home/д/KWB.ini", u"/home/\u2D34/KWB.ini", false},
    // POSIX: letter case and backslashes are part of a name.
    {PathRules::kPosix, u"/home/li/tessaly/KWB.ini", u"/home//li/./old/../tessaly/KWB.ini", true},
    {PathRules::kPosix, u"/home/li/KWB.ini", u"/../home/li/KWB.ini", true},
    {PathRules::kPosix, u"/home/li/密保/KWB.ini", u"/home/li/密保/./KWB.ini", true},
    {PathRules::kPosix, u"/home/li/KWB.ini", u"/home/Li/KWB.ini", false},
    {PathRules::kPosix, u"/home/li/a\\KWB.ini", u"/home/li/a/KWB.ini", false},
    {PathRules::kPosix, u"/home/li/密保/KWB.ini", u"/home/li/密码/KWB.ini", false},
};

TEST(InstanceName, SpellingsOfOneStoreShareTheNameAndOtherStoresDiffer) {
  for (const SpellingCase& c : kSpellings) {
    const std::string a = InstanceName(c.a, c.rules);
    const std::string b = InstanceName(c.b, c.rules);
    EXPECT_EQ(a == b, c.same) << Utf8(c.a) << " / " << Utf8(c.b) << ": "
                              << Utf8(NormalPath(c.a, c.rules)) << " / "
                              << Utf8(NormalPath(c.b, c.rules));
  }
}

TEST(InstanceName, NormalPathIsOneSpelling) {
  const struct {
    PathRules rules;
    std::u16string_view path, normal;
  } cases[] = {
      {PathRules::kWindows, u"c:/tools/./a/../Tessaly//kwb.ini\\", u"C:\\TOOLS\\TESSALY\\KWB.INI"},
      {PathRules::kWindows, u"\\\\?\\UNC\\nas\\home\\..\\..\\KWB.ini", u"\\\\NAS\\HOME\\KWB.INI"},
      {PathRules::kWindows, u"C:\\..", u"C:\\"},
      {PathRules::kWindows, u"C:\\用户\\ß\\KWB.ini", u"C:\\用户\\ß\\KWB.INI"},
      {PathRules::kPosix, u"/a/./B/../c//KWB.ini/", u"/a/c/KWB.ini"},
      {PathRules::kPosix, u"/..", u"/"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Utf8(NormalPath(c.path, c.rules)), Utf8(c.normal)) << Utf8(c.path);
}

// The name is a kernel object name and an atom: short, of safe characters, the same in the i686
// and x86_64 builds (FNV-1a over the UTF-16LE bytes of "C:\A\KWB.INI").
TEST(InstanceName, IsAFixedLengthHexNameTheSameInEveryBuild) {
  EXPECT_EQ(InstanceName(u"c:/a/kwb.ini", PathRules::kWindows), "Tessaly-4634998e53d30303");
  for (const SpellingCase& c : kSpellings) {
    const std::string name = InstanceName(c.a, c.rules);
    ASSERT_EQ(name.size(), 24u) << name;
    EXPECT_EQ(name.substr(0, 8), "Tessaly-");
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 8), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace tessaly

namespace tessaly {
namespace {

TEST(CommandLineSwitch, IsFoundOnlyAsAWordOfItsOwnAfterTheProgramsPath) {
  struct Case {
    const char16_t* line;
    bool found;
  };
  const Case cases[] = {
      {u"\"C:\\Program Files\\Tessaly\\Tessaly.exe\" /restart", true},
      {u"C:\\Tessaly\\Tessaly.exe /RESTART", true},
      {u"Tessaly.exe\t /Restart  ", true},
      {u"Tessaly.exe /other /restart", true},
      {u"Tessaly.exe", false},
      {u"Tessaly.exe /restarted", false},
      {u"Tessaly.exe x/restart", false},
      // The program's own path is no switch, whatever it holds.
      {u"\"C:\\a /restart b\\Tessaly.exe\"", false},
      {u"C:\\dir/restart", false},
      {u"\"C:\\unclosed /restart", false},
      {u"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.line));
    EXPECT_EQ(CommandLineHasSwitch(c.line, u"/restart"), c.found);
  }
}

}  // namespace
}  // namespace tessaly
