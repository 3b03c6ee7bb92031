#include "app/cli/command_line.h"

#include <charconv>

namespace vantrel {
namespace {

using Command = CommandLine::Command;

bool ParseSeconds(const std::string& text, double& seconds) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    return error == std::errc() && end == text.data() + text.size() && seconds >= 0 &&
           seconds <= 3600;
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
           "  vantrel --help | --version\n"
           "\n"
           "DEVICE is a number from \"vantrel devices\", a uuid, or a friendly name (exact, else "
           "a\n"
           "unique part of it in any case). --wait defaults to 3 seconds for devices and to 6 for\n"
           "push and now-playing, which stop waiting once DEVICE is named exactly: a renderer\n"
           "may answer the first search after up to 5 seconds.\n"
           "Exit status: 0 done, 1 failed, 2 usage error, 3 DEVICE names no renderer found.\n";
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
    } else {
        return Error("unknown command \"" + name + "\"");
    }

    const bool takesWait = command.command == Command::Devices ||
                           command.command == Command::Push ||
                           command.command == Command::NowPlaying;
    if (command.command == Command::Push || command.command == Command::NowPlaying)
        command.waitSeconds = kNamedDeviceWaitSeconds;
    const bool takesJson = command.command == Command::Devices || command.command == Command::Sniff;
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
        } else if (argument == "--follow" && command.command == Command::Devices) {
            command.follow = true;
        } else if (argument.starts_with("--") && argument.size() > 2) {
            return Error("\"" + name + "\" has no option " + argument);
        } else {
            positional.push_back(argument);
        }
    }

    size_t expected = 0;
    if (command.command == Command::Push) expected = 2;
    if (command.command == Command::NowPlaying) expected = 1;
    if (positional.size() != expected) {
        if (expected == 0)
            return Error("\"" + name + "\" takes no argument \"" + positional.front() + "\"");
        return Error("\"" + name + "\" needs " + (expected == 2 ? "DEVICE and ADDRESS" : "DEVICE"));
    }
    if (expected >= 1) command.device = positional[0];
    if (expected == 2) command.address = positional[1];
    return {command, {}};
}

}  // namespace vantrel
