#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/child_program.h"

namespace vantrel::testing {

// ffmpeg's arguments for an HLS VOD at `playlist`: `seconds` of a test
// picture of `size` in H.264 (a keyframe a second) with a tone in AAC,
// segments of `segmentSeconds`; `extra` goes before the output (encryption,
// a bit rate).
inline std::vector<std::string> HlsVodArguments(const std::string& playlist, int seconds,
                                                int segmentSeconds = 2,
                                                const std::string& size = "320x240",
                                                const std::vector<std::string>& extra = {}) {
    const std::string length = std::to_string(seconds);
    std::vector<std::string> argv = {"ffmpeg",
                                     "-v",
                                     "error",
                                     "-y",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "testsrc2=size=" + size + ":rate=25:duration=" + length,
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "sine=duration=" + length,
                                     "-c:v",
                                     "libx264",
                                     "-preset",
                                     "ultrafast",
                                     "-g",
                                     "25",
                                     "-c:a",
                                     "aac",
                                     "-f",
                                     "hls",
                                     "-hls_time",
                                     std::to_string(segmentSeconds),
                                     "-hls_list_size",
                                     "0",
                                     "-hls_playlist_type",
                                     "vod"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(playlist);
    return argv;
}

// ffmpeg's arguments for a live HLS stream written in real time at
// `playlist`: one-second segments, the last four listed, older ones deleted.
inline std::vector<std::string> LiveHlsArguments(const std::string& playlist) {
    return {"ffmpeg",
            "-v",
            "error",
            "-re",
            "-f",
            "lavfi",
            "-i",
            "testsrc2=size=320x240:rate=25",
            "-f",
            "lavfi",
            "-i",
            "sine",
            "-c:v",
            "libx264",
            "-preset",
            "ultrafast",
            "-g",
            "25",
            "-c:a",
            "aac",
            "-f",
            "hls",
            "-hls_time",
            "1",
            "-hls_list_size",
            "4",
            "-hls_flags",
            "delete_segments",
            playlist};
}

// Runs ffmpeg as `argv` says, within a few minutes; true when it made it
// (its errors on standard error otherwise).
inline bool MakeMedia(const std::vector<std::string>& argv) {
    ProgramLimits limits;
    limits.timeout = std::chrono::minutes(5);
    const ProgramResult made = RunProgram(argv, limits);
    if (made.end != ProgramResult::End::Exited || made.exitStatus != 0)
        std::fprintf(stderr, "%s\n", made.errors.c_str());
    return made.end == ProgramResult::End::Exited && made.exitStatus == 0;
}

}  // namespace vantrel::testing
