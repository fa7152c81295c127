/*
 * Turns each request frame from the serial link into the frames that answer it, and runs the loop
 * that reads requests from a port and writes those answers back. answer checks the payload size
 * against the command's table entry, decodes the arguments with a wire::Reader, calls the matching
 * emu::Device method and packs its output with a wire::Writer. Records the device streams while it
 * works are collected and sent ahead of the reply. run owns the port: it feeds bytes into a
 * FrameReader, hands each complete request to answer, and encodes and writes every returned frame
 * in order.
 */
#include "tools/taxbox/serve.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <utility>

namespace serve {

namespace {

// Deadline for writing one encoded frame; when nobody takes it within 5 s, run gives up on the
// rest of that answer.
constexpr long long kWriteTimeoutMs = 5000;

// A NAK keeps the request's sequence number and carries the rejected command as its single payload
// byte, so the other side can match it to what it sent.
std::vector<wire::Frame> nak(const wire::Frame& request) {
    return {wire::Frame{request.seq, wire::kNak, std::string(1, static_cast<char>(request.cmd))}};
}

}  // namespace

// The device is never called when the table has no entry for the command or the payload size falls
// outside [requestMin, requestMax]; otherwise it is called for this request only through the one
// switch branch.
std::vector<wire::Frame> answer(emu::Device& dev, const wire::Frame& request) {
    // The table entry gives the command's name, the accepted request payload sizes and the exact
    // size the reply output must have.
    const wire::OpInfo* info = wire::opInfo(request.cmd);
    if (!info || request.payload.size() < info->requestMin || request.payload.size() > info->requestMax)
        return nak(request);
    wire::Reader in(request.payload);
    wire::Writer out;
    // Records the device streams through `emit`; they are held here and only become frames once
    // the call has succeeded.
    std::vector<std::pair<uintptr_t, emu::Bytes>> records;
    emu::Emit emit = [&records](uintptr_t seq, const emu::Bytes& r) { records.emplace_back(seq, r); };
    // A variable input: its length, then the bytes when the length is the accepted one.
    auto sized = [&](int32_t length, int32_t accepted, uint8_t* buf) {
        std::memset(buf, 0, static_cast<size_t>(accepted));
        if (length == accepted) in.raw(buf, static_cast<size_t>(accepted));
        return in.ok() && in.left() == 0;
    };
    // Device status; 0 is success, and any other value goes back in the reply with no output
    // bytes.
    int rc = 0;
    switch (request.cmd) {
    case wire::kHello:
        // A peer speaking another protocol version gets a NAK, not a reply with a failure code.
        if (in.u8() != wire::kVersion) return nak(request);
        out.u8(wire::kVersion);
        break;
    case wire::kGetTaxEquipmentInfo: {
        uint8_t b[emu::kFactorySize];
        if ((rc = dev.factoryInfo(b)) == 0) out.raw(b, sizeof b);
        break;
    }
    case wire::kGetUserInfo: {
        uint8_t b[emu::kUserSize];
        if ((rc = dev.userInfo(b)) == 0) out.raw(b, sizeof b);
        break;
    }
    case wire::kGetTaxInfo: {
        uint8_t n = 0, b[emu::kTaxInfoSize];
        if ((rc = dev.taxInfo(&n, b)) == 0) out.raw(b, sizeof b).u8(n);
        break;
    }
    case wire::kGetTaxEquipmentDate: {
        uint8_t b[8];
        if ((rc = dev.dateTime(b)) == 0) out.raw(b, sizeof b);
        break;
    }
    case wire::kGetTaxEquipmentStatus: {
        uint8_t s = 0;
        if ((rc = dev.status(&s)) == 0) out.u8(s);
        break;
    }
    case wire::kGetCurrentInvoiceNum: {
        uint32_t n = 0;
        if ((rc = dev.currentNumber(&n)) == 0) out.u32(n);
        break;
    }
    case wire::kGetInvoiceCode: {
        uint8_t b[12];
        if ((rc = dev.invoiceCode(b)) == 0) out.raw(b, sizeof b);
        break;
    }
    case wire::kGetBillID: {
        uint16_t n = 0;
        uint8_t b[emu::kBillIdSize];
        if ((rc = dev.billIds(&n, b)) == 0) out.u16(n).raw(b, sizeof b);
        break;
    }
    case wire::kGetDeclareCycMedia: {
        uint8_t c = 0, m = 0;
        if ((rc = dev.declareCycMedia(&c, &m)) == 0) out.u8(c).u8(m);
        break;
    }
    case wire::kSelfCheck: {
        int32_t r[8];
        if ((rc = dev.selfCheck(r)) == 0)
            for (int32_t v : r) out.i32(v);
        break;
    }
    case wire::kMakeoutInvoice:
    case wire::kCancelInvoice: {
        // A refund carries the number of the refunded invoice before the invoice bytes; for an
        // issue nothing precedes them.
        uint32_t refunded = request.cmd == wire::kCancelInvoice ? in.u32() : 0;
        uint8_t inv[emu::kInvoiceSize], res[emu::kResultSize];
        in.raw(inv, sizeof inv);
        rc = request.cmd == wire::kCancelInvoice ? dev.refundInvoice(refunded, inv, res)
                                                 : dev.makeInvoice(inv, res);
        if (rc == 0) out.raw(res, sizeof res);
        break;
    }
    case wire::kDisuseInvoice:
        rc = dev.voidInvoice(in.u32());
        break;
    case wire::kDispenseInvoice:
    case wire::kDispenseInvoiceByid:
    case wire::kDispenseInvoiceToStorage: {
        uint8_t roll[emu::kRollSize];
        if (request.cmd == wire::kDispenseInvoice) {
            rc = dev.dispense(roll);
        } else if (request.cmd == wire::kDispenseInvoiceToStorage) {
            rc = dev.dispenseToStorage(roll);
        } else {
            // The first bound is read into a variable before the call because the order in which
            // function arguments are evaluated is unspecified, and reading both inside the call
            // could swap them; the other range commands below do the same.
            uint32_t first = in.u32();
            rc = dev.dispenseById(roll, first, in.u32());
        }
        if (rc == 0) out.raw(roll, sizeof roll);
        break;
    }
    case wire::kBuyInvoice: {
        int32_t length = in.i32();
        uint8_t data[wire::kPurchaseLength];
        if (!sized(length, wire::kPurchaseLength, data)) return nak(request);
        rc = dev.buyInvoice(data, length);
        break;
    }
    case wire::kGetInvoiceByNum: {
        uint32_t first = in.u32();
        rc = dev.invoicesByNumber(first, in.u32(), emit);
        break;
    }
    case wire::kGetInvoiceByDate: {
        int32_t from = in.i32();
        rc = dev.invoicesByDate(from, in.i32(), emit);
        break;
    }
    case wire::kGetInvoiceData: {
        int32_t date = in.i32();
        // One day's invoices: the same date is passed as both ends of the range.
        rc = dev.invoicesByDate(date, date, emit);
        break;
    }
    case wire::kGetDayTradeData: {
        int32_t from = in.i32();
        rc = dev.dayTrade(from, in.i32(), emit);
        break;
    }
    case wire::kGetInvoiceGatherData: {
        uint8_t b[emu::kGatherSize];
        if ((rc = dev.rollSummary(in.u32(), b)) == 0) out.raw(b, sizeof b);
        break;
    }
    case wire::kGetDispensedInvoice:
        rc = dev.dispensedRolls(emit);
        break;
    case wire::kInvoiceDetailIntimeUp: {
        uint32_t first = in.u32();
        rc = dev.detailsByNumber(first, in.u32(), emit);
        break;
    }
    case wire::kInvoiceUseInfoToUSB: {
        int32_t from = in.i32();
        rc = dev.netInvoiceUse(from, in.i32(), emit);
        break;
    }
    case wire::kDecDayTradeDataToUSB:
        rc = dev.netDayTrade(in.i32(), emit);
        break;
    case wire::kDecInvoiceDetailToUSB: {
        uint32_t count = 0;
        if ((rc = dev.netDetails(in.i32(), &count, emit)) == 0) out.u32(count);
        break;
    }
    case wire::kWriteDeclareDataToUSB: {
        uint8_t b[260];
        if ((rc = dev.netSummary(in.i32(), b)) == 0) out.raw(b, sizeof b);
        break;
    }
    case wire::kGetDeclareData: {
        uint8_t b[emu::kDeclareSize];
        if ((rc = dev.declareData(in.i32(), b)) == 0) out.raw(b, sizeof b);
        break;
    }
    case wire::kWriteDeclareData:
        rc = dev.writeDeclare(in.i32());
        break;
    case wire::kResumeWriteCard:
        rc = dev.resumeWrite();
        break;
    case wire::kCancelWriteCard:
        rc = dev.cancelWrite();
        break;
    case wire::kGetSuperviseData:
        rc = dev.superviseFromCard();
        break;
    case wire::kGetSuperviseDataFromUSB: {
        // Holds the 4-byte little-endian length as received, then the monitoring data; the device
        // gets the whole buffer, length prefix included.
        uint8_t buf[4 + wire::kMonitorLength];
        in.raw(buf, 4);
        if (!sized(static_cast<int32_t>(emu::getLE32(buf)), wire::kMonitorLength, buf + 4))
            return nak(request);
        rc = dev.superviseFromServer(buf);
        break;
    }
    case wire::kWriteCheckData:
        rc = dev.writeCheck();
        break;
    case wire::kWriteCheckDataByDate: {
        int32_t from = in.i32();
        rc = dev.writeCheckByDate(from, in.i32());
        break;
    }
    case wire::kGenerateEsign: {
        int32_t length = in.i32();
        uint8_t challenge[wire::kChallengeLength], sig[128];
        if (!sized(length, wire::kChallengeLength, challenge)) return nak(request);
        if ((rc = dev.esign(challenge, length, sig)) == 0) out.raw(sig, sizeof sig);
        break;
    }
    case wire::kSetTaxEquipmentDateTime: {
        uint8_t t[3];
        in.raw(t, 3);
        rc = dev.setTime(t);
        break;
    }
    case wire::kSetDecType:
        rc = dev.setCycle(in.u8());
        break;
    case wire::kSetDecMXMedia:
        rc = dev.setMedium(in.u8());
        break;
    case wire::kSetTimeout:
        rc = dev.setTimeoutDays(in.u8());
        break;
    case wire::kSetSaler:
        rc = dev.setSaler(in.u8());
        break;
    case wire::kUpdateBillID:
        rc = dev.updateBillIds();
        break;
    case wire::kUpdateUserInfo:
        rc = dev.updateUserInfo();
        break;
    case wire::kInitTaxEquipment:
        rc = dev.initialise();
        break;
    default:
        return nak(request);
    }

    std::vector<wire::Frame> frames;
    if (rc == 0) {
        // The packed output must match the command's table size exactly; a mismatch is logged and
        // answered with a NAK, and the collected records are dropped with it.
        if (out.bytes().size() != info->outputSize) {
            std::cerr << "taxbox: " << info->name << ": reply of " << out.bytes().size()
                      << " bytes, expected " << info->outputSize << "\n";
            return nak(request);
        }
        // Each record frame shares the request's sequence number; its payload is the record's own
        // 32-bit sequence followed by the record bytes. A failed call sends no records.
        for (const auto& r : records) {
            wire::Writer w;
            w.u32(static_cast<uint32_t>(r.first)).raw(r.second.data(), r.second.size());
            frames.push_back({request.seq, wire::kRecord, w.bytes()});
        }
    }
    // The reply is always the last frame; its command is the request's with kReplyFlag set, and
    // the output bytes go along only when rc is 0.
    frames.push_back({request.seq, static_cast<uint8_t>(request.cmd | wire::kReplyFlag),
                      wire::replyPayload(rc, static_cast<uint8_t>(rc), rc == 0 ? out.bytes() : std::string())});
    return frames;
}

// The stop flag is checked between reads and each read waits at most 250 ms, so a stop signal ends
// the loop within about that time even on a silent line. A failed write abandons the rest of one
// answer, not the loop.
int run(emu::Device& dev, int fd, int heldSlave, const volatile std::sig_atomic_t* stop) {
    wire::FrameReader reader;
    while (!*stop) {
        switch (wire::readSome(fd, reader, wire::nowMs() + 250)) {
        case wire::Io::Ok:
            break;
        case wire::Io::TimedOut:
            continue;
        case wire::Io::HungUp:
            // Nobody at the other end of the line yet (or any more): wait for the next one.
            usleep(100 * 1000);
            continue;
        case wire::Io::Failed:
            // Only a read failure ends serving with 1; timeouts and hang-ups keep the loop going.
            std::cerr << "taxbox: reading the port failed: " << std::strerror(errno) << "\n";
            return 1;
        }
        wire::Frame f;
        // One read can complete several frames; all of them are answered before reading again.
        while (reader.next(&f)) {
            if (f.cmd >= wire::kRecord) continue;  // not a request
            for (const wire::Frame& out : answer(dev, f)) {
                std::string bytes = wire::encode(out);
                // encode gives an empty string for a payload over kMaxPayload; only that frame is
                // skipped, the rest of the answer still goes out.
                if (bytes.empty()) {
                    std::cerr << "taxbox: frame over " << wire::kMaxPayload << " bytes dropped\n";
                    continue;
                }
                if (wire::writeAll(fd, bytes, wire::nowMs() + kWriteTimeoutMs) != wire::Io::Ok) {
                    // Nobody reads: drop the answer, and what is queued for a reader that left.
                    if (heldSlave >= 0) tcflush(heldSlave, TCIFLUSH);
                    // Leaves only this answer; further requests already in the reader are still
                    // answered.
                    break;
                }
            }
        }
    }
    // Reached only once *stop is set.
    return 0;
}

}  // namespace serve
