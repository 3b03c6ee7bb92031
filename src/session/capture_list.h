#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "captures/capture_history.h"
#include "captures/capture_record.h"
#include "captures/captured_cast.h"
#include "session/session_front.h"

namespace vantrel {

// The capture list of the sniff page, kept in the history when there is one.
// Captures arrive on server threads, are stored before the controller gets
// its answer, and are numbered in arrival order, so numbers are unique; the
// numbering continues after the stored ones. A capture that arrived before
// "清空" never shows after it.
class CaptureList {
public:
    explicit CaptureList(SessionFront& view, CaptureHistory* history = nullptr)
        : view_(view), history_(history) {}

    // User-interface thread, once at start: shows the stored captures, or
    // says why there is no history.
    void ShowHistory();
    // Any thread: a controller cast to the emulated renderer. False when the
    // history is in use and could not store it: the cast is not listed, and
    // the controller is to be told that it failed.
    bool OnMediaCaptured(const CapturedCast& cast);
    // User-interface thread: what "主动获取" read from the renderer `source`.
    void AddFetched(const std::string& url, const std::string& source);
    // User-interface thread: "清空" empties the list and the history, and
    // restarts the numbering; the front empties what it shows.
    void Clear();
    // User-interface thread: the rows shown, in order.
    const std::vector<CaptureRecord>& Rows() const { return rows_; }

    // Any thread: how "转推" went with capture `number`: kept with it in the
    // history and shown on its row.
    void OnForwarded(int64_t number, const std::string& outcome);
    // Any thread: how capture `number`'s recording goes: shown on its row
    // as `text`; kept in the history when `keep` (a new state, not each
    // step of progress).
    void OnRecording(int64_t number, const CaptureRecording& recording, const std::string& text,
                     bool keep);
    // Any thread: how capture `number`'s address was found (`text` in the
    // front's language): shown on its row, kept in the history once done.
    void OnChecked(int64_t number, const AddressCheck& check, const std::string& text);
    // Any thread: each cast, numbered and stored, also goes to `forward`
    // ("转推"), in arrival order; an empty one forwards nothing.
    void SetForward(std::function<void(const CaptureRecord&)> forward);

private:
    // `cast`: from a controller (forwarded), not from "主动获取".
    bool Arrive(CaptureRecord record, bool cast);
    // User-interface thread: appends the row unless "清空" came after it arrived.
    void Show(uint64_t arrival, const CaptureRecord& record);
    // Tells the user `problem` and why the history failed.
    void ReportProblemLocked(const Words& problem);
    // Says once per run why the history is not used.
    void ReportUnavailableLocked();

    SessionFront& view_;
    CaptureHistory* history_;
    std::vector<CaptureRecord> rows_;  // user-interface thread only
    std::mutex arrivalMutex_;
    uint64_t arrivals_ = 0;                              // guarded by arrivalMutex_
    uint64_t clearedThrough_ = 0;                        // guarded by arrivalMutex_
    int64_t lastNumber_ = 0;                             // guarded by arrivalMutex_
    bool problemReported_ = false;                       // guarded by arrivalMutex_
    bool storeFailing_ = false;                          // guarded by arrivalMutex_
    std::function<void(const CaptureRecord&)> forward_;  // guarded by arrivalMutex_
};

}  // namespace vantrel
