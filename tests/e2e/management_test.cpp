#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "build_config.h"
#include "core/app/login.h"
#include "core/app/store_upgrade.h"
#include "core/session/main_form.h"
#include "core/store/card_store.h"
#include "core/store/cipher.h"
#include "core/store/sealed.h"
#include "core/text/gbk.h"
#include "core/ui/editor_form.h"
#include "core/ui/management_forms.h"
#include "e2e/about_client.h"
#include "e2e/driver.h"
#include "e2e/editor_client.h"
#include "e2e/grid_client.h"
#include "e2e/main_client.h"

namespace e2e {
namespace {

using namespace tessaly;

struct WindowsOfClass {
  DWORD pid;
  const wchar_t* cls;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectOfClass(HWND w, LPARAM p) {
  auto* q = reinterpret_cast<WindowsOfClass*>(p);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if ((q->pid == 0 || pid == q->pid) && IsWindowVisible(w) && App::ClassName(w) == q->cls)
    q->found.push_back(w);
  return TRUE;
}

// Visible top-level windows of the class, of one process or (pid 0) of any.
std::vector<HWND> TopWindowsOfClass(DWORD pid, const wchar_t* cls) {
  WindowsOfClass q{pid, cls, {}};
  EnumWindows(&CollectOfClass, reinterpret_cast<LPARAM>(&q));
  return q.found;
}

BOOL CALLBACK FindFileNameEdit(HWND w, LPARAM p) {
  auto* found = reinterpret_cast<HWND*>(p);
  if (App::ClassName(w) != L"Edit" || !IsWindowVisible(w)) return TRUE;
  // The file-name box: an Edit inside the combo box 0x47C, or the edit 0x480 of older dialogs.
  HWND parent = GetParent(w);
  if (GetDlgCtrlID(w) == 0x480 || GetDlgCtrlID(w) == 0x47C ||
      (parent && GetDlgCtrlID(parent) == 0x47C) ||
      (parent && GetParent(parent) && GetDlgCtrlID(GetParent(parent)) == 0x47C)) {
    *found = w;
    return FALSE;
  }
  return TRUE;
}

std::string FileBytes(const std::filesystem::path& path) {
  std::string bytes;
  if (FILE* f = _wfopen(path.c_str(), L"rb")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    fclose(f);
  }
  return bytes;
}

std::wstring Lines(const std::vector<std::wstring>& items) {
  std::wstring s;
  for (const std::wstring& item : items) s += item + L"|";
  return s;
}

// The demo store: password "demo"; 工行 10 x 8 (rows A-J down the side, serial "6222 0200 1234")
// and 邮箱帐号 8 x 2, listed in this order.
class Management : public ::testing::Test {
 protected:
  ~Management() override {
    for (DWORD pid : strays_) {
      if (HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
        TerminateProcess(h, 1);
        WaitForSingleObject(h, 5000);
        CloseHandle(h);
      }
    }
  }

  void StartAndLogIn(const wchar_t* password = L"demo") {
    if (!box_) box_ = Sandbox::WithFixture("KWB-demo.ini");
    app_.reset();
    app_ = App::Start(*box_);
    HWND login = app_->WaitLoginWindow();
    ASSERT_NE(login, nullptr);
    App::SetEditText(App::Child(login, kCtlPasswordBox), password);
    App::Click(App::Child(login, kCtlLoginButton));
    main_ = app_->WaitMainWindow();
    ASSERT_NE(main_, nullptr);
    grid_ = grid::Find(main_);
    ASSERT_NE(grid_, nullptr);
    // The backup reminder asks first while no backup of the store's size exists.
    std::optional<MsgBox> box;
    WaitUntil([&] { return (box = app_->FindMessageBox()).has_value(); }, 1500);
    if (box) app_->Press(*box, IDNO);
  }

  void Quit() {
    PostMessageW(main_, WM_CLOSE, 0, 0);
    ASSERT_EQ(app_->WaitExit(10000), 0);
  }

  // 修改密码 with the three boxes filled, answered with the message that must come. On a protected
  // store the count is calibrated and the key derived first, hence the long wait. The window
  // closes after the message, unless the change is refused: then it stays and is given back in
  // *refused_window.
  void ChangePassword(const wchar_t* old_password, const wchar_t* new_password,
                      const AnyText& message, HWND* refused_window = nullptr) {
    app_->PostCommand(main_, kCmdChangePassword);
    HWND pw = app_->WaitTopWindow(L"修改密码", L"TessalyPassword");
    ASSERT_NE(pw, nullptr);
    App::SetEditText(App::Child(pw, forms::kPwdOld), old_password);
    App::SetEditText(App::Child(pw, forms::kPwdNew), new_password);
    App::SetEditText(App::Child(pw, forms::kPwdRepeat), new_password);
    App::Click(App::Child(pw, forms::kPwdOk));
    ASSERT_NO_FATAL_FAILURE(app_->Answer(message, {IDOK}, IDOK, 20000));
    if (refused_window) {
      Pause(300);
      EXPECT_TRUE(IsWindow(pw)) << "a refused change closed the window";
      *refused_window = pw;
    } else {
      EXPECT_TRUE(WaitUntil([&] { return !IsWindow(pw); }, 5000)) << "the window stays";
    }
  }

