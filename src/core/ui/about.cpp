#include "core/ui/about.h"

#include <string>

#include "build_config.h"
#include "core/store/card_vault.h"
#include "core/ui/modeless_windows.h"

namespace tessaly {

std::string AboutNameText() { return config::kProgramTitle; }

std::string AboutDateText() { return std::string("发布日期：") + kAboutReleaseDate; }

std::string AboutVersionText() {
  return std::string("版本：") + config::kVersion + "（" + std::to_string(sizeof(void*) * 8) +
         " 位）";
}

std::string MailLinkText() { return config::kMailAddress; }

std::string MailLinkTarget() { return std::string("mailto:") + config::kMailAddress; }

std::string HomePageLinkText() {
  std::string url = config::kHomePageUrl;
  if (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

std::string NewVersionUrl() {
  std::string url = config::kHomePageUrl;
  if (url.empty() || url.back() != '/') url += '/';
  return url + "7.html";
}

std::string StoreFormatText(const CardStore& store) {
  return CardVault::IsProtectedStore(store) ? "数据文件格式：强加密（PBKDF2 + AES-256-GCM）"
                                    : "数据文件格式：经典格式";
}

void OpenHomePage(MainContext& ctx) { ctx.platform.OpenUrl(config::kHomePageUrl); }

void OpenNewVersionPage(MainContext& ctx) { ctx.platform.OpenUrl(NewVersionUrl()); }

void OpenStoreFile(MainContext& ctx) { ctx.platform.OpenWithShell(ctx.store.StoreFilePath()); }

void OpenStoreFolder(MainContext& ctx) {
  ctx.platform.OpenFolder(ctx.store.StoreFilePath().parent_path());
}

void OpenAboutWindow(MainContext& ctx) {
  if (ctx.windows) ctx.windows->OpenAboutWindow();
}

void ShowStoreFormat(MainContext& ctx) {
  if (ctx.windows) ctx.windows->ShowStoreFormat();
}

}  // namespace tessaly
