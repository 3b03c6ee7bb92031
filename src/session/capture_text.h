#pragma once

#include <string>
#include <utility>
#include <vector>

#include "captures/capture_record.h"
#include "support/words.h"

namespace vantrel {

// The short marks of a capture's row: "下一个，字幕，真实地址"; empty for a
// plain cast.
std::string CaptureMarksText(const CaptureRecord& record, Language language);

// The addresses a capture holds beside its own, each with its name:
// {"真实地址", …}, {"字幕", …}.
std::vector<std::pair<std::string, std::string>> CaptureExtraAddresses(const CaptureRecord& record,
                                                                       Language language);

// What follows a capture's address on a line of text: "  下一个  真实地址 X
// 字幕 Y"; empty for a plain cast. The address stays a field of its own, so
// that scripts reading it still do.
std::string CaptureExtrasText(const CaptureRecord& record, Language language);

// How an address was found, for its row and the command line: "可访问（200）",
// "需要请求头（403）", "已失效（404）", "拒绝访问（500）", "无法连接（timed out）",
// "检查中…".
std::string AddressCheckText(const AddressCheck& check, Language language);

}  // namespace vantrel
