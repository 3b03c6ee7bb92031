#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "media/stream_recorder.h"
#include "platform/child_program.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// A disk that fills up ends the recording as such, with ffmpeg's words;
// and a device named as the output is written to, never deleted.
TEST(StreamRecorderTest, AFullDiskEndsTheRecordingAndNoDeviceIsDeleted) {
    const fs::path source =
        fs::temp_directory_path() / ("vantrel-full-" + std::to_string(::getpid()) + ".ts");
    ProgramLimits limits;
    limits.timeout = std::chrono::seconds(60);
    ASSERT_EQ(RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                          "testsrc2=size=160x120:rate=25:duration=2", "-c:v", "libx264", "-preset",
                          "ultrafast", source.string()},
                         limits)
                  .exitStatus,
              0);
    RecordingJob job;
    job.input = source.string();
    job.outputPath = "/dev/full";
    job.mpegTs = true;
    const RecordingResult result = RecordStream(job, job.outputPath, nullptr, {});
    EXPECT_EQ(result.end, RecordingResult::End::DiskFull) << result.problem;
    EXPECT_EQ(result.problem, "No space left on device");
    EXPECT_TRUE(result.path.empty());
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    fs::remove(source);
}

}  // namespace
}  // namespace vantrel
