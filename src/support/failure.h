#pragma once

#include <string>
#include <utility>

namespace vantrel {

// What went wrong, as a value: where it happens nothing is put into words;
// a front turns it into a sentence of its own language (FailureText).
struct Failure {
    enum class Kind {
        None,
        Unreachable,       // the device could not be reached
        TimedOut,          // it did not answer in time
        Cancelled,         // the user cancelled
        AnswerTooLarge,    // its answer was larger than we read
        Refused,           // a SOAP fault: UPnP error `code`, the device's own `text`
        HttpStatus,        // an answer with HTTP status `code`
        VolumeOutOfRange,  // a volume no renderer can have ("99999999999")
        NoVolumeControl,   // the device offers no RenderingControl
        NoPosition,        // it gave no current position to seek from
        SeekPastEnd,       // `text`: the target, `detail`: the duration it reports
        FileServerFailed,  // our file server could not start
        RelayFailed,       // our relay server could not start
        MediaUnreadable,   // `text`: why the media could not be read (ffprobe's words)
        StoppedAtOnce,     // the renderer took the media, then stopped within seconds
    };
    Failure() = default;
    Failure(Kind kind, std::string action = {}, int code = 0, std::string text = {},
            std::string detail = {})
        : kind(kind), action(std::move(action)), code(code), text(std::move(text)),
          detail(std::move(detail)) {}

    Kind kind = Kind::None;
    std::string action;  // the UPnP action that failed, when one did
    int code = 0;        // the UPnP error code (Refused) or HTTP status (HttpStatus)
    std::string text;
    std::string detail;
    // A local file's MIME type that the renderer does not list among what it
    // plays, when that may be why a push failed.
    std::string typeNotListed;

    bool operator==(const Failure&) const = default;
};

}  // namespace vantrel
