/*
 * Opens a serial tty and runs one framed request/reply exchange on it at a time. exchange stamps
 * each request with the next value of a one-byte sequence counter and clears stale input. It
 * writes the frame, then reads frames until the reply carrying that sequence number and the
 * request's command with the reply flag arrives. Stream records met on the way are collected in
 * order, and each one restarts the time-out. The sequence counter and the frame reader persist
 * across exchanges on the same transport.
 */
#include "device/norfell/serialtransport.h"

#include <termios.h>
#include <unistd.h>

namespace norfell {

std::unique_ptr<SerialTransport> SerialTransport::open(const std::string& endpoint, std::string* err) {
    std::string path;
    int baud = 0;
    if (!wire::parseSerialEndpoint(endpoint, &path, &baud)) {
        *err = "malformed serial endpoint: " + endpoint;
        return nullptr;
    }
    // A negative descriptor means the tty did not open; *err is not set here in that case.
    int fd = wire::openTty(path, baud, err);
    if (fd < 0) return nullptr;
    return std::unique_ptr<SerialTransport>(new SerialTransport(fd));
}

SerialTransport::~SerialTransport() { ::close(fd_); }

int SerialTransport::exchange(uint8_t cmd, const std::string& request, int timeoutSeconds,
                              Reply* reply) {
    // A time-out of 0 becomes kDefaultTimeout, so span = 30 * 1000 = 30000 ms.
    if (timeoutSeconds < 1) timeoutSeconds = kDefaultTimeout;
    const long long span = static_cast<long long>(timeoutSeconds) * 1000;
    // seq_ is uint8_t and pre-incremented: the first exchange uses 1, and 255 is followed by 0.
    const uint8_t seq = ++seq_;
    wire::Frame req{seq, cmd, request};
    std::string bytes = wire::encode(req);
    // An empty encoding is reported as a send failure and nothing is written.
    if (bytes.empty()) return kWriteFail;

    // Whatever is still in the line belongs to an earlier exchange.
    tcflush(fd_, TCIFLUSH);
    // A partial frame left in the reader from an earlier exchange must not join the new bytes.
    reader_.clear();
    long long deadline = wire::nowMs() + span;
    switch (wire::writeAll(fd_, bytes, deadline)) {
    case wire::Io::Ok:
        break;
    case wire::Io::HungUp:
        // HungUp maps to 102, the "other end hung up" case of the read failure code.
        return kReadFail;  // nobody at the other end: the device does not answer
    default:
        return kWriteFail;
    }

    *reply = Reply();
    const uint8_t replyCmd = static_cast<uint8_t>(cmd | wire::kReplyFlag);
    for (;;) {
        // Any read result other than Ok ends the exchange; records already gathered stay in
        // *reply.
        if (wire::readSome(fd_, reader_, deadline) != wire::Io::Ok) return kReadFail;
        wire::Frame f;
        while (reader_.next(&f)) {
            if (f.seq != seq) continue;  // late answer to an earlier request
            if (f.cmd == wire::kRecord) {
                wire::Reader r(f.payload);
                // The first 4 payload bytes are the record's sequence number; r.ok() guarantees
                // they exist before substr(4).
                uintptr_t no = r.u32();
                if (!r.ok()) return kReadFail;
                reply->records.emplace_back(no, f.payload.substr(4));
                deadline = wire::nowMs() + span;  // the device is still talking
            } else if (f.cmd == wire::kNak) {
                return kReadFail;
            } else if (f.cmd == replyCmd) {
                wire::Reader r(f.payload);
                // rc (4 bytes) and last (1 byte) form the reply head; outputs are the bytes after
                // it.
                reply->rc = r.i32();
                reply->last = r.u8();
                if (!r.ok()) return kReadFail;
                reply->outputs = f.payload.substr(wire::kReplyHead);
                return 0;
            }
        }
    }
}

}  // namespace norfell