  // The demo store's first card is shown whole: its row and column headers, and no "数据错误！".
  void ExpectDemoCardShown() {
    EXPECT_TEXT_EQ(ShownCard(), "工行");
    EXPECT_TEXT_EQ(grid::CellText(grid_, 1, 0), L"A");
    EXPECT_TEXT_EQ(grid::CellText(grid_, 0, 8), L"8");
    EXPECT_FALSE(app_->FindMessageBox().has_value()) << "数据错误！";
  }

  // Types into the open input box of this title and confirms it.
  void EnterInInputBox(const wchar_t* title, const std::wstring& text) {
    HWND input = app_->WaitTopWindow(title, L"TessalyInput");
    ASSERT_NE(input, nullptr);
    // The main window is disabled meanwhile and may be always on top: a box beneath it could be
    // neither seen nor reached.
    bool main_below = false;
    for (HWND h = GetWindow(input, GW_HWNDNEXT); h && !main_below; h = GetWindow(h, GW_HWNDNEXT))
      main_below = h == main_;
    EXPECT_TRUE(main_below) << "the input box lies behind the main window";
    HWND edit = FindWindowExW(input, nullptr, L"Edit", nullptr);
    ASSERT_NE(edit, nullptr);
    App::SetEditText(edit, text);
    App::Click(App::Child(input, IDOK));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(input); }, 5000));
  }

  // Picks this file in the open or save dialog that the command opens.
  void ChooseFile(const std::filesystem::path& file) {
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
          for (HWND w : TopWindowsOfClass(app_->pid(), L"#32770"))
            if (App::WindowText(w) != L"信息：") dialog = w;
          return dialog != nullptr;
        },
        10000))
        << "no file dialog";
    HWND edit = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
          EnumChildWindows(dialog, &FindFileNameEdit, reinterpret_cast<LPARAM>(&edit));
          return edit != nullptr;
        },
        5000))
        << "no file-name box in the dialog";
    App::SetEditText(edit, file.wstring());
    App::Click(App::Child(dialog, IDOK));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 10000)) << "the dialog stays open";
  }

  std::vector<std::wstring> CardList() const {
    HWND list = App::Child(main_, kCtlCardList);
    std::vector<std::wstring> names;
    const int n = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      const int len = static_cast<int>(SendMessageW(list, CB_GETLBTEXTLEN, i, 0));
      std::wstring name(static_cast<size_t>(len > 0 ? len : 0) + 1, L'\0');
      SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(name.data()));
      name.resize(static_cast<size_t>(len > 0 ? len : 0));
      names.push_back(name);
    }
    return names;
  }
  std::wstring ShownCard() const { return App::WindowText(App::Child(main_, kCtlCardList)); }

  std::vector<std::wstring> StoreNames() const {
    std::vector<std::wstring> names;
    for (const std::string& n : box_->StoreCardNames()) names.push_back(Wide(n));
    return names;
  }

  std::optional<Sandbox> box_;
  std::optional<App> app_;
  HWND main_ = nullptr;
  HWND grid_ = nullptr;
  std::vector<DWORD> strays_;
};

TEST_F(Management, ChangedPasswordOpensTheCardsAtTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  const std::string data_before = box_->StoreValue("数据", "工行");

  app_->PostCommand(main_, kCmdChangePassword);
  HWND pw = app_->WaitTopWindow(L"修改密码", L"TessalyPassword");
  ASSERT_NE(pw, nullptr);
  App::SetEditText(App::Child(pw, forms::kPwdOld), L"demo");
  App::SetEditText(App::Child(pw, forms::kPwdNew), L"新码1");
  App::SetEditText(App::Child(pw, forms::kPwdRepeat), L"新码2");
  App::Click(App::Child(pw, forms::kPwdOk));
  app_->Answer("两次密码不一致！", {IDOK}, IDOK);
  EXPECT_TEXT_EQ(App::WindowText(App::Child(pw, forms::kPwdNew)), L"");
  EXPECT_TEXT_EQ(App::WindowText(App::Child(pw, forms::kPwdRepeat)), L"");

  App::SetEditText(App::Child(pw, forms::kPwdNew), L"新码1");
  App::SetEditText(App::Child(pw, forms::kPwdRepeat), L"新码1");
  App::Click(App::Child(pw, forms::kPwdOk));
  app_->Answer("修改密码成功！", {IDOK}, IDOK);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(pw); }, 5000)) << "the window stays";
  EXPECT_NE(box_->StoreValue("数据", "工行"), data_before);
  ASSERT_NO_FATAL_FAILURE(Quit());

  ASSERT_NO_FATAL_FAILURE(StartAndLogIn(L"新码1"));
  ExpectDemoCardShown();
}

