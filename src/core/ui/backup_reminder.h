#pragma once
// The backup reminder of the main window's first activation.
#include <filesystem>

#include "core/session/main_context.h"
#include "core/store/card_store.h"

namespace tessaly {

// "KWB.ini.bak" beside the store file.
std::filesystem::path BackupFilePath(const CardStore& store);

// Sets the check mark of "备份提醒" from [配置] 备份提示 and, when the backup beside the store is
// missing or differs in size by more than 100 bytes, offers to make it. Nothing on a first start.
void RemindBackup(MainContext& ctx);

}  // namespace tessaly
