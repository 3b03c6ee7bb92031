#pragma once

#include <string>
#include <vector>

#include "diagnosis/diagnosis_report.h"
#include "support/words.h"

namespace vantrel {

// The report as people read it: 本机, 网络, 提示 (This machine, Network,
// Hints), in that order. The hints are in the language they were made in.
std::string ReportText(const DiagnosisReport& report, Language language = Language::Chinese);

// How a description fetch went, in words: "HTTP 200，12 毫秒", "超时", ...
std::string FetchText(const DescriptionFetch& fetch, Language language = Language::Chinese);

// The report's words in `language`.
std::string Say(Language language, std::string_view chinese, std::string_view english);

// What separates the items of a list: "、", ", ".
std::string ListSeparator(Language language);

// `values` with `separator` between them.
std::string Joined(const std::vector<std::string>& values, const std::string& separator = "、");

// Seconds as the report writes them: "5", "0.5".
std::string SecondsText(double seconds);

// What a server of the program is called in the report: 文件服务器 for
// "fileServer", 模拟渲染器 for "renderer".
std::string ServerName(const std::string& role, Language language = Language::Chinese);

// What a firewall front-end is called in the report.
std::string FirewallName(FirewallKind kind, Language language = Language::Chinese);

// "AVTransport:1" for "urn:schemas-upnp-org:service:AVTransport:1": the
// part after the last "service:" or "device:", else the whole type.
std::string ShortType(const std::string& type);

}  // namespace vantrel
