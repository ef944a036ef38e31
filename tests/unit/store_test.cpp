/*
 * Tests CardStore, the INI-style reader and writer of the card store, and the fileio helpers
 * beneath it. A table of profile cases pins the parsing rules: trimming, ASCII-only case folding
 * that keeps GBK trail bytes apart from letters, quotes, line ends and duplicates. The same table
 * pins the writing rules, which keep every untouched byte. Further tests cover several areas.
 * These are refused names and batches that rename, delete or reorder card entries. They also
 * include recognising stores that are not GBK or cannot be read, and replacement through a
 * temporary file with clean-up of temporaries left by ended processes. The rest cover a cache that
 * must notice edits keeping size and stamp, the write lock shared by several store objects,
 * verified copies, and overwriting a file before its removal.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sys/resource.h>

#include <csignal>
#endif

#include "build_config.h"
#include "core/app/password_change.h"
#include "core/store/card_store.h"
#include "core/store/cipher.h"
#include "core/store/file_io.h"
#include "unit/foreign_store.h"
#include "unit/process_support.h"
#include "unit/test_data.h"
#include "unit/test_folder.h"
#include "core/text/gbk.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

// Every test here asks for a fresh folder under the same "store" name.
fs::path FreshFolder() { return testing::FreshTestFolder("store"); }

// Binary mode writes CR and LF exactly as given, which the line-end cases depend on, and trunc
// leaves no tail of a longer earlier file.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Gives nullopt for a file that is missing or cannot be read, so a missing-file case compares
// equal to its nullopt before.
std::optional<std::string> ReadBytes(const fs::path& path) { return fileio::ReadAll(path); }

// One profile operation on a file holding `before` (no file when nullopt). Reads compare the
// value; writes and deletes compare the whole file afterwards.
struct ProfileCase {
  const char* name;
  std::optional<std::string> before;
  // Chooses whether ReadStoreValue, WriteStoreValue or DeleteStoreKey runs.
  enum { kRead, kWrite, kDelete } op;
  std::string section, key, value;  // value: the default of a read, the text of a write
  std::string expected;             // the value read, or the file's bytes afterwards
};

// Worked examples. " \tk = \t v w \t" reads as "v w", trimmed at both ends with the inner space
// kept. Quotes come off only after trimming, and only one matching pair, so ""x"" reads as "x"
// with its quotes. A write replaces the entry's line and keeps that line's ending and the key as
// stored, but drops the blanks around =, so "Key = old " becomes "Key=v". A new entry follows the
// section's last entry, ahead of trailing blank and comment lines. A last line without a break
// first gets CRLF. A delete removes the whole line with its ending.
const ProfileCase kProfileCases[] = {
    {"blanks and tabs around key and value are trimmed", "[S]\r\n \tk = \t v w \t\r\n",
     ProfileCase::kRead, "S", "k", "d", "v w"},
    {"section and key match ignoring ASCII case", "[Sec]\r\nKey=v\r\n", ProfileCase::kRead, "sEC",
     "kEY", "d", "v"},
    {"GBK names with letters match ignoring ASCII case", "[工行s]\r\n工行Bank卡=v\r\n",
     ProfileCase::kRead, "工行S", "工行bANK卡", "d", "v"},
    {"a trail byte A is no letter either", "[S]\r\n\xB0\x41=1\r\n", ProfileCase::kRead, "S",
     "\xB0\x61", "d", "d"},
    {"double quotes are stripped", "[S]\r\nk=\"a b\"\r\n", ProfileCase::kRead, "S", "k", "", "a b"},
    {"single quotes are stripped after trimming", "[S]\r\nk= 'x' \r\n", ProfileCase::kRead, "S",
     "k", "", "x"},
    {"unmatched quotes stay", "[S]\r\nk=\"x'\r\n", ProfileCase::kRead, "S", "k", "", "\"x'"},
    {"only one pair of quotes is stripped", "[S]\r\nk=\"\"x\"\"\r\n", ProfileCase::kRead, "S", "k",
     "", "\"x\""},
    {"the first matching entry wins", "[S]\r\nk=1\r\nK=2\r\n", ProfileCase::kRead, "S", "k", "",
     "1"},
    {"a duplicate section continues the first", "[S]\r\na=1\r\n[T]\r\nb=2\r\n[S]\r\nb=3\r\n",
     ProfileCase::kRead, "S", "b", "", "3"},
    {"a comment line is no entry", "[S]\r\n;k=1\r\n  ;k=2\r\nk=3\r\n", ProfileCase::kRead, "S", "k",
     "", "3"},
    {"LF-only lines and no final line break", "[S]\nk=1\nj=2", ProfileCase::kRead, "S", "j", "",
     "2"},
    {"CR CR LF ends a line without a CR in the value", "[S]\r\r\nk= 1 \r\r\nj=2\r\r\n",
     ProfileCase::kRead, "S", "k", "", "1"},
    {"CR alone ends a line", "[S]\rk=1\rj=2\r", ProfileCase::kRead, "S", "j", "", "2"},
    {"a CR inside a line ends it", "[S]\r\nk=1\rj=2\r\n", ProfileCase::kRead, "S", "j", "", "2"},
    {"a run of CRs before LF is one line end", "[S]\r\r\r\nk=v\r\r\r\n", ProfileCase::kRead,
     "S", "k", "", "v"},
    {"a CR before the last value without a line end", "[S]\r\r\nk=1\r", ProfileCase::kRead,
     "S", "k", "", "1"},
    {"full-width spaces around a key are no part of it", "[S]\r\n\xA1\xA1k\xA1\xA1 =1\r\n",
     ProfileCase::kRead, "S", "k", "", "1"},
    {"a key looked up with spaces and tabs around it", "[S]\r\nk=1\r\n", ProfileCase::kRead, "S",
     "\xA1\xA1\t k\t\xA1\xA1", "", "1"},
    {"a trail byte A1 before a lone A1 is no full-width space",
     "[S]\r\n\xB0\xA1\xA1=1\r\n", ProfileCase::kRead, "S", "\xB0", "d", "d"},
    {"a missing key gives the default", "[S]\r\nk=1\r\n", ProfileCase::kRead, "S", "x", "d", "d"},
    {"a missing section gives the default", "[S]\r\nk=1\r\n", ProfileCase::kRead, "T", "k", "d",
     "d"},
    {"a missing file gives the default", std::nullopt, ProfileCase::kRead, "S", "k", "d", "d"},
    {"an empty key gives empty text, not the default", "[S]\r\n=1\r\n", ProfileCase::kRead, "S", "",
     "d", ""},
    {"an empty section gives empty text, not the default", "[]\r\nk=1\r\n", ProfileCase::kRead, "",
     "k", "d", ""},
    {"entries before the first section belong to none", "k=1\r\n[S]\r\n", ProfileCase::kRead, "S",
     "k", "d", "d"},
    {"a junk line does not hide later entries", "[S]\r\n\xFF\xFEjunk\r\nk=1\r\n",
     ProfileCase::kRead, "S", "k", "", "1"},
    {"a line without = reads as the default", "[S]\r\nk\r\n", ProfileCase::kRead, "S", "k", "d",
     "d"},
    {"a trail byte ] does not end a section name", "[\x81]x]\r\nk=1\r\n", ProfileCase::kRead,
     "\x81]x", "k", "", "1"},
    {"a trail byte a is no letter to case folding", "[S]\r\n\xB0\x61=1\r\n", ProfileCase::kRead,
     "S", "\xB0\x41", "d", "d"},
    {"blanks inside the brackets are trimmed", "[ S\t]\r\nk=1\r\n", ProfileCase::kRead, "S", "k",
     "", "1"},
    {"a UTF-8 byte order mark does not hide the first section", "\xEF\xBB\xBF[S]\r\nk=1\r\n",
     ProfileCase::kRead, "S", "k", "", "1"},

    {"a write replaces the entry's line in place", "[S]\r\na=1\r\nk=old\r\nb=2\r\n",
     ProfileCase::kWrite, "S", "k", "new", "[S]\r\na=1\r\nk=new\r\nb=2\r\n"},
    {"a replaced line keeps its LF ending and the stored key", "[S]\nKey = old \nb=2",
     ProfileCase::kWrite, "s", "KEY", "v", "[S]\nKey=v\nb=2"},
    {"a new entry follows the last entry, before blank and comment lines",
     "[S]\r\na=1\r\n\r\n;c\r\n[T]\r\nt=1\r\n", ProfileCase::kWrite, "S", "b", "2",
     "[S]\r\na=1\r\nb=2\r\n\r\n;c\r\n[T]\r\nt=1\r\n"},
    {"a new entry of an empty section follows its header", "[S]\r\n[T]\r\n", ProfileCase::kWrite,
     "S", "k", "v", "[S]\r\nk=v\r\n[T]\r\n"},
    {"a new section is appended with its header", "[S]\r\na=1\r\n", ProfileCase::kWrite, "T", "k",
     "v", "[S]\r\na=1\r\n[T]\r\nk=v\r\n"},
    {"a last line without a break gets one before a new section", "[S]\na=1", ProfileCase::kWrite,
     "T", "k", "v", "[S]\na=1\r\n[T]\r\nk=v\r\n"},
    {"a last line without a break gets one before a new entry", "[S]\na=1", ProfileCase::kWrite,
     "S", "b", "2", "[S]\na=1\r\nb=2\r\n"},
    {"a last line ending in CR alone keeps it before a new entry", "[S]\r\na=1\r",
     ProfileCase::kWrite, "S", "b", "2", "[S]\r\na=1\rb=2\r\n"},
    {"a missing file is created", std::nullopt, ProfileCase::kWrite, "数据", "工行", "x",
     "[数据]\r\n工行=x\r\n"},
    {"an empty value keeps the entry", "[S]\r\nk=1\r\n", ProfileCase::kWrite, "S", "k", "",
     "[S]\r\nk=\r\n"},
    {"a write under another ASCII case lands on the same entry", "[S]\r\nabc=1\r\n",
     ProfileCase::kWrite, "s", "ABC", "2", "[S]\r\nabc=2\r\n"},
    {"a write in a duplicated section replaces the first entry",
     "[S]\r\na=1\r\n[T]\r\n[S]\r\na=2\r\n", ProfileCase::kWrite, "S", "a", "9",
     "[S]\r\na=9\r\n[T]\r\n[S]\r\na=2\r\n"},
    {"a new entry of a duplicated section follows its last entry",
     "[S]\r\na=1\r\n[T]\r\nt=1\r\n[S]\r\nb=2\r\n[U]\r\n", ProfileCase::kWrite, "S", "c", "3",
     "[S]\r\na=1\r\n[T]\r\nt=1\r\n[S]\r\nb=2\r\nc=3\r\n[U]\r\n"},
    {"every untouched byte stays, junk and mixed line ends included",
     "junk\r\n[S]\n  x  \r\nk=1\n\xFF\xFE odd\r\n\n", ProfileCase::kWrite, "S", "k", "2",
     "junk\r\n[S]\n  x  \r\nk=2\n\xFF\xFE odd\r\n\n"},
    {"a write keeps CR CR LF and CR line ends, the written line's own included",
     "[S]\r\r\na=1\rk=old\r\r\nb=2\r", ProfileCase::kWrite, "S", "k", "new",
     "[S]\r\r\na=1\rk=new\r\r\nb=2\r"},
    {"a new entry after CR-only lines keeps them", "[S]\rk=1\r[T]\r", ProfileCase::kWrite, "S",
     "j", "2", "[S]\rk=1\rj=2\r\n[T]\r"},
    {"a delete keeps CR CR LF line ends around it", "[S]\r\r\na=1\r\r\nk=2\r\r\nb=3\r\r\n",
     ProfileCase::kDelete, "S", "k", "", "[S]\r\r\na=1\r\r\nb=3\r\r\n"},
    {"a write finds a key spelled with full-width spaces and keeps its spelling",
     "[S]\r\n\xA1\xA1k\xA1\xA1=1\r\n", ProfileCase::kWrite, "S", "K", "2",
     "[S]\r\n\xA1\xA1k\xA1\xA1=2\r\n"},
    {"a delete finds a key spelled with full-width spaces", "[S]\r\n\tk\xA1\xA1=1\r\nj=2\r\n",
     ProfileCase::kDelete, "S", "k", "", "[S]\r\nj=2\r\n"},
    {"a key ending in a lead byte before blanks is found again after a write", "[S]\r\n",
     ProfileCase::kWrite, "S", "k\xE7  ", "v", "[S]\r\nk\xE7=v\r\n"},
    {"a key ending in a lead byte before blanks is read as the line spells it",
     "[S]\r\nk\xE7 \t=1\r\n", ProfileCase::kRead, "S", "k\xE7\t ", "d", "1"},
    {"a write over a line without = gives it a value", "[S]\r\nk\r\n", ProfileCase::kWrite, "S",
     "k", "v", "[S]\r\nk=v\r\n"},

    {"a delete removes only the entry's line", "[S]\r\nk=1\r\n[T]\r\n", ProfileCase::kDelete, "S",
     "k", "", "[S]\r\n[T]\r\n"},
    {"a delete of a missing key changes nothing", "[S]\nk=1", ProfileCase::kDelete, "S", "x", "",
     "[S]\nk=1"},
    {"a delete keeps the line ends around it", "[S]\na=1\nk=2\nb=3", ProfileCase::kDelete, "S", "K",
     "", "[S]\na=1\nb=3"},
    {"a delete of the last line without a break", "[S]\r\na=1\r\nk=2", ProfileCase::kDelete, "S",
     "k", "", "[S]\r\na=1\r\n"},
};

// gtest prints a failing parameter through this overload, so a failure names the case's sentence
// instead of dumping its raw bytes.
void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.name; }

class ProfileRules : public ::testing::TestWithParam<ProfileCase> {};

// Each case writes its own file and makes its own store, so no cache or bytes carry over between
// cases.
TEST_P(ProfileRules, Apply) {
  const ProfileCase& c = GetParam();
  const fs::path path = FreshFolder() / "KWB.ini";
  if (c.before) WriteBytes(path, *c.before);
  CardStore store(path);
  switch (c.op) {
    case ProfileCase::kRead:
      EXPECT_EQ(store.ReadStoreValue(c.section, c.key, c.value), c.expected);
      // A read must not create, change or remove the file; for a missing file both sides are
      // nullopt.
      EXPECT_EQ(ReadBytes(path), c.before) << "a read changed the file";
      break;
    case ProfileCase::kWrite:
      EXPECT_TRUE(store.WriteStoreValue(c.section, c.key, c.value));
      EXPECT_EQ(ReadBytes(path), c.expected);
      // Reading back through the same object checks that its cache took the change; the "?"
      // default makes a lost entry show.
      EXPECT_EQ(store.ReadStoreValue(c.section, c.key, "?"), c.value) << "read back";
      // A second object reads only what reached the file, so this checks that the written line
      // parses back to the value; for example, an empty value must give "", not "?".
      EXPECT_EQ(CardStore(path).ReadStoreValue(c.section, c.key, "?"), c.value)
          << "read back from the file";
      break;
    case ProfileCase::kDelete:
      // A delete of a missing key still counts as success, as the unchanged-file case shows.
      EXPECT_TRUE(store.DeleteStoreKey(c.section, c.key));
      EXPECT_EQ(ReadBytes(path), c.expected);
      break;
  }
}

// Names are case0, case1 and so on, because the sentences hold spaces and non-ASCII text that
// gtest does not allow in test names.
INSTANTIATE_TEST_SUITE_P(Cases, ProfileRules, ::testing::ValuesIn(kProfileCases),
                         [](const auto& param) { return "case" + std::to_string(param.index); });

TEST(CardStoreFile, NamesThatCannotBeStoredAreRefusedWithoutTouchingTheFile) {
  const fs::path path = FreshFolder() / "KWB.ini";
  const std::string before = "[S]\r\nk=1\r\n";
  WriteBytes(path, before);
  CardStore store(path);
  // A key holding = would be read back as key a with value b=1.
  EXPECT_FALSE(store.WriteStoreValue("S", "a=b", "1"));
  EXPECT_FALSE(store.WriteStoreValue("S", "", "1"));
  EXPECT_FALSE(store.WriteStoreValue("S", "  ", "1"));
  EXPECT_FALSE(store.WriteStoreValue("", "k", "1"));
  // A ] in the section name would end the header early.
  EXPECT_FALSE(store.WriteStoreValue("S]", "k", "1"));
  // "[S" and a lone lead byte: the closing bracket would be read as its trail byte.
  EXPECT_FALSE(store.WriteStoreValue("S\xB8", "k", "1"));
  // The line break would start a new [T] section.
  EXPECT_FALSE(store.WriteStoreValue("S", "k", "1\r\n[T]"));
  // A line beginning with ; reads as a comment, so the entry would vanish.
  EXPECT_FALSE(store.WriteStoreValue("S", ";k", "1"));
  // A batch is all or nothing: its valid first write is dropped along with the bad key.
  EXPECT_FALSE(store.Apply(StoreBatch().Write("S", "k", "2").Write("S", "x\ny", "1")));
  EXPECT_EQ(ReadBytes(path), before);
  // Each refusal also leaves the cached value as it was.
  EXPECT_EQ(store.ReadStoreValue("S", "k"), "1");
}

// Only the first of two equal keys is read. Once it is deleted, the same lookup finds the second,
// and only the first line leaves the file.
TEST(CardStoreFile, DeletingTheFirstOfTwoEntriesUncoversTheSecond) {
  const fs::path path = FreshFolder() / "KWB.ini";
  WriteBytes(path, "[S]\r\nk=1\r\nk=2\r\n");
  CardStore store(path);
  ASSERT_TRUE(store.DeleteStoreKey("S", "k"));
  EXPECT_EQ(store.ReadStoreValue("S", "k"), "2");
  EXPECT_EQ(ReadBytes(path), "[S]\r\nk=2\r\n");
}

// A change built under the lock sees the file as it is then: one removed by another program
// since this store cached it is no store, and its cards are never written back from the cache.
TEST(CardStoreFile, ABuildUnderTheLockNeverSeesTheCacheOfAFileRemovedMeanwhile) {
  const fs::path path = FreshFolder() / "KWB.ini";
  WriteBytes(path, "[数据]\r\nA=11,22,\r\nB=33,\r\n");
  CardStore store(path);
  // The data section is now cached with two entries.
  ASSERT_EQ(store.SectionEntries(sec::kData).size(), 2u);
  // The file goes behind the store's back, as another program would remove it.
  fs::remove(path);
  std::size_t seen = 99;
  // ApplyBuilt hands the builder a view read under the lock, not the cache; replacing the section
  // with what that view holds must write nothing.
  store.ApplyBuilt([&](const CardStore& fresh, StoreBatch& batch) {
    seen = fresh.SectionEntries(sec::kData).size();
    batch.ReplaceSectionEntries(sec::kData, fresh.SectionEntries(sec::kData));
    return true;
  });
  // The fresh view saw the missing file, not the two cached entries, and nothing recreated the
  // file.
  EXPECT_EQ(seen, 0u);
  EXPECT_FALSE(fs::exists(path));
}

// Writes a card the way the card save does, one value per section.
void WriteCard(CardStore& store, const std::string& name, const std::string& data) {
  // Each of the seven card sections gets one value under the card's name, all applied in one
  // batch.
  StoreBatch batch;
  batch.Write(sec::kSerial, name, "s-" + name)
      .Write(sec::kData, name, data)
      .Write(sec::kRows, name, "1")
      .Write(sec::kCols, name, "1")
      .Write(sec::kRowHeight, name, "18")
      .Write(sec::kColWidth, name, "40")
      .Write(sec::kSeparator, name, ",");
  ASSERT_TRUE(store.Apply(batch));
}

TEST(CardStoreFile, BatchRenamesACardInTheCardSectionsOnly) {
  const fs::path path = FreshFolder() / "KWB.ini";
  CardStore store(path);
  WriteCard(store, "工行", "d1");
  WriteCard(store, "建行", "d2");
  ASSERT_TRUE(store.WriteStoreValue(sec::kConfig, "工行", "a setting"));

  StoreBatch rename;
  // The rename runs only over kCardSections, so the [配置] entry with the same name must keep its
  // key.
  for (const char* section : kCardSections) rename.RenameKey(section, "工行", "农行");
  ASSERT_TRUE(store.Apply(rename));

  // The renamed card keeps its place at the head of the list.
  EXPECT_EQ(store.ListCardNames(), (std::vector<std::string>{"农行", "建行"}));
  for (const char* section : kCardSections) {
    EXPECT_EQ(store.ReadStoreValue(section, "工行", "gone"), "gone") << section;
    EXPECT_NE(store.ReadStoreValue(section, "农行", "gone"), "gone") << section;
  }
  EXPECT_EQ(store.ReadStoreValue(sec::kData, "农行"), "d1");
  // A rename moves the value unchanged: the serial still reads s-工行 under the new key.
  EXPECT_EQ(store.ReadStoreValue(sec::kSerial, "农行"), "s-工行");
  EXPECT_EQ(store.ReadStoreValue(sec::kConfig, "工行"), "a setting");
}

TEST(CardStoreFile, BatchDeleteOfACardKeepsTheSectionHeaders) {
  const fs::path path = FreshFolder() / "KWB.ini";
  CardStore store(path);
  WriteCard(store, "工行", "d1");
  StoreBatch remove;
  for (const char* section : kCardSections) remove.Delete(section, "工行");
  ASSERT_TRUE(store.Apply(remove));
  EXPECT_TRUE(store.ListCardNames().empty());
  std::string headers;
  // Deleting every entry leaves each header, in the order WriteCard first created the sections,
  // with nothing between them.
  for (const char* section : {sec::kSerial, sec::kData, sec::kRows, sec::kCols, sec::kRowHeight,
                              sec::kColWidth, sec::kSeparator}) {
    headers += "[" + std::string(section) + "]\r\n";
  }
  EXPECT_EQ(ReadBytes(path), headers);
}

// Swapping A and C and writing the list back reorders only the entry lines. The comment line, the
// blank line and the [行数] section stay where they were.
TEST(CardStoreFile, ReplacingTheDataEntriesReordersTheCardListAndKeepsComments) {
  const fs::path path = FreshFolder() / "KWB.ini";
  WriteBytes(path, "[数据]\r\n; cards\r\nA=1\r\nB=2\r\nC=3\r\n\r\n[行数]\r\nA=5\r\n");
  CardStore store(path);
  auto entries = store.SectionEntries(sec::kData);
  ASSERT_EQ(entries.size(), 3u);
  std::swap(entries[0], entries[2]);
  ASSERT_TRUE(store.Apply(StoreBatch().ReplaceSectionEntries(sec::kData, entries)));
  EXPECT_EQ(store.ListCardNames(), (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(ReadBytes(path), "[数据]\r\n; cards\r\nC=3\r\nB=2\r\nA=1\r\n\r\n[行数]\r\nA=5\r\n");
}

// Every foreign store must be recognised. The GBK cases must not be flagged, including a UTF-8
// mark, empty text, a lone lead byte at the end, an overlong form and a surrogate, so byte runs
// that are no valid UTF-8 do not count as another encoding.
TEST(StoreEncoding, TextInAnotherEncodingThanGbkIsRecognised) {
  for (const testing::ForeignStore& foreign : testing::ForeignStores())
    EXPECT_TRUE(IsNotGbkText(foreign.bytes)) << foreign.name;

  const std::string demo = testing::ReadTestData("KWB-demo.ini");
  ASSERT_FALSE(demo.empty());
  const struct {
    const char* name;
    std::string bytes;
  } gbk[] = {
      {"the demo store", demo},
      {"GBK sections and values", "[配置]\r\n自动登陆=真\r\n[数据]\r\n工行=41,\r\n"},
      {"ASCII only", "[S]\r\nk=v\r\n"},
      {"a UTF-8 mark before ASCII", "\xEF\xBB\xBF[S]\r\nk=v\r\n"},
      {"a UTF-8 mark before GBK", "\xEF\xBB\xBF[配置]\r\n自动登陆=真\r\n"},
      {"nothing", ""},
      {"a GBK pair that is no UTF-8", "[S]\r\nk=\xC4\xE3\r\n"},
      {"a lone lead byte at the end", "[S]\r\nk=\xC4"},
      {"an overlong UTF-8 form", "[S]\r\nk=\xC0\xAF\r\n"},
      {"a UTF-8 surrogate", "[S]\r\nk=\xED\xA0\x80\r\n"},
  };
  for (const auto& c : gbk) EXPECT_FALSE(IsNotGbkText(c.bytes)) << c.name;
}

// A store that is not GBK reads as empty: reads give the default, the card list is empty, and
// every write, delete and batch is refused with the file unchanged.
TEST(CardStoreFile, AStoreNotInGbkReadsAsEmptyAndIsNeverWritten) {
  for (const testing::ForeignStore& foreign : testing::ForeignStores()) {
    SCOPED_TRACE(foreign.name);
    const fs::path path = testing::FreshTestFolder(foreign.name) / "KWB.ini";
    WriteBytes(path, foreign.bytes);
    CardStore store(path);

    EXPECT_EQ(store.Condition(), StoreCondition::kNotGbk);
    EXPECT_EQ(store.ReadStoreValue(sec::kConfig, "自动登陆", "<none>"), "<none>");
    EXPECT_TRUE(store.ListCardNames().empty());
    EXPECT_FALSE(store.WriteStoreValue(sec::kConfig, "是否总在最前", kFalse));
    EXPECT_FALSE(store.DeleteStoreKey(sec::kData, "工行"));
    EXPECT_FALSE(store.Apply(StoreBatch().Write(sec::kOutput, "等待时间", "800")));
    EXPECT_EQ(ReadBytes(path), foreign.bytes);

    // Saved again as GBK, it is the store once more.
    WriteBytes(path, "[配置]\r\n自动登陆=真\r\n");
    // The condition is judged again on each use, so the same object sees the GBK rewrite without
    // being made anew.
    EXPECT_EQ(store.Condition(), StoreCondition::kReadable);
    EXPECT_EQ(store.ReadStoreValue(sec::kConfig, "自动登陆"), "真");
    EXPECT_TRUE(store.WriteStoreValue(sec::kConfig, "是否总在最前", kFalse));
  }
  // A path with no file gives kMissing, not kNotGbk or kUnreadable.
  EXPECT_EQ(CardStore(FreshFolder() / "KWB.ini").Condition(), StoreCondition::kMissing);
}

// Held open by another program that lets nobody read it (Windows), or without read permission.
TEST(CardStoreFile, AStoreThatCannotBeReadIsToldApartAndNeverWritten) {
  const fs::path path = FreshFolder() / "KWB.ini";
  const std::string before = "[配置]\r\n自动登陆=真\r\n";
  WriteBytes(path, before);
#ifdef _WIN32
  // A share mode of 0 lets no other handle open the file while this one is held, so the store's
  // read fails.
  HANDLE lock = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
#else
  fs::permissions(path, fs::perms::none);
  // Some users, such as root, read files even without permission. The permissions are then
  // restored before skipping, so the folder can still be cleaned.
  if (ReadBytes(path)) {
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    GTEST_SKIP() << "this user reads files without read permission";
  }
#endif
  CardStore store(path);
  EXPECT_EQ(store.Condition(), StoreCondition::kUnreadable);
  EXPECT_FALSE(store.WriteStoreValue(sec::kConfig, "是否总在最前", kFalse));
#ifdef _WIN32
  CloseHandle(lock);
#else
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
#endif
  EXPECT_EQ(ReadBytes(path), before);
  // Once the file can be read again, the same object reports it readable.
  EXPECT_EQ(store.Condition(), StoreCondition::kReadable);
}

TEST(CardStoreFile, AFailedReplacementLeavesTheOldFile) {
  const fs::path path = FreshFolder() / "KWB.ini";
  const std::string before = "[S]\r\nk=old\r\n";
  WriteBytes(path, before);
  CardStore store(path);
  ASSERT_EQ(store.ReadStoreValue("S", "k"), "old");

  // The temporary file cannot be created where a folder of its name stands.
  const fs::path temp = fileio::TempPathFor(path);
  // Creating the temporary fails because a folder stands at its path, so the replacement never
  // starts.
  fs::create_directory(temp);
  EXPECT_FALSE(store.WriteStoreValue("S", "k", "new"));
  EXPECT_EQ(ReadBytes(path), before);
  // The failed write must also leave the cache as before.
  EXPECT_EQ(store.ReadStoreValue("S", "k"), "old") << "the cache must not keep the lost change";
  fs::remove(temp);

  // A store in a folder that does not exist cannot write, and the write does not create that
  // folder.
  EXPECT_FALSE(
      CardStore(path.parent_path() / "missing" / "KWB.ini").WriteStoreValue("S", "k", "1"));
  EXPECT_FALSE(fs::exists(path.parent_path() / "missing"));

  // With the folder gone the same write succeeds, so the earlier refusal came from the temporary
  // alone.
  EXPECT_TRUE(store.WriteStoreValue("S", "k", "new"));
  EXPECT_EQ(ReadBytes(path), "[S]\r\nk=new\r\n");
}

#ifndef _WIN32
TEST(CardStoreFile, AWriteThatFailsMidwayLeavesTheOldFileAndNoTemporary) {
  const fs::path path = FreshFolder() / "KWB.ini";
  const std::string before = "[S]\r\nk=old\r\n";
  WriteBytes(path, before);
  CardStore store(path);

  // A file size limit makes write() fail part of the way into the temporary file.
  rlimit saved{};
  // The old limit is saved so it can be restored straight after the write, before gtest itself
  // needs to write files.
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Ignoring SIGXFSZ makes a write past the limit return an error instead of ending the test
  // process.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // A 10000-byte value cannot fit under the 4096-byte limit, so the write into the temporary stops
  // partway.
  const bool written = store.WriteStoreValue("S", "k", std::string(10000, 'x'));
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_FALSE(written);
  EXPECT_EQ(ReadBytes(path), before);
  // The partly written temporary must be gone after the failed write.
  EXPECT_FALSE(fs::exists(fileio::TempPathFor(path)));
  EXPECT_EQ(store.ReadStoreValue("S", "k"), "old");
}
#endif

// Only temporaries of the form KWB.ini.~<id>.tmp whose id belongs to no running process are
// removed; 2 counts stale and stale_held.
TEST(CardStoreFile, TemporariesOfEndedWritesAreRemovedAndThoseOfRunningProcessesKept) {
  const fs::path dir = FreshFolder();
  const fs::path path = dir / "KWB.ini";
  const std::string store = "[配置]\r\n密码=56,85,81,7E,\r\n";
  WriteBytes(path, store);
  testing::EndedProcess ended;
  testing::EndedProcess ended_held;
  ASSERT_NE(ended.id(), 0u);
  ASSERT_NE(ended_held.id(), 0u);
  // ended gives up its handle while ended_held keeps one, so both paths to a finished process are
  // covered.
  ended.Release();
  auto temp = [&](const std::string& store_name, const std::string& id) {
    return dir / (store_name + ".~" + id + ".tmp");
  };
  const fs::path stale = temp("KWB.ini", std::to_string(ended.id()));
  // On Windows an exited process whose handle is held still has its id.
  const fs::path stale_held = temp("KWB.ini", std::to_string(ended_held.id()));
  // The kept files are this process's own temporary, another store's temporary, a non-numeric id,
  // an id larger than any 32-bit value, a name without .tmp and the backup.
  const std::vector<fs::path> kept = {
      fileio::TempPathFor(path),  // this process runs, so its write may be in progress
      temp("other.ini", std::to_string(ended.id())),
      temp("KWB.ini", "12a"),
      temp("KWB.ini", "99999999999"),
      dir / ("KWB.ini.~" + std::to_string(ended.id())),
      dir / "KWB.ini.bak",
  };
  for (const fs::path& file : kept) WriteBytes(file, store);
  WriteBytes(stale, store);
  // stale_held holds only the first nine bytes; what a temporary contains does not matter to its
  // removal.
  WriteBytes(stale_held, store.substr(0, 9));
  // A folder with the temporary's name and id 0 must be left alone.
  const fs::path folder = temp("KWB.ini", "0");
  fs::create_directory(folder);

  EXPECT_EQ(fileio::RemoveStaleTemporaries(path), 2);

  EXPECT_FALSE(fs::exists(stale));
  EXPECT_FALSE(fs::exists(stale_held));
  for (const fs::path& file : kept) EXPECT_TRUE(fs::exists(file)) << file;
  EXPECT_TRUE(fs::is_directory(folder)) << "only files are taken for temporaries";
  EXPECT_EQ(ReadBytes(path), store);
  // ProcessIsRunning is true for this process and false for the released one, the test the
  // clean-up relies on.
  EXPECT_TRUE(fileio::ProcessIsRunning(testing::OwnProcessId()));
  EXPECT_FALSE(fileio::ProcessIsRunning(ended.id()));
}

// A file system whose clock has not ticked since the file was stamped: every change keeps the
// size and the stamp, and the time now is `since` after the stamp.
struct OneTickCase {
  const char* name;
  // Both file times are reported as this value, in nanoseconds.
  std::int64_t stamp_ns;
  // How long after the stamp the injected clock says it is now.
  std::int64_t since_ns;
};

// One stamp carries a sub-second part and is read 50 ms later; the other is a whole second and is
// read 2 s later.
const OneTickCase kOneTickCases[] = {
    {"a clock of fine ticks", 1'700'000'000'123'456'789, 50'000'000},
    {"a clock of whole seconds", 1'700'000'000'000'000'000, 2'000'000'000},
};

class SameTickEdits : public ::testing::TestWithParam<OneTickCase> {};

TEST_P(SameTickEdits, AnEditOfTheSameSizeIsSeenByTheNextRead) {
  const OneTickCase& c = GetParam();
  const fs::path path = FreshFolder() / "KWB.ini";
  WriteBytes(path, "[S]\r\nk=aaa\r\n");
  StoreFiles clock;
  // The injected stamp reports the real size but fixed times, so any edit of the same size looks
  // unchanged to a stamp comparison.
  clock.stamp = [&](const fs::path& p) -> std::optional<fileio::Stamp> {
    const std::optional<std::string> bytes = fileio::ReadAll(p);
    if (!bytes) return std::nullopt;
    return fileio::Stamp{bytes->size(), c.stamp_ns, c.stamp_ns};
  };
  clock.now = [&] { return c.stamp_ns + c.since_ns; };
  CardStore store(path, clock);

  ASSERT_EQ(store.ReadStoreValue("S", "k"), "aaa");
  // The second read may be served from the cache, which the edit below must not fool.
  ASSERT_EQ(store.ReadStoreValue("S", "k"), "aaa");
  WriteBytes(path, "[S]\r\nk=bbb\r\n");
  // Same size and same stamp as before, yet the new value must be read.
  EXPECT_EQ(store.ReadStoreValue("S", "k"), "bbb");

  ASSERT_TRUE(store.WriteStoreValue("S", "k", "ccc"));
  WriteBytes(path, "[S]\r\nk=ddd\r\n");
  EXPECT_EQ(store.ReadStoreValue("S", "k"), "ddd");
  ASSERT_TRUE(store.WriteStoreValue("S", "j", "1"));
  // The write must have started from the edited file (k=ddd), not from the cache that still held
  // ccc.
  EXPECT_EQ(ReadBytes(path), "[S]\r\nk=ddd\r\nj=1\r\n") << "a write must start from the edit";

  WriteBytes(path, "[S]\r\nk=eee\r\nj=1\r\n");
  EXPECT_EQ(store.ReadStoreValue("S", "k"), "eee");
}

INSTANTIATE_TEST_SUITE_P(Cases, SameTickEdits, ::testing::ValuesIn(kOneTickCases),
                         [](const auto& p) { return "case" + std::to_string(p.index); });

TEST(CardStoreFile, AnEditThatKeepsSizeAndModificationTimeIsSeenOnceTheCacheSettled) {
  const fs::path path = FreshFolder() / "KWB.ini";
  WriteBytes(path, "[S]\r\nk=aaa\r\n");
  // The file's time is set an hour back, so it is old enough not to be in doubt.
  const auto old_time = fs::last_write_time(path) - std::chrono::hours(1);
  fs::last_write_time(path, old_time);
  CardStore store(path);
  ASSERT_EQ(store.ReadStoreValue("S", "k"), "aaa");
  // Long enough for every stamp of the file to be older than the cache's doubt window.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(store.ReadStoreValue("S", "k"), "aaa");

  WriteBytes(path, "[S]\r\nk=bbb\r\n");
  // The edit keeps both the size and the old time.
  fs::last_write_time(path, old_time);
  // Even with size and time unchanged and the cache settled, the next read returns the new value.
  EXPECT_EQ(store.ReadStoreValue("S", "k"), "bbb");
}

// A list already taken is a copy that later writes do not change, while each new listing reflects
// the file.
TEST(CardStoreFile, ATakenCardListKeepsItsNamesWhileTheNextOneSeesEveryChange) {
  const fs::path path = FreshFolder() / "KWB.ini";
  WriteBytes(path, "[数据]\r\nA=1\r\n");
  CardStore store(path);
  const CardNameList before = store.ListCardNames();

  ASSERT_TRUE(store.WriteStoreValue("数据", "B", "2"));
  EXPECT_EQ(before, (std::vector<std::string>{"A"}));
  EXPECT_EQ(store.ListCardNames(), (std::vector<std::string>{"A", "B"}));

  // An edit by hand is seen by the next listing.
  WriteBytes(path, "[数据]\r\nC=3\r\nA=1\r\n");
  EXPECT_EQ(store.ListCardNames(), (std::vector<std::string>{"C", "A"}));
  fs::remove(path);
  // A removed file lists no cards.
  EXPECT_TRUE(store.ListCardNames().empty());
}

TEST(CardStoreFile, ListCardNamesListsThousandsOfCardsWhole) {
  const fs::path path = FreshFolder() / "KWB.ini";
  const std::string cell_data(120, 'A');
  std::string text = "[配置]\r\n密码=\r\n[数据]\r\n";
  std::vector<std::string> expected;
  for (int i = 0; i < 3000; ++i) {
    const std::string name = "卡片" + std::to_string(i);
    expected.push_back(name);
    // Spaces around the name, ASCII and full-width, are not part of it.
    text += (i % 2 ? " " : "　") + name + (i % 3 ? "　" : " ") + "=" + cell_data + "\r\n";
  }
  // The next section ends the data section, so its 卡片0 entry is no card.
  text += "[行数]\r\n卡片0=10\r\n";
  WriteBytes(path, text);
  // This makes sure the text exceeds ten times 32767 bytes.
  ASSERT_GT(text.size(), 10 * 32767u);
  EXPECT_EQ(CardStore(path).ListCardNames(), expected);
}

TEST(CardStoreFile, ValuesAreReadWhole) {
  const fs::path path = FreshFolder() / "KWB.ini";
  const std::string long_value(20000, '7');
  CardStore store(path);
  // A 20000-character value must come back whole through a new object.
  ASSERT_TRUE(store.WriteStoreValue(sec::kData, "big", long_value));
  EXPECT_EQ(CardStore(path).ReadStoreValue(sec::kData, "big"), long_value);
}

std::vector<std::string> CardCells(const CardStore& store, const std::string& name,
                                   const std::string& password) {
  // The separator entry defaults to a comma, and an empty entry falls back to a comma too.
  std::string sep = store.ReadStoreValue(sec::kSeparator, name, ",");
  if (sep.empty()) sep = ",";
  // The card's data is deciphered under the given password and then split into cells.
  return SplitBySeparator(DecipherText(store.ReadStoreValue(sec::kData, name), password), sep);
}

TEST(CardStoreFile, TheDemoStoreDeciphersUnderItsPassword) {
  const CardStore store(testing::CopyDemoStore(FreshFolder()));
  // The demo store's 密码 entry is enciphered under the fixed key, like every stored password.
  const std::string password =
      DecipherText(store.ReadStoreValue(sec::kConfig, "密码"), config::kFixedKey);
  ASSERT_EQ(password, "demo");
  ASSERT_EQ(store.ListCardNames(), (std::vector<std::string>{"工行", "邮箱帐号"}));
  EXPECT_EQ(store.ReadStoreValue(sec::kConfig, "是否总在最前", kTrue), kFalse);
  EXPECT_EQ(store.ReadStoreValue(sec::kSerial, "工行"), "6222 0200 1234");

  const std::vector<std::string> bank = CardCells(store, "工行", password);
  ASSERT_EQ(bank.size(), 99u);
  EXPECT_EQ(TextToInt(store.ReadStoreValue(sec::kRows, "工行", "10")), 10);
  EXPECT_EQ(bank[1], "1");
  EXPECT_EQ(bank[8], "8");
  EXPECT_EQ(bank[9], "A");
  EXPECT_EQ(bank[90], "J");

  const std::vector<std::string> mail = CardCells(store, "邮箱帐号", password);
  ASSERT_EQ(mail.size(), 27u);
  EXPECT_EQ(mail[1], "帐号");
  EXPECT_EQ(mail[2], "密码");
  EXPECT_EQ(mail[3], "1");
  EXPECT_EQ(mail[4].substr(0, 4), "user");
  EXPECT_EQ(mail[5].substr(0, 3), "Pw!");
}

TEST(CardStoreFile, PasswordChangeReEnciphersEveryCardInOneReplacement) {
  const fs::path path = testing::CopyDemoStore(FreshFolder());
  CardStore store(path);
  // The cells are read under the old password before the change.
  const auto before_bank = CardCells(store, "工行", "demo");
  const auto before_mail = CardCells(store, "邮箱帐号", "demo");

  const std::string before = *ReadBytes(path);

  std::vector<std::string> kept;
  // PasswordChangeBatch builds the whole change, and Apply writes it in one replacement; kept
  // collects cards that were not converted and must stay empty.
  ASSERT_TRUE(store.Apply(PasswordChangeBatch(store, "demo", "新口令", &kept)));

  EXPECT_TRUE(kept.empty());
  const CardStore reread(path);
  EXPECT_EQ(CardCells(reread, "工行", "新口令"), before_bank);
  EXPECT_EQ(CardCells(reread, "邮箱帐号", "新口令"), before_mail);
  EXPECT_EQ(DecipherText(reread.ReadStoreValue(sec::kConfig, "密码"), config::kFixedKey), "新口令");
  // Every other line as it was, and the three changed ones each in its place.
  std::string expected = before;
  // Finds "\n<key>=" after the section's header. The value starts 1 + key size + 1 bytes past the
  // newline and runs to the next CR; it is replaced with the text now stored.
  auto replace_value = [&](const std::string& section, const std::string& key) {
    const std::size_t at = expected.find("\n" + key + "=", expected.find("[" + section + "]"));
    ASSERT_NE(at, std::string::npos);
    const std::size_t from = at + 2 + key.size();
    expected.replace(from, expected.find('\r', from) - from, reread.ReadStoreValue(section, key));
  };
  replace_value(sec::kConfig, "密码");
  replace_value(sec::kData, "工行");
  replace_value(sec::kData, "邮箱帐号");
  // Only the 密码 value and the two data values may differ from the original bytes.
  EXPECT_EQ(ReadBytes(path), expected);
}

TEST(CardStoreFile, AStoreUnderAPathOutsideTheAnsiCodePageWorks) {
  // The folder name holds characters outside the ANSI code page, so both the store and
  // CopyVerified must work on wide paths.
  const fs::path dir = FreshFolder() / fs::path(u8"密保 ĉ卡");
  fs::create_directories(dir);
  const fs::path path = dir / "KWB.ini";
  CardStore store(path);
  ASSERT_TRUE(store.WriteStoreValue(sec::kData, "工行", "1,2,"));
  EXPECT_EQ(CardStore(path).ReadStoreValue(sec::kData, "工行"), "1,2,");

  const fs::path backup = dir / fs::path(u8"KWB.ini.bak");
  // The backup name uses the same folder, so the copy is checked under that path as well.
  ASSERT_TRUE(fileio::CopyVerified(path, backup));
  EXPECT_EQ(ReadBytes(backup), ReadBytes(path));
}

TEST(CardStoreFile, CopyVerifiedReplacesTheDestinationOrLeavesIt) {
  const fs::path dir = FreshFolder();
  WriteBytes(dir / "a", "[S]\r\nk=1\r\n");
  WriteBytes(dir / "b", "older and longer content");
  // The destination held longer content, and none of its tail may remain after the copy.
  EXPECT_TRUE(fileio::CopyVerified(dir / "a", dir / "b"));
  EXPECT_EQ(ReadBytes(dir / "b"), "[S]\r\nk=1\r\n");

  // A missing source fails and leaves the destination as it was.
  EXPECT_FALSE(fileio::CopyVerified(dir / "none", dir / "b"));
  EXPECT_EQ(ReadBytes(dir / "b"), "[S]\r\nk=1\r\n");
}

// A copy is judged by what reads back from the destination: a writing step that reports success
// for bytes the destination does not hold (a failing disk, a share that drops the end) is a
// failed copy.
TEST(CardStoreFile, CopyVerifiedJudgesTheCopyByWhatReadsBack) {
  const fs::path dir = FreshFolder();
  const std::string source = "[S]\r\nk=1\r\n";
  WriteBytes(dir / "a", source);
  using Writer = std::function<bool(const fs::path&, const std::string&, fileio::Fault*)>;
  struct Case {
    const char* what;
    Writer write;
    bool verified;
  };
  const Case cases[] = {
      {"writes the bytes",
       [](const fs::path& to, const std::string& bytes, fileio::Fault* fault) {
         // The writer writes normally, so the copy verifies.
         return fileio::ReplaceAtomically(to, bytes, fault);
       },
       true},
      {"loses the last byte",
       [](const fs::path& to, const std::string& bytes, fileio::Fault*) {
         // This writer reports success while dropping the last byte; only reading the destination
         // back reveals it.
         fileio::ReplaceAtomically(to, bytes.substr(0, bytes.size() - 1));
         return true;
       },
       false},
      {"writes nothing", [](const fs::path&, const std::string&, fileio::Fault*) { return true; },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The destination is removed before each case, so an earlier case's copy cannot pass the
    // check.
    fs::remove(dir / "b");
    EXPECT_EQ(fileio::CopyVerified(dir / "a", dir / "b", c.write), c.verified);
  }
}

// What is overwritten is the file's own bytes: a reader that holds the file open reads zeros
// after the name is gone (POSIX lets a file be deleted under an open reader; Windows does not,
// so there only the removal is seen).
TEST(CardStoreFile, OverwriteAndRemoveZeroesTheBytesBeforeTheNameGoes) {
  const fs::path dir = FreshFolder();
  const std::string bytes = "[配置]\r\n密码=56,85,81,7E,\r\n";
  WriteBytes(dir / "copy", bytes);
#ifndef _WIN32
  // The reader stays open across the removal, so it can see what became of the file's bytes.
  std::ifstream reader(dir / "copy", std::ios::binary);
  ASSERT_TRUE(reader.is_open());
#endif

  const fileio::Removal removal = fileio::OverwriteAndRemoveFile(dir / "copy");

  EXPECT_TRUE(removal.overwritten);
  EXPECT_TRUE(removal.removed);
  EXPECT_EQ(removal.fault, fileio::Fault{});
  EXPECT_FALSE(fs::exists(dir / "copy"));
#ifndef _WIN32
  const std::string seen{std::istreambuf_iterator<char>(reader), {}};
  // The open reader sees as many zero bytes as the file held.
  EXPECT_EQ(seen, std::string(bytes.size(), '\0'));
#endif
  // The file was already removed, and a missing file counts as success.
  EXPECT_TRUE(fileio::OverwriteAndRemove(dir / "copy")) << "a missing file is gone already";
}

// Only a lone plain file is overwritten: through a second (hard) link or a symbolic link the
// zeros would land in a file that lives on under its other name, and a folder is no file. Each is
// refused with nothing written and nothing deleted under either name.
enum class NotLoneKind { kHardLink, kSymlink, kFolder };

class OverwriteAndRemoveRefuses : public ::testing::TestWithParam<NotLoneKind> {};

TEST_P(OverwriteAndRemoveRefuses, LeavesBothNamesAsTheyWere) {
  const std::string bytes = "[配置]\r\n密码=56,85,81,7E,\r\n";
  const fs::path dir = FreshFolder();
  const fs::path other = dir / "KWB.ini";
  const fs::path name = dir / "KWB.ini.bak";
  WriteBytes(other, bytes);
  WriteBytes(dir / "lone", bytes);
  // The plain file and the store count as lone before any second name exists.
  ASSERT_TRUE(fileio::IsLoneFile(dir / "lone"));
  ASSERT_TRUE(fileio::IsLoneFile(other));
  std::error_code error;
  switch (GetParam()) {
    case NotLoneKind::kHardLink: fs::create_hard_link(other, name, error); break;
    case NotLoneKind::kSymlink: fs::create_symlink(other, name, error); break;
    case NotLoneKind::kFolder: fs::create_directory(name, error); break;
  }
  // Some file systems or users cannot make hard links or symbolic links; those cases skip.
  if (error) GTEST_SKIP() << "this file system cannot make it: " << error.message();
  // A second name, a link or a folder is not a lone file.
  EXPECT_FALSE(fileio::IsLoneFile(name));

  const fileio::Removal removal = fileio::OverwriteAndRemoveFile(name);

  EXPECT_FALSE(removal.overwritten);
  EXPECT_FALSE(removal.removed);
  // The refusal is reported as kNotLoneFile, with neither overwriting nor removal done.
  EXPECT_EQ(removal.fault.kind, fileio::FaultKind::kNotLoneFile);
  EXPECT_FALSE(fileio::OverwriteAndRemove(name));
  EXPECT_EQ(ReadBytes(other), bytes);
  // symlink_status checks the name itself, so a symbolic link counts even apart from its target.
  EXPECT_TRUE(fs::exists(fs::symlink_status(name)));
  if (GetParam() != NotLoneKind::kFolder) {
    // A folder holds no bytes to compare.
    EXPECT_EQ(ReadBytes(name), bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, OverwriteAndRemoveRefuses,
                         ::testing::Values(NotLoneKind::kHardLink, NotLoneKind::kSymlink,
                                           NotLoneKind::kFolder),
                         [](const auto& param_info) {
                           switch (param_info.param) {
                             case NotLoneKind::kHardLink: return std::string("AHardLink");
                             case NotLoneKind::kSymlink: return std::string("ASymbolicLink");
                             case NotLoneKind::kFolder: return std::string("AFolder");
                           }
                           return std::string();
                         });

// Besides the store's own replacements, the copies written in its folder leave temporaries when
// killed: the upgrade's classic copy, the backup reminder's and the backups'.
TEST(CardStoreFile, TemporariesOfEndedCopiesBesideTheStoreAreRemoved) {
  const fs::path dir = FreshFolder();
  const fs::path path = dir / "KWB.ini";
  const std::string store = "[配置]\r\n密码=56,85,81,7E,\r\n";
  WriteBytes(path, store);
  testing::EndedProcess ended;
  ASSERT_NE(ended.id(), 0u);
  ended.Release();
  const std::string id = std::to_string(ended.id());
  // Removed temporaries belong to copies named after the store or ending in .bak, followed by the
  // ended process's id; OLD.BAK shows the ending matches regardless of ASCII case.
  const std::vector<std::string> removed = {"KWB.ini.classic.bak.~" + id + ".tmp",
                                            "KWB.ini.bak.~" + id + ".tmp",
                                            "mine.bak.~" + id + ".tmp", "OLD.BAK.~" + id + ".tmp"};
  // Kept are this process's own temporary, names not tied to the store or a .bak, one with no id,
  // and one with text after the id.
  const std::vector<std::string> kept = {
      "KWB.ini.classic.bak.~" + std::to_string(testing::OwnProcessId()) + ".tmp",
      "KWB.inix.~" + id + ".tmp", "notes.txt.~" + id + ".tmp", ".bak.~.tmp",
      "mine.bak.~" + id + "x.tmp"};
  for (const std::string& name : removed) WriteBytes(dir / name, store);
  for (const std::string& name : kept) WriteBytes(dir / name, store);

  EXPECT_EQ(fileio::RemoveStaleTemporaries(path), static_cast<int>(removed.size()));

  for (const std::string& name : removed) EXPECT_FALSE(fs::exists(dir / name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
}

TEST(StoreWriteLock, AHoldKeepsOutEveryOtherUntilItIsReleased) {
  const fs::path dir = FreshFolder();
  const fs::path path = dir / "KWB.ini";
  using std::chrono::milliseconds;

  // A wait of 0 tries once and returns at once.
  fileio::WriteLock first = fileio::LockForWriting(path, milliseconds(0));
  ASSERT_TRUE(first.held());
  // The lock lives in KWB.ini.lock beside the store.
  EXPECT_TRUE(fs::exists(dir / "KWB.ini.lock"));
  EXPECT_FALSE(fs::exists(path)) << "taking the lock must not make the store";
  EXPECT_FALSE(fileio::LockForWriting(path, milliseconds(0)).held())
      << "a second handle got the lock while the first held it";
  // Even 30 ms of waiting does not get a lock another handle holds.
  EXPECT_FALSE(fileio::LockForWriting(path, milliseconds(30)).held());
  // Each store's lock file is its own.
  EXPECT_TRUE(fileio::LockForWriting(dir / "other.ini", milliseconds(0)).held())
      << "another store's lock is another lock";

  // A move hands the lock over; the moved-from object holds nothing, and the lock stays taken.
  fileio::WriteLock moved = std::move(first);
  EXPECT_FALSE(first.held());  // NOLINT(bugprone-use-after-move): moved-from holds nothing
  EXPECT_FALSE(fileio::LockForWriting(path, milliseconds(0)).held()) << "a move released it";
  moved.Release();
  fileio::WriteLock again = fileio::LockForWriting(path, milliseconds(0));
  EXPECT_TRUE(again.held());
  again.Release();
  // Release frees the lock but leaves its file, and a new taker can still get it.
  EXPECT_TRUE(fs::exists(dir / "KWB.ini.lock")) << "the lock file stays, harmless";
  EXPECT_TRUE(fileio::LockForWriting(path, milliseconds(0)).held()) << "a left lock file is free";

  // A lock in a folder that does not exist cannot be taken, and taking it does not create that
  // folder.
  EXPECT_FALSE(fileio::LockForWriting(dir / "missing" / "KWB.ini", milliseconds(0)).held());
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

// Another writer (a second instance, tessaly-cli) holds the store's lock: a change waits for it,
// and one that cannot have it in time is refused and leaves the file and the reads as they were.
TEST(CardStoreFile, AChangeWaitsForTheWriteLockAndIsRefusedWithoutIt) {
  const fs::path path = FreshFolder() / "KWB.ini";
  const std::string before = "[S]\r\nk=old\r\n";
  WriteBytes(path, before);
  StoreFiles impatient;
  // With no wait, a change refuses at once while the lock is held.
  impatient.lock_wait = std::chrono::milliseconds(0);
  CardStore store(path, impatient);
  ASSERT_EQ(store.ReadStoreValue("S", "k"), "old");

  {
    const fileio::WriteLock other = fileio::LockForWriting(path, std::chrono::milliseconds(0));
    ASSERT_TRUE(other.held());
    EXPECT_FALSE(store.WriteStoreValue("S", "k", "new"));
    // A batch is refused as a whole, like a single write.
    EXPECT_FALSE(store.Apply(StoreBatch().Write("S", "k", "new").Delete("S", "x")));
    EXPECT_EQ(ReadBytes(path), before);
    // The refusal also leaves the cache as it was.
    EXPECT_EQ(store.ReadStoreValue("S", "k"), "old");
  }
  EXPECT_TRUE(store.WriteStoreValue("S", "k", "new"));
  EXPECT_EQ(ReadBytes(path), "[S]\r\nk=new\r\n");

  StoreFiles patient;
  // A 60-second wait lets the writer below block until the lock is released.
  patient.lock_wait = std::chrono::seconds(60);
  CardStore waiting(path, patient);
  fileio::WriteLock other = fileio::LockForWriting(path, std::chrono::milliseconds(0));
  ASSERT_TRUE(other.held());
  bool written = false;
  std::thread writer([&] { written = waiting.WriteStoreValue("S", "w", "1"); });
  // The writer has had 200 ms to write if it did not wait for the lock.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(ReadBytes(path), "[S]\r\nk=new\r\n") << "written while another held the lock";
  // Releasing the lock lets the waiting write go ahead, after the entry k=new.
  other.Release();
  writer.join();
  EXPECT_TRUE(written);
  EXPECT_EQ(ReadBytes(path), "[S]\r\nk=new\r\nw=1\r\n");
}

// Several writers, each with a store object of its own over the same file, as two instances or
// the program and tessaly-cli would be: each change is applied to the file as it is at that
// moment, so none of them is lost, and a store that wrote earlier reads every later change.
TEST(CardStoreFile, InterleavedWritersLoseNoChange) {
  const fs::path path = FreshFolder() / "KWB.ini";
  WriteBytes(path, "[S]\r\n");
  // 4 writers with 25 changes each give 100 distinct keys.
  constexpr int kWriters = 4, kChanges = 25;
  std::vector<std::unique_ptr<CardStore>> stores;
  for (int w = 0; w < kWriters; ++w) stores.push_back(std::make_unique<CardStore>(path));
  std::vector<int> refused(kWriters, 0);
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      for (int i = 0; i < kChanges; ++i) {
        const std::string key = "w" + std::to_string(w) + "c" + std::to_string(i);
        // Each writer uses its own store object, as a separate process would.
        if (!stores[w]->WriteStoreValue("S", key, std::to_string(i))) ++refused[w];
      }
    });
  }
  for (std::thread& t : writers) t.join();

  for (int w = 0; w < kWriters; ++w) {
    EXPECT_EQ(refused[w], 0) << "writer " << w;
    for (int i = 0; i < kChanges; ++i) {
      const std::string key = "w" + std::to_string(w) + "c" + std::to_string(i);
      // Every key written through any store must read back through stores[0], so no replacement
      // started from a cache that lacked another writer's change.
      EXPECT_EQ(stores[0]->ReadStoreValue("S", key, "lost"), std::to_string(i)) << key;
    }
  }
  EXPECT_EQ(stores[0]->SectionEntries("S").size(), std::size_t{kWriters * kChanges});
}

// The write reads the file under its lock even when the cache trusts the stamp: a change that
// kept the file's size and every stamp is not overwritten by the next write.
TEST(CardStoreFile, AWriteStartsFromTheFileEvenWhenTheStampDidNotMove) {
  const fs::path path = FreshFolder() / "KWB.ini";
  WriteBytes(path, "[S]\r\nk=aaa\r\n");
  constexpr std::int64_t kStamp = 1'700'000'000'123'456'789;
  StoreFiles frozen;
  // Size and fixed times only, so same-size edits cannot be told apart by the stamp.
  frozen.stamp = [](const fs::path& p) -> std::optional<fileio::Stamp> {
    const std::optional<std::string> bytes = fileio::ReadAll(p);
    if (!bytes) return std::nullopt;
    return fileio::Stamp{bytes->size(), kStamp, kStamp};
  };
  // Now is an hour (3600 s) past the stamp, so the stamp counts as settled.
  frozen.now = [] { return kStamp + 3'600'000'000'000; };  // long settled
  CardStore store(path, frozen);
  CardStore other(path, frozen);
  ASSERT_EQ(store.ReadStoreValue("S", "k"), "aaa");
  ASSERT_EQ(store.ReadStoreValue("S", "k"), "aaa");

  // The other object changes k to a value of the same size, so the stamp looks the same as before.
  ASSERT_TRUE(other.WriteStoreValue("S", "k", "bbb"));
  ASSERT_TRUE(store.WriteStoreValue("S", "j", "1"));
  // The second write started from the file as other left it, keeping k=bbb.
  EXPECT_EQ(ReadBytes(path), "[S]\r\nk=bbb\r\nj=1\r\n");
  // After its own write the store also reads the other's change.
  EXPECT_EQ(store.ReadStoreValue("S", "k"), "bbb");
}

}  // namespace
}  // namespace tessaly
