#include "app/cli/command_line.h"

#include <algorithm>
#include <charconv>
#include <chrono>

#include "control/playback_state.h"
#include "session/program_diagnosis.h"

namespace vantrel {
namespace {

using Command = CommandLine::Command;

bool ParseSeconds(const std::string& text, double& seconds) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    return error == std::errc() && end == text.data() + text.size() && seconds >= 0 &&
           seconds <= 3600;
}

// Digits only, as a number of at most `limit`.
std::optional<int> Count(std::string_view text, int limit) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > limit)
        return std::nullopt;
    return value;
}

// "+30" and "-30": seconds from the current position; "90" seconds, "1:30"
// (M:SS) or "1:02:03" (H:MM:SS) from the start.
std::optional<PlaybackCommand> SeekCommand(const std::string& text) {
    using Kind = PlaybackCommand::Kind;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        int seconds = 0;
        const char* first = text.data() + 1;
        const char* last = text.data() + text.size();
        const auto [end, error] = std::from_chars(first, last, seconds);
        if (error != std::errc() || end != last || first == last || seconds > 86400)
            return std::nullopt;
        return PlaybackCommand{Kind::SeekBy, text[0] == '-' ? -seconds : seconds};
    }
    constexpr int kDay = 86400;
    const size_t colons = std::count(text.begin(), text.end(), ':');
    if (colons == 0) {
        const std::optional<int> seconds = Count(text, kDay);
        if (!seconds) return std::nullopt;
        return PlaybackCommand{Kind::SeekTo, *seconds};
    }
    if (colons == 1) {
        const size_t colon = text.find(':');
        const std::optional<int> minutes =
            Count(std::string_view(text).substr(0, colon), kDay / 60);
        const std::string_view secondsText = std::string_view(text).substr(colon + 1);
        const std::optional<int> seconds = Count(secondsText, 59);
        if (!minutes || !seconds || secondsText.size() != 2) return std::nullopt;
        return PlaybackCommand{Kind::SeekTo, *minutes * 60 + *seconds};
    }
    const std::optional<int> seconds = ParseMediaTime(text);
    if (!seconds) return std::nullopt;
    return PlaybackCommand{Kind::SeekTo, *seconds};
}

// "0" to "100", "mute" or "unmute".
std::optional<PlaybackCommand> VolumeCommand(const std::string& text) {
    using Kind = PlaybackCommand::Kind;
    if (text == "mute") return PlaybackCommand{Kind::SetMute, 1};
    if (text == "unmute") return PlaybackCommand{Kind::SetMute, 0};
    int volume = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), volume);
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || volume < 0 ||
        volume > 100)
        return std::nullopt;
    return PlaybackCommand{Kind::SetVolume, volume};
}

ParsedCommandLine Error(std::string text) {
    return {std::nullopt, std::move(text)};
}

// A renderer may answer the first search (MX 5) at any moment within 5 s;
// one that ignores the follow-ups (MX 1) is still heard.
constexpr double kNamedDeviceWaitSeconds = 6.0;

}  // namespace

