/*
 * Plain HTTP/1.1 client pieces for tests: ConnectLoopback opens the socket, Request builds the
 * bytes, and Exchange sends them, reads until the server closes, and then splits the head into a
 * status and lower-cased headers. Nothing is parsed until the connection ends, so a server that
 * keeps the connection open makes the caller wait for the ten-second poll.
 */
#include "helpers/raw_http.h"

#include "helpers/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>

namespace vantrel::testing {

UniqueFd ConnectLoopback(int port, const char* source) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address = Ipv4SocketAddress(INADDR_LOOPBACK, port);
    if (fd.Valid() && source) {
        sockaddr_in local = Ipv4SocketAddress(INADDR_ANY, 0);
        if (::inet_pton(AF_INET, source, &local.sin_addr) != 1 ||
            ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
            return UniqueFd();
    }
    if (!fd.Valid() ||
        ::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        return UniqueFd();
    }
    return fd;
}

std::string Request(std::string_view method, std::string_view target, std::string_view extraHeaders,
                    std::string_view body) {
    std::string request;
    request.append(method).append(" ").append(target).append(" HTTP/1.1\r\n");
    request.append("Host: 127.0.0.1\r\nConnection: close\r\n");
    // Extra headers go in verbatim, so each must end with CRLF; Content-Length is added only for a
    // non-empty body.
    request.append(extraHeaders);
    if (!body.empty()) request.append("Content-Length: " + std::to_string(body.size()) + "\r\n");
    request.append("\r\n").append(body);
    return request;
}

RawResponse Exchange(int port, std::string_view request, size_t* bodySink, const char* source) {
    RawResponse response;
    UniqueFd fd = ConnectLoopback(port, source);
    if (!fd.Valid()) return response;
    for (size_t sent = 0; sent < request.size();) {
        const ssize_t n =
            ::send(fd.Get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return response;
        sent += static_cast<size_t>(n);
    }

    std::string head;
    size_t headEnd = std::string::npos;
    std::string buffer(64 * 1024, '\0');
    for (;;) {
        pollfd waiter{fd.Get(), POLLIN, 0};
        if (::poll(&waiter, 1, 10000) <= 0) break;  // a test server never stalls this long
        const ssize_t n = ::recv(fd.Get(), buffer.data(), buffer.size(), 0);
        if (n <= 0) break;
        if (headEnd == std::string::npos) {
            head.append(buffer.data(), static_cast<size_t>(n));
            headEnd = head.find("\r\n\r\n");
            // Bytes read past the blank line in the same chunk are the start of the body, and the
            // head keeps only what came before the terminator.
            if (headEnd != std::string::npos) {
                const std::string rest = head.substr(headEnd + 4);
                head.resize(headEnd);
                if (bodySink) {
                    *bodySink += rest.size();
                } else {
                    response.body += rest;
                }
            }
        } else if (bodySink) {
            *bodySink += static_cast<size_t>(n);
        } else {
            response.body.append(buffer.data(), static_cast<size_t>(n));
        }
    }
    // No blank line ever arrived, so the status stays 0 and the headers stay empty.
    if (headEnd == std::string::npos) return response;

    size_t lineStart = 0;
    bool first = true;
    // After the resize the last header line has no CRLF, so it is taken up to the end; lineStart
    // then passes the size and the loop stops.
    while (lineStart <= head.size()) {
        size_t lineEnd = head.find("\r\n", lineStart);
        if (lineEnd == std::string::npos) lineEnd = head.size();
        const std::string line = head.substr(lineStart, lineEnd - lineStart);
        if (first) {
            if (line.rfind("HTTP/1.", 0) == 0 && line.size() >= 12) {
                // Characters 9 to 11 hold the code: "HTTP/1.1 200 OK" gives 200.
                response.status = std::stoi(line.substr(9, 3));
            }
            first = false;
        } else if (const size_t colon = line.find(':'); colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            // Only leading spaces are dropped from a value, and a repeated header keeps its last
            // value.
            response.headers[name] = value;
        }
        lineStart = lineEnd + 2;
    }
    return response;
}

}  // namespace vantrel::testing
