#pragma once
// In-memory stand-ins for the main window and the operating system, for the logic's unit tests.
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/platform.h"
#include "core/session/main_form.h"
#include "core/session/main_view.h"
#include "core/ui/modeless_windows.h"

namespace tessaly::fake {

class FakeMainView : public MainView {
 public:
  FakeMainView();  // menu states and captions as the form gives them

  // What the menu, the status bar and the controls show; the core never reads these.
  bool IsChecked(int cmd) const { return checked_.at(cmd); }
  void SetChecked(int cmd, bool c) override { checked_.at(cmd) = c; }
  bool IsEnabled(int cmd) const { return enabled_.at(cmd); }
  void SetEnabled(int cmd, bool e) override { enabled_.at(cmd) = e; }
  std::string Caption(int cmd) const { return captions_.at(cmd); }
  void SetCaption(int cmd, const std::string& c) override { captions_.at(cmd) = c; }

  std::string StatusText() const { return status_; }
  void SetStatusText(const std::string& t) override {
    status_ = t;
    status_history.push_back(t);
    events.push_back("status:" + t);
  }

  std::string SerialText() const override { return serial_; }
  char32_t SerialUnstorableChar() const override { return serial_unstorable; }
  void SetSerialText(const std::string& t) override {
    serial_ = t;
    serial_unstorable = 0;
  }
  bool SerialMasked() const { return serial_masked_; }
  void SetSerialMasked(bool m) override { serial_masked_ = m; }
  void SelectAllSerial() override { serial_selected = true; }

  int CardCount() const { return static_cast<int>(cards_.size()); }
  std::string CardAt(int i) const { return cards_.at(static_cast<std::size_t>(i)); }
  int CardIndex() const override { return card_index_; }
  void SelectCard(int i) override {
    card_index_ = (i >= 0 && i < CardCount()) ? i : -1;
  }
  void AppendCard(const std::string& n) override { cards_.push_back(n); }
  void ClearCards() override {
    cards_.clear();
    card_index_ = -1;
  }
  void EnableCardList(bool e) override { card_list_enabled_ = e; }
  bool CardListEnabled() const { return card_list_enabled_; }
  std::vector<std::string> Cards() const { return cards_; }
  // The list's text: the selected item's, or empty.
  std::string CardListText() const { return card_index_ < 0 ? std::string() : CardAt(card_index_); }

  bool IsAlwaysOnTop() const override { return on_top_; }
  void SetAlwaysOnTop(bool on) override {
    on_top_ = on;
    on_top_history.push_back(on);
    events.push_back(on ? "top:on" : "top:off");
  }
  Rect WindowRect() const override;
  void MoveWindowTo(int left, int top, int dpi) override;
  void ResizeWindow(int w, int h) override;
  // The window's top-left corner in the desktop's pixels, as the user last left it or the program
  // last put it.
  Rect Pixels() const { return pixels_; }
  void PlaceAtPixels(int left, int top);
  // The scale of the screen the window is on.
  int Dpi() const { return dpi_; }
  void GridChanged() override { ++grid_changes; }

  int TimerPeriod() const { return timer_period_; }
  void SetTimerPeriod(int ms) override { timer_period_ = ms > 0 ? ms : 0; }

  std::uintptr_t Handle() const override { return 0x1234; }

  // The desktop the window is on (the platform's screens); none: one screen of 96 DPI everywhere.
  // The window takes the scale of the screen that shows the most of it, and keeps its size in
  // 96-DPI pixels, as a per-monitor aware window does.
  const std::vector<Screen>* screens = nullptr;

  // Called after every move, as the real window runs its position handler; tests set it.
  std::function<void()> on_moved;
  std::function<void()> on_resized;

  std::vector<std::string> status_history;
  std::vector<bool> on_top_history;
  // Status texts and always-on-top changes in the order they happened.
  std::vector<std::string> events;
  bool serial_selected = false;
  char32_t serial_unstorable = 0;  // as the user typed it: set after the serial text
  int grid_changes = 0;

 private:
  std::map<int, bool> checked_, enabled_;
  std::map<int, std::string> captions_;
  std::string status_;
  std::string serial_;
  bool serial_masked_ = false;
  std::vector<std::string> cards_;
  int card_index_ = -1;
  bool card_list_enabled_ = true;
  bool on_top_ = false;
  void FollowScreen();

  Rect pixels_{kMainLeft, kMainTop, kMainWidth, kMainHeight};
  int width_ = kMainWidth;  // 96-DPI pixels
  int height_ = kMainHeight;
  int dpi_ = 96;
  int timer_period_ = 0;
};

struct ShownMessage {
  std::string text;
  MsgButtons buttons;
  MsgIcon icon;
  bool main_on_top_while_shown;  // filled when a view is attached
  MsgDefault default_button = MsgDefault::kFirst;
};

class FakePlatform : public Platform {
 public:
  // Answers given to the next message boxes / input boxes / file dialogs, in order. With none
  // queued a message box answers its default button (kOk, kYes for Yes/No, kNo for Yes/No with
  // "否" the default), an input box and a dialog cancel.
  std::deque<MsgAnswer> answers;
  std::deque<std::optional<std::string>> inputs;
  std::deque<std::optional<std::filesystem::path>> files;

