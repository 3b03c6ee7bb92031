#pragma once

#include <string_view>

namespace vantrel::messages {

// Every text the program shows to the user, as the user sees it.
inline constexpr std::string_view kCaption = "信息：";
inline constexpr std::string_view kFirewallFailed = "防火墙添加失败，请手动允许";
inline constexpr std::string_view kSsdpStopFailed = "ssdp关闭失败";
inline constexpr std::string_view kFileServerFailed = "本地服务器创建失败";
inline constexpr std::string_view kDone = "完成";
inline constexpr std::string_view kOneFileOnly = "请只拖入一个文件";
inline constexpr std::string_view kCopied = "已复制";
inline constexpr std::string_view kSendFailed = "发送失败";
inline constexpr std::string_view kPushFailedPrefix = "推送失败：";
inline constexpr std::string_view kFileUnreadable = "文件不存在或无法读取";

}  // namespace vantrel::messages
