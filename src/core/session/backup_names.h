#pragma once
// The file names the backup and restore dialogs ("备份数据", "恢复数据") offer: each keeps the name
// of its last use. Kept here, below the dialogs, because the offer to remove classic backups
// once the store is protected looks at the name this run's backup was saved under.
#include <filesystem>

namespace tessaly {

struct BackupDialogNames {
  std::filesystem::path backup{"KWB.ini.bak"};
  std::filesystem::path restore{"KWB.ini.bak"};
};
// The names of this run, kept as long as the main window's dialogs would keep them.
BackupDialogNames& RunBackupDialogNames();

}  // namespace tessaly
