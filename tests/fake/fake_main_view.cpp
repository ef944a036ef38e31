#include "fake/fake_main_view.h"

#include <algorithm>

#include "core/platform/dpi_scale.h"

namespace tessaly::fake {

FakeMainView::FakeMainView() {
  for (const MenuItemForm& item : kMainMenuItems) {
    if (item.id == 0) continue;
    checked_[item.id] = item.checked;
    enabled_[item.id] = !item.disabled;
    captions_[item.id] = item.caption;
  }
}

Rect FakeMainView::WindowRect() const {
  return {ScaleFromDpi(pixels_.left, dpi_), ScaleFromDpi(pixels_.top, dpi_), width_, height_};
}

void FakeMainView::MoveWindowTo(int left, int top, int dpi) {
  pixels_.left = ScaleToDpi(left, dpi);
  pixels_.top = ScaleToDpi(top, dpi);
  // Put there, the window has the size of the scale it was put at until it knows its screen.
  pixels_.width = ScaleToDpi(width_, dpi);
  pixels_.height = ScaleToDpi(height_, dpi);
  dpi_ = dpi;
  FollowScreen();
  if (on_moved) on_moved();
}

void FakeMainView::PlaceAtPixels(int left, int top) {
  pixels_.left = left;
  pixels_.top = top;
  FollowScreen();
}

void FakeMainView::ResizeWindow(int w, int h) {
  width_ = w;
  height_ = h;
  pixels_.width = ScaleToDpi(w, dpi_);
  pixels_.height = ScaleToDpi(h, dpi_);
  if (on_resized) on_resized();
}

void FakeMainView::FollowScreen() {
  if (!screens) {
    dpi_ = 96;
  } else {
    // The screen that shows the most of the window, by the overlap of whole pixels.
    long long best = 0;
    for (const Screen& s : *screens) {
      const long long w =
          std::min<long long>(pixels_.left + static_cast<long long>(pixels_.width),
                              s.pixels.left + static_cast<long long>(s.pixels.width)) -
          std::max(pixels_.left, s.pixels.left);
      const long long h =
          std::min<long long>(pixels_.top + static_cast<long long>(pixels_.height),
                              s.pixels.top + static_cast<long long>(s.pixels.height)) -
          std::max(pixels_.top, s.pixels.top);
      if (w > 0 && h > 0 && w * h > best) {
        best = w * h;
        dpi_ = s.dpi;
      }
    }
  }
  pixels_.width = ScaleToDpi(width_, dpi_);
  pixels_.height = ScaleToDpi(height_, dpi_);
}

MsgAnswer FakePlatform::ShowMessage(std::string_view text, MsgButtons b, MsgIcon i) {
  messages.push_back({std::string(text), b, i, view ? view->IsAlwaysOnTop() : false});
  if (!answers.empty()) {
    MsgAnswer a = answers.front();
    answers.pop_front();
    return a;
  }
  if (b == MsgButtons::kYesNoDefaultNo) return MsgAnswer::kNo;
  return b == MsgButtons::kYesNo ? MsgAnswer::kYes : MsgAnswer::kOk;
}

std::optional<std::string> FakePlatform::InputBox(std::string_view prompt, std::string_view title,
                                                  std::string_view initial, bool password) {
  input_requests.push_back(
      {std::string(prompt), std::string(title), std::string(initial), password});
  if (inputs.empty()) return std::nullopt;
  auto v = inputs.front();
  inputs.pop_front();
  return v;
}

std::optional<std::filesystem::path> FakePlatform::ChooseFile(const FileDialogRequest& r) {
  file_requests.push_back(r);
  if (files.empty()) return std::nullopt;
  auto v = files.front();
  files.pop_front();
  return v;
}

}  // namespace tessaly::fake
