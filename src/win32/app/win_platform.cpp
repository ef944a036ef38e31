#include "win32/app/win_platform.h"

#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/text/secure_wipe.h"
#include "win32/app/deferred_dll.h"
#include "win32/app/dpi.h"
#include "win32/app/handles.h"
#include "win32/app/input_box.h"
#include "win32/app/single_instance.h"
#include "win32/app/wide_text.h"

namespace tessaly::win32 {

namespace {

constexpr wchar_t kMessageCaption[] = L"信息：";

UINT ButtonsFlag(MsgButtons b) {
  switch (b) {
    case MsgButtons::kOk: return MB_OK;
    case MsgButtons::kOkCancel: return MB_OKCANCEL;
    case MsgButtons::kYesNo: return MB_YESNO;
  }
  return MB_OK;
}

UINT IconFlag(MsgIcon i) {
  switch (i) {
    case MsgIcon::kNone: return 0;
    case MsgIcon::kInformation: return MB_ICONINFORMATION;
    case MsgIcon::kWarning: return MB_ICONWARNING;
    case MsgIcon::kError: return MB_ICONERROR;
    case MsgIcon::kQuestion: return MB_ICONQUESTION;
  }
  return 0;
}

MsgAnswer AnswerOf(int id, MsgButtons b) {
  switch (id) {
    case IDOK: return MsgAnswer::kOk;
    case IDCANCEL: return MsgAnswer::kCancel;
    case IDYES: return MsgAnswer::kYes;
    case IDNO: return MsgAnswer::kNo;
  }
  // A box that could not be shown counts as declined.
  return b == MsgButtons::kYesNo ? MsgAnswer::kNo : MsgAnswer::kCancel;
}

HGLOBAL GlobalCopy(const void* data, std::size_t bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!h) return nullptr;
  if (void* p = GlobalLock(h)) {
    std::memcpy(p, data, bytes);
    GlobalUnlock(h);
    return h;
  }
  GlobalFree(h);
  return nullptr;
}

// Gives the data to the open clipboard; the clipboard owns it only when this succeeds.
bool PutOnClipboard(UINT format, const void* data, std::size_t bytes) {
  if (!format) return false;
  unique_hglobal h(GlobalCopy(data, bytes));
  if (!h || !SetClipboardData(format, h.get())) return false;
  h.release();
  return true;
}

// The one platform whose clipboard timer runs; a thread timer's procedure gets no object.
WinPlatform* g_timer_platform = nullptr;

// Another program may hold the clipboard open for a moment.
bool OpenClipboardPatiently(HWND owner) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (OpenClipboard(owner)) return true;
    Sleep(10);
  }
  return false;
}

void ShellOpen(const std::wstring& target, const wchar_t* verb = L"open") {
  deferred::ShellExecuteW(nullptr, verb, target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace

std::filesystem::path OwnExecutablePath() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) return std::filesystem::path(std::wstring(buf.data(), n));
    buf.resize(buf.size() * 2);
  }
}

MsgAnswer WinPlatform::ShowMessage(std::string_view text, MsgButtons buttons, MsgIcon icon,
                                   MsgDefault default_button) {
  const UINT default_flag = default_button == MsgDefault::kSecond ? MB_DEFBUTTON2 : MB_DEFBUTTON1;
  const int id = MessageBoxW(nullptr, Wide(text).c_str(), kMessageCaption,
                             MB_TASKMODAL | ButtonsFlag(buttons) | IconFlag(icon) | default_flag);
  return AnswerOf(id, buttons);
}

std::optional<std::string> WinPlatform::InputBox(std::string_view prompt, std::string_view title,
                                                  std::string_view initial, bool password) {
  return RunInputBox(instance_, owner_, prompt, title, initial, password);
}

std::optional<std::filesystem::path> WinPlatform::ChooseFile(const FileDialogRequest& r) {
  std::vector<wchar_t> file(32768, L'\0');
  const std::wstring name = Wide(r.file_name);
  name.copy(file.data(), std::min(name.size(), file.size() - 1));

  std::wstring filter;
  std::wstring ext;
  if (!r.filter_ext.empty()) {
    ext = Wide(r.filter_ext);
    const std::wstring pattern = L"*." + ext;
    filter = pattern + L'\0' + pattern + L'\0';
  }
  filter += std::wstring(L"*.*\0*.*\0", 8);
  filter += L'\0';
  const std::wstring dir = r.initial_dir.wstring();

  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner_ && IsWindow(owner_) ? owner_ : nullptr;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrInitialDir = dir.empty() ? nullptr : dir.c_str();
  ofn.lpstrDefExt = ext.empty() ? nullptr : ext.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (r.overwrite_prompt) ofn.Flags |= OFN_OVERWRITEPROMPT;
  if (r.path_must_exist) ofn.Flags |= OFN_PATHMUSTEXIST;
  if (r.file_must_exist) ofn.Flags |= OFN_FILEMUSTEXIST;

  const BOOL ok = r.save ? deferred::GetSaveFileNameW(&ofn) : deferred::GetOpenFileNameW(&ofn);
  if (!ok) return std::nullopt;
  return std::filesystem::path(std::wstring(file.data()));
}

WinPlatform::~WinPlatform() {
  SetClipboardTimer(0, nullptr);
  if (g_timer_platform == this) g_timer_platform = nullptr;
}