std::string UsageText() {
    return "Usage:\n"
           "  vantrel                                   open the window\n"
           "  vantrel devices [--wait SECONDS] [--json] list the renderers that answer a search\n"
           "  vantrel devices --follow [--json]         print each renderer as it is added (+) or\n"
           "                                            removed (-), until Ctrl-C\n"
           "  vantrel push DEVICE ADDRESS [--wait SECONDS]\n"
           "                                            make DEVICE play ADDRESS (a media address\n"
           "                                            or a local file, served until Ctrl-C)\n"
           "  vantrel now-playing DEVICE [--wait SECONDS]\n"
           "                                            print what DEVICE is playing\n"
           "  vantrel sniff [--json]                    pose as the renderer Quorlen and print "
           "every\n"
           "                                            address cast to it, until Ctrl-C\n"
           "  vantrel sniff --forward DEVICE [--json] [--wait SECONDS]\n"
           "                                            and pass every cast on to DEVICE, with "
           "the\n"
           "                                            controller's play, pause, seek and volume\n"
           "  vantrel status DEVICE [--follow] [--json] print what DEVICE plays: state, address,\n"
           "                                            title, position, duration, volume, mute;\n"
           "                                            --follow: every change, until Ctrl-C\n"
           "  vantrel play|pause|stop DEVICE            control what DEVICE plays\n"
           "  vantrel seek DEVICE POSITION              go to POSITION (H:MM:SS, M:SS or "
           "seconds),\n"
           "                                            or +S/-S seconds from where it plays\n"
           "  vantrel volume DEVICE [0-100|mute|unmute] set the volume, or print it\n"
           "  vantrel captures [--json] [--limit N]     print the kept captures, oldest first\n"
           "  vantrel doctor [--wait SECONDS] [--json]  say why a renderer is missing: this\n"
           "                                            machine's interfaces, ports and firewall,\n"
           "                                            every device that answers, and hints\n"
           "  vantrel --help | --version\n"
           "\n"
           "DEVICE is a number from \"vantrel devices\" (renderers are numbered by name, then\n"
           "address, then uuid), a uuid, or a friendly name (exact, else a part of it in any\n"
           "case); a name that fits several renderers is refused with their list. ADDRESS is an\n"
           "address (\"host:port/path\" gets http://) or a local file. --wait defaults to 3\n"
           "seconds for devices, 5 for doctor and 6 for the commands that name a DEVICE, which\n"
           "go on as soon as it is settled: a uuid at once, a name once the renderers known\n"
           "from earlier runs answered, a number or part of a name after the first search\n"
           "round (about 1.5 s).\n"
           "Exit status: 0 done, 1 failed or refused by the renderer (or DEVICE, known from\n"
           "before, does not answer), 2 usage error or DEVICE names several renderers, 3 DEVICE\n"
           "names no renderer found; doctor: 0 when a renderer would be listed, else 1.\n";
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return Error("no command given");
    CommandLine command;
    const std::string& name = arguments.front();
    if (name == "--help" || name == "-h" || name == "help") {
        command.command = Command::Help;
    } else if (name == "--version" || name == "-V") {
        command.command = Command::Version;
    } else if (name == "devices") {
        command.command = Command::Devices;
    } else if (name == "push") {
        command.command = Command::Push;
    } else if (name == "now-playing") {
        command.command = Command::NowPlaying;
    } else if (name == "sniff") {
        command.command = Command::Sniff;
    } else if (name == "status") {
        command.command = Command::Status;
    } else if (name == "play") {
        command.command = Command::Play;
        command.playback.kind = PlaybackCommand::Kind::Play;
    } else if (name == "pause") {
        command.command = Command::Pause;
        command.playback.kind = PlaybackCommand::Kind::Pause;
    } else if (name == "stop") {
        command.command = Command::Stop;
        command.playback.kind = PlaybackCommand::Kind::Stop;
    } else if (name == "seek") {
        command.command = Command::Seek;
    } else if (name == "volume") {
        command.command = Command::Volume;
    } else if (name == "captures") {
        command.command = Command::Captures;
    } else if (name == "doctor") {
        command.command = Command::Doctor;
        command.waitSeconds = std::chrono::duration<double>(kDiagnosisWait).count();
    } else {
        return Error("unknown command \"" + name + "\"");
    }

    const bool namesDevice =
        command.command != Command::Help && command.command != Command::Version &&
        command.command != Command::Devices && command.command != Command::Sniff &&
        command.command != Command::Captures && command.command != Command::Doctor;
    const bool takesWait = command.command == Command::Devices || namesDevice ||
                           command.command == Command::Sniff || command.command == Command::Doctor;
    if (namesDevice || command.command == Command::Sniff)
        command.waitSeconds = kNamedDeviceWaitSeconds;
    const bool takesJson =
        command.command == Command::Devices || command.command == Command::Sniff ||
        command.command == Command::Status || command.command == Command::Captures ||
        command.command == Command::Doctor;
    const bool takesFollow =
        command.command == Command::Devices || command.command == Command::Status;
    std::vector<std::string> positional;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--wait" && takesWait) {
            if (i + 1 >= arguments.size()) return Error("--wait needs a number of seconds");
            if (!ParseSeconds(arguments[++i], command.waitSeconds)) {
                return Error("--wait takes seconds from 0 to 3600, not \"" + arguments[i] + "\"");
            }
        } else if (argument == "--json" && takesJson) {
            command.json = true;
        } else if (argument == "--forward" && command.command == Command::Sniff) {
            if (i + 1 >= arguments.size()) return Error("--forward needs a DEVICE");
            command.device = arguments[++i];
        } else if (argument == "--limit" && command.command == Command::Captures) {
            if (i + 1 >= arguments.size()) return Error("--limit needs a number of captures");
            const std::string& text = arguments[++i];
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), command.limit);
            if (error != std::errc() || end != text.data() + text.size() || command.limit < 1)
                return Error("--limit takes a number from 1, not \"" + text + "\"");
        } else if (argument == "--follow" && takesFollow) {
            command.follow = true;
        } else if (argument.starts_with("--") && argument.size() > 2) {
            return Error("\"" + name + "\" has no option " + argument);
        } else {
            positional.push_back(argument);
        }
    }

    // A position may be "-30": only a known option starts with "--".
    size_t expected = 0;
    size_t optional = 0;
    std::string needs = "DEVICE";
    if (command.command == Command::Push) {
        expected = 2;
        needs = "DEVICE and ADDRESS";
    } else if (command.command == Command::Seek) {
        expected = 2;
        needs = "DEVICE and POSITION";
    } else if (command.command == Command::Volume) {
        expected = 1;
        optional = 1;
    } else if (namesDevice) {
        expected = 1;
    }
    if (positional.size() < expected || positional.size() > expected + optional) {
        if (expected == 0)
            return Error("\"" + name + "\" takes no argument \"" + positional.front() + "\"");
        if (positional.size() > expected + optional)
            return Error("\"" + name + "\" takes no argument \"" + positional.back() + "\"");
        return Error("\"" + name + "\" needs " + needs);
    }
    if (expected >= 1) command.device = positional[0];
    if (command.command == Command::Push) command.address = positional[1];
    if (command.command == Command::Seek) {
        const std::optional<PlaybackCommand> seek = SeekCommand(positional[1]);
        if (!seek) {
            return Error("POSITION is H:MM:SS, M:SS, seconds, or +S or -S seconds, not \"" +
                         positional[1] + "\"");
        }
        command.playback = *seek;
    }
    if (command.command == Command::Volume) {
        if (positional.size() == 1) {
            command.printVolume = true;
        } else {
            const std::optional<PlaybackCommand> volume = VolumeCommand(positional[1]);
            if (!volume)
                return Error("the volume is 0 to 100, mute or unmute, not \"" + positional[1] +
                             "\"");
            command.playback = *volume;
        }
    }
    return {command, {}};
}

}  // namespace vantrel
