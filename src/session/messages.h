#pragma once

#include "support/words.h"

namespace vantrel::messages {

// Every text the program shows to the user, in both its languages.
inline constexpr Words kCaption{"信息：", "Information"};
inline constexpr Words kFirewallFailed{
    "防火墙添加失败，请手动允许", "Could not add the firewall rule; please allow Vantrel by hand"};
inline constexpr Words kSsdpStopFailed{"ssdp关闭失败", "Could not stop the system SSDP service"};
inline constexpr Words kFileServerFailed{"本地服务器创建失败", "Could not start the local server"};
inline constexpr Words kDone{"完成", "Done"};
inline constexpr Words kOneFileOnly{"请只拖入一个文件", "Please drop one file only"};
inline constexpr Words kCopied{"已复制", "Copied"};
inline constexpr Words kSendFailed{"发送失败", "Sending failed"};
inline constexpr Words kPushFailedPrefix{"推送失败：", "Push failed: "};
inline constexpr Words kFileUnreadable{"文件不存在或无法读取",
                                       "The file does not exist or cannot be read"};
inline constexpr Words kEnterAddress{"请输入要推送的地址，或打开本地文件",
                                     "Type an address to push, or open a local file"};
inline constexpr Words kFolderNotFile{"这是文件夹，不是文件", "This is a folder, not a file"};
inline constexpr Words kNotAnAddress{
    "电视无法打开这个地址（需要 http:// 开头，或本机文件）",
    "The TV cannot open this address (it needs http://, or a file on this computer)"};
inline constexpr Words kChooseRenderer{"请先选择设备", "Choose a renderer first"};
inline constexpr Words kPushCancelled{"已取消推送", "Push cancelled"};
// The status line while and after a search for renderers; kFoundPrefix is
// followed by the count and kFoundSuffix.
inline constexpr Words kSearching{"正在搜索渲染器…", "Searching for renderers…"};
inline constexpr Words kFoundPrefix{"找到 ", "Found "};
inline constexpr Words kFoundSuffix{" 个渲染器", " renderers"};
// Discovery has no network yet: it searches the moment one comes up.
inline constexpr Words kNoNetwork{"没有可用的网络，连上后自动搜索",
                                  "No network yet: the search starts as soon as one is up"};
inline constexpr Words kNoneAnswered{
    "没有渲染器应答：点“诊断”查原因（防火墙、网络、VPN），按N重试",
    "No renderer answered: see Diagnose (firewall, network, VPN), or press N"};

// The playback area: a renderer that does not answer, and the prefix of an
// action it refused ("操作失败：Pause：UPnP错误 701 Transition not available").
inline constexpr Words kUnreachable{"无法连接", "Unreachable"};
inline constexpr Words kControlFailedPrefix{"操作失败：", "Failed: "};

// The capture history cannot be used; followed by why.
inline constexpr Words kHistoryUnavailable{
    "捕获历史不可用，捕获只保存在内存中：",
    "The capture history is unavailable; captures are kept in memory only: "};
// A cast that could not be stored was refused (the app may retry); followed by why.
inline constexpr Words kCaptureNotStored{
    "捕获未能保存，已请发送方重试：",
    "A cast could not be saved and the sender was asked to retry: "};
inline constexpr Words kChooseRendererFirst{"请先在推送页选择设备",
                                            "Choose a renderer on the push page first"};
inline constexpr Words kNotToOurselves{"不能转推到本程序自己的渲染器",
                                       "Cannot forward to this program's own renderer"};
inline constexpr Words kForwardingTo{"转推到：", "Forwarding to: "};
// Which player's position the phone shows (it asks the TV while forwarding).
inline constexpr Words kPositionFromTv{"手机上的进度：来自转推的设备",
                                       "The phone shows the position of the renderer forwarded to"};
inline constexpr Words kPositionFromHere{"手机上的进度：来自本机播放器",
                                         "The phone shows the position of the player here"};
inline constexpr Words kForwardingToNone{"转推：请在推送页选择设备",
                                         "Forwarding: choose a renderer on the push page"};
inline constexpr Words kExported{"已导出", "Exported"};
inline constexpr Words kExportFailed{"导出失败", "Export failed"};
inline constexpr Words kConfirmClear{"清空全部捕获，包括保存的历史？",
                                     "Clear every capture, including the saved history?"};

// "添加设备": a renderer added by its address, and why one could not be;
// the address or the renderer's name follows.
inline constexpr Words kAddedByHand{"手动添加", "added by hand"};
inline constexpr Words kAddDeviceCaption{"添加设备", "Add device"};
inline constexpr Words kAddDevicePrompt{
    "渲染器的描述地址（http://…/description.xml），或 IP[:端口]：",
    "The renderer's description URL (http://…/description.xml), or IP[:port]:"};
inline constexpr Words kNotADeviceAddress{
    "不是设备地址（需要 http://…，或 IP[:端口]）：",
    "Not a device address (it needs http://…, or IP[:port]): "};
inline constexpr Words kNothingAnswersAt{"这个地址没有应答：", "Nothing answers at this address: "};
inline constexpr Words kNoRendererAt{"这个地址没有渲染器的设备描述：",
                                     "No renderer description at this address: "};
inline constexpr Words kForgotten{"已忘记：", "Forgotten: "};
inline constexpr Words kNotRemembered{"没有记住这个设备：", "This renderer is not remembered: "};

}  // namespace vantrel::messages