bool WinPlatform::SetClipboardText(std::string_view gbk) {
  unique_clipboard clipboard(owner_);
  if (!clipboard || !EmptyClipboard()) return false;
  std::wstring wide = Wide(gbk);
  std::string ansi(gbk);
  WipeOnExit<std::wstring> wipe_wide(wide);
  WipeOnExit<std::string> wipe_ansi(ansi);
  // Both forms explicitly: a reader of CF_TEXT gets GBK whatever the system's code page is.
  bool ok = PutOnClipboard(CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
  ok = PutOnClipboard(CF_TEXT, ansi.c_str(), ansi.size() + 1) && ok;
  const LCID gbk_locale = MAKELCID(MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), SORT_DEFAULT);
  PutOnClipboard(CF_LOCALE, &gbk_locale, sizeof(gbk_locale));
  // A card's code is a secret: keep it out of clipboard history, cloud sync and monitors.
  const DWORD zero = 0;
  PutOnClipboard(RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing"), &zero,
                 sizeof(zero));
  PutOnClipboard(RegisterClipboardFormatW(L"CanIncludeInClipboardHistory"), &zero, sizeof(zero));
  PutOnClipboard(RegisterClipboardFormatW(L"CanUploadToCloudClipboard"), &zero, sizeof(zero));
  return ok;
}

std::uint32_t WinPlatform::ClipboardSequence() const { return GetClipboardSequenceNumber(); }

ClipboardClear WinPlatform::ClearClipboardIfUnchanged(std::uint32_t sequence) {
  // The count is compared with the clipboard open, so nobody can change it in between.
  if (!OpenClipboardPatiently(nullptr)) return ClipboardClear::kBusy;
  ClipboardClear result = ClipboardClear::kChanged;
  if (GetClipboardSequenceNumber() == sequence)
    result = EmptyClipboard() ? ClipboardClear::kCleared : ClipboardClear::kBusy;
  CloseClipboard();
  return result;
}

void WinPlatform::SetClipboardTimer(int ms, std::function<void()> due) {
  if (clipboard_timer_) KillTimer(nullptr, clipboard_timer_);
  clipboard_timer_ = 0;
  clipboard_due_ = nullptr;
  if (ms <= 0 || !due) return;
  // A thread timer: it needs no window, so it keeps running whichever window is open.
  clipboard_timer_ = SetTimer(nullptr, 0, static_cast<UINT>(ms), &WinPlatform::OnClipboardTimer);
  if (!clipboard_timer_) return;
  clipboard_due_ = std::move(due);
  g_timer_platform = this;
}

void CALLBACK WinPlatform::OnClipboardTimer(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  WinPlatform* self = g_timer_platform;
  if (!self || id != self->clipboard_timer_) return;
  self->clipboard_timer_ = 0;
  std::function<void()> due = std::move(self->clipboard_due_);
  self->clipboard_due_ = nullptr;
  if (due) due();
}

void WinPlatform::Beep() { MessageBeep(MB_OK); }

namespace {

// A named stdcall function: a lambda has no conversion to MONITORENUMPROC in the i686 build.
BOOL CALLBACK AddScreen(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(monitor, &info)) return TRUE;
  const RECT& r = info.rcMonitor;
  auto& all = *reinterpret_cast<std::vector<Screen>*>(list);
  const Screen screen{{r.left, r.top, r.right - r.left, r.bottom - r.top}, MonitorDpi(monitor)};
  if (info.dwFlags & MONITORINFOF_PRIMARY)
    all.insert(all.begin(), screen);
  else
    all.push_back(screen);
  return TRUE;
}

}  // namespace

std::vector<Screen> WinPlatform::Screens() const {
  std::vector<Screen> screens;
  EnumDisplayMonitors(nullptr, nullptr, AddScreen, reinterpret_cast<LPARAM>(&screens));
  if (screens.empty())
    screens.push_back({{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)},
                       SystemDpi()});
  return screens;
}

void WinPlatform::OpenUrl(std::string_view url) { ShellOpen(Wide(url)); }

void WinPlatform::OpenWithShell(const std::filesystem::path& file) { ShellOpen(file.wstring()); }

void WinPlatform::OpenFolder(const std::filesystem::path& folder) {
  ShellOpen(folder.wstring(), L"explore");
}

std::filesystem::path WinPlatform::DesktopFolder() const {
  wchar_t buf[MAX_PATH] = {};
  if (FAILED(deferred::SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr,
                                        SHGFP_TYPE_CURRENT, buf)))
    return {};
  return std::filesystem::path(buf);
}

std::string WinPlatform::PathText(const std::filesystem::path& path) const {
  return Gbk(path.native());
}

bool WinPlatform::StartOwnExecutable() {
  const std::filesystem::path exe = OwnExecutablePath();
  if (exe.empty()) return false;
  // The new process waits for this one to end before it takes the store.
  std::wstring command_line = L"\"" + exe.wstring() + L"\" " + kRestartSwitch;
  const std::wstring dir = exe.parent_path().wstring();
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      dir.c_str(), &si, &pi))
    return false;
  unique_handle process(pi.hProcess);
  unique_handle thread(pi.hThread);
  return true;
}

void WinPlatform::EndProgram(int exit_code) { PostQuitMessage(exit_code); }

}  // namespace tessaly::win32