// A store made protected (by the core's upgrade, as the menu will) opens with its password
// through CNG, shows its cards, takes a password change and opens again under the new one.
TEST_F(Management, AProtectedStoreOpensShowsItsCardsAndTakesAPasswordChange) {
  box_ = Sandbox::WithFixture("KWB-demo.ini");
  {
    CardStore store(box_->StorePath());
    AppState state;
    state.Vault.BeginClassic("demo");
    const UpgradeResult r = UpgradeStore(store, state, "demo", sealed::kMinIterations);
    ASSERT_EQ(r.outcome, UpgradeOutcome::kUpgraded);
  }
  const std::string sealed_data = box_->StoreValue("数据", "工行");
  ASSERT_EQ(sealed_data.rfind(sealed::kSealedPrefix, 0), 0u);

  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  ExpectDemoCardShown();

  ASSERT_NO_FATAL_FAILURE(ChangePassword(L"demo", L"新码1", "修改密码成功！"));
  EXPECT_NE(box_->StoreValue("数据", "工行"), sealed_data);
  EXPECT_EQ(box_->StoreValue("配置", "加密格式"), sealed::kFormatName);
  ASSERT_NO_FATAL_FAILURE(Quit());

  ASSERT_NO_FATAL_FAILURE(StartAndLogIn(L"新码1"));
  ExpectDemoCardShown();
}

TEST_F(Management, RenamedAndReorderedCardsShowInTheList) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  app_->PostCommand(main_, kCmdAlwaysOnTop);
  ASSERT_TRUE(WaitUntil([&] { return (GetWindowLongW(main_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; },
                        3000));

  app_->PostCommand(main_, kCmdRename);
  ASSERT_NO_FATAL_FAILURE(EnterInInputBox(L"请输入新名称", L"  建行 "));
  ASSERT_TRUE(WaitUntil([&] { return ShownCard() == L"建行"; }, 5000)) << Utf8(ShownCard());
  EXPECT_EQ(Lines(CardList()), L"建行|邮箱帐号|");
  EXPECT_EQ(Lines(StoreNames()), L"建行|邮箱帐号|");
  EXPECT_TEXT_EQ(box_->StoreValue("序列号", "建行"), "6222 0200 1234");
  EXPECT_TEXT_EQ(grid::CellText(grid_, 1, 0), L"A");

  app_->PostCommand(main_, kCmdOrder);
  HWND order = app_->WaitTopWindow(L"调整顺序", L"TessalyOrder");
  ASSERT_NE(order, nullptr);
  HWND list = App::Child(order, forms::kOrdList);
  EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
  App::Click(App::Child(order, forms::kOrdUp));
  ASSERT_TRUE(WaitUntil([&] { return SendMessageW(list, LB_GETCURSEL, 0, 0) == 1; }, 5000))
      << "上移 on the top name puts it at the bottom";
  App::Click(App::Child(order, forms::kOrdOk));
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(order); }, 5000)) << "确定 closes the window";

  EXPECT_EQ(Lines(CardList()), L"邮箱帐号|建行|");
  EXPECT_EQ(Lines(StoreNames()), L"邮箱帐号|建行|");
  EXPECT_TEXT_EQ(ShownCard(), "邮箱帐号");
  EXPECT_TEXT_EQ(grid::CellText(grid_, 0, 1), L"帐号");

  ASSERT_NO_FATAL_FAILURE(Quit());
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  EXPECT_EQ(Lines(CardList()), L"邮箱帐号|建行|");
}

TEST_F(Management, RestoredBackupBringsTheOldCardBackAfterTheRestart) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  const std::filesystem::path backup = box_->path() / L"KWB.ini.bak";

  app_->PostCommand(main_, kCmdBackup);
  ASSERT_NO_FATAL_FAILURE(ChooseFile(backup));
  app_->WaitStatus(main_, " 备份成功！");
  EXPECT_EQ(FileBytes(backup), box_->ReadStoreBytes());

  app_->PostCommand(main_, kCmdRename);
  ASSERT_NO_FATAL_FAILURE(EnterInInputBox(L"请输入新名称", L"建行"));
  ASSERT_TRUE(WaitUntil([&] { return ShownCard() == L"建行"; }, 5000));

  app_->PostCommand(main_, kCmdRestore);
  ASSERT_NO_FATAL_FAILURE(ChooseFile(backup));
  app_->Answer("确定要恢复数据？将覆盖当前数据！", {IDYES, IDNO}, IDYES);
  app_->Answer("成功恢复数据，是否重新启动？", {IDYES, IDNO}, IDYES);
  EXPECT_EQ(app_->WaitExit(10000), 0);
  EXPECT_EQ(Lines(StoreNames()), L"工行|邮箱帐号|");

  std::vector<HWND> logins;
  ASSERT_TRUE(WaitUntil([&] { return !(logins = TopWindowsOfClass(0, L"TessalyLogin")).empty(); },
                        10000))
      << "no new instance";
  DWORD restarted = 0;
  GetWindowThreadProcessId(logins.front(), &restarted);
  strays_.push_back(restarted);
  PostMessageW(logins.front(), WM_CLOSE, 0, 0);

  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  EXPECT_EQ(Lines(CardList()), L"工行|邮箱帐号|");
  EXPECT_TEXT_EQ(ShownCard(), "工行");
  EXPECT_TEXT_EQ(grid::CellText(grid_, 1, 0), L"A");
}

