#pragma once

#include <optional>
#include <string>
#include <vector>

#include "control/playback_command.h"
#include "support/words.h"

namespace vantrel {

// One invocation of the command-line mode, as parsed from the arguments.
struct CommandLine {
    enum class Command {
        Help,
        Version,
        Devices,
        Push,
        NowPlaying,
        Sniff,
        Status,
        Play,
        Pause,
        Stop,
        Seek,
        Volume,
        Captures,
        Doctor,
        Record,
    };
    Command command = Command::Help;
    // devices, push, now-playing: how long to listen for answers; push and
    // now-playing stop once DEVICE is named exactly. Long enough by default
    // for a renderer that answers the first search late (MX 5).
    double waitSeconds = 3.0;
    bool json = false;    // devices, sniff, status, captures, doctor: JSON
    bool follow = false;  // devices: additions and removals; status: every change
    // The commands that name one renderer, and sniff --forward: number, uuid or name.
    std::string device;
    std::string address;  // push: media address or local file
    // push: every item given (ADDRESS and any after it): several, a folder or
    // a playlist file of several play as a queue.
    std::vector<std::string> items;
    // play, pause, stop, seek, volume with a value: what the renderer is sent.
    PlaybackCommand playback;
    bool printVolume = false;  // volume without a value
    int limit = 10000;         // captures: the newest this many
    bool check = false;        // captures --check: their addresses checked (20 unless --limit)
    // Every command on the network: search and listen on this interface only.
    std::string interfaceName;
    // devices --add: the description URL or host[:port] of a renderer that
    // multicast does not reach; devices --forget DEVICE: forgets one.
    std::string addAddress;
    bool forget = false;
    // push, sniff --forward: how the media reaches the renderer ("direct",
    // "pass", "remux", "transcode"; empty: chosen per renderer), and header
    // lines ("Referer: …") sent to the media's server.
    std::string relay;
    std::vector<std::string> headers;
    // push: the subtitle (--subtitle FILE|URL; --subtitle-stream N, the
    // video's own N-th, kept from 0 here; --no-subtitle; none of them: the
    // video's own file beside it), and --burn-subtitle to draw it in.
    std::string subtitle;
    int subtitleStream = -1;
    bool noSubtitle = false;
    bool burnSubtitle = false;
    // sniff --play: every cast is played here as well; --no-video: sound
    // only; --speed: at this speed (0.5–2).
    bool play = false;
    bool noVideo = false;
    double speed = 1;
    // record ADDRESS|#N: the file to write (-o; empty: a new one in the
    // videos folder) and the HLS variant (--variant; none: the best).
    std::string outputPath;
    std::optional<int> variant;
};

// The parse result: a command, or a usage error: its words with the values
// they name ("%1", "%2").
struct ParsedCommandLine {
    std::optional<CommandLine> command;
    Words error;
    std::vector<std::string> values;

    std::string ErrorText(Language language) const { return Filled(error.In(language), values); }
};

// Parses the arguments after the program name; an empty list is not a
// command-line invocation (the window opens) and must not reach here.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The text of "vantrel --help".
std::string UsageText(Language language);

}  // namespace vantrel
