/*
 * Turns the argument list into a CommandLine, or into a usage error made of a Words message and
 * the values for its placeholders, and holds the help text in both languages. The first argument
 * picks the command, which fixes which options it accepts, which default wait it gets and how many
 * positional arguments it needs. One pass over the other arguments reads each option and its value
 * and collects everything else as positional. Checks that involve several options come next. Last,
 * the positional arguments are counted and turned into the device, the address, the queue items or
 * a playback command. SeekCommand and VolumeCommand check the last positional of seek and volume.
 */
#include "app/cli/command_line.h"

#include <algorithm>
#include <charconv>
#include <chrono>

#include "control/playback_state.h"
#include "platform/limits.h"
#include "session/media_push.h"
#include "session/program_diagnosis.h"

namespace vantrel {
namespace {

using Command = CommandLine::Command;

// The whole text must be a number from 0 to 3600: "2.5" passes, while "2s", "-1" and "4000" fail.
// A NaN fails both comparisons and so is refused too.
bool ParseSeconds(const std::string& text, double& seconds) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    return error == std::errc() && end == text.data() + text.size() && seconds >= 0 &&
           seconds <= 3600;
}

// Digits only, as a number of at most `limit`.
std::optional<int> Count(std::string_view text, int limit) {
    // The whole text must convert, and a number too large for int fails inside from_chars. `limit`
    // is the largest value allowed, so in a colon form "1:75" fails because 75 is over 59.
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
    // A leading sign means a relative seek. "+30" gives SeekBy 30 and "-30" gives SeekBy -30. A
    // bare "+" fails because nothing follows the sign, and more than a day (86400 s) is refused.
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
    // The number of colons picks the form: none means plain seconds, one means M:SS, and more are
    // handed to ParseMediaTime.
    const size_t colons = std::count(text.begin(), text.end(), ':');
    // "90" gives SeekTo 90, and anything up to 86400 is accepted.
    if (colons == 0) {
        const std::optional<int> seconds = Count(text, kDay);
        if (!seconds) return std::nullopt;
        return PlaybackCommand{Kind::SeekTo, *seconds};
    }
    // "1:30" gives 1 × 60 + 30 = 90. Minutes may go up to 1440, and the seconds must be exactly
    // two characters, so "1:5" fails.
    if (colons == 1) {
        const size_t colon = text.find(':');
        const std::optional<int> minutes =
            Count(std::string_view(text).substr(0, colon), kDay / 60);
        const std::string_view secondsText = std::string_view(text).substr(colon + 1);
        const std::optional<int> seconds = Count(secondsText, 59);
        if (!minutes || !seconds || secondsText.size() != 2) return std::nullopt;
        return PlaybackCommand{Kind::SeekTo, *minutes * 60 + *seconds};
    }
    // Any text with two or more colons is handed to ParseMediaTime, and whatever it refuses
    // becomes a bad POSITION.
    const std::optional<int> seconds = ParseMediaTime(text);
    if (!seconds) return std::nullopt;
    return PlaybackCommand{Kind::SeekTo, *seconds};
}

// "0" to "100", "mute" or "unmute".
std::optional<PlaybackCommand> VolumeCommand(const std::string& text) {
    using Kind = PlaybackCommand::Kind;
    // SetMute carries 1 to mute and 0 to unmute.
    if (text == "mute") return PlaybackCommand{Kind::SetMute, 1};
    if (text == "unmute") return PlaybackCommand{Kind::SetMute, 0};
    // "50" gives SetVolume 50. An empty text, a trailing character as in "50%" or a value outside
    // 0–100 gives no command.
    int volume = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), volume);
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || volume < 0 ||
        volume > 100)
        return std::nullopt;
    return PlaybackCommand{Kind::SetVolume, volume};
}

// A result with no command means a usage error. `values` fill the message's "%1" and "%2" in
// order.
ParsedCommandLine Error(const Words& error, std::vector<std::string> values = {}) {
    return {std::nullopt, error, std::move(values)};
}