// A backup made under another password, restored while the program keeps running (No to the
// restart), leaves the running password beside cards it cannot open. A password change then must
// not write (cards sealed or enciphered under a password the file no longer holds would be lost):
// it asks for the restart and leaves every card as it was, and after the restart the backup's
// password opens them.
TEST_F(Management, ARestoredBackupOfAnotherPasswordWaitsForTheRestartBeforeAPasswordChange) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  const std::filesystem::path backup = box_->path() / L"KWB.ini.bak";
  app_->PostCommand(main_, kCmdBackup);
  ASSERT_NO_FATAL_FAILURE(ChooseFile(backup));
  ASSERT_TRUE(app_->WaitStatus(main_, " 备份成功！"));
  const std::string bank = box_->StoreValue("数据", "工行");
  const std::string mail = box_->StoreValue("数据", "邮箱帐号");

  ASSERT_NO_FATAL_FAILURE(ChangePassword(L"demo", L"二", "修改密码成功！"));
  ASSERT_NE(box_->StoreValue("数据", "工行"), bank);

  app_->PostCommand(main_, kCmdRestore);
  ASSERT_NO_FATAL_FAILURE(ChooseFile(backup));
  app_->Answer("确定要恢复数据？将覆盖当前数据！", {IDYES, IDNO}, IDYES);
  app_->Answer("您选择的备份是用另一个密码保存的。恢复后，本次登录的密码打不开其中的密保卡，需要"
               "重新启动软件，用保存备份时的密码登录。\r\n\r\n仍要恢复这个备份吗？",
               {IDYES, IDNO}, IDYES);
  app_->Answer("成功恢复数据，是否重新启动？", {IDYES, IDNO}, IDNO);
  ASSERT_TRUE(app_->WaitStatus(main_, " 成功恢复数据，需重启软件！"));
  // The backup's list; no card of it shown under a password that does not open it.
  EXPECT_EQ(Lines(CardList()), L"工行|邮箱帐号|");
  EXPECT_TEXT_EQ(grid::CellText(grid_, 1, 1), L"");

  HWND pw = nullptr;
  ASSERT_NO_FATAL_FAILURE(ChangePassword(
      L"二", L"三", "数据文件已被替换（例如恢复了用另一个密码保存的备份），请重新启动软件后再修改！",
      &pw));
  EXPECT_EQ(box_->StoreValue("数据", "工行"), bank);
  EXPECT_EQ(box_->StoreValue("数据", "邮箱帐号"), mail);
  PostMessageW(pw, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(pw); }, 5000)) << "the window stays";

  ASSERT_NO_FATAL_FAILURE(Quit());
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn(L"demo"));
  ExpectDemoCardShown();
}

