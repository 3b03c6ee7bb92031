#include "session/capture_list.h"

#include <chrono>

#include "captures/didl_lite.h"
#include "captures/display_text.h"
#include "captures/wrapped_address.h"
#include "platform/limits.h"
#include "platform/text_encoding.h"
#include "platform/url_parts.h"
#include "session/capture_text.h"
#include "session/messages.h"
#include "session/recording_text.h"

namespace vantrel {
namespace {

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Ends an address that was cut; no address holds it, so it cannot be taken
// for part of one.
constexpr std::string_view kCutMark = "…（已截断）";

// An address longer than a capture keeps is cut at a character and marked.
std::string KeptAddress(std::string address) {
    if (address.size() <= limits::kMaxCaptureAddressBytes) return address;
    return CutAtCharacter(address, limits::kMaxCaptureAddressBytes) + std::string(kCutMark);
}

}  // namespace

void CaptureList::ShowHistory() {
    if (!history_) return;
    std::lock_guard lock(arrivalMutex_);
    if (!history_->IsOpen()) {
        ReportUnavailableLocked();
        return;
    }
    // Only the window shows the history, and one window runs: a recording
    // the file says runs was cut short when the last window went.
    history_->MarkRecordingsInterrupted();
    for (CaptureRecord& record : history_->Load(limits::kMaxStoredCaptures)) {
        lastNumber_ = std::max(lastNumber_, record.number);
        view_.AppendCaptureRow(record);
        if (!record.forwardOutcome.empty())
            view_.SetCaptureOutcome(record.number, record.forwardOutcome);
        if (record.check.verdict != AddressCheck::Verdict::None)
            view_.ShowAddressCheck(record.number, AddressCheckText(record.check, view_.Speaks()),
                                   record.check);
        if (!record.recording.state.empty()) {
            view_.ShowRecording(record.number, RecordingStateText(record.recording, view_.Speaks()),
                                record.recording);
        }
        rows_.push_back(std::move(record));
    }
}

void CaptureList::OnRecording(int64_t number, const CaptureRecording& recording,
                              const std::string& text, bool keep) {
    if (keep && history_) history_->SetRecording(number, recording);
    view_.PostToUi([this, number, recording, text] {
        for (auto row = rows_.rbegin(); row != rows_.rend(); ++row) {
            if (row->number != number) continue;
            row->recording = recording;
            break;
        }
        view_.ShowRecording(number, text, recording);
    });
}

void CaptureList::OnChecked(int64_t number, const AddressCheck& check, const std::string& text) {
    if (history_ && check.verdict != AddressCheck::Verdict::Checking)
        history_->SetCheck(number, check);
    view_.PostToUi([this, number, check, text] {
        for (auto row = rows_.rbegin(); row != rows_.rend(); ++row) {
            if (row->number != number) continue;
            row->check = check;
            break;
        }
        view_.ShowAddressCheck(number, text, check);
    });
}

void CaptureList::OnForwarded(int64_t number, const std::string& outcome) {
    if (history_) history_->SetForwardOutcome(number, outcome);
    view_.PostToUi([this, number, outcome] {
        for (auto row = rows_.rbegin(); row != rows_.rend(); ++row) {
            if (row->number != number) continue;
            row->forwardOutcome = outcome;
            break;
        }
        view_.SetCaptureOutcome(number, outcome);
    });
}

bool CaptureList::OnMediaCaptured(const CapturedCast& cast) {
    CaptureRecord record;
    // Some Android apps cast http://127.0.0.1:PORT/..., a proxy on the phone
    // itself, reachable at the phone's own address (Macast #148).
    record.url = WithHostForLoopback(cast.mediaAddress, cast.controller);
    if (record.url != cast.mediaAddress) record.original = cast.mediaAddress;
    const DidlLiteItem metadata = ReadDidlLite(cast.metadata);
    record.title = metadata.title;
    record.upnpClass = metadata.upnpClass;
    record.mimeType = metadata.mimeType;
    record.subtitle = WithHostForLoopback(metadata.subtitle, cast.controller);
    // A phone's own proxy may carry the real address inside its own.
    record.innerUrl = WithHostForLoopback(InnerAddress(cast.mediaAddress), cast.controller);
    record.next = cast.next;
    record.source = cast.controller;
    record.userAgent = CutAtCharacter(cast.userAgent, limits::kMaxCaptureUserAgentBytes);
    record.timeMs = NowMs();
    return Arrive(std::move(record), true);
}

void CaptureList::SetForward(std::function<void(const CaptureRecord&)> forward) {
    std::lock_guard lock(arrivalMutex_);
    forward_ = std::move(forward);
}

void CaptureList::AddFetched(const std::string& url, const std::string& source) {
    CaptureRecord record;
    record.url = url;
    record.source = source;
    record.timeMs = NowMs();
    Arrive(std::move(record), false);
}

bool CaptureList::Arrive(CaptureRecord record, bool cast) {
    // Every text came from the network: stored and shown as valid UTF-8 only
    // (a User-Agent of raw bytes, a title "&#xD800;" decoded to a surrogate).
    for (std::string* text :
         {&record.url, &record.original, &record.title, &record.upnpClass, &record.mimeType,
          &record.source, &record.userAgent, &record.subtitle, &record.innerUrl}) {
        *text = ValidUtf8UpToNul(*text);
    }
    record.url = KeptAddress(std::move(record.url));
    record.original = KeptAddress(std::move(record.original));
    // Numbering, storing and posting under one lock keep the rows in arrival
    // order and the numbers unique.
    std::lock_guard lock(arrivalMutex_);
    int64_t number = 0;
    if (history_ && history_->IsOpen()) {
        // Numbers come from the file, so another instance never repeats one;
        // a capture the file refused is refused, never listed as if kept.
        number = history_->Store(record);
        if (number == 0) {
            if (!storeFailing_) ReportProblemLocked(messages::kCaptureNotStored);
            storeFailing_ = true;
            return false;
        }
        storeFailing_ = false;
    }
    const uint64_t arrival = ++arrivals_;
    record.number = number > 0 ? number : lastNumber_ + 1;
    lastNumber_ = record.number;
    view_.PostToUi([this, arrival, record] { Show(arrival, record); });
    // After the row: the push reports on a row the window already has.
    if (cast && forward_) forward_(record);
    return true;
}

void CaptureList::Show(uint64_t arrival, const CaptureRecord& record) {
    {
        std::lock_guard inner(arrivalMutex_);
        if (arrival <= clearedThrough_) return;
    }
    view_.AppendCaptureRow(record);
    rows_.push_back(record);
}

void CaptureList::ReportUnavailableLocked() {
    if (problemReported_) return;
    problemReported_ = true;
    ReportProblemLocked(messages::kHistoryUnavailable);
}

void CaptureList::ReportProblemLocked(const Words& problem) {
    const std::string reason = history_->Problem(view_.Speaks());
    view_.PostToUi([this, problem, reason] { view_.Tell(problem, reason); });
}

void CaptureList::Clear() {
    {
        std::lock_guard lock(arrivalMutex_);
        clearedThrough_ = arrivals_;
        lastNumber_ = 0;
        if (history_ && history_->IsOpen() && !history_->Clear()) ReportUnavailableLocked();
    }
    rows_.clear();
}

}  // namespace vantrel
