#pragma once
// Typing the picked cell's text into another application: as key presses into the focused
// window (key output), as characters posted to the window under the pointer (direct output), or
// either way once the pointer has rested (wait output, on its own thread).
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/output/output_device.h"
#include "core/session/main_context.h"

namespace tessaly {

// The pace of key output: this long after every byte of the cell's text, so a GBK character of
// two bytes is followed by twice the wait.
inline constexpr int kKeyStepDelayMs = 150;
// The WaitOutputMethod that selects the direct way; every other value selects the key way.
inline constexpr const char kDirectWayMethod[] = "直接输出";

// The key presses and waits that type this GBK text exactly as it is: Shift, Ctrl and Alt as
// the layout asks for each character, Caps Lock switched off for the typing and back on after
// it, and a character that no key of the layout gives, or only a dead key gives, sent as Unicode
// key events.
std::vector<TypingStep> PlanTyping(std::string_view gbk, const KeyboardLayout& layout);
// Sends the plan, waiting where it says; false when a wait was cut short by the end of the
// program, or the outputs were closed (the program locked) meanwhile, which stops the typing
// there. The output's turn is given back once the last key is
// sent, before the closing wait.
bool RunTypingPlan(const std::vector<TypingStep>& plan, OutputDevice& device,
                   OutputTurn turn = {});
// One WM_CHAR per UTF-16 unit of the text; nothing when there is no window.
void PostTextChars(OutputDevice& device, std::uintptr_t window, std::string_view gbk);

// The hotkey handlers (GUI thread). Each runs only when no other output is running.
void KeyOutput(MainContext& ctx);
void DirectOutput(MainContext& ctx);
// The body of the wait-output thread: it sees only its job and the device, and holds the
// output's turn until it has sent the last character.
void WaitOutput(const WaitOutputJob& job, OutputDevice& device, OutputTurn turn = {});

}  // namespace tessaly
