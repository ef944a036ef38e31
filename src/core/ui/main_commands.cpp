#include "core/ui/main_commands.h"

#include "core/ui/card_view.h"
#include "core/ui/lifecycle.h"
#include "core/ui/main_form.h"
#include "core/ui/main_window.h"
#include "core/ui/selection.h"
#include "core/ui/view_options.h"

namespace tessaly {

void DispatchMainCommand(MainContext& ctx, int id) {
  switch (id) {
    case kCmdNew: NewCardCommand(ctx); break;
    case kCmdEditor: EditorCommand(ctx); break;
    case kCmdDirectEdit: DirectEditCommand(ctx); break;
    case kCmdSave: SaveCardCommand(ctx); break;
    case kCmdDiscard: DiscardEditsCommand(ctx); break;
    case kCmdDelete: DeleteCardCommand(ctx); break;
    case kCmdExit: ExitCommand(ctx); break;
    case kCmdCopySerial: CopySerial(ctx); break;
    case kCmdAllCellsVisible: ToggleAllCellsVisible(ctx); break;
    case kCmdSelectedCellVisible: ToggleSelectedCellVisible(ctx); break;
    case kCmdHighlight: ToggleHighlight(ctx); break;
    case kCmdAlwaysOnTop: ToggleAlwaysOnTop(ctx); break;
    default: break;
  }
}

void DispatchMainControlEvent(MainContext& ctx, int ctrl_id, ControlEvent event) {
  switch (ctrl_id) {
    case kCtlSerialButton:
      if (event == ControlEvent::kClicked) CopySerial(ctx);
      break;
    case kCtlSerialBox:
      if (event == ControlEvent::kFocusGained) OnSerialFocus(ctx);
      if (event == ControlEvent::kFocusLost) OnSerialBlur(ctx);
      break;
    case kCtlCardList:
      if (event == ControlEvent::kSelectionChanged) OnCardListSelected(ctx);
      break;
    default: break;
  }
}

}  // namespace tessaly