// A backup made before the upgrade is the classic file. After the upgrade the program names it and,
// at the user's word, removes it; a copy the user kept in a folder of their own, restored over
// the protected store, is explained first. Restored with the restart put off, the screen shows
// the restored file at once (the list, the card, the status, the about box, the menu item), a
// card renamed now goes into it in its own format, and the next start opens it.
TEST_F(Management, AClassicBackupRestoredOverTheUpgradedStoreIsExplainedAndShownAtOnce) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  const std::filesystem::path backup = box_->path() / L"KWB.ini.bak";
  app_->PostCommand(main_, kCmdBackup);
  ASSERT_NO_FATAL_FAILURE(ChooseFile(backup));
  ASSERT_TRUE(app_->WaitStatus(main_, " 备份成功！"));
  // Kept in a folder of the user's own: the offer looks only in the store's folder.
  const std::filesystem::path kept = box_->path() / L"留底" / L"旧备份.bak";
  std::filesystem::create_directories(kept.parent_path());
  ASSERT_TRUE(CopyFileW(backup.c_str(), kept.c_str(), FALSE));
  const std::string bank_classic = box_->StoreValue("数据", "工行");

  app_->PostCommand(main_, kCmdUpgradeStore);
  std::optional<MsgBox> question = app_->WaitMessageBox();
  ASSERT_TRUE(question.has_value());
  app_->Press(*question, IDYES);
  ASSERT_NO_FATAL_FAILURE(EnterInInputBox(L"升级为强加密", L"demo"));
  std::optional<MsgBox> done = app_->WaitMessageBox(20000);
  ASSERT_TRUE(done.has_value());
  app_->Press(*done, IDOK);
  std::optional<MsgBox> offer = app_->WaitMessageBox();
  ASSERT_TRUE(offer.has_value());
  EXPECT_NE(GetWindowLongW(GetDlgItem(offer->hwnd, IDNO), GWL_STYLE) & BS_DEFPUSHBUTTON, 0)
      << "\"否\" is not the default button: Enter would destroy the backups";
  ASSERT_NO_FATAL_FAILURE(app_->Answer(
      "数据文件现在是强加密格式，但以下备份仍是旧的经典格式：\r\n    KWB.ini.bak\r\n"
      "任何拿到这些文件的人，都能从中读出备份时的密码和所有密保卡；密码没有改过的话，"
      "这个密码也能打开现在的数据文件。\r\n\r\n"
      "是否现在把它们覆盖并删除？（选“否”：保留这些文件，请自行妥善保管。）",
      {IDYES, IDNO}, IDYES));
  EXPECT_TRUE(app_->WaitStatus(main_, " 旧格式的备份已覆盖并删除！"));
  EXPECT_FALSE(std::filesystem::exists(backup));
  EXPECT_TRUE(std::filesystem::exists(kept)) << "a backup outside the store's folder is left alone";
  ASSERT_EQ(box_->StoreValue("配置", "加密格式"), sealed::kFormatName);

  // The protected store moves on: 工行 renamed, so the restored file holds a card not shown.
  app_->PostCommand(main_, kCmdRename);
  ASSERT_NO_FATAL_FAILURE(EnterInInputBox(L"请输入新名称", L"建行"));
  ASSERT_TRUE(WaitUntil([&] { return ShownCard() == L"建行"; }, 5000));

  // An about box left open across the restore says what the file is once it is restored.
  app_->PostCommand(main_, kCmdAbout);
  HWND about = app_->WaitTopWindow(L"关于", L"TessalyAbout");
  ASSERT_NE(about, nullptr);
  EXPECT_TEXT_EQ(App::WindowText(App::Child(about, forms::kAboutFormat)),
                 L"数据文件格式：强加密（PBKDF2 + AES-256-GCM）");

  app_->PostCommand(main_, kCmdRestore);
  ASSERT_NO_FATAL_FAILURE(ChooseFile(kept));
  app_->Answer("确定要恢复数据？将覆盖当前数据！", {IDYES, IDNO}, IDYES);
  ASSERT_NO_FATAL_FAILURE(app_->Answer(
      "您选择的备份是旧的经典格式。恢复后，数据文件会变回经典格式：其中的密码只用固定的"
      "密钥加密，任何拿到数据文件的人都能读出您的密码和所有密保卡。恢复后可以用“设置 → "
      "升级为强加密…”重新升级。\r\n\r\n仍要恢复这个备份吗？",
      {IDYES, IDNO}, IDYES));
  std::optional<MsgBox> restart = app_->WaitMessageBox();
  ASSERT_TRUE(restart.has_value());
  EXPECT_TEXT_EQ(restart->text, "成功恢复数据，是否重新启动？");
  // While the restart is asked, the screen already shows what the file holds.
  EXPECT_EQ(Lines(CardList()), L"工行|邮箱帐号|");
  EXPECT_TEXT_EQ(ShownCard(), "工行");
  EXPECT_TEXT_EQ(grid::CellText(grid_, 1, 0), L"A");
  app_->Press(*restart, IDNO);
  EXPECT_TRUE(app_->WaitStatus(main_, " 成功恢复数据，需重启软件！"));
  EXPECT_EQ(box_->ReadStoreBytes(), FileBytes(kept));
  EXPECT_TRUE(shell::MenuEnabled(main_, kCmdUpgradeStore));
  ASSERT_TRUE(IsWindow(about));
  EXPECT_TEXT_EQ(App::WindowText(App::Child(about, forms::kAboutFormat)), L"数据文件格式：经典格式");
  App::Click(App::Child(about, forms::kAboutOk));
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(about); }, 5000));
  ExpectDemoCardShown();

  // A card renamed now goes into the restored file as it is: classic, under the same password.
  app_->PostCommand(main_, kCmdRename);
  ASSERT_NO_FATAL_FAILURE(EnterInInputBox(L"请输入新名称", L"农行"));
  ASSERT_TRUE(WaitUntil([&] { return ShownCard() == L"农行"; }, 5000));
  EXPECT_EQ(box_->StoreValue("数据", "农行"), bank_classic);
  EXPECT_EQ(box_->StoreValue("配置", "加密格式"), "");
  ASSERT_NO_FATAL_FAILURE(Quit());

  ASSERT_NO_FATAL_FAILURE(StartAndLogIn(L"demo"));
  EXPECT_EQ(Lines(CardList()), L"农行|邮箱帐号|");
  EXPECT_TEXT_EQ(ShownCard(), "农行");
  EXPECT_TEXT_EQ(grid::CellText(grid_, 1, 0), L"A");
  EXPECT_FALSE(app_->FindMessageBox().has_value()) << "数据错误！";
}

