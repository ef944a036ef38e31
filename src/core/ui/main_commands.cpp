#include "core/ui/main_commands.h"

#include "core/app/auto_login_toggle.h"
#include "core/app/store_upgrade.h"
#include "core/output/output_modes.h"
#include "core/session/main_form.h"
#include "core/ui/about.h"
#include "core/ui/backup.h"
#include "core/ui/card_view.h"
#include "core/ui/export.h"
#include "core/ui/lifecycle.h"
#include "core/ui/lock.h"
#include "core/ui/main_window.h"
#include "core/ui/modeless_windows.h"
#include "core/ui/rename.h"
#include "core/ui/selection.h"
#include "core/ui/view_options.h"

namespace tessaly {

void DispatchMainCommand(MainContext& ctx, int id) {
  // Hidden while locked; a command that reaches it all the same finds no password to work with.
  if (ctx.state.Locked) return;
  switch (id) {
    case kCmdLock: RequestLock(ctx); break;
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
    case kCmdChangePassword:
      if (ctx.windows) ctx.windows->OpenPasswordWindow();
      break;
    case kCmdAutoLogin: ToggleAutoLogin(ctx); break;
    case kCmdUpgradeStore:
      UpgradeStoreCommand(ctx);
      ShowStoreFormat(ctx);
      break;
    case kCmdRename: RenameCard(ctx); break;
    case kCmdOrder:
      if (ctx.windows) ctx.windows->OpenOrderWindow();
      break;
    case kCmdBackup: BackupData(ctx); break;
    case kCmdRestore: RestoreData(ctx); break;
    case kCmdBackupReminder: ToggleBackupReminder(ctx); break;
    case kCmdExport: ExportCurrentCard(ctx); break;
    case kCmdOpenStoreFile: OpenStoreFile(ctx); break;
    case kCmdOpenStoreFolder: OpenStoreFolder(ctx); break;
    case kCmdHomePage: OpenHomePage(ctx); break;
    case kCmdNewVersion: OpenNewVersionPage(ctx); break;
    case kCmdAbout: OpenAboutWindow(ctx); break;
    case kCmdKeyOutput: ToggleKeyOutput(ctx); break;
    case kCmdDirectOutput: ToggleDirectOutput(ctx); break;
    case kCmdCoordOutput: ToggleCoordOutput(ctx); break;
    case kCmdWaitOutput: ToggleWaitOutput(ctx); break;
    case kCmdCopyToClipboard: ToggleCopyToClipboard(ctx); break;
    case kCmdOutputSettings:
      if (ctx.windows) ctx.windows->OpenOutputSettings();
      break;
    default: break;
  }
}

void DispatchMainControlEvent(MainContext& ctx, int ctrl_id, ControlEvent event) {
  if (ctx.state.Locked) return;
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
