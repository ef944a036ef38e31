#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "core/app/login.h"
#include "core/output/output_settings.h"
#include "core/session/main_form.h"
#include "core/ui/coordinate_box_form.h"
#include "core/ui/editor_form.h"
#include "core/ui/main_window.h"
#include "e2e/about_client.h"
#include "e2e/driver.h"
#include "e2e/grid_client.h"
#include "e2e/main_client.h"

namespace e2e {
namespace {

using namespace tessaly;

// The form's 96-DPI pixels at a scale, rounded to the nearest pixel.
int Scaled(int value, int dpi) { return static_cast<int>(std::lround(value * dpi / 96.0)); }

// Sets the scale of the Wine prefix (HKCU\Control Panel\Desktop LogPixels), which every process
// started afterwards takes as its screen's scale, and puts the old value back.
class PrefixScale {
 public:
  explicit PrefixScale(DWORD dpi) {
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_,
                        nullptr) != ERROR_SUCCESS) {
      key_ = nullptr;
      return;
    }
    DWORD old = 0, size = sizeof(old), type = 0;
    if (RegQueryValueExW(key_, L"LogPixels", nullptr, &type, reinterpret_cast<BYTE*>(&old),
                         &size) == ERROR_SUCCESS &&
        type == REG_DWORD)
      old_ = old;
    ok_ = RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi),
                         sizeof(dpi)) == ERROR_SUCCESS;
  }
  ~PrefixScale() {
    if (!key_) return;
    if (old_)
      RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*old_),
                     sizeof(DWORD));
    else
      RegDeleteValueW(key_, L"LogPixels");
    RegCloseKey(key_);
  }
  PrefixScale(const PrefixScale&) = delete;
  PrefixScale& operator=(const PrefixScale&) = delete;
  bool ok() const { return ok_; }

 private:
  HKEY key_ = nullptr;
  std::optional<DWORD> old_;
  bool ok_ = false;
};

// The driver reads the program's windows in their own pixels, not mapped to its scale.
class DriverSeesPixels {
 public:
  DriverSeesPixels() {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    set_ = reinterpret_cast<SetFn>(
        reinterpret_cast<void*>(GetProcAddress(user32, "SetThreadDpiAwarenessContext")));
    if (set_) old_ = set_(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)));
  }
  ~DriverSeesPixels() {
    if (set_ && old_) set_(old_);
  }
  DriverSeesPixels(const DriverSeesPixels&) = delete;
  DriverSeesPixels& operator=(const DriverSeesPixels&) = delete;

 private:
  using SetFn = HANDLE(WINAPI*)(HANDLE);
  SetFn set_ = nullptr;
  HANDLE old_ = nullptr;
};