TEST_F(Management, ExportWritesTheShownCardInClear) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  const std::filesystem::path target = box_->path() / L"工行导出.txt";

  app_->PostCommand(main_, kCmdExport);
  app_->Answer("导出的文本文件中，这张密保卡的所有密码都是明文，任何能打开这个文件的人都能看到。"
               "\r\n\r\n确定要导出吗？",
               {IDYES, IDNO}, IDYES);
  ASSERT_NO_FATAL_FAILURE(ChooseFile(target));
  std::optional<MsgBox> where = app_->WaitMessageBox(5000);
  ASSERT_TRUE(where.has_value());
  EXPECT_EQ(where->text.rfind(L"已导出到：\r\n", 0), 0u) << Utf8(where->text);
  EXPECT_NE(where->text.find(L"工行导出.txt\r\n\r\n其中的密码都是明文，用完后请删除这个文件。"),
            std::wstring::npos)
      << Utf8(where->text);
  app_->Press(*where, IDOK);
  EXPECT_TRUE(app_->WaitStatus(main_, " 导出成功！"));

  std::wstring expected = L"序列号：622202001234    名称：工行\r\n";
  const int rows = grid::RowCount(grid_);
  const int cols = grid::ColCount(grid_);
  ASSERT_EQ(rows, 11);
  ASSERT_EQ(cols, 9);
  const std::vector<std::wstring> cells = grid::StoredCells(*box_, "工行", "demo");
  ASSERT_EQ(cells.size(), static_cast<std::size_t>(rows * cols));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c)
      expected += cells[static_cast<std::size_t>(r * cols + c)] + L"   ";
    expected += L"\r\n";
  }
  const std::string bytes = FileBytes(target);
  EXPECT_TEXT_EQ(bytes, expected);
  EXPECT_EQ(bytes, Gbk(expected)) << "GBK bytes, no byte-order mark";
}

TEST_F(Management, TheAboutBoxOpensOnceAndComesBackToTheFront) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());

  app_->PostCommand(main_, kCmdAbout);
  HWND about = app_->WaitTopWindow(L"关于", L"TessalyAbout");
  ASSERT_NE(about, nullptr);
  EXPECT_TEXT_EQ(App::WindowText(App::Child(about, forms::kAboutName)), L"Tessaly V5.2");
  EXPECT_TEXT_EQ(App::WindowText(App::Child(about, forms::kAboutDate)), L"发布日期：2010-05-18");
  EXPECT_TEXT_EQ(App::WindowText(App::Child(about, forms::kAboutFormat)), L"数据文件格式：经典格式");
  // The version line says what the exe's version resource says, and the build's word size.
  const std::wstring product_version = VersionResourceText(box_->ExePath(), L"ProductVersion");
  ASSERT_FALSE(product_version.empty());
  EXPECT_TEXT_EQ(App::WindowText(App::Child(about, forms::kAboutVersion)),
                 L"版本：" + product_version + L"（" + std::to_wstring(sizeof(void*) * 8) + L" 位）");
  about::ExpectEveryLineWholeAboveTheButton(main_, about, "classic store");
  Screenshot("about-box-classic");

  ShowWindow(about, SW_MINIMIZE);
  ASSERT_TRUE(WaitUntil([&] { return IsIconic(about) != FALSE; }, 5000));
  app_->PostCommand(main_, kCmdAbout);
  EXPECT_TRUE(WaitUntil([&] { return IsIconic(about) == FALSE; }, 5000)) << "not restored";
  Pause(300);
  EXPECT_EQ(TopWindowsOfClass(app_->pid(), L"TessalyAbout").size(), 1u);

  App::Click(App::Child(about, forms::kAboutOk));
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(about); }, 5000));
  EXPECT_TRUE(IsWindow(main_));
}

