#include "core/output/coordinate_output.h"

#include <optional>
#include <utility>

#include "core/grid/coordinates.h"
#include "core/output/card_pick.h"
#include "core/output/output_routines.h"
#include "core/output/output_turn.h"
#include "core/session/card_cells.h"
#include "core/store/card_store.h"
#include "core/store/key_names.h"
#include "core/store/window_cards.h"
#include "core/text/secure_wipe.h"

namespace tessaly {

namespace {

CardLabels LabelsOf(const CardCells& cells) {
  CardLabels labels;
  for (int r = 1; r < cells.RowCount(); ++r) labels.rows.push_back(cells.At(r, 0));
  for (int c = 1; c < cells.ColCount(); ++c) labels.cols.push_back(cells.At(0, c));
  return labels;
}

bool Complete(const CoordinateReading& reading) {
  return reading.missing.empty() && !reading.cells.empty();
}

void AppendTab(std::vector<TypingStep>& plan) {
  plan.push_back({TypingStep::Kind::kKey, false, vkey::kTab, 0});
  plan.push_back({TypingStep::Kind::kKey, true, vkey::kTab, 0});
  plan.push_back({TypingStep::Kind::kDelay, false, 0, kKeyStepDelayMs});
}

}  // namespace

bool TargetAboveUs(const OutputDevice& device, std::uintptr_t window) {
  // Where this program has no level of its own, the system has none and drops nothing.
  const std::optional<std::uint32_t> own = device.OwnIntegrity();
  if (window == 0 || !own) return false;
  const std::optional<std::uint32_t> level = device.WindowIntegrity(window);
  return !level || *level > *own;
}

bool RefuseElevatedTarget(MainContext& ctx, std::uintptr_t window) {
  if (!TargetAboveUs(*ctx.output, window)) return false;
  ctx.platform.Beep();
  SetStatus(ctx, kElevatedTargetStatus);
  return true;
}

void CoordinateHotkey(MainContext& ctx) {
  if (ctx.state.Locked || !ctx.coordinate_box || ctx.turns->Closed()) return;
  // Opened in the middle of a typed output, the box would take the focus from under its keys.
  if (ctx.turns->Busy()) return;
  const CardList& list = ctx.state.Cards;
  if (list.names.empty()) {
    ctx.platform.Beep();
    SetStatus(ctx, kCoordinateNoCard);
    return;
  }
  CoordinateBoxStart start;
  start.target = ctx.output->ForegroundTarget();
  if (RefuseElevatedTarget(ctx, start.target.window)) return;
  start.cards = list.names;
  start.card = list.selected < 0 ? 0 : list.selected;
  start.tab = ctx.state.CoordTabBetween;
  if (IsTrueText(ctx.store.ReadStoreValue(sec::kConfig, key::kPickCardByWindow, kTrue))) {
    start.pick.title = ctx.output->WindowTitle(start.target.window);
    const CardPick pick = PickCardForWindow(start.cards, start.card, start.pick.title,
                                            RememberedWindowCard(ctx.store, start.pick.title));
    start.card = pick.card;
    start.pick.note = CardPickNote(start.cards[static_cast<std::size_t>(pick.card)], pick.reason);
  }
  start.pick.card = start.cards[static_cast<std::size_t>(start.card)];
  if (!start.pick.note.empty()) SetStatus(ctx, " " + start.pick.note);
  ctx.coordinate_box->Show(start);
}

void OnCoordinateBoxChanged(MainContext& ctx, CoordinateBoxView& view) {
  const std::optional<CardCells> cells = ReadCardCells(ctx.store, ctx.state, view.CardName());
  if (!cells) {
    // Not damage when the session's password no longer opens the store (changed elsewhere).
    view.SetPreview(SessionOpensStore(ctx.store, ctx.state) ? "数据错误！"
                                                            : "密码已在别处修改，请重新登录");
    view.SetOutputEnabled(false);
    return;
  }
  const CardLabels labels = LabelsOf(*cells);
  const CoordinateReading reading = ReadCoordinates(view.Text(), labels);
  std::string preview = CoordinatePreview(reading, labels);
  if (preview.empty() && view.CardName() == view.Pick().card) preview = view.Pick().note;
  view.SetPreview(preview);
  view.SetOutputEnabled(Complete(reading));
}

void SubmitCoordinateBox(MainContext& ctx, CoordinateBoxView& view) {
  if (ctx.state.Locked) {
    view.Close();
    return;
  }
  const std::optional<CardCells> cells = ReadCardCells(ctx.store, ctx.state, view.CardName());
  if (!cells) return;
  const CardLabels labels = LabelsOf(*cells);
  const CoordinateReading reading = ReadCoordinates(view.Text(), labels);
  if (!Complete(reading)) return;
  const bool tab = view.TabTicked();
  const FocusTarget target = view.Target();
  const std::string card = view.CardName();
  const WindowPick pick = view.Pick();
  view.Close();
  if (tab != ctx.state.CoordTabBetween) {
    ctx.state.CoordTabBetween = tab;
    ctx.store.WriteStoreValue(sec::kOutput, key::kCoordTab, BoolText(tab));
  }

  OutputTurn turn = ctx.turns->Take();
  if (!turn) {
    ctx.platform.Beep();
    return;
  }
  if (!ctx.output->RestoreFocus(target)) {
    turn.Release();
    AskWithTopSuspended(ctx, kCoordinateTargetGone, MsgButtons::kOk, MsgIcon::kWarning);
    return;
  }
  if (RefuseElevatedTarget(ctx, target.window)) return;

  // Each code planned on its own, then joined into a plan reserved whole: a plan that grew would
  // leave the steps that spell the codes behind in the buffers it lets go.
  std::vector<std::vector<TypingStep>> codes;
  codes.reserve(reading.cells.size());
  std::size_t steps = 0;
  for (const auto& cell : reading.cells) {
    codes.push_back(PlanTyping(cells->At(cell.row, cell.col), *ctx.output));
    steps += codes.back().size() + 3;  // and the Tab after it
  }
  std::vector<TypingStep> plan;
  WipeOnExit<std::vector<TypingStep>> wipe_plan(plan);
  plan.reserve(steps);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (i > 0 && tab) AppendTab(plan);
    plan.insert(plan.end(), codes[i].begin(), codes[i].end());
    SecureWipe(codes[i]);
  }
  if (!RunTypingPlan(plan, *ctx.output, std::move(turn))) return;
  SetStatus(ctx, " 已按坐标输出：" + CoordinateList(reading, labels));
  // Only a choice the box did not make teaches it: the store is written once per lesson.
  if (card != pick.card) RememberWindowCard(ctx.store, pick.title, card);
}

void CancelCoordinateBox(MainContext& ctx, CoordinateBoxView& view) {
  const FocusTarget target = view.Target();
  view.Close();
  ctx.output->RestoreFocus(target);
}

}  // namespace tessaly