RECT PlaceInParent(HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

enum class Check {
  kExact,
  kNoHeight,      // a drop-down list: its field is as high as its font makes it
  kAtLeastWidth,  // a label, which the program widens where its text needs the room
};

// A control's place against the form's, scaled.
void ExpectPlace(HWND parent, int id, int x, int y, int w, int h, int dpi, Check check,
                 const std::string& gbk_name) {
  const std::string what = Utf8FromGbk(gbk_name);
  HWND child = GetDlgItem(parent, id);
  ASSERT_NE(child, nullptr) << what;
  const RECT r = PlaceInParent(child);
  EXPECT_EQ(r.left, Scaled(x, dpi)) << what << " left";
  EXPECT_EQ(r.top, Scaled(y, dpi)) << what << " top";
  if (check == Check::kAtLeastWidth)
    EXPECT_GE(r.right - r.left, Scaled(w, dpi)) << what << " width";
  else
    EXPECT_EQ(r.right - r.left, Scaled(w, dpi)) << what << " width";
  if (check != Check::kNoHeight) {
    EXPECT_EQ(r.bottom - r.top, Scaled(h, dpi)) << what << " height";
  }
}

// The font the forms are made for: the system's message font, at most 12 pixels at 96 DPI.
HFONT FormFont(int dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
  LOGFONTW lf = metrics.lfMessageFont;
  const int base = lf.lfHeight < -12 ? -12 : lf.lfHeight;
  lf.lfHeight = -Scaled(-base, dpi);
  return CreateFontIndirectW(&lf);
}

// No text of a label or button is cut: on one line it fits the control's width; a label made
// two lines high may wrap and must then fit its height.
void ExpectTextsFit(HWND parent, int dpi, const std::string& what) {
  HFONT font = FormFont(dpi);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  int checked = 0;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!IsWindowVisible(c)) continue;
    const std::wstring cls = App::ClassName(c);
    const LONG style = GetWindowLongW(c, GWL_STYLE);
    const bool label =
        _wcsicmp(cls.c_str(), L"Static") == 0 &&
        ((style & SS_TYPEMASK) == SS_LEFT || (style & SS_TYPEMASK) == SS_LEFTNOWORDWRAP);
    const bool button =
        _wcsicmp(cls.c_str(), L"Button") == 0 &&
        ((style & BS_TYPEMASK) == BS_PUSHBUTTON || (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
    if (!label && !button) continue;
    const std::wstring text = App::WindowText(c);
    if (text.empty()) continue;
    RECT client{};
    GetClientRect(c, &client);
    SIZE one{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &one);
    ++checked;
    if (one.cx <= client.right) continue;
    const bool wraps = label && (style & SS_TYPEMASK) == SS_LEFT && client.bottom >= 2 * one.cy;
    RECT wrapped{0, 0, client.right, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &wrapped,
              DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    EXPECT_TRUE(wraps && wrapped.bottom <= client.bottom)
        << what << ": \"" << Utf8(text) << "\" needs " << one.cx << " x " << one.cy << " in "
        << client.right << " x " << client.bottom;
  }
  EXPECT_GT(checked, 0) << what;
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(font);
}

// The demo store (password "demo") with the first card 工行 at 10 x 8 cells of 21 x 43 pixels
// and the window stored at odd places, so a scale of 1.5 meets halves everywhere.
std::string DemoStore(const Sandbox& box) {
  std::string bytes = box.ReadStoreBytes();
  const auto replace = [&](const std::string& from, const std::string& to) {
    const std::size_t at = bytes.find(from);
    if (at != std::string::npos) bytes.replace(at, from.size(), to);
  };
  replace("[行高]\r\n工行=18", "[行高]\r\n工行=21");
  replace("[列宽]\r\n工行=40", "[列宽]\r\n工行=43");
  replace("[配置]\r\n", "[配置]\r\n窗口顶边=41\r\n窗口左边=63\r\n备份提示=假\r\n");
  return bytes;
}

class ScreenScaleTest : public ::testing::TestWithParam<int> {
 protected:
  void Start() {
    app_.reset();
    app_ = App::Start(*box_);
    HWND login = app_->WaitLoginWindow();
    ASSERT_NE(login, nullptr);
    shell::SubmitLogin(login, L"demo");
    main_ = app_->WaitMainWindow();
    ASSERT_NE(main_, nullptr);
  }

  CleanKowab clean_;
  std::optional<Sandbox> box_;
  std::optional<App> app_;
  HWND main_ = nullptr;
};

// The windows at the prefix's scale are their 96-DPI forms scaled, with no caption cut, and the
// store keeps its 96-DPI place and cell sizes across a run at that scale.
TEST_P(ScreenScaleTest, FormsAreScaledAndTheStoreKeeps96DpiValues) {
  const int dpi = GetParam();
  PrefixScale scale(static_cast<DWORD>(dpi));
  ASSERT_TRUE(scale.ok());
  DriverSeesPixels pixels;
  box_ = Sandbox::WithFixture("KWB-demo.ini");
  box_->WriteStoreBytes(DemoStore(*box_));
  ASSERT_EQ(box_->StoreValue("行高", "工行"), "21");
  ASSERT_NO_FATAL_FAILURE(Start());

  // Main window: 8 columns of 43 and 10 rows of 21 give a grid of 388 x 232 and a window of
  // 404 x 344, at the stored place.
  RECT outer{};
  GetWindowRect(main_, &outer);
  EXPECT_EQ(outer.left, Scaled(63, dpi));
  EXPECT_EQ(outer.top, Scaled(41, dpi));
  EXPECT_EQ(outer.right - outer.left, Scaled(404, dpi));
  EXPECT_EQ(outer.bottom - outer.top, Scaled(344, dpi));
  const TopRowLayout top = LayoutTopRow(404);
  ExpectPlace(main_, kCtlSerialButton, 6, 8, 55, 20, dpi, Check::kExact, "序列号");
  ExpectPlace(main_, kCtlSerialBox, 64, 8, top.serial_width, 20, dpi, Check::kExact, "编辑框1");
  ExpectPlace(main_, kCtlCardList, top.list_left, 8, top.list_width, 20, dpi, Check::kNoHeight,
              "组合框1");
  ExpectPlace(main_, kCtlGrid, 5, 32, 388, 232, dpi, Check::kExact, "高级表格1");
  HWND grid = grid::Find(main_);
  for (const auto& [row, col] : {std::pair{1, 1}, std::pair{10, 8}, std::pair{4, 5}}) {
    const int left = 40 + 43 * (col - 1), topy = 18 + 21 * (row - 1);
    const POINT c = grid::CellCentre(grid, row, col);
    EXPECT_EQ(c.x, (Scaled(left, dpi) + Scaled(left + 43, dpi)) / 2) << row << "," << col;
    EXPECT_EQ(c.y, (Scaled(topy, dpi) + Scaled(topy + 21, dpi)) / 2) << row << "," << col;
  }
  // The program's own font, seen through the card list, whose field is as high as its text and
  // a frame of a few pixels (18 at 96 DPI under Wine, 25 at 144): the scale's 9 points, so the
  // texts measured below are the texts the program draws.
  const LRESULT field = SendMessageW(GetDlgItem(main_, kCtlCardList), CB_GETITEMHEIGHT,
                                     static_cast<WPARAM>(-1), 0);
  EXPECT_GE(field, Scaled(12, dpi) + 4) << "font of the card list";
  EXPECT_LE(field, Scaled(20, dpi)) << "font of the card list";
  ExpectTextsFit(main_, dpi, "main window");
  RedrawWindow(main_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Screenshot("main-window-" + std::to_string(dpi) + "dpi");

  // The start stored the place it restored: the same 96-DPI numbers.
  EXPECT_EQ(box_->StoreValue("配置", "窗口顶边"), "41");
  EXPECT_EQ(box_->StoreValue("配置", "窗口左边"), "63");

  // Editor on 工行: ten row lines shown, the window 10 x 25 + 180 high.
  app_->PostCommand(main_, kCmdEditor);
  HWND editor = app_->WaitTopWindow(nullptr, L"TessalyEditor", 5000);
  ASSERT_NE(editor, nullptr);
  RECT er{};
  GetWindowRect(editor, &er);
  EXPECT_EQ(er.right - er.left, Scaled(kEditorWidth, dpi));
  EXPECT_EQ(er.bottom - er.top, Scaled(10 * 25 + 180, dpi));
  int group_x = 0, group_y = 0;
  for (const EditorControlForm& c : kEditorControls)
    if (c.form.id == kEdGroup) group_x = c.form.x, group_y = c.form.y;
  for (const EditorControlForm& c : kEditorControls) {
    const int dx = c.parent == kEdGroup ? group_x : 0, dy = c.parent == kEdGroup ? group_y : 0;
    ExpectPlace(editor, c.form.id, c.form.x + dx, c.form.y + dy, c.form.w, c.form.h, dpi,
                c.form.kind == ControlKind::kLabel ? Check::kAtLeastWidth : Check::kExact, c.name);
  }
  for (int k = 1; k <= 10; ++k) {
    const EditorRowLineForm& line = kEditorRowLineForms[k - 1];
    ExpectPlace(editor, RowBoxId(k), kEditorRowBoxX, line.box_y, kEditorRowBoxW, kEditorRowBoxH,
                dpi, Check::kExact, line.box_name);
    ExpectPlace(editor, RowLabelId(k), kEditorRowLabelX, line.label_y, line.label_w, line.label_h,
                dpi, Check::kAtLeastWidth, line.label_name);
  }
  ExpectTextsFit(editor, dpi, "editor");
  PostMessageW(editor, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(editor); }, 5000));

  // Output settings.
  app_->PostCommand(main_, kCmdOutputSettings);
  HWND settings = app_->WaitTopWindow(nullptr, L"TessalyOutputSettings", 5000);
  ASSERT_NE(settings, nullptr);
  RECT sr{};
  GetWindowRect(settings, &sr);
  EXPECT_EQ(sr.right - sr.left, Scaled(kOutputSettingsWidth, dpi));
  EXPECT_EQ(sr.bottom - sr.top, Scaled(kOutputSettingsHeight, dpi));
  for (const OutputSettingsControl& c : kOutputSettingsControls) {
    const Check check = c.kind == OsKind::kComboBox ? Check::kNoHeight
                        : c.kind == OsKind::kLabel || c.kind == OsKind::kToggleLabel
                            ? Check::kAtLeastWidth
                            : Check::kExact;
    ExpectPlace(settings, c.id, c.x, c.y, c.w, c.h, dpi, check, c.name);
  }
  ExpectTextsFit(settings, dpi, "output settings");
  PostMessageW(settings, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(settings); }, 5000));

  // The about box: every line whole, above its button.
  app_->PostCommand(main_, kCmdAbout);
  HWND about_box = app_->WaitTopWindow(L"关于", L"TessalyAbout", 5000);
  ASSERT_NE(about_box, nullptr);
  about::ExpectEveryLineWholeAboveTheButton(main_, about_box, std::to_string(dpi) + " DPI");
  ExpectTextsFit(about_box, dpi, "about box");
  Screenshot("about-box-" + std::to_string(dpi) + "dpi");
  PostMessageW(about_box, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(about_box); }, 5000));

  // A move to another place of the screen is stored as the 96-DPI place, once it has rested.
  // (Wine maps a place that another process sets by the scales of both processes, so the pixels
  // the window lands on are read back rather than assumed.)
  SetWindowPos(main_, nullptr, 100, 70, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(WaitUntil(
      [&] {
        GetWindowRect(main_, &outer);
        return outer.left != Scaled(63, dpi);
      },
      5000));
  const int moved_left = static_cast<int>(std::lround(outer.left * 96.0 / dpi));
  const int moved_top = static_cast<int>(std::lround(outer.top * 96.0 / dpi));
  const std::string left_text = std::to_string(moved_left), top_text = std::to_string(moved_top);
  EXPECT_TRUE(WaitUntil(
      [&] {
        return box_->StoreValue("配置", "窗口左边") == left_text &&
               box_->StoreValue("配置", "窗口顶边") == top_text;
      },
      5000))
      << "at " << outer.left << ", " << outer.top << " stored "
      << Utf8FromGbk(box_->StoreValue("配置", "窗口左边")) << ", "
      << Utf8FromGbk(box_->StoreValue("配置", "窗口顶边"));
  PostMessageW(main_, WM_CLOSE, 0, 0);
  ASSERT_EQ(app_->WaitExit(10000), 0);
  EXPECT_EQ(box_->StoreValue("行高", "工行"), "21");
  EXPECT_EQ(box_->StoreValue("列宽", "工行"), "43");
  EXPECT_EQ(box_->StoreValue("配置", "窗口左边"), left_text);
  EXPECT_EQ(box_->StoreValue("配置", "窗口顶边"), top_text);

  // And the next start puts the window back there, at the same scale.
  ASSERT_NO_FATAL_FAILURE(Start());
  GetWindowRect(main_, &outer);
  EXPECT_EQ(outer.left, Scaled(moved_left, dpi));
  EXPECT_EQ(outer.top, Scaled(moved_top, dpi));
  PostMessageW(main_, WM_CLOSE, 0, 0);
  EXPECT_EQ(app_->WaitExit(10000), 0);
}

