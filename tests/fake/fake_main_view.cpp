#include "fake/fake_main_view.h"

namespace tessaly::fake {

FakeMainView::FakeMainView() {
  for (const MenuItemForm& item : kMainMenuItems) {
    if (item.id == 0) continue;
    checked_[item.id] = item.checked;
    enabled_[item.id] = !item.disabled;
    captions_[item.id] = item.caption;
  }
}

void FakeMainView::MoveWindowTo(int left, int top) {
  rect_.left = left;
  rect_.top = top;
  if (on_moved) on_moved();
}

void FakeMainView::ResizeWindow(int w, int h) {
  rect_.width = w;
  rect_.height = h;
  if (on_resized) on_resized();
}

MsgAnswer FakePlatform::ShowMessage(std::string_view text, MsgButtons b, MsgIcon i) {
  messages.push_back({std::string(text), b, i, view ? view->IsAlwaysOnTop() : false});
  if (!answers.empty()) {
    MsgAnswer a = answers.front();
    answers.pop_front();
    return a;
  }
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

bool FakePlatform::IsOnSomeMonitor(const Rect& r) const {
  for (const Rect& m : monitors) {
    if (r.left < m.left + m.width && r.left + r.width > m.left && r.top < m.top + m.height &&
        r.top + r.height > m.top)
      return true;
  }
  return false;
}

}  // namespace tessaly::fake
