/*
 * Runs the program's command-line mode: it parses the arguments, then dispatches to one handler
 * per command, and each handler returns the process exit status. Most handlers build a CliSession,
 * start discovery, find the renderer named on the command line, act through the session's core,
 * and print through its console view, as JSON when asked. Long-running handlers block in
 * View().Wait until Ctrl-C or their own end condition. They then stop what they started, and some
 * end with a zero wait so that posted messages are shown. Stop signals are blocked before any
 * command handler runs.
 */
#include "app/cli/cli_main.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "app/cli/cli_session.h"
#include "app/cli/cli_words.h"
#include "app/cli/command_line.h"
#include "app/cli/console_view.h"
#include "app/cli/playback_commands.h"
#include "app/cli/record_command.h"
#include "captures/capture_export.h"
#include "captures/display_text.h"
#include "control/media_query.h"
#include "devices/device_order.h"
#include "diagnosis/report_json.h"
#include "diagnosis/report_text.h"
#include "media/subtitle_source.h"
#include "platform/display.h"
#include "platform/json_text.h"
#include "platform/text_search.h"
#include "renderer/renderer_identity.h"
#include "session/capture_text.h"
#include "session/failure_text.h"
#include "session/messages.h"
#include "session/program_diagnosis.h"
#include "session/push_input.h"
#include "session/push_result_text.h"
#include "session/queue_input.h"
#include "session/queue_player.h"

