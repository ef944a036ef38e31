#include "core/output/clipboard_clear.h"

#include "core/text/gbk.h"

namespace tessaly {

std::optional<int> ParseClipboardClearSeconds(std::string_view text) {
  const std::string trimmed = TrimSpaces(text);
  if (trimmed.empty()) return std::nullopt;
  long long value = 0;
  for (std::size_t i = 0; i < trimmed.size();) {
    const auto b = static_cast<unsigned char>(trimmed[i]);
    int digit = -1;
    if (b >= '0' && b <= '9') {
      digit = b - '0';
      ++i;
    } else if (b == 0xA3 && i + 1 < trimmed.size()) {
      // Full-width digits count, as they do in the other numbers of the store.
      const auto t = static_cast<unsigned char>(trimmed[i + 1]);
      if (t >= 0xB0 && t <= 0xB9) digit = t - 0xB0;
      i += 2;
    }
    if (digit < 0) return std::nullopt;
    value = value * 10 + digit;
    if (value > kMaxClipboardClearSeconds) return std::nullopt;
  }
  return static_cast<int>(value);
}

bool CopyCodeToClipboard(AppState& s, Platform& platform, std::string_view gbk) {
  // Refused, the clipboard still holds what it held: a code copied before is still to be cleared.
  if (!platform.SetClipboardText(gbk)) return false;
  // Whatever was pending belongs to a code the new one replaced.
  platform.SetClipboardTimer(0, nullptr);
  s.ClipboardSequence.reset();
  // 0 leaves the code to the user, at the program's end as well.
  if (s.ClipboardClearSeconds <= 0) return true;
  s.ClipboardSequence = platform.ClipboardSequence();
  platform.SetClipboardTimer(s.ClipboardClearSeconds * 1000,
                             [&s, &platform] { ClearOwnClipboard(s, platform); });
  return true;
}

void ClearOwnClipboard(AppState& s, Platform& platform) {
  platform.SetClipboardTimer(0, nullptr);
  if (!s.ClipboardSequence) return;
  if (platform.ClearClipboardIfUnchanged(*s.ClipboardSequence) == ClipboardClear::kBusy) {
    // Another program holds the clipboard open for a moment: the code stays ours to clear.
    platform.SetClipboardTimer(kClipboardRetryMs,
                               [&s, &platform] { ClearOwnClipboard(s, platform); });
    return;
  }
  s.ClipboardSequence.reset();
}

}  // namespace tessaly