// The box of output by coordinate at the prefix's scale: its form scaled, every caption whole.
TEST_P(ScreenScaleTest, TheCoordinateBoxIsScaledWithItsTextsWhole) {
  const int dpi = GetParam();
  PrefixScale scale(static_cast<DWORD>(dpi));
  ASSERT_TRUE(scale.ok());
  DriverSeesPixels pixels;
  ASSERT_TRUE(WaitUntil([] { return !shell::HotkeyTaken(VK_F4); }, 5000));
  box_ = Sandbox::WithFixture("KWB-demo.ini");
  box_->WriteStoreBytes(DemoStore(*box_));
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(WaitUntil([] { return shell::HotkeyTaken(VK_F4); }, kDefaultTimeoutMs));
  TestWindow target;
  ASSERT_TRUE(target.Focus());
  SendKey(VK_F4);
  HWND coord = app_->WaitTopWindow(L"按坐标输出", L"TessalyCoordinateBox");
  ASSERT_NE(coord, nullptr);
  for (WORD vk : {WORD{'B'}, WORD{'3'}, WORD{VK_SPACE}, WORD{'D'}, WORD{'7'}}) SendKey(vk);
  EXPECT_TRUE(WaitUntil([&] { return App::WindowText(App::Child(coord, kCbPreview)) ==
                                     Wide("B3 ●●●  D7 ●●●"); },
                        3000));
  RECT client{};
  GetClientRect(coord, &client);
  EXPECT_EQ(client.right, Scaled(kCoordinateBoxClientWidth, dpi));
  EXPECT_EQ(client.bottom, Scaled(kCoordinateBoxClientHeight, dpi));
  ExpectPlace(coord, kCbText, 52, 36, 238, 22, dpi, Check::kExact, "坐标编辑框");
  ExpectPlace(coord, kCbOutput, 120, 108, 80, 24, dpi, Check::kExact, "输出");
  ExpectTextsFit(coord, dpi, "coordinate box");
  Screenshot("coordinate-box-" + std::to_string(dpi) + "dpi");
  SendKey(VK_ESCAPE);
}

INSTANTIATE_TEST_SUITE_P(Dpi, ScreenScaleTest, ::testing::Values(96, 144),
                         [](const ::testing::TestParamInfo<int>& scale) {
                           return "At" + std::to_string(scale.param);
                         });

}  // namespace
}  // namespace e2e
