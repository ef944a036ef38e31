// Start-up time under Wine: from CreateProcess until the first window of a given class is visible
// (for Tessaly's main window: with its status bar, as the e2e driver waits for it), and the peak
// working set once the program has settled (input idle, then 300 ms). Prints the medians of
// several runs of each program and their ratios to the first. Measures only; asserts nothing.
//
//   startup_bench.exe RUNS  EXE CLASS [NEEDS_STATUS_BAR]  EXE CLASS [NEEDS_STATUS_BAR] ...
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

struct Target {
  std::wstring exe;
  std::wstring cls;
  bool needs_status_bar;
};

struct Search {
  DWORD pid;
  const Target* target;
  bool found;
};

BOOL CALLBACK Match(HWND w, LPARAM lp) {
  auto* s = reinterpret_cast<Search*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  wchar_t cls[64] = {};
  if (pid != s->pid || !IsWindowVisible(w) || !GetClassNameW(w, cls, 64) ||
      s->target->cls != cls)
    return TRUE;
  if (s->target->needs_status_bar && !FindWindowExW(w, nullptr, STATUSCLASSNAMEW, nullptr))
    return TRUE;
  s->found = true;
  return FALSE;
}

double Seconds(const LARGE_INTEGER& a, const LARGE_INTEGER& b, const LARGE_INTEGER& freq) {
  return static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(freq.QuadPart);
}

struct Sample {
  double ms = -1;  // until the window shows; negative when it did not within 20 s
  double peak_kib = -1;
};

Sample RunOnce(const Target& t) {
  LARGE_INTEGER freq, start, now;
  QueryPerformanceFrequency(&freq);
  std::wstring cmd = L"\"" + t.exe + L"\"";
  const std::wstring dir = t.exe.substr(0, t.exe.find_last_of(L"\\/"));
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  QueryPerformanceCounter(&start);
  if (!CreateProcessW(t.exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      dir.c_str(), &si, &pi))
    return {};
  Search s{pi.dwProcessId, &t, false};
  Sample sample;
  for (;;) {
    EnumWindows(Match, reinterpret_cast<LPARAM>(&s));
    QueryPerformanceCounter(&now);
    if (s.found) {
      sample.ms = Seconds(start, now, freq) * 1000.0;
      break;
    }
    if (Seconds(start, now, freq) > 20.0) break;
    Sleep(1);
  }
  if (s.found) {
    WaitForInputIdle(pi.hProcess, 2000);
    Sleep(300);
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof(pmc);
    if (GetProcessMemoryInfo(pi.hProcess, &pmc, sizeof(pmc)))
      sample.peak_kib = static_cast<double>(pmc.PeakWorkingSetSize) / 1024.0;
  }
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 5000);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return sample;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    std::fwprintf(stderr, L"usage: %ls RUNS EXE CLASS [NEEDS_STATUS_BAR] ...\n", argv[0]);
    return 2;
  }
  const int runs = std::max(1, _wtoi(argv[1]));
  std::vector<Target> targets;
  for (int i = 2; i + 2 < argc + 1;) {
    Target t{argv[i], argv[i + 1], false};
    i += 2;
    if (i < argc && (std::wcscmp(argv[i], L"1") == 0 || std::wcscmp(argv[i], L"0") == 0)) {
      t.needs_status_bar = argv[i][0] == L'1';
      ++i;
    }
    targets.push_back(t);
  }
  // Warm-up: the first start of an exe pays for loading it into Wine's caches. Then the targets
  // take turns, so a change of the machine's load touches all of them alike.
  for (const Target& t : targets) RunOnce(t);
  std::vector<std::vector<double>> times(targets.size());
  std::vector<std::vector<double>> peaks(targets.size());
  for (int r = 0; r < runs; ++r) {
    for (std::size_t i = 0; i < targets.size(); ++i) {
      const Sample one = RunOnce(targets[i]);
      if (one.ms >= 0) times[i].push_back(one.ms);
      if (one.peak_kib >= 0) peaks[i].push_back(one.peak_kib);
    }
  }
  std::vector<double> medians;
  std::vector<double> peak_medians;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const Target& t = targets[i];
    const std::vector<double>& v = times[i];
    const double m = v.empty() ? -1 : Median(v);
    const double p = peaks[i].empty() ? -1 : Median(peaks[i]);
    medians.push_back(m);
    peak_medians.push_back(p);
    std::wprintf(L"%-20ls %-14ls median %7.1f ms  (min %.1f, max %.1f, %zu runs)  peak %8.0f KiB\n",
                 t.exe.substr(t.exe.find_last_of(L"\\/") + 1).c_str(), t.cls.c_str(), m,
                 v.empty() ? -1.0 : *std::min_element(v.begin(), v.end()),
                 v.empty() ? -1.0 : *std::max_element(v.begin(), v.end()), v.size(), p);
  }
  // Every program against every baseline: the targets whose class is "BareWindow".
  const auto name = [&](std::size_t i) {
    return targets[i].exe.substr(targets[i].exe.find_last_of(L"\\/") + 1);
  };
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (targets[i].cls == L"BareWindow") continue;
    for (std::size_t b = 0; b < targets.size(); ++b) {
      if (targets[b].cls != L"BareWindow" || medians[b] <= 0 || medians[i] <= 0) continue;
      std::wprintf(L"ratio %ls / %ls: time %.2f", targets[i].cls.c_str(), name(b).c_str(),
                   medians[i] / medians[b]);
      if (peak_medians[b] > 0 && peak_medians[i] > 0)
        std::wprintf(L", peak working set %.2f", peak_medians[i] / peak_medians[b]);
      std::wprintf(L"\n");
    }
  }
  return 0;
}