// The usage errors.
constexpr Words kNoCommand{"没有给出命令", "no command given"};
constexpr Words kUnknownCommand{"未知命令 \"%1\"", "unknown command \"%1\""};
constexpr Words kWaitNeedsSeconds{"--wait 需要秒数", "--wait needs a number of seconds"};
constexpr Words kWaitRange{"--wait 取 0 到 3600 秒，而不是 \"%1\"",
                           "--wait takes seconds from 0 to 3600, not \"%1\""};
constexpr Words kForwardNeedsDevice{"--forward 需要 DEVICE", "--forward needs a DEVICE"};
constexpr Words kLimitNeedsNumber{"--limit 需要捕获的条数", "--limit needs a number of captures"};
constexpr Words kLimitRange{"--limit 取从 1 起的数，而不是 \"%1\"",
                            "--limit takes a number from 1, not \"%1\""};
constexpr Words kNoSuchOption{"\"%1\" 没有选项 %2", "\"%1\" has no option %2"};
constexpr Words kNoArgument{"\"%1\" 不接受参数 \"%2\"", "\"%1\" takes no argument \"%2\""};
constexpr Words kNeedsDevice{"\"%1\" 需要 DEVICE", "\"%1\" needs DEVICE"};
constexpr Words kNeedsAddress{"\"%1\" 需要 DEVICE 和 ADDRESS", "\"%1\" needs DEVICE and ADDRESS"};
constexpr Words kNeedsPosition{"\"%1\" 需要 DEVICE 和 POSITION",
                               "\"%1\" needs DEVICE and POSITION"};
constexpr Words kBadPosition{"POSITION 是 H:MM:SS、M:SS、秒数，或 +S、-S 秒，而不是 \"%1\"",
                             "POSITION is H:MM:SS, M:SS, seconds, or +S or -S seconds, not \"%1\""};
constexpr Words kInterfaceNeedsName{"--interface 需要网络接口名（如 eth0）",
                                    "--interface needs an interface name (such as eth0)"};
constexpr Words kAddNeedsAddress{"--add 需要描述地址或 IP[:端口]",
                                 "--add needs a description URL or IP[:port]"};
constexpr Words kForgetNeedsDevice{"--forget 需要 DEVICE", "--forget needs a DEVICE"};
constexpr Words kRelayChoices{"--relay 只能是 direct、pass、remux 或 transcode：%1",
                              "--relay takes direct, pass, remux or transcode: %1"};
constexpr Words kBadHeader{"--header 需要“名称: 值”：%1", "--header needs 'Name: value': %1"};
constexpr Words kSubtitleNeedsFile{"--subtitle 需要字幕文件或地址",
                                   "--subtitle needs a subtitle file or address"};
constexpr Words kSubtitleStreamRange{"--subtitle-stream 需要从 1 起的编号：%1",
                                     "--subtitle-stream needs a number from 1: %1"};
constexpr Words kOneSubtitle{"--subtitle、--subtitle-stream 和 --no-subtitle 只能用一个",
                             "use one of --subtitle, --subtitle-stream and --no-subtitle"};
constexpr Words kSubtitleOneItem{"--subtitle 和 --subtitle-stream 只用于单个项目",
                                 "--subtitle and --subtitle-stream go with one item only"};
constexpr Words kHeaderNeedsCheck{"captures 的 --header 要与 --check 一起用",
                                  "--header of captures goes with --check"};
// The number of captures checked when --check is given without --limit, matching "the newest 20"
// in the help text.
constexpr int kCheckedByDefault = 20;
constexpr Words kRelayNeedsForward{"--relay 和 --header 要与 --forward 一起用",
                                   "--relay and --header go with --forward"};

constexpr Words kPlayOptionsNeedPlay{"--no-video 和 --speed 要与 --play 一起用",
                                     "--no-video and --speed go with --play"};
constexpr Words kSpeedRange{"--speed 取 0.5 到 2，而不是 \"%1\"",
                            "--speed takes 0.5 to 2, not \"%1\""};

