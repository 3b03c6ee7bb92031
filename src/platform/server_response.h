#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/unique_fd.h"

namespace vantrel {

// What a route handler answers. The handler fills it; the server sends it
// after the handler has returned (a file is streamed from its descriptor).
class ServerResponse {
public:
    using Headers = std::vector<std::pair<std::string, std::string>>;

    void SetStatus(int status) { status_ = status; }
    // Sets a header, replacing an earlier one of the same name (any case).
    void SetHeader(std::string_view name, std::string_view value);
    void WriteText(std::string_view text) { body_.append(text); }
    void WriteData(std::string_view bytes) { body_.append(bytes); }
    // Answers with the file at `path`. False, and nothing is sent, for an
    // empty path or one that is not a readable regular file. The file is
    // opened now, so a later rename or delete does not change the answer.
    bool SendFile(const std::string& path);

    // Answers with bytes made while they are sent: `read` fills the buffer
    // and returns how many bytes it wrote (blocking until some are ready),
    // kStreamEnd at the end or kStreamFailed to drop the connection. `size`
    // is the length when known, else -1 (sent chunked, or until close). Only
    // servers started with ServerThreading::PerConnection may block in it.
    // `read` is destroyed when the connection ends, on the server's thread.
    using StreamReader = std::function<long(char* buffer, size_t capacity)>;
    static constexpr long kStreamEnd = -1;
    static constexpr long kStreamFailed = -2;
    void SendStream(StreamReader read, int64_t size = -1) {
        stream_ = std::move(read);
        streamSize_ = size;
    }
    bool HasStream() const { return static_cast<bool>(stream_); }
    StreamReader TakeStream() { return std::move(stream_); }
    int64_t StreamSize() const { return streamSize_; }

    int Status() const { return status_; }
    bool StatusWasSet() const { return status_ != 0; }
    const Headers& GetHeaders() const { return headers_; }
    const std::string& Body() const { return body_; }
    bool HasFile() const { return file_.Valid(); }
    uint64_t FileSize() const { return fileSize_; }
    const std::string& FilePath() const { return filePath_; }
    UniqueFd TakeFile() { return std::move(file_); }

private:
    int status_ = 0;
    Headers headers_;
    std::string body_;
    UniqueFd file_;
    uint64_t fileSize_ = 0;
    std::string filePath_;
    StreamReader stream_;
    int64_t streamSize_ = -1;
};

}  // namespace vantrel
