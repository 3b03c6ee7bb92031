#pragma once

#include <string>

#include "diagnosis/diagnosis_report.h"

namespace vantrel {

// The report as one JSON object, members in a fixed order: "machine",
// "network", "hints", "renderers" (the count ListedRenderers gives).
std::string ReportJson(const DiagnosisReport& report, bool pretty);

}  // namespace vantrel
