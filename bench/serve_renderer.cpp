// Runs the emulated renderer alone, for load measurements (bench/renderer_wrk.sh).
// Prints "ready PORT" and serves until standard input closes.
#include <atomic>
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/app_server.h"
#include "platform/synced_text.h"
#include "renderer/renderer_endpoints.h"

int main() {
    vantrel::AppServer server;
    vantrel::CaptureRoutine captureNotifier;
    std::string friendlyName;
    std::atomic<int> port{0};
    vantrel::SyncedText hostPort;
    hostPort.Set("127.0.0.1:18889");
    vantrel::RendererSession session;
    vantrel::EventPublisher events;
    const vantrel::RendererFields fields{server,   captureNotifier, friendlyName, port,
                                         hostPort, session,         events};
    std::atomic<long> captures{0};
    if (!vantrel::StartRenderer(
            fields, "Quorlen",
            [&captures](const std::string&, const std::string&) { ++captures; })) {
        std::fprintf(stderr, "serve_renderer: no free port from 18889\n");
        return 1;
    }
    std::printf("ready %d\n", port.load());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    server.Stop();
    return 0;
}