constexpr Words kOutputNeedsFile{"-o 需要文件名", "-o needs a file name"};
constexpr Words kVariantRange{"--variant 取从 0 起的数，而不是 \"%1\"",
                              "--variant takes a number from 0, not \"%1\""};
constexpr Words kRecordNeedsAddress{"\"%1\" 需要 ADDRESS 或 #N", "\"%1\" needs ADDRESS or #N"};

constexpr Words kBadVolume{"音量是 0 到 100、mute 或 unmute，而不是 \"%1\"",
                           "the volume is 0 to 100, mute or unmute, not \"%1\""};

// A renderer may answer the first search (MX 5) at any moment within 5 s;
// one that ignores the follow-ups (MX 1) is still heard.
constexpr double kNamedDeviceWaitSeconds = 6.0;

}  // namespace

// The limits and defaults in this text (0–3600 s of wait, a speed of 0.5 to 2, 20 checked
// captures, the exit statuses) are stated again in the parser and in CliSession. Any change has to
// be made in both places.
std::string UsageText(Language language) {
    if (language == Language::English) {
        return "Usage:\n"
               "  vantrel                                   open the window\n"
               "  vantrel devices [--wait SECONDS] [--json] list the renderers that answer a "
               "search\n"
               "  vantrel devices --follow [--json]         print each renderer as it is added (+) "
               "or\n"
               "                                            removed (-), until Ctrl-C\n"
               "  vantrel devices --add URL|IP[:PORT] [--json]\n"
               "                                            add a renderer that multicast does not "
               "reach\n"
               "                                            (its description URL, or its address); "
               "it is\n"
               "                                            listed at every start until forgotten\n"
               "  vantrel devices --forget DEVICE           forget a renderer added by hand\n"
               "  vantrel push DEVICE ADDRESS [--wait SECONDS]\n"
               "                                            make DEVICE play ADDRESS (a media "
               "address\n"
               "                                            or a local file, served until Ctrl-C)\n"
               "  vantrel push DEVICE ITEM ITEM... | FOLDER | LIST.m3u\n"
               "                                            play a queue in turn (the next item "
               "given\n"
               "                                            ahead where DEVICE takes it), a line "
               "per\n"
               "                                            item, until its end or Ctrl-C\n"
               "       [--relay=direct|pass|remux|transcode] [--header 'Referer: URL']...\n"
               "                                            how it reaches DEVICE (chosen from "
               "what "
               "it\n"
               "                                            plays when not given), and headers "
               "the\n"
               "                                            media's server wants\n"
               "       [--subtitle FILE|URL | --subtitle-stream N | --no-subtitle] "
               "[--burn-subtitle]\n"
               "                                            the subtitle shown (the video's own "
               "file\n"
               "                                            beside it when not given), converted "
               "to\n"
               "                                            UTF-8 SRT; --burn-subtitle draws it "
               "in\n"
               "                                            (a transcode) for TVs that show "
               "none\n"
               "  vantrel now-playing DEVICE [--wait SECONDS]\n"
               "                                            print what DEVICE is playing\n"
               "  vantrel sniff [--json]                    pose as the renderer Quorlen and print "
               "every\n"
               "                                            address cast to it, until Ctrl-C\n"
               "  vantrel sniff --forward DEVICE [--json] [--wait SECONDS] [--relay=…] [--header "
               "…]\n"
               "                                            and pass every cast on to DEVICE, with "
               "the\n"
               "                                            controller's play, pause, seek and "
               "volume\n"
               "  vantrel sniff --play [--no-video] [--speed 0.5…2]\n"
               "                                            and play every cast here (mpv), the "
               "phone\n"
               "                                            its remote; --no-video: sound only\n"
               "  vantrel status DEVICE [--follow] [--json] print what DEVICE plays: state, "
               "address,\n"
               "                                            title, position, duration, volume, "
               "mute;\n"
               "                                            --follow: every change, until Ctrl-C\n"
               "  vantrel play|pause|stop DEVICE            control what DEVICE plays\n"
               "  vantrel seek DEVICE POSITION              go to POSITION (H:MM:SS, M:SS or "
               "seconds),\n"
               "                                            or +S/-S seconds from where it plays\n"
               "  vantrel volume DEVICE [0-100|mute|unmute] set the volume, or print it\n"
               "  vantrel captures [--json] [--limit N]     print the kept captures, oldest first\n"
               "  vantrel captures --check [--header 'Referer: URL']... [--limit N] [--json]\n"
               "                                            and check their addresses (the newest "
               "20):\n"
               "                                            reachable, needs headers, expired, "
               "with the\n"
               "                                            HTTP status\n"
               "  vantrel record ADDRESS|#N [-o FILE] [--header 'Referer: URL']... [--variant N]\n"
               "                                            record ADDRESS, or capture N, to a "
               "file "
               "(the\n"
               "                                            streams copied; ~/Videos/Vantrel "
               "unless -o)\n"
               "  vantrel doctor [--wait SECONDS] [--json]  say why a renderer is missing: this\n"
               "                                            machine's interfaces, ports and "
               "firewall,\n"
               "                                            every device that answers, and hints\n"
               "  vantrel --help | --version\n"
               "\n"
               "DEVICE is a number from \"vantrel devices\" (renderers are numbered by name, then\n"
               "address, then uuid), a uuid, or a friendly name (exact, else a part of it in any\n"
               "case); a name that fits several renderers is refused with their list. ADDRESS is "
               "an\n"
               "address (\"host:port/path\" gets http://) or a local file. --wait defaults to 3\n"
               "seconds for devices, 5 for doctor and 6 for the commands that name a DEVICE, "
               "which\n"
               "go on as soon as it is settled: a uuid at once, a name once the renderers known\n"
               "from earlier runs answered, a number or part of a name after the first search\n"
               "round (about 1.5 s). Every command that uses the network takes --interface NAME\n"
               "to search and listen on that interface only (eth0, wlan0, ...).\n"
               "Exit status: 0 done, 1 failed or refused by the renderer (or DEVICE, known from\n"
               "before, does not answer), 2 usage error or DEVICE names several renderers, 3 "
               "DEVICE\n"
               "names no renderer found; doctor: 0 when a renderer would be listed, else 1;\n"
               "record: 130 when stopped by Ctrl-C (what came is kept as a playable file).\n";
    }
    // Used for every language other than English.
    return "用法：\n"
           "  vantrel                                   打开窗口\n"
           "  vantrel devices [--wait SECONDS] [--json] 列出应答搜索的渲染器\n"
           "  vantrel devices --follow [--json]         "
           "每个渲染器加入（+）或离开（-）时打印一行，\n"
           "                                            直到 Ctrl-C\n"
           "  vantrel devices --add URL|IP[:PORT] [--json]\n"
           "                                            "
           "添加组播找不到的渲染器（它的描述地址，或它的\n"
           "                                            IP），之后每次启动都列出，直到忘记\n"
           "  vantrel devices --forget DEVICE           忘记手动添加的渲染器\n"
           "  vantrel push DEVICE ADDRESS [--wait SECONDS]\n"
           "                                            让 DEVICE 播放 ADDRESS（媒体地址，或本机\n"
           "                                            文件，提供到 Ctrl-C 为止）\n"
           "  vantrel push DEVICE ITEM ITEM... | FOLDER | LIST.m3u\n"
           "                                            依次播放一个队列（DEVICE 接受时预先给出下一\n"
           "                                            项），每项一行，直到播完或 Ctrl-C\n"
           "       [--relay=direct|pass|remux|transcode] [--header 'Referer: URL']...\n"
           "                                            经何种方式送到 DEVICE（不写时按它能播放的\n"
           "                                            格式选择），以及媒体服务器要求的请求头\n"
           "       [--subtitle FILE|URL | --subtitle-stream N | --no-subtitle] [--burn-subtitle]\n"
           "                                            显示的字幕（不写时用视频旁的同名字幕），\n"
           "                                            转成 UTF-8 SRT；--burn-subtitle 把字幕\n"
           "                                            烧录进画面（转码），给不显示字幕的电视\n"
           "  vantrel now-playing DEVICE [--wait SECONDS]\n"
           "                                            打印 DEVICE 正在播放的地址\n"
           "  vantrel sniff [--json]                    扮作渲染器 "
           "Quorlen，打印投给它的每个地址，\n"
           "                                            直到 Ctrl-C\n"
           "  vantrel sniff --forward DEVICE [--json] [--wait SECONDS] [--relay=…] [--header …]\n"
           "                                            并把每次投屏转推给 DEVICE，连同控制端的\n"
           "                                            播放、暂停、跳转和音量\n"
           "  vantrel sniff --play [--no-video] [--speed 0.5…2]\n"
           "                                            并在本机播放每次投屏（mpv），由手机遥控；\n"
           "                                            --no-video：只放声音\n"
           "  vantrel status DEVICE [--follow] [--json] 打印 DEVICE "
           "的播放情况：状态、地址、标题、\n"
           "                                            "
           "位置、时长、音量、静音；--follow：每次变化，\n"
           "                                            直到 Ctrl-C\n"
           "  vantrel play|pause|stop DEVICE            控制 DEVICE 的播放\n"
           "  vantrel seek DEVICE POSITION              跳到 POSITION（H:MM:SS、M:SS 或秒数），\n"
           "                                            或从当前位置前后 +S/-S 秒\n"
           "  vantrel volume DEVICE [0-100|mute|unmute] 设置音量，或打印音量\n"
           "  vantrel captures [--json] [--limit N]     打印保存的捕获，旧的在前\n"
           "  vantrel captures --check [--header 'Referer: URL']... [--limit N] [--json]\n"
           "                                            并检查它们的地址（最新 20 条）：可访问、\n"
           "                                            需要请求头、已失效，以及 HTTP 状态\n"
           "  vantrel record ADDRESS|#N [-o FILE] [--header 'Referer: URL']... [--variant N]\n"
           "                                            把 ADDRESS 或第 N "
           "条捕获录制成文件（流直接\n"
           "                                            复制；不写 -o 时存到 ~/视频/Vantrel）\n"
           "  vantrel doctor [--wait SECONDS] [--json]  "
           "说明渲染器为什么没有出现：本机的网络接口、\n"
           "                                            端口和防火墙，每个应答的设备，以及建议\n"
           "  vantrel --help | --version\n"
           "\n"
           "DEVICE 是 \"vantrel devices\" 列出的编号（渲染器按名称、地址、uuid 排序编号）、uuid，\n"
           "或设备名称（完全相同，否则为名称的一部分，不分大小写）；对应多个渲染器的名称会被拒绝，"
           "\n"
           "并列出它们。ADDRESS 是地址（\"host:port/path\" 会加上 http://）或本机文件。--wait "
           "默认：\n"
           "devices 3 秒，doctor 5 秒，指定 DEVICE 的命令 6 秒；这些命令一旦确定 DEVICE 就继续：\n"
           "uuid 立即，名称在以前找到过的渲染器应答之后，编号或名称的一部分在第一轮搜索之后\n"
           "（约 1.5 秒）。所有用到网络的命令都接受 --interface NAME，只在这个网络接口上搜索和\n"
           "收听（eth0、wlan0 等）。\n"
           "退出状态：0 完成，1 失败或被渲染器拒绝（或以前找到过的 DEVICE 不应答），2 用法错误或\n"
           "DEVICE 对应多个渲染器，3 DEVICE 不对应找到的任何渲染器；doctor：有渲染器会被列出时为 "
           "0，\n"
           "否则为 1；record：130 为按 Ctrl-C 停止（已录下的部分保存为可播放的文件）。\n";
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    // An empty list is the only case reported as "no command"; the first argument is always taken
    // as the command name.
    if (arguments.empty()) return Error(kNoCommand);
    CommandLine command;
    const std::string& name = arguments.front();
    // Help is recognised only as the first argument. After a command, as in "devices --help", it
    // is an unknown option.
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
        // Play, pause and stop take no value, so their playback kind is fixed here. Seek and
        // volume get theirs from the last positional.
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
    } else if (name == "record") {
        command.command = Command::Record;
    } else if (name == "doctor") {
        command.command = Command::Doctor;
        // Doctor's default wait is kDiagnosisWait expressed as a number of seconds. Because doctor
        // does not name a device, the 6 s default below does not replace it.
        command.waitSeconds = std::chrono::duration<double>(kDiagnosisWait).count();
    } else {
        return Error(kUnknownCommand, {name});
    }

    // True for push, now-playing, status, play, pause, stop, seek and volume: each of these needs
    // DEVICE as its first positional.
    const bool namesDevice =
        command.command != Command::Help && command.command != Command::Version &&
        command.command != Command::Devices && command.command != Command::Sniff &&
        command.command != Command::Captures && command.command != Command::Doctor &&
        command.command != Command::Record;
    // Help, version, captures and record are the commands that take no --wait.
    const bool takesWait = command.command == Command::Devices || namesDevice ||
                           command.command == Command::Sniff || command.command == Command::Doctor;
    // Sniff gets the same 6 s default because --forward names a device. Devices keeps the default
    // the CommandLine already holds.
    if (namesDevice || command.command == Command::Sniff)
        command.waitSeconds = kNamedDeviceWaitSeconds;
    const bool takesJson =
        command.command == Command::Devices || command.command == Command::Sniff ||
        command.command == Command::Status || command.command == Command::Captures ||
        command.command == Command::Doctor;
    const bool takesFollow =
        command.command == Command::Devices || command.command == Command::Status;
    // --interface is accepted by exactly the commands that accept --wait.
    const bool usesNetwork = takesWait;
    // Record is counted here so that it accepts --header. A --relay given to record is refused
    // after the loop.
    const bool relays = command.command == Command::Push || command.command == Command::Sniff ||
                        command.command == Command::Record;
    bool limitGiven = false;
    const bool records = command.command == Command::Record;
    std::vector<std::string> positional;
    bool speedGiven = false;
    // Options that take a value read the next argument with ++i, and a missing value is an error.
    // An option the command does not take falls through to the unknown-option case. Anything that
    // does not start with "--" is positional, including "-30" and "--" itself.
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // "--wait" as the last argument is an error rather than being ignored.
        if (argument == "--wait" && takesWait) {
            if (i + 1 >= arguments.size()) return Error(kWaitNeedsSeconds);
            if (!ParseSeconds(arguments[++i], command.waitSeconds)) {
                return Error(kWaitRange, {arguments[i]});
            }
        } else if (argument == "--json" && takesJson) {
            command.json = true;
        } else if (argument == "--forward" && command.command == Command::Sniff) {
            if (i + 1 >= arguments.size()) return Error(kForwardNeedsDevice);
            // Sniff has no positional arguments, so --forward is its only way to fill `device`.
            command.device = arguments[++i];
        } else if (argument == "--limit" && command.command == Command::Captures) {
            if (i + 1 >= arguments.size()) return Error(kLimitNeedsNumber);
            const std::string& text = arguments[++i];
            // Converts straight into command.limit. A value below 1, such as "0", is refused.
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), command.limit);
            if (error != std::errc() || end != text.data() + text.size() || command.limit < 1)
                return Error(kLimitRange, {text});
            limitGiven = true;
        } else if (argument == "--check" && command.command == Command::Captures) {
            command.check = true;
        } else if (argument == "--follow" && takesFollow) {
            command.follow = true;
        } else if (argument == "--interface" && usesNetwork) {
            // An empty value is refused, but the next argument is taken whatever it looks like.
            if (i + 1 >= arguments.size() || arguments[i + 1].empty())
                return Error(kInterfaceNeedsName);
            command.interfaceName = arguments[++i];
        } else if (argument == "--add" && command.command == Command::Devices) {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty())
                return Error(kAddNeedsAddress);
            command.addAddress = arguments[++i];
        } else if (argument == "--forget" && command.command == Command::Devices) {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty())
                return Error(kForgetNeedsDevice);
            // Devices expects no positional arguments, so the device to forget is read from the
            // value of --forget.
            command.forget = true;
            command.device = arguments[++i];
        } else if ((argument == "--relay" || argument.starts_with("--relay=")) && relays) {
            // "--relay=pass" is 12 characters long, so the text from index 8 gives "pass". A plain
            // "--relay" is 7 characters and takes the next argument, or "" when there is none.
            // Whatever the result, it is handed to ReadRelayStep.
            std::string choice = argument.size() > 7 ? argument.substr(8) : std::string();
            if (argument == "--relay") choice = i + 1 < arguments.size() ? arguments[++i] : "";
            if (!ReadRelayStep(choice)) return Error(kRelayChoices, {choice});
            command.relay = choice;
        } else if ((argument == "-o" || argument == "--output") && records) {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty())
                return Error(kOutputNeedsFile);
            command.outputPath = arguments[++i];
        } else if (argument == "--variant" && records) {
            const std::string text = i + 1 < arguments.size() ? arguments[++i] : "";
            // A missing value becomes "" and is refused like any other bad number; 0 is allowed.
            int variant = -1;
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), variant);
            if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
                variant < 0) {
                return Error(kVariantRange, {text});
            }
            command.variant = variant;
        } else if (argument == "--play" && command.command == Command::Sniff) {
            command.play = true;
        } else if (argument == "--no-video" && command.command == Command::Sniff) {
            command.noVideo = true;
        } else if (argument == "--speed" && command.command == Command::Sniff) {
            // The range test is written negated so that a NaN, for which both comparisons are
            // false, is refused as well. Both 0.5 and 2 are allowed.
            const std::string text = i + 1 < arguments.size() ? arguments[++i] : "";
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), command.speed);
            if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
                !(command.speed >= 0.5 && command.speed <= 2)) {
                return Error(kSpeedRange, {text});
            }
            // Noted separately, because command.speed cannot show whether the option was given.
            speedGiven = true;
        } else if (argument == "--subtitle" && command.command == Command::Push) {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty())
                return Error(kSubtitleNeedsFile);
            command.subtitle = arguments[++i];
        } else if (argument == "--subtitle-stream" && command.command == Command::Push) {
            // The user counts from 1 to 999, but the value is stored from 0: "1" becomes 0. Later
            // checks treat any value of 0 or more as given.
            const std::string text = i + 1 < arguments.size() ? arguments[++i] : "";
            int stream = 0;
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), stream);
            if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
                stream < 1 || stream > 999) {
                return Error(kSubtitleStreamRange, {text});
            }
            command.subtitleStream = stream - 1;
        } else if (argument == "--no-subtitle" && command.command == Command::Push) {
            command.noSubtitle = true;
        } else if (argument == "--burn-subtitle" && command.command == Command::Push) {
            command.burnSubtitle = true;
        } else if (argument == "--header" && (relays || (command.command == Command::Captures))) {
            const std::string line = i + 1 < arguments.size() ? arguments[++i] : "";
            if (!IsHeaderLine(line)) return Error(kBadHeader, {line});
            command.headers.push_back(line);
        } else if (argument.starts_with("--") && argument.size() > 2) {
            return Error(kNoSuchOption, {name, argument});
        } else {
            positional.push_back(argument);
        }
    }

    // Relay and header settings are used only when casting is forwarded, so sniff refuses them
    // without --forward.
    if (command.command == Command::Sniff && command.device.empty() &&
        (!command.relay.empty() || !command.headers.empty()))
        return Error(kRelayNeedsForward);
    // Record accepts --relay in the loop only because it shares the relays flag. Here the option
    // is reported as unknown.
    if (records && !command.relay.empty()) return Error(kNoSuchOption, {name, "--relay"});
    if (command.command == Command::Captures && !command.headers.empty() && !command.check)
        return Error(kHeaderNeedsCheck);
    // Each check may take seconds: the newest few unless asked for more.
    if (command.check && !limitGiven) command.limit = kCheckedByDefault;
    // The three choices are counted by adding them as numbers: --subtitle together with
    // --no-subtitle counts 2 and is refused.
    if ((!command.subtitle.empty()) + (command.subtitleStream >= 0) + command.noSubtitle > 1)
        return Error(kOneSubtitle);
    // --no-video and --speed only change local playing, so they need --play.
    if ((command.noVideo || speedGiven) && !command.play) return Error(kPlayOptionsNeedPlay);

    // A position may be "-30": only a known option starts with "--".
    size_t expected = 0;
    // The number of extra positionals allowed beyond `expected`. Help, version, devices, sniff,
    // captures and doctor take none at all.
    size_t optional = 0;
    const Words* needs = &kNeedsDevice;
    if (command.command == Command::Push) {
        expected = 2;
        // DEVICE plus at least one item, and at most 1 + kMaxQueueItems items.
        optional = limits::kMaxQueueItems;  // several items play as a queue
        needs = &kNeedsAddress;
    } else if (command.command == Command::Seek) {
        expected = 2;
        needs = &kNeedsPosition;
    } else if (command.command == Command::Volume) {
        // A volume level is optional: without one the volume is printed instead of set.
        expected = 1;
        optional = 1;
    } else if (records) {
        expected = 1;
        needs = &kRecordNeedsAddress;
    } else if (namesDevice) {
        expected = 1;
    }
    // The message depends on the failure. When no positional is expected, the first one is named.
    // When there are too many, the last one is named. When there are too few, the command's
    // "needs" message is used: "seek 3" says it needs DEVICE and POSITION, and "play 1 2" names
    // "2".
    if (positional.size() < expected || positional.size() > expected + optional) {
        // `positional` is never empty here, because with `expected` at 0 only a surplus can fail,
        // so front() has an element to read.
        if (expected == 0) return Error(kNoArgument, {name, positional.front()});
        if (positional.size() > expected + optional)
            return Error(kNoArgument, {name, positional.back()});
        return Error(*needs, {name});
    }
    // Record's only positional is its ADDRESS or "#N"; for every other command the first
    // positional is DEVICE.
    if (records) {
        command.address = positional[0];
    } else if (expected >= 1) {
        command.device = positional[0];
    }
    if (command.command == Command::Push) {
        // Every positional after DEVICE is an item, and `address` is the first one. "push 1 a b"
        // gives address "a" and items {"a", "b"}.
        command.address = positional[1];
        command.items.assign(positional.begin() + 1, positional.end());
        // A chosen subtitle applies to one item only, but --no-subtitle and --burn-subtitle are
        // allowed with a queue.
        if (command.items.size() > 1 && (!command.subtitle.empty() || command.subtitleStream >= 0))
            return Error(kSubtitleOneItem);
    }
    if (command.command == Command::Seek) {
        const std::optional<PlaybackCommand> seek = SeekCommand(positional[1]);
        if (!seek) {
            return Error(kBadPosition, {positional[1]});
        }
        command.playback = *seek;
    }
    if (command.command == Command::Volume) {
        // Only DEVICE was given, so the volume is printed.
        if (positional.size() == 1) {
            command.printVolume = true;
        } else {
            const std::optional<PlaybackCommand> volume = VolumeCommand(positional[1]);
            if (!volume) return Error(kBadVolume, {positional[1]});
            command.playback = *volume;
        }
    }
    // A result with a command and an empty message means the parse succeeded.
    return {command, {}, {}};
}

}  // namespace vantrel
