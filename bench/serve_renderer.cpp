// Runs the emulated renderer alone, for load measurements (bench/renderer_wrk.sh).
// Prints "ready PORT" and serves until standard input closes.
#include <atomic>
#include <cstdio>
#include <iostream>
#include <string>

#include "renderer/emulated_renderer.h"

int main() {
    vantrel::EmulatedRenderer renderer;
    std::atomic<long> captures{0};
    if (!renderer.Start("Quorlen",
                        [&captures](const vantrel::CapturedCast&) {
                            ++captures;
                            return true;
                        })) {
        std::fprintf(stderr, "serve_renderer: no free port from 18889\n");
        return 1;
    }
    std::printf("ready %d\n", renderer.Port());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    renderer.Stop();
    return 0;
}