// The about box's links are handed the font that every window of the program shares: closing
// the box leaves the grid, the status bar and the windows opened afterwards in that font, not in
// the bold system font of a font deleted under them.
TEST_F(Management, ClosingTheAboutBoxLeavesEveryWindowInTheProgramsFont) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  const auto font_of = [&](HWND window) { return grid::FontOf(main_, window); };
  const std::optional<grid::UsedFont> ui_font = font_of(grid_);
  ASSERT_TRUE(ui_font.has_value());
  EXPECT_LT(ui_font->weight, FW_BOLD) << grid::Describe(ui_font);
  const HWND status = App::Child(main_, kCtlStatusBar);
  const HWND serial_button = App::Child(main_, kCtlSerialButton);
  EXPECT_EQ(font_of(status), ui_font) << grid::Describe(font_of(status));

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("about box opened " + std::to_string(round) + " times");
    app_->PostCommand(main_, kCmdAbout);
    HWND about = app_->WaitTopWindow(L"关于", L"TessalyAbout");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(font_of(App::Child(about, forms::kAboutMailLink)), ui_font);
    App::Click(App::Child(about, forms::kAboutOk));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(about); }, 5000));

    for (const auto& [window, name] : {std::pair{grid_, "grid"}, std::pair{status, "status bar"},
                                       std::pair{serial_button, "serial button"}}) {
      const std::optional<grid::UsedFont> now = font_of(window);
      EXPECT_EQ(now, ui_font) << name << " in " << grid::Describe(now) << " instead of "
                              << grid::Describe(ui_font);
    }
    // A window opened afterwards gets the same font.
    app_->PostCommand(main_, kCmdChangePassword);
    HWND password = app_->WaitTopWindow(L"修改密码", L"TessalyPassword");
    ASSERT_NE(password, nullptr);
    const std::optional<grid::UsedFont> later = font_of(App::Child(password, forms::kPwdOld));
    EXPECT_EQ(later, ui_font) << "password window in " << grid::Describe(later);
    PostMessageW(password, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(password); }, 5000));
  }
  RedrawWindow(main_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Screenshot("main-window-after-about");
}

// The whole journey of a store made protected from the menu: the upgrade, a restart and login,
// a code typed by F1, a password change, and a login under the new password.
TEST_F(Management, TheUpgradeMenuItemProtectsTheStoreWhichThenTypesAndTakesAPasswordChange) {
  box_ = Sandbox::WithFixture("KWB-demo.ini");
  // A1 of 工行 (8 columns) as the classic store holds it.
  const std::vector<std::string> cells =
      SplitBySeparator(DecipherText(box_->StoreValue("数据", "工行"), "demo"), ",");
  ASSERT_GT(cells.size(), 10u);
  const std::string a1 = cells[10];
  ASSERT_FALSE(a1.empty());

  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  ASSERT_TRUE(shell::MenuEnabled(main_, kCmdUpgradeStore));
  app_->PostCommand(main_, kCmdUpgradeStore);
  std::optional<MsgBox> question = app_->WaitMessageBox();
  ASSERT_TRUE(question.has_value());
  EXPECT_NE(question->text.find(L"KWB.ini.classic.bak"), std::wstring::npos);
  EXPECT_NE(question->text.find(L"旧版本"), std::wstring::npos);
  EXPECT_TRUE(question->HasButton(IDNO));
  app_->Press(*question, IDYES);
  ASSERT_NO_FATAL_FAILURE(EnterInInputBox(L"升级为强加密", L"demo"));
  // The count is calibrated and the key derived meanwhile.
  std::optional<MsgBox> done = app_->WaitMessageBox(20000);
  ASSERT_TRUE(done.has_value());
  EXPECT_TEXT_EQ(done->text,
                 "升级成功！数据文件现在是强加密格式。每张密保卡都已重新读出核对无误，升级时临时"
                 "保存的原文件副本 KWB.ini.classic.bak 已覆盖并删除。");
  app_->Press(*done, IDOK);
  EXPECT_TRUE(app_->WaitStatus(main_, " 数据文件已升级为强加密格式！"));
  EXPECT_FALSE(shell::MenuEnabled(main_, kCmdUpgradeStore));
  // The copy holds the password under the fixed key: once every card read back, it is gone.
  EXPECT_FALSE(std::filesystem::exists(box_->path() / L"KWB.ini.classic.bak"));
  EXPECT_EQ(box_->StoreValue("配置", "加密格式"), sealed::kFormatName);
  for (const char* card : {"工行", "邮箱帐号"})
    EXPECT_EQ(box_->StoreValue("数据", card).rfind(sealed::kSealedPrefix, 0), 0u) << card;
  app_->PostCommand(main_, kCmdAbout);
  HWND about = app_->WaitTopWindow(L"关于", L"TessalyAbout");
  ASSERT_NE(about, nullptr);
  EXPECT_TEXT_EQ(App::WindowText(App::Child(about, forms::kAboutFormat)),
                 L"数据文件格式：强加密（PBKDF2 + AES-256-GCM）");
  about::ExpectEveryLineWholeAboveTheButton(main_, about, "protected store");
  Screenshot("about-box-protected");
  App::Click(App::Child(about, forms::kAboutOk));
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(about); }, 5000));
  ASSERT_NO_FATAL_FAILURE(Quit());

  // Restart; the login derives the key.
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  EXPECT_FALSE(shell::MenuEnabled(main_, kCmdUpgradeStore));
  EXPECT_TEXT_EQ(ShownCard(), "工行");
  ASSERT_TRUE(WaitUntil([] { return shell::HotkeyTaken(VK_F1); }, kDefaultTimeoutMs))
      << "F1 not registered";

  grid::Click(grid_, 1, 1);
  ASSERT_TRUE(app_->WaitStatus(main_, " 当前选中坐标：A1"));
  {
    TestWindow target;
    ASSERT_TRUE(target.Focus());
    SendKey(VK_F1);
    EXPECT_TRUE(target.WaitText(a1));
  }

  ASSERT_NO_FATAL_FAILURE(ChangePassword(L"demo", L"新码1", "修改密码成功！"));
  ASSERT_NO_FATAL_FAILURE(Quit());

  ASSERT_NO_FATAL_FAILURE(StartAndLogIn(L"新码1"));
  ExpectDemoCardShown();
  EXPECT_EQ(box_->StoreValue("配置", "加密格式"), sealed::kFormatName);
}

