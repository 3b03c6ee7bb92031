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
inline constexpr std::string_view kEnterAddress = "请输入要推送的地址，或打开本地文件";
inline constexpr std::string_view kFolderNotFile = "这是文件夹，不是文件";
inline constexpr std::string_view kNotAnAddress =
    "电视无法打开这个地址（需要 http:// 开头，或本机文件）";
inline constexpr std::string_view kChooseRenderer = "请先选择设备";
inline constexpr std::string_view kPushCancelled = "已取消推送";
// The status line while and after a search for renderers; kFoundPrefix is
// followed by the count and kFoundSuffix.
inline constexpr std::string_view kSearching = "正在搜索渲染器…";
inline constexpr std::string_view kFoundPrefix = "找到 ";
inline constexpr std::string_view kFoundSuffix = " 个渲染器";
inline constexpr std::string_view kNoneAnswered =
    "没有渲染器应答：点“诊断”查原因（防火墙、网络、VPN），按N重试";

// The playback area: a renderer that does not answer, and the prefix of an
// action it refused ("操作失败：Pause：UPnP错误 701 Transition not available").
inline constexpr std::string_view kUnreachable = "无法连接";
inline constexpr std::string_view kControlFailedPrefix = "操作失败：";

// The capture history cannot be used; followed by why.
inline constexpr std::string_view kHistoryUnavailable = "捕获历史不可用，捕获只保存在内存中：";
// A cast that could not be stored was refused (the app may retry); followed by why.
inline constexpr std::string_view kCaptureNotStored = "捕获未能保存，已请发送方重试：";
inline constexpr std::string_view kChooseRendererFirst = "请先在推送页选择设备";
inline constexpr std::string_view kNotToOurselves = "不能转推到本程序自己的渲染器";
inline constexpr std::string_view kForwardingTo = "转推到：";
inline constexpr std::string_view kForwardingToNone = "转推：请在推送页选择设备";
inline constexpr std::string_view kExported = "已导出";
inline constexpr std::string_view kExportFailed = "导出失败";
inline constexpr std::string_view kConfirmClear = "清空全部捕获，包括保存的历史？";

}  // namespace vantrel::messages
