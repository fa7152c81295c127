// Client side of the serial link: one tty, one request/reply exchange at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device/emulator/wire.h"

namespace norfell {

// Codes of the link itself.
constexpr int kPortError = 100;   // the port cannot be opened
constexpr int kWriteFail = 101;   // the request could not be sent
constexpr int kReadFail = 102;    // no (valid) reply within the time-out
constexpr int kDefaultTimeout = 30;  // seconds, for a time-out argument below 1

struct Reply {
    int32_t rc = 0;
    uint8_t last = 0;
    std::string outputs;                                   // after the 5-byte head
    std::vector<std::pair<uintptr_t, std::string>> records;  // stream records, in order
};

class SerialTransport {
public:
    // Opens "PATH[@BAUD]" raw 8N1; nullptr with *err set when that fails.
    static std::unique_ptr<SerialTransport> open(const std::string& endpoint, std::string* err);
    ~SerialTransport();
    SerialTransport(const SerialTransport&) = delete;
    SerialTransport& operator=(const SerialTransport&) = delete;

    // Sends one request and waits for its reply, at most `timeoutSeconds` from sending and
    // from each stream record received. 0, or kWriteFail / kReadFail.
    int exchange(uint8_t cmd, const std::string& request, int timeoutSeconds, Reply* reply);

private:
    explicit SerialTransport(int fd) : fd_(fd) {}
    int fd_;
    uint8_t seq_ = 0;
    wire::FrameReader reader_;
};

}  // namespace norfell