// A new store has the empty password, under which its cards are anyone's. Its first password,
// set in the password window, makes it protected: the card saved next is sealed, no 密码 value
// gives the password under the fixed key, and the next start logs in under that password only.
TEST_F(Management, TheFirstPasswordOfANewStoreProtectsItAndTheNextStartLogsInUnderIt) {
  box_.emplace();
  ASSERT_FALSE(box_->StoreExists());
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn(L""));
  ASSERT_NO_FATAL_FAILURE(ChangePassword(
      L"", L"初次Kz9",
      "修改密码成功！\r\n数据文件现在是强加密格式（PBKDF2 + AES-256-GCM）：每张密保卡都用由新"
      "密码算出的密钥加密，已重新读出核对无误。\r\n旧版本的 Tessaly 将无法再打开这个数据文件；"
      "忘记密码后，无法再从数据文件中找回任何内容。"));
  EXPECT_FALSE(shell::MenuEnabled(main_, kCmdUpgradeStore));

  app_->PostCommand(main_, kCmdNew);
  HWND editor = app_->WaitTopWindow(L"新建", L"TessalyEditor");
  ASSERT_NE(editor, nullptr);
  editor::FillOneByTwoCard(editor, L"首卡", L"Wq73,梅花58");
  App::SetEditText(App::Child(editor, kEdSerial), L"SN-Qx81");
  App::Click(App::Child(editor, kEdSave));
  ASSERT_TRUE(app_->WaitStatus(main_, " 已保存密保卡：首卡"));

  // The store on disk: the protected header, the decoy where the password was, every value
  // sealed, and no code, serial or password anywhere in its bytes.
  const std::string bytes = box_->ReadStoreBytes();
  EXPECT_EQ(box_->StoreValue("配置", "加密格式"), sealed::kFormatName);
  const std::string stored_password = box_->StoreValue("配置", "密码");
  EXPECT_EQ(stored_password, sealed::ClassicDecoy());
  EXPECT_NE(DecipherText(stored_password, config::kFixedKey), Gbk(L"初次Kz9"));
  for (const char* section : {"数据", "序列号"})
    EXPECT_EQ(box_->StoreValue(section, "首卡").rfind(sealed::kSealedPrefix, 0), 0u) << section;
  for (const wchar_t* secret : {L"Wq73", L"梅花58", L"SN-Qx81", L"初次Kz9"})
    EXPECT_EQ(bytes.find(Gbk(secret)), std::string::npos) << Utf8(secret);
  EXPECT_FALSE(std::filesystem::exists(box_->path() / L"KWB.ini.classic.bak"));
  ASSERT_NO_FATAL_FAILURE(Quit());

  // The next start: the empty password no longer logs in, the new one does, and after the backup
  // reminder nothing is offered (the store is protected already).
  app_.reset();
  app_ = App::Start(*box_);
  HWND login = app_->WaitLoginWindow();
  ASSERT_NE(login, nullptr);
  shell::SubmitLogin(login, L"");
  ASSERT_NO_FATAL_FAILURE(app_->Answer("密码错误！", {IDOK}, IDOK, 20000));
  shell::SubmitLogin(login, L"初次Kz9");
  main_ = app_->WaitMainWindow(20000);
  ASSERT_NE(main_, nullptr);
  grid_ = grid::Find(main_);
  ASSERT_NE(grid_, nullptr);
  ASSERT_NO_FATAL_FAILURE(
      app_->Answer("软件检测到您没有备份数据，是否现在备份一份？", {IDYES, IDNO}, IDNO));
  EXPECT_TRUE(app_->NoMessageBoxFor(1000)) << "the upgrade offered to a protected store";
  EXPECT_TEXT_EQ(ShownCard(), "首卡");
  EXPECT_TEXT_EQ(grid::TypedCode(grid_, 1, 2), L"梅花58");
  EXPECT_TEXT_EQ(App::WindowText(App::Child(main_, kCtlSerialBox)), L"SN-Qx81");
}

}  // namespace
}  // namespace e2e