namespace vantrel {
namespace {

// Printed unchanged by the version command.
constexpr const char* kVersion = "Vantrel 1.1";

// One renderer as the JSON object scripts read: uuid, name, url, and the
// services as the description lists them; with `event` ("added",
// "removed") first, for devices --follow.
std::string DeviceJson(const DeviceRecord& record, const std::string& event = {}) {
    // One object per service, in the order the record holds them, keyed with the names the device
    // description uses.
    Json services = Json::array();
    for (const ServiceEntry& service : record.services) {
        services.push_back({{"serviceId", service.id},
                            {"SCPDURL", service.descriptionUrl},
                            {"serviceType", service.type},
                            {"controlURL", service.controlUrl}});
    }
    Json json = Json::object();
    // Only --follow passes an event; plain listings and --add leave the key out.
    if (!event.empty()) json["event"] = event;
    json["uuid"] = record.uuid;
    json["name"] = record.friendlyName;
    json["url"] = record.baseUrl;
    json["service"] = std::move(services);
    // addedByHand appears only when it is true.
    if (record.addedByHand) json["addedByHand"] = true;
    return JsonText(json);
}

// Matches by uuid alone, so a renamed renderer is counted as neither removed nor added.
bool Lists(const std::vector<DeviceRecord>& records, const std::string& uuid) {
    return std::any_of(records.begin(), records.end(),
                       [&](const DeviceRecord& record) { return record.uuid == uuid; });
}

// devices --follow: once the first search round has settled, the renderers
// found, in list order; then every addition and removal as it happens, with
// the number it has (an addition) or had (a removal) in the list at that
// moment, until Ctrl-C.
int FollowDevices(const CommandLine& command) {
    CliSession session(command.json, command.interfaceName);
    std::atomic<bool> changed{false};
    // Both callbacks given to Discover only raise the flag; the list is compared again inside the
    // Wait predicate below.
    const auto mark = [&changed](int) { changed = true; };
    if (!session.Discover({mark, mark})) return kExitFailed;
    const Language language = session.View().Speaks();
    const auto print = [&](const char* event, size_t position, const DeviceRecord& record) {
        // In text mode an addition starts with "+ " and a removal with "- "; position is
        // zero-based and printed one-based.
        const bool added = std::string_view(event) == "added";
        PrintLine(stdout, command.json
                              ? DeviceJson(record, event)
                              : (added ? "+ " : "- ") +
                                    DeviceLine(static_cast<int>(position + 1), record, language));
    };
    std::vector<DeviceRecord> shown;  // as printed last, in list order
    bool settled = false;
    // The predicate returns false each time, so the wait lasts until it is interrupted.
    session.View().Wait(std::chrono::hours(24 * 365), [&] {
        // Nothing prints until the first search round has settled; settled then stays true, so
        // SearchSettled is not asked again.
        if (!settled && !(settled = session.Core().SearchSettled())) return false;
        // After that, a round runs only when a callback raised changed. exchange clears the flag
        // in one step, so a change that arrives during this round still triggers the next one.
        // While shown is empty the round runs anyway, so the first list prints without any flag.
        if (!changed.exchange(false) && !shown.empty()) return false;
        const std::vector<DeviceRecord> now = session.Renderers();
        // Removals come first, numbered by their place in the previous list, then additions by
        // their place now. Example: shown A,B,C and now A,C,D prints B removed as 2, then D added
        // as 3.
        for (size_t i = 0; i < shown.size(); ++i)
            if (!Lists(now, shown[i].uuid)) print("removed", i, shown[i]);
        for (size_t i = 0; i < now.size(); ++i)
            if (!Lists(shown, now[i].uuid)) print("added", i, now[i]);
        shown = now;
        return false;
    });
    session.Core().Release();  // no callback runs once this returns
    return kExitDone;
}

// devices --add: the renderer at the address the user gave, printed as
// `devices` lists it.
int AddDevice(const CommandLine& command) {
    CliSession session(command.json, command.interfaceName);
    if (!session.Discover()) return kExitFailed;
    // AddRenderer gives either a record or a problem; the problem is told with the address as the
    // user typed it.
    const Session::AddedRenderer added = session.Core().AddRenderer(command.addAddress);
    if (!added.record) {
        session.View().Tell(added.problem, DisplayableTitle(command.addAddress));
        return kExitFailed;
    }
    const std::vector<DeviceRecord> listed = session.Renderers();
    const auto place = std::find_if(listed.begin(), listed.end(), [&](const DeviceRecord& record) {
        return record.uuid == added.record->uuid;
    });
    // The number is the renderer's place in the list after the addition, as devices would print
    // it. If the uuid is not listed, place is the end iterator and the number is one past the
    // list.
    const int number = static_cast<int>(place - listed.begin()) + 1;
    PrintLine(stdout, command.json ? DeviceJson(*added.record)
                                   : DeviceLine(number, *added.record, session.View().Speaks()));
    return kExitDone;
}

// devices --forget DEVICE: a remembered uuid is forgotten at once; a name or
// number is looked for first.
int ForgetDevice(const CommandLine& command) {
    // Forget prints no JSON; it only tells the result.
    CliSession session(false, command.interfaceName);
    const std::string uuid = WithoutUuidPrefix(command.device);
    // A uuid that was remembered earlier is forgotten without any search. Otherwise, or when
    // forgetting it fails, the device is looked up first, which may take up to waitSeconds.
    if (session.Core().RememberedEarlier(uuid) && session.Core().ForgetRenderer(uuid)) {
        session.View().Tell(messages::kForgotten, DisplayableTitle(command.device));
        return kExitDone;
    }
    int status = kExitFailed;
    const std::optional<DeviceRecord> record =
        session.FindRenderer(command.device, command.waitSeconds, status);
    if (!record) return status;
    const std::string name = DisplayableTitle(record->friendlyName);
    // A renderer that is found but was never remembered is reported as not remembered.
    if (!session.Core().ForgetRenderer(record->uuid)) {
        session.View().Tell(messages::kNotRemembered, name);
        return kExitFailed;
    }
    session.View().Tell(messages::kForgotten, name);
    return kExitDone;
}

int Devices(const CommandLine& command) {
    // --add, --forget and --follow are checked in that order; the first one present decides, and
    // the others are ignored.
    if (!command.addAddress.empty()) return AddDevice(command);
    if (command.forget) return ForgetDevice(command);
    if (command.follow) return FollowDevices(command);
    CliSession session(command.json, command.interfaceName);
    if (!session.Discover()) return kExitFailed;
    // Waits waitSeconds so that replies to the search can arrive before the list is taken.
    session.Listen(command.waitSeconds);
    const std::vector<DeviceRecord> records = session.Renderers();
    // Numbers start at 1, as --add and --follow print them.
    for (size_t i = 0; i < records.size(); ++i) {
        PrintLine(stdout, command.json ? DeviceJson(records[i])
                                       : DeviceLine(static_cast<int>(i + 1), records[i],
                                                    session.View().Speaks()));
    }
    return kExitDone;
}

// The video's own text subtitles, when it has some and none is shown.
std::string SubtitleStreamsHint(const MediaPushResult& result, Language language) {
    // No hint when a subtitle is already chosen.
    if (!result.subtitle.empty()) return {};
    std::string streams;
    for (size_t i = 0; i < result.subtitleStreams.size(); ++i) {
        // Only text streams are listed, but each keeps its index among all streams. Example:
        // bitmap, text, text is listed as streams 1 and 2.
        if (!IsTextSubtitle(result.subtitleStreams[i])) continue;
        // The separator follows the language: a comma and a space in English, a full-width comma
        // otherwise.
        if (!streams.empty()) streams += language == Language::English ? ", " : "，";
        streams += SubtitleStreamText(result.subtitleStreams[i], static_cast<int>(i));
    }
    return streams.empty() ? streams : Filled(cli_words::kSubtitleStreams.In(language), {streams});
}

// What the options of push ask of each push.
PushOptions PushOptionsOf(const CommandLine& command) {
    PushOptions options;
    options.relay = ReadRelayStep(command.relay);
    options.headers = command.headers;
    options.subtitle = command.subtitle;
    options.subtitleStream = command.subtitleStream;
    options.noSubtitle = command.noSubtitle;
    options.burnSubtitle = command.burnSubtitle;
    return options;
}

// Several items, a folder, or a playlist file of several: a queue.
bool IsQueue(const std::vector<std::string>& items) {
    // Two or more items always form a queue; a single item forms one when it is a folder, or a
    // playlist file with more than one entry.
    if (items.size() > 1) return true;
    if (items.empty()) return false;
    std::error_code error;
    // The error_code overload does not throw, so a missing path simply counts as no folder.
    if (std::filesystem::is_directory(items.front(), error)) return true;
    return ReadPlaylistFile(items.front()).size() > 1;
}

// push DEVICE A B C…: the queue plays until its end, a line per item;
// Ctrl-C stops it.
int PushQueue(CliSession& session, const DeviceRecord& renderer, const CommandLine& command,
              const PushOptions& options) {
    const Language language = session.View().Speaks();
    std::vector<PushInput> refused;
    // Inputs that cannot be queued are told one by one and skipped; the command fails only when
    // none is left.
    const std::vector<QueueEntry> entries = ReadQueueInput(command.items, &refused);
    for (const PushInput& input : refused) session.View().Tell(input.refusal, input.value);
    if (entries.empty()) return kExitFailed;
    // The file server is started for every queue, whatever its items.
    if (!session.Core().ServeFiles()) {
        session.View().Tell(messages::kFileServerFailed);
        return kExitFailed;
    }
    Session& core = session.Core();
    std::atomic<bool> over{false};
    std::atomic<bool> anyPlayed{false};
    const std::string count = std::to_string(entries.size());
    QueuePlayer player(
        renderer, core.Files(),
        [&core, &renderer, options](const PushMedia& media, const std::atomic<bool>* cancel) {
            // Every item is pushed with the same options, and the player's cancel flag lets Stop
            // cut a push short.
            return core.PushMedia(renderer, media, options, cancel);
        },
        [&](const QueueReport& report) {
            const std::string number = std::to_string(report.position + 1);
            std::string line;
            switch (report.kind) {
                case QueueReport::Kind::Playing:
                    // A single Playing report makes the exit status success, even if later items
                    // fail.
                    anyPlayed = true;
                    line = Filled(cli_words::kQueuePlaying.In(language),
                                  {number, count, report.title});
                    break;
                case QueueReport::Kind::Failed:
                    line = Filled(cli_words::kQueueFailed.In(language),
                                  {number, count, report.title}) +
                           FailureText(report.failure, language, FailedTask::Push);
                    break;
                case QueueReport::Kind::PlainWay:
                    line = std::string(cli_words::kQueuePlainWay.In(language));
                    break;
                case QueueReport::Kind::Ended:
                    line = std::string(cli_words::kQueueEnded.In(language));
                    // Ended and Stopped both end the Wait below.
                    over = true;
                    break;
                case QueueReport::Kind::Stopped:
                    line = std::string(cli_words::kQueueStopped.In(language));
                    over = true;
                    break;
            }
            // line is captured by value because this callback's locals are gone when the posted
            // task runs.
            session.View().PostToUi([&session, line] { session.View().ShowMessage(line); });
        });
    // Entries are appended before Play(0) starts at the first of them.
    player.Edit([&entries](PlayQueue& queue) { queue.Append(entries); });
    session.View().ShowMessage(Filled(cli_words::kQueueOf.In(language), {count}));
    player.Play(0);
    // Wait returns true when it was interrupted rather than ended by over, and only then is the
    // player stopped.
    const bool interrupted =
        session.View().Wait(std::chrono::hours(24 * 365), [&] { return over.load(); });
    if (interrupted) player.Stop();
    // A zero wait lets messages posted by the last reports be shown before returning.
    session.View().Wait(std::chrono::milliseconds(0));
    return anyPlayed ? kExitDone : kExitFailed;
}

int Push(const CommandLine& command) {
    CliSession session(false, command.interfaceName);
    // A queue is decided before any address is read; a single item goes through ReadPushInput
    // instead.
    if (IsQueue(command.items)) {
        int status = kExitFailed;
        const std::optional<DeviceRecord> record =
            session.FindRenderer(command.device, command.waitSeconds, status);
        if (!record) return status;
        return PushQueue(session, *record, command, PushOptionsOf(command));
    }
    const PushInput input = ReadPushInput(command.address);
    // A refused address is told before any renderer search, so bad input costs no waiting.
    if (input.kind == PushInput::Kind::Refused) {
        session.View().Tell(input.refusal, input.value);
        return kExitFailed;
    }
    const bool isFile = input.kind == PushInput::Kind::File;
    int status = kExitFailed;
    const std::optional<DeviceRecord> record =
        session.FindRenderer(command.device, command.waitSeconds, status);
    if (!record) return status;

    // A file, and a subtitle for any address, are served by our file server.
    if ((isFile || !command.subtitle.empty()) && !session.Core().ServeFiles()) {
        session.View().Tell(messages::kFileServerFailed);
        return kExitFailed;
    }
    const PushOptions options = PushOptionsOf(command);
    const MediaPushResult result =
        session.Core().PushMedia(*record, {input.value, isFile, {}}, options);
    if (!result.ok) {
        session.View().ShowFailure(result.failure, FailedTask::Push);
        return kExitFailed;
    }
    const Language language = session.View().Speaks();
    session.View().ShowMessage(PushDoneText(result, language));
    // The hint shows only when the video has text subtitles and none was chosen.
    if (const std::string streams = SubtitleStreamsHint(result, language); !streams.empty())
        session.View().ShowMessage(streams);
    // A burnt subtitle is part of the video, so only a subtitle served separately keeps the
    // process needed.
    const bool subtitleServed = !result.subtitle.empty() && !result.subtitleBurnt;
    // A remote address pushed directly, with no relay and no served subtitle, needs nothing more
    // from this process, so the command exits at once.
    if (!isFile && result.relayToken.empty() && !subtitleServed) return kExitDone;
    // Served from here: the file or the relayed stream lasts until Ctrl-C,
    // and what goes wrong with it meanwhile is said.
    session.View().ShowMessage(
        Filled(cli_words::kServing.In(language), {isFile ? input.value : result.address}));
    std::string problemSaid;
    session.View().Wait(std::chrono::hours(24 * 365), [&] {
        // The relay's last problem is checked on each predicate call, and a problem is shown again
        // only when it differs from the one shown last.
        const std::string problem = session.Core().Relay().LastProblem(result.relayToken);
        if (!problem.empty() && problem != problemSaid) {
            problemSaid = problem;
            session.View().ShowMessage(RelayProblemText(problem, language));
        }
        return false;
    });
    return kExitDone;
}

int NowPlaying(const CommandLine& command) {
    CliSession session(false, command.interfaceName);
    int status = kExitFailed;
    const std::optional<DeviceRecord> record =
        session.FindRenderer(command.device, command.waitSeconds, status);
    if (!record) return status;
    // An empty answer prints nothing, and the exit status is still done.
    const std::string playing = FetchCurrentMedia(*record);
    if (!playing.empty()) PrintLine(stdout, DisplayableTitle(playing));
    return kExitDone;
}

int Sniff(const CommandLine& command) {
    CliSession session(command.json, command.interfaceName);
    Session& core = session.Core();
    // Searches are answered through the SSDP engine, so it runs too.
    if (!session.Discover()) return kExitFailed;
    // --forward DEVICE: found before our own renderer is there to be found.
    // This machine's own renderers are not listed: forwarding to one could
    // loop.
    std::optional<DeviceRecord> target;
    std::string targetName;
    if (!command.device.empty()) {
        // A false result from Listen ends the command as failed before sniffing starts.
        if (!session.Listen(command.waitSeconds, command.device)) return kExitFailed;
        int status = kExitFailed;
        target = session.Resolve(command.device, status);
        if (!target) return status;
        // The name shown is computed against all listed renderers.
        targetName = DistinctName(*target, session.Renderers());
    }
    // A history that cannot be opened is told but does not stop the command; sniffing goes on
    // without it.
    if (!core.OpenCaptureHistory(DefaultCaptureHistoryPath())) {
        session.View().Tell(messages::kHistoryUnavailable,
                            core.History().Problem(session.View().Speaks()));
    }
    // A failure of StartSniffing is told as the file server failing.
    if (!core.StartSniffing()) {
        session.View().Tell(messages::kFileServerFailed);
        return kExitFailed;
    }
    if (target) {
        PushOptions options;
        options.relay = ReadRelayStep(command.relay);
        options.headers = command.headers;
        // Every forwarded capture is pushed with the same relay and headers; the string argument
        // of the callback is ignored.
        core.StartForwarding(*target, [options](const std::string&) { return options; });
        session.View().ShowMessage(
            Filled(cli_words::kForwardingTo.In(session.View().Speaks()), {targetName}));
    }
    if (command.play) {
        PlayerOptions options;
        // Video plays only when it is not turned off and a graphical display exists; otherwise
        // sound only, and the message says which.
        options.video = !command.noVideo && HasGraphicalDisplay();
        core.StartPlayingHere(options);
        core.Here()->Player().SetSpeed(command.speed);
        session.View().ShowMessage(
            std::string((options.video ? cli_words::kPlayingHere : cli_words::kPlayingHereSound)
                            .In(session.View().Speaks())));
    }
    session.View().ShowMessage(
        Filled(cli_words::kSniffing.In(session.View().Speaks()),
               {std::string(renderer::kFriendlyName), std::to_string(core.SniffingPort())}));
    // With no predicate, only an interruption ends sniffing.
    session.View().Wait(std::chrono::hours(24 * 365));
    core.StopSniffing();  // answered captures are already printed or queued
    // Sniffing stops before forwarding and local playback, so no new capture reaches them while
    // they stop.
    core.StopForwarding();
    core.StopPlayingHere();
    session.View().Wait(std::chrono::milliseconds(0));
    return kExitDone;
}

// captures --check: each capture's address (its real one inside a wrapped
// one) checked, a few at once, and kept with it.
void CheckCaptures(std::vector<CaptureRecord>& records, CaptureHistory& history,
                   const std::vector<std::string>& headers) {
    // At most four threads run at once; fewer when there are fewer records, and none for an empty
    // list.
    constexpr size_t kAtOnce = 4;
    std::atomic<size_t> next{0};
    std::vector<std::thread> checkers;
    for (size_t i = 0; i < std::min(kAtOnce, records.size()); ++i) {
        checkers.emplace_back([&] {
            // Each thread claims the next index with an atomic increment, so each record is taken
            // by one thread only; a thread ends once the counter passes the end.
            for (size_t at; (at = next++) < records.size();) {
                CaptureRecord& record = records[at];
                // A wrapped capture is checked by its inner address; a capture with no address is
                // skipped and keeps its current check.
                const std::string& address = record.innerUrl.empty() ? record.url : record.innerUrl;
                if (address.empty()) continue;
                record.check = CheckAddress(address, headers, record.userAgent);
                // The result is stored both in the record, for the listing, and in the history.
                history.SetCheck(record.number, record.check);
            }
        });
    }
    for (std::thread& checker : checkers) checker.join();
}

// captures [--json] [--limit N] [--check]: the history, oldest first.
int Captures(const CommandLine& command) {
    // No session is built here, so no discovery runs; errors go to stderr in the locale's
    // language.
    CaptureHistory history;
    if (!history.Open(DefaultCaptureHistoryPath())) {
        PrintLine(stderr, messages::kHistoryUnavailable.With(history.Problem(LocaleLanguage()),
                                                             LocaleLanguage()));
        return kExitFailed;
    }
    const std::string noAddress(cli_words::kNoAddress.In(LocaleLanguage()));
    std::vector<CaptureRecord> records = history.Load(command.limit);
    if (command.check) CheckCaptures(records, history, command.headers);
    for (const CaptureRecord& record : records) {
        if (command.json) {
            PrintLine(stdout, CaptureJson(record));
            continue;
        }
        // Each text line holds the number, local time, source, title (with its separator only when
        // there is a title), then the address or the no-address word, and then the extras; each
        // free text passes through DisplayableTitle.
        std::string line = std::to_string(record.number) + "  " + CaptureTimeText(record.timeMs) +
                           "  " + DisplayableTitle(record.source) + "  " +
                           DisplayableTitle(record.title) + (record.title.empty() ? "" : "  ") +
                           (record.url.empty() ? noAddress : DisplayableTitle(record.url)) +
                           CaptureExtrasText(record, LocaleLanguage());
        if (command.check)
            line += "  " + DisplayableTitle(AddressCheckText(record.check, LocaleLanguage()));
        PrintLine(stdout, line);
    }
    return kExitDone;
}

// doctor: the diagnosis on its own thread, so that Ctrl-C ends it at once.
int Doctor(const CommandLine& command) {
    // waitSeconds may be fractional; for example 2.5 gives 2500 ms.
    const auto wait = std::chrono::milliseconds(static_cast<long long>(command.waitSeconds * 1000));
    // The diagnosis searches and listens through discovery, as the window's does.
    CliSession session(false, command.interfaceName);
    // The result of Discover is not checked; the diagnosis runs and reports in either case.
    session.Discover();
    DiagnosisOptions options = session.Core().DiagnosisFor(wait);
    options.language = session.View().Speaks();
    PrintLine(stderr, Filled(cli_words::kDiagnosing.In(session.View().Speaks()),
                             {SecondsText(command.waitSeconds)}));
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    DiagnosisReport report;
    std::thread diagnosis([&] {
        report = RunDiagnosis(options, &cancel);
        finished = true;
    });
    // The wait lasts at most an hour; stopped is true only when it was interrupted rather than
    // ended by finished.
    const bool stopped =
        session.View().Wait(std::chrono::hours(1), [&finished] { return finished.load(); });
    // cancel is set only on an interruption, and the join comes before report is read, so the
    // thread's write to it is complete.
    cancel = stopped;
    diagnosis.join();
    // An interrupted diagnosis prints nothing.
    if (stopped) return kExitFailed;
    if (command.json) {
        PrintLine(stdout, ReportJson(report, true));
    } else {
        std::fputs(ReportText(report, options.language).c_str(), stdout);
    }
    // Success means that at least one renderer was listed.
    return report.ListedRenderers() > 0 ? kExitDone : kExitFailed;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& arguments) {
    // A parse error prints a reason and a help hint to stderr and exits with kExitUsage; nothing
    // else runs.
    const ParsedCommandLine parsed = ParseCommandLine(arguments);
    if (!parsed.command) {
        PrintLine(stderr, "vantrel: " + parsed.ErrorText(LocaleLanguage()));
        PrintLine(stderr, std::string(cli_words::kTryHelp.In(LocaleLanguage())));
        return kExitUsage;
    }
    const CommandLine& command = *parsed.command;
    using Command = CommandLine::Command;
    // Help and Version are answered before BlockStopSignals and start no threads.
    switch (command.command) {
        case Command::Help:
            std::fputs(UsageText(LocaleLanguage()).c_str(), stdout);
            return kExitDone;
        case Command::Version:
            PrintLine(stdout, kVersion);
            return kExitDone;
        default:
            break;
    }
    BlockStopSignals();  // before any thread starts
    switch (command.command) {
        case Command::Devices:
            return Devices(command);
        case Command::Push:
            return Push(command);
        case Command::NowPlaying:
            return NowPlaying(command);
        case Command::Sniff:
            return Sniff(command);
        case Command::Status:
            return PlaybackStatus(command);
        case Command::Captures:
            return Captures(command);
        case Command::Doctor:
            return Doctor(command);
        case Command::Record:
            return RecordCommand(command);
        case Command::Play:
        case Command::Pause:
        case Command::Stop:
        case Command::Seek:
        case Command::Volume:
            return PlaybackControl(command);
        // Any command without a handler here is a usage error.
        default:
            return kExitUsage;
    }
}

}  // namespace vantrel
