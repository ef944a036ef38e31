#pragma once
// The about box and the four shell commands of the menus "文件(&F)" and "关于(&A)". The logic
// decides what is opened; Platform opens it.
#include <string>

#include "core/session/main_context.h"

namespace tessaly {

inline constexpr const char kAboutReleaseDate[] = "2010-05-18";

// Texts of AboutWindow: 标签1, 标签3 and the two hyperlinks.
std::string AboutNameText();         // "Tessaly V5.2"
std::string AboutDateText();         // "发布日期：2010-05-18"
std::string AboutVersionText();      // "版本：5.2.0（32 位）": the whole version and word size
std::string MailLinkText();          // the maker's e-mail address
std::string MailLinkTarget();        // "mailto:" + the address
std::string HomePageLinkText();      // the home page without its final "/"
std::string NewVersionUrl();         // the home page + "7.html"
// The line under the box's button: the store's format, protected or classic.
std::string StoreFormatText(const CardStore& store);

void OpenHomePage(MainContext& ctx);        // 官方主页
void OpenNewVersionPage(MainContext& ctx);  // 获取新版
void OpenStoreFile(MainContext& ctx);       // 打开配置文件
void OpenStoreFolder(MainContext& ctx);     // 打开文件所在目录
void OpenAboutWindow(MainContext& ctx);     // 关于: one at a time
// After the store's format may have changed: an open about box says what the file is now.
void ShowStoreFormat(MainContext& ctx);

}  // namespace tessaly
