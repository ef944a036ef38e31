#include "core/store/file_io.h"

#include <cstdint>
#include <optional>
#include <string>

#include "core/text/secure_wipe.h"

namespace tessaly::fileio {

namespace fs = std::filesystem;

namespace {

// A replacement writes "<name>.~<process id>.tmp" beside the file it replaces.
constexpr char kTempMark[] = ".~";
constexpr char kTempSuffix[] = ".tmp";

using Native = fs::path::string_type;

bool EndsWithIgnoringAsciiCase(const Native& text, const Native& tail) {
  if (text.size() < tail.size()) return false;
  const auto lower = [](auto c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  for (std::size_t i = 0; i < tail.size(); ++i) {
    if (lower(text[text.size() - tail.size() + i]) != lower(tail[i])) return false;
  }
  return true;
}

// The process id in the name of a temporary file "<base>.~<id>.tmp" with a base of store's
// (path's name, path's name and a dot and more, or a name ending in ".bak").
std::optional<std::uint32_t> TemporaryOwner(const Native& file, const Native& store) {
  const Native mark = fs::path(kTempMark).native();
  const Native suffix = fs::path(kTempSuffix).native();
  if (file.size() <= suffix.size() ||
      file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return std::nullopt;
  }
  const std::size_t digits_end = file.size() - suffix.size();
  std::size_t digits = digits_end;
  while (digits > 0 && file[digits - 1] >= '0' && file[digits - 1] <= '9') --digits;
  if (digits == digits_end || digits < mark.size() ||
      file.compare(digits - mark.size(), mark.size(), mark) != 0) {
    return std::nullopt;
  }
  const Native base = file.substr(0, digits - mark.size());
  const Native dot = fs::path(".").native();
  const bool named_after_store =
      base == store ||
      (base.size() > store.size() + 1 && base.compare(0, store.size(), store) == 0 &&
       base.compare(store.size(), dot.size(), dot) == 0);
  if (!named_after_store && !EndsWithIgnoringAsciiCase(base, fs::path(".bak").native())) {
    return std::nullopt;
  }
  std::uint64_t pid = 0;
  for (std::size_t i = digits; i < digits_end; ++i) {
    pid = pid * 10 + static_cast<std::uint64_t>(file[i] - '0');
    if (pid > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(pid);
}

}  // namespace

std::string FaultReason(const Fault& fault) {
  switch (fault.kind) {
    case FaultKind::kNone: return {};
    case FaultKind::kInUse:
      return "文件正被其他程序占用（例如备份、同步、杀毒或编辑软件），请关闭该程序后重试。";
    case FaultKind::kDenied:
      return "文件或它所在的文件夹是只读的，或没有写入的权限。";
    case FaultKind::kNoSpace: return "磁盘空间不足，请清理磁盘后重试。";
    case FaultKind::kNotFound: return "找不到文件或它所在的文件夹。";
    case FaultKind::kNotLoneFile:
      return "它不是一个普通的文件（是链接，或同一个文件还有别的名字），为免改动别处的文件，没有动它。";
    case FaultKind::kOther: break;
  }
  return "系统错误代码：" + std::to_string(fault.code) + "。";
}

fs::path TempPathFor(const fs::path& path) {
  fs::path temp = path;
  temp += kTempMark + std::to_string(CurrentProcessId()) + kTempSuffix;
  return temp;
}

fs::path LockPathFor(const fs::path& path) {
  fs::path lock = path;
  lock += ".lock";
  return lock;
}

WriteLock& WriteLock::operator=(WriteLock&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = other.handle_;
    other.handle_ = kNone;
  }
  return *this;
}

WriteLock::~WriteLock() { Release(); }

int RemoveStaleTemporaries(const fs::path& requested) {
  std::error_code ec;
  // A store reached through a symbolic link is written beside the link's target.
  fs::path path = requested;
  if (fs::is_symlink(path, ec)) {
    fs::path target = fs::canonical(path, ec);
    if (!ec) path = std::move(target);
  }
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const Native store = path.filename().native();

  int removed = 0;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::optional<std::uint32_t> owner =
        TemporaryOwner(it->path().filename().native(), store);
    if (!owner || !it->is_regular_file(ec) || ProcessIsRunning(*owner)) continue;
    std::error_code ignored;
    if (fs::remove(it->path(), ignored)) ++removed;
  }
  return removed;
}

// Written through ReplaceAtomically rather than a system copy: a restore then never leaves a
// half-copied store, and the destination gets a fresh modification time, so a cached read of it
// cannot mistake it for the file it replaced.
bool CopyVerified(const std::filesystem::path& from, const std::filesystem::path& to,
                  Fault* fault) {
  return CopyVerified(
      from, to,
      [](const std::filesystem::path& path, const std::string& bytes, Fault* why) {
        return ReplaceAtomically(path, bytes, why);
      },
      fault);
}

bool CopyVerified(const std::filesystem::path& from, const std::filesystem::path& to,
                  const std::function<bool(const std::filesystem::path&, const std::string&,
                                           Fault*)>& write,
                  Fault* fault) {
  // Both reads hold the whole store (a classic one's password under the fixed key): wiped.
  std::optional<std::string> source = ReadAll(from, fault);
  WipeOnExit<std::optional<std::string>> wipe_source(source);
  if (!source || !write(to, *source, fault)) return false;
  std::optional<std::string> copy = ReadAll(to, fault);
  WipeOnExit<std::optional<std::string>> wipe_copy(copy);
  return copy && *copy == *source;
}

}  // namespace tessaly::fileio
