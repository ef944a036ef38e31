#pragma once
// Checks of the about box as a user sees it: every line whole, in the program's font, and all
// of them above the button.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/ui/management_forms.h"
#include "e2e/driver.h"
#include "e2e/grid_client.h"

namespace e2e::about {

inline RECT PlaceIn(HWND parent, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// A link's text as shown: without the markup that makes it a link.
inline std::wstring ShownText(std::wstring text) {
  for (const wchar_t* tag : {L"<a>", L"</a>"}) {
    for (std::size_t at; (at = text.find(tag)) != std::wstring::npos;)
      text.erase(at, wcslen(tag));
  }
  return text;
}

// Every text of the box (labels and links) is drawn in the program's UI font (the grid's), fits
// its control on one line, lies whole inside the box and above the button, and overlaps no other
// text or the button.
inline void ExpectEveryLineWholeAboveTheButton(HWND main, HWND box, const std::string& what) {
  const std::optional<grid::UsedFont> ui_font = grid::FontOf(main, grid::Find(main));
  ASSERT_TRUE(ui_font.has_value()) << what << ": the grid has no font";
  RECT client{};
  GetClientRect(box, &client);
  HWND ok = App::Child(box, tessaly::forms::kAboutOk);
  ASSERT_NE(ok, nullptr) << what;
  const RECT ok_place = PlaceIn(box, ok);
  EXPECT_GE(ok_place.left, 0) << what;
  EXPECT_LE(ok_place.right, client.right) << what;
  EXPECT_LE(ok_place.bottom, client.bottom) << what;

  struct Line {
    std::wstring text;
    RECT place;
  };
  std::vector<Line> lines;
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    const std::wstring cls = App::ClassName(c);
    const bool link = _wcsicmp(cls.c_str(), L"SysLink") == 0;
    const LONG type = GetWindowLongW(c, GWL_STYLE) & SS_TYPEMASK;
    const bool label = _wcsicmp(cls.c_str(), L"Static") == 0 &&
                       (type == SS_LEFT || type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP);
    if (!IsWindowVisible(c) || (!link && !label)) continue;
    const std::wstring text = ShownText(App::WindowText(c));
    if (text.empty()) continue;
    const std::optional<grid::UsedFont> font = grid::FontOf(main, c);
    EXPECT_EQ(font, ui_font) << what << ": \"" << Utf8(text) << "\" drawn in "
                             << grid::Describe(font) << ", the grid in "
                             << grid::Describe(ui_font);
    if (!font) continue;
    HFONT same = CreateFontW(-font->height, 0, 0, 0, font->weight, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH, font->face.c_str());
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, same);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(same);

    RECT inside{};
    GetClientRect(c, &inside);
    const RECT place = PlaceIn(box, c);
    EXPECT_LE(extent.cx, inside.right) << what << ": \"" << Utf8(text) << "\" is cut: it needs "
                                       << extent.cx << " pixels, it has " << inside.right;
    EXPECT_LE(extent.cy, inside.bottom) << what << ": \"" << Utf8(text) << "\" is cut below";
    EXPECT_GE(place.left, 0) << what << ": \"" << Utf8(text) << "\"";
    EXPECT_LE(place.right, client.right)
        << what << ": \"" << Utf8(text) << "\" goes past the box's edge";
    EXPECT_LE(place.bottom, ok_place.top)
        << what << ": \"" << Utf8(text) << "\" is not above the button";
    lines.push_back({text, place});
  }
  EXPECT_GE(lines.size(), 7u) << what << ": name, description, date, two links, version, format";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (std::size_t j = i + 1; j < lines.size(); ++j) {
      RECT both{};
      EXPECT_FALSE(IntersectRect(&both, &lines[i].place, &lines[j].place))
          << what << ": \"" << Utf8(lines[i].text) << "\" overlaps \"" << Utf8(lines[j].text)
          << "\"";
    }
  }
}

}  // namespace e2e::about