  std::vector<ShownMessage> messages;
  struct InputRequest {
    std::string prompt, title, initial;
    bool password;
  };
  std::vector<InputRequest> input_requests;
  std::vector<FileDialogRequest> file_requests;
  std::vector<std::string> clipboard_history;  // what this program put there, in order
  std::optional<std::string> clipboard;  // what the clipboard holds now, whoever put it there
  std::uint32_t clipboard_sequence = 100;
  bool clipboard_refuses = false;
  bool clipboard_busy = false;  // another program holds it open
  int clear_requests = 0;
  int clipboard_timer_ms = 0;  // 0: no timer running
  std::function<void()> clipboard_timer;
  int beeps = 0;
  std::vector<std::string> opened;  // "url:...", "file:...", "folder:..."
  int restarts = 0;
  std::optional<int> ended_with;
  std::vector<Screen> screens{{{0, 0, 1024, 768}, 96}};  // the primary screen first
  std::filesystem::path desktop;
  const MainView* view = nullptr;  // when set, records always-on-top while a box is shown

  using Platform::ShowMessage;
  // The next of `answers`; with none left, the box is answered as Enter would: its default
  // button.
  MsgAnswer ShowMessage(std::string_view text, MsgButtons b, MsgIcon i, MsgDefault d) override;
  std::optional<std::string> InputBox(std::string_view prompt, std::string_view title,
                                      std::string_view initial, bool password) override;
  std::optional<std::filesystem::path> ChooseFile(const FileDialogRequest& r) override;
  bool SetClipboardText(std::string_view gbk) override {
    if (clipboard_refuses) return false;
    clipboard_history.emplace_back(gbk);
    clipboard = std::string(gbk);
    ++clipboard_sequence;
    return true;
  }
  std::uint32_t ClipboardSequence() const override { return clipboard_sequence; }
  ClipboardClear ClearClipboardIfUnchanged(std::uint32_t sequence) override {
    ++clear_requests;
    if (clipboard_busy) return ClipboardClear::kBusy;
    if (sequence != clipboard_sequence) return ClipboardClear::kChanged;
    clipboard.reset();
    ++clipboard_sequence;
    return ClipboardClear::kCleared;
  }
  void SetClipboardTimer(int ms, std::function<void()> due) override {
    clipboard_timer_ms = ms > 0 ? ms : 0;
    clipboard_timer = ms > 0 ? std::move(due) : nullptr;
  }
  // Another program copies something.
  void CopyElsewhere(std::string_view gbk) {
    clipboard = std::string(gbk);
    ++clipboard_sequence;
  }
  // The clipboard timer's time has come; false when no timer was running.
  bool FireClipboardTimer() {
    if (!clipboard_timer) return false;
    std::function<void()> due = std::move(clipboard_timer);
    clipboard_timer = nullptr;
    clipboard_timer_ms = 0;
    due();
    return true;
  }
  void Beep() override { ++beeps; }
  std::vector<Screen> Screens() const override { return screens; }
  void OpenUrl(std::string_view url) override { opened.push_back("url:" + std::string(url)); }
  void OpenWithShell(const std::filesystem::path& f) override {
    opened.push_back("file:" + f.string());
  }
  void OpenFolder(const std::filesystem::path& f) override {
    opened.push_back("folder:" + f.string());
  }
  std::filesystem::path DesktopFolder() const override { return desktop; }
  std::string PathText(const std::filesystem::path& path) const override { return path.string(); }
  bool StartOwnExecutable() override {
    ++restarts;
    return true;
  }
  void EndProgram(int code) override { ended_with = code; }

  std::string LastMessage() const { return messages.empty() ? "" : messages.back().text; }
  std::string Clipboard() const {
    return clipboard_history.empty() ? "" : clipboard_history.back();
  }
};

class FakeAutoLogin : public AutoLoginValueStore {
 public:
  std::optional<std::string> value;
  int writes = 0;
  int reads = 0;
  // A registry that refuses: the value stays as it is and the call says so.
  bool refuse_writes = false;
  bool refuse_deletes = false;
  // The value is in the classic form, as earlier versions stored it; a write protects it.
  bool classic = false;
  AutoLoginText Read() override {
    ++reads;
    return {value.value_or(""), classic && value.has_value()};
  }
  bool Write(std::string_view v) override {
    ++writes;
    if (refuse_writes) return false;
    value = std::string(v);
    classic = false;
    return true;
  }
  bool Delete() override {
    if (refuse_deletes) return false;
    value.reset();
    return true;
  }
};

class FakeWindows : public ModelessWindows {
 public:
  std::vector<std::string> opened;
  void OpenOutputSettings() override { opened.push_back("settings"); }
  void OpenPasswordWindow() override { opened.push_back("password"); }
  void OpenOrderWindow() override { opened.push_back("order"); }
  void OpenAboutWindow() override { opened.push_back("about"); }
  void ShowStoreFormat() override {}  // no about box here: the e2e tests read the shell's
  void OpenEditor(bool new_mode) override { opened.push_back(new_mode ? "editor:new" : "editor:edit"); }
  void ClosePasswordWindow() override { closed.push_back("password"); }
  std::vector<std::string> closed;
};

}  // namespace tessaly::fake
