// Simulated DLNA renderers as a program of their own, to run on another host
// of a test network:
//   fake_renderer [--count N] [--name NAME] [--uuid-prefix PREFIX] [--announce ADDRESS]
//                 [--honour-mx yes] [--location-host HOST] [--router yes]
// Prints "ready PORT" once it answers searches, then "answer I NS" each time
// device I's answer to a search was sent (NS: steady clock, nanoseconds), and
// runs until standard input closes.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>

#include "helpers/fake_renderer.h"

int main(int argc, char** argv) {
    vantrel::testing::FakeRenderer::Options options;
    std::string announceFrom;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--count") {
            options.count = std::stoi(argv[i + 1]);
        } else if (flag == "--name") {
            options.name = argv[i + 1];
        } else if (flag == "--uuid-prefix") {
            options.uuidPrefix = argv[i + 1];
        } else if (flag == "--honour-mx") {
            options.honourMx = std::string(argv[i + 1]) == "yes";
        } else if (flag == "--location-host") {
            options.locationHost = argv[i + 1];
        } else if (flag == "--router") {
            options.renderer = std::string(argv[i + 1]) != "yes";
        } else if (flag == "--announce") {
            announceFrom = argv[i + 1];
        } else {
            std::fprintf(stderr, "fake_renderer: unknown option %s\n", flag.c_str());
            return 2;
        }
    }
    std::mutex output;
    options.onAnswer = [&output](int i, std::chrono::steady_clock::time_point sent) {
        const auto ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(sent.time_since_epoch()).count();
        std::lock_guard lock(output);
        std::printf("answer %d %lld\n", i, static_cast<long long>(ns));
        std::fflush(stdout);
    };
    vantrel::testing::FakeRenderer renderer(options);
    if (!renderer.Ready()) {
        std::fprintf(stderr, "fake_renderer: cannot start\n");
        return 1;
    }
    if (!announceFrom.empty()) renderer.Announce(announceFrom);
    {
        std::lock_guard lock(output);
        std::printf("ready %d\n", renderer.HttpPort());
        std::fflush(stdout);
    }
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
