#include "core/session/backup_names.h"

namespace tessaly {

BackupDialogNames& RunBackupDialogNames() {
  static BackupDialogNames names;
  return names;
}

}  // namespace tessaly
