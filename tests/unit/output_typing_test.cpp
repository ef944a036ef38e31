#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/output/output_routines.h"
#include "fake/fake_output.h"
#include "fake/gbk_print.h"

namespace tessaly {
namespace {

using Kind = TypingStep::Kind;

// A plan as a line of words: "+Shift +B -B -Shift 150ms" for key down/up and waits, "+u4E2D" for
// Unicode key events.
std::string Show(const std::vector<TypingStep>& plan) {
  std::string out;
  char buf[16];
  for (const TypingStep& s : plan) {
    if (!out.empty()) out += ' ';
    if (s.kind == Kind::kDelay) {
      out += std::to_string(s.delay_ms) + "ms";
      continue;
    }
    out += s.key_up ? '-' : '+';
    if (s.kind == Kind::kUnicode) {
      std::snprintf(buf, sizeof buf, "u%04X", s.code);
      out += buf;
      continue;
    }
    switch (s.code) {
      case vkey::kShift: out += "Shift"; break;
      case vkey::kControl: out += "Ctrl"; break;
      case vkey::kMenu: out += "Alt"; break;
      case vkey::kCapital: out += "Caps"; break;
      default:
        if ((s.code >= '0' && s.code <= '9') || (s.code >= 'A' && s.code <= 'Z')) {
          out += static_cast<char>(s.code);
        } else {
          std::snprintf(buf, sizeof buf, "vk%02X", s.code);
          out += buf;
        }
    }
  }
  return out;
}

struct PlanCase {
  const char* name;
  const char* text;  // GBK
  bool caps_lock;
  std::map<char16_t, std::int16_t> overrides;
  const char* plan;
};

const PlanCase kPlanCases[] = {
    {"ShiftOnlyWhereTheUsLayoutAsksForIt", "aB3!", false, {},
     "+A -A 150ms +Shift +B -B -Shift 150ms +3 -3 150ms +Shift +1 -1 -Shift 150ms"},
    {"CapsLockIsOffForTheTypingAndOnAgainBeforeTheLastWait", "aB", true, {},
     "+Caps -Caps +A -A 150ms +Shift +B -B -Shift +Caps -Caps 150ms"},
    {"ChineseAsUnicodeEventsWithTheWaitOfTwoBytes", "中a文", false, {},
     "+u4E2D -u4E2D 300ms +A -A 150ms +u6587 -u6587 300ms"},
    {"AltGrIsCtrlAndAlt", "@x", false, {{u'@', 0x0651}},
     "+Ctrl +Alt +Q -Q -Alt -Ctrl 150ms +X -X 150ms"},
    {"ACharacterTheLayoutLacksGoesAsUnicode", "a~", false, {{u'~', -1}},
     "+A -A 150ms +u007E -u007E 150ms"},
    {"AShiftStateThatCannotBePressedGoesAsUnicode", "k", false, {{u'k', 0x084B}},
     "+u006B -u006B 150ms"},
    {"EmptyTextTypesNothingAndDoesNotTouchCapsLock", "", true, {}, ""},
};

class PlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanTest, GivesTheseEvents) {
  fake::FakeLayout layout;
  layout.caps_lock = GetParam().caps_lock;
  layout.overrides = GetParam().overrides;
  EXPECT_EQ(Show(PlanTyping(GetParam().text, layout)), GetParam().plan);
}

INSTANTIATE_TEST_SUITE_P(Typing, PlanTest, ::testing::ValuesIn(kPlanCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Typing, SurrogatePairsAreSentUnitByUnit) {
  fake::FakeLayout layout;
  layout.gbk_chars["\x95\x32"] = u"\U00020000";
  EXPECT_EQ(Show(PlanTyping("\x95\x32", layout)), "+uD840 -uD840 +uDC00 -uDC00 300ms");
}

// The foreground window may change while a text is planned: every character is looked up under
// the one layout asked for, and an empty text asks for none.
TEST(Typing, TheLayoutIsAskedOnceForAWholeText) {
  fake::FakeLayout layout;
  const std::vector<TypingStep> plan = PlanTyping("工行A1中", layout);
  EXPECT_EQ(Show(plan), "+u5DE5 -u5DE5 300ms +u884C -u884C 300ms +Shift +A -A -Shift 150ms "
                        "+1 -1 150ms +u4E2D -u4E2D 300ms");
  EXPECT_EQ(layout.keys_asked, 1);
  EXPECT_TRUE(PlanTyping("", layout).empty());
  EXPECT_EQ(layout.keys_asked, 1);
}

// Whatever the text and the Caps Lock state, the receiving window gets exactly the text, and
// Caps Lock is as it was.
TEST(Typing, TheReceiverGetsExactlyTheText) {
  const struct {
    const char* gbk;
    std::u16string expected;
  } texts[] = {
      {"aB3!", u"aB3!"},
      {"Pw!8", u"Pw!8"},
      {"ZZ top_{}|\"~", u"ZZ top_{}|\"~"},
      {"工行A1中", u"工行A1中"},
  };
  for (const auto& t : texts) {
    for (bool caps : {false, true}) {
      SCOPED_TRACE(std::string(t.gbk) + (caps ? " caps" : ""));
      fake::FakeLayout layout;
      layout.caps_lock = caps;
      const std::vector<TypingStep> plan = PlanTyping(t.gbk, layout);
      EXPECT_TRUE(Receive(layout, plan, caps) == t.expected);
      int caps_taps = 0;
      for (const TypingStep& s : plan)
        if (s.kind == Kind::kKey && s.code == vkey::kCapital && !s.key_up) ++caps_taps;
      EXPECT_EQ(caps_taps % 2, 0);
    }
  }
}

// US-International: ' " ^ ` ~ are dead keys. A character on a dead key goes as a Unicode event,
// or the receiver would merge it with the next character ("'a" arriving as one accented letter).
TEST(Typing, ACharacterOnADeadKeyGoesAsUnicode) {
  fake::FakeLayout layout;
  layout.dead_keys = {u'\'', u'"', u'^', u'`', u'~'};
  EXPECT_EQ(Show(PlanTyping("'a", layout)), "+u0027 -u0027 150ms +A -A 150ms");
  EXPECT_EQ(Show(PlanTyping("\"a", layout)), "+u0022 -u0022 150ms +A -A 150ms");
  const struct {
    const char* gbk;
    std::u16string expected;
  } texts[] = {{"'a", u"'a"},   {"\"a", u"\"a"}, {"^a`a", u"^a`a"},
               {"~n'e", u"~n'e"}, {"a'", u"a'"},   {"''", u"''"}};
  for (const auto& t : texts) {
    SCOPED_TRACE(t.gbk);
    EXPECT_TRUE(Receive(layout, PlanTyping(t.gbk, layout), false) == t.expected);
  }
}

TEST(Typing, EveryByteOfTheTextIsPaced) {
  fake::FakeLayout layout;
  for (const char* text : {"a", "ab1", "中", "工行A1"}) {
    int total = 0;
    for (const TypingStep& s : PlanTyping(text, layout))
      if (s.kind == Kind::kDelay) total += s.delay_ms;
    EXPECT_EQ(total, kKeyStepDelayMs * static_cast<int>(std::string(text).size())) << text;
  }
}

TEST(Typing, RunSendsTheKeysBetweenTwoWaitsAsOneBatch) {
  fake::FakeOutputDevice device;
  const std::vector<TypingStep> plan = PlanTyping("B中", device);
  RunTypingPlan(plan, device);

  ASSERT_EQ(device.batches.size(), 2u);
  EXPECT_EQ(Show(device.batches[0]), "+Shift +B -B -Shift");
  EXPECT_EQ(Show(device.batches[1]), "+u4E2D -u4E2D");
  EXPECT_EQ(device.delays, (std::vector<int>{150, 300}));
  EXPECT_EQ(device.units, (std::vector<DelayUnit>{DelayUnit::kMilliseconds,
                                                  DelayUnit::kMilliseconds}));
}

TEST(Typing, PostedTextIsOneMessagePerUtf16Unit) {
  fake::FakeOutputDevice device;
  PostTextChars(device, 0x77, "A中b!");
  EXPECT_TRUE(device.PostedTo(0x77) == u"A中b!");
  EXPECT_EQ(device.posts.size(), 4u);

  PostTextChars(device, 0, "lost");
  EXPECT_EQ(device.posts.size(), 4u);  // no window under the pointer: nothing is posted
}

}  // namespace
}  // namespace tessaly
