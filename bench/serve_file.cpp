// Serves one file at "/1" with the program's file server, for the throughput
// benchmark in bench/file_server.sh. Usage: serve_file PORT PATH
// Runs until standard input closes.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/app_server.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: serve_file PORT PATH\n");
        return 2;
    }
    const std::string path = argv[2];
    vantrel::AppServer server;
    server.Route("/1", [&path](const vantrel::ServerRequest&, vantrel::ServerResponse& response) {
        return response.SendFile(path);
    });
    if (!server.Start(std::atoi(argv[1]))) {
        std::fprintf(stderr, "serve_file: cannot listen on port %s\n", argv[1]);
        return 1;
    }
    std::printf("ready %d\n", server.Port());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    server.Stop();
    return 0;
}
