#pragma once
// The coordinate box as the logic sees it: the shell's request to show it, and the box itself
// with what the user picked and typed.
#include <string>
#include <vector>

#include "core/output/coordinate_output.h"

namespace tessaly::fake {

class FakeCoordinateBox : public CoordinateBox, public CoordinateBoxView {
 public:
  void Show(const CoordinateBoxStart& start) override {
    shown.push_back(start);
    open = true;
    card = start.cards.empty() ? std::string() : start.cards.at(static_cast<std::size_t>(start.card));
    tab = start.tab;
    target = start.target;
    pick = start.pick;
  }
  std::string CardName() const override { return card; }
  std::string Text() const override { return text; }
  bool TabTicked() const override { return tab; }
  FocusTarget Target() const override { return target; }
  const WindowPick& Pick() const override { return pick; }
  void SetPreview(const std::string& line) override { preview = line; }
  void SetOutputEnabled(bool enabled) override { output_enabled = enabled; }
  void Close() override {
    open = false;
    ++closes;
  }

  std::vector<CoordinateBoxStart> shown;
  bool open = false;
  int closes = 0;
  std::string card;
  std::string text;
  bool tab = false;
  FocusTarget target;
  WindowPick pick;
  std::string preview;
  bool output_enabled = true;
};

}  // namespace tessaly::fake
