#pragma once
// One HTTP POST of a request text with libcurl: a new handle per exchange, freed afterwards.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>

namespace Net {

// Limits of an exchange when the settings give none (time-out 0 or not a number): no wait on
// the server is ever unbounded.
constexpr long kDefaultReadTimeoutMs = 30000;
// Establishing the connection never takes longer than this, nor than the read limit.
constexpr long kConnectTimeoutMs = 10000;

// The read limit in force for a configured value (milliseconds; 0 or less: the default).
long effectiveReadTimeoutMs(long configuredMs);

struct HttpSettings {
    QString url;
    // Longest time the server may stay silent (no byte sent or received), in milliseconds;
    // 0: kDefaultReadTimeoutMs.
    long readTimeoutMs = 0;
    long sendBuffer = 0; // bytes; 0: the library's default
    // When set and it becomes true, the exchange stops (HttpReply::Cancelled).
    const std::atomic<bool>* cancel = nullptr;
};

struct HttpReply {
    enum Kind { Ok, Timeout, Cancelled, Failed };
    Kind kind = Failed;
    long status = 0;
    QByteArray body;
    QStringList setCookies; // values of the "Set-Cookie" header lines, in the order received
    QString error;          // the transport's own text, for the log
};

// Prepares libcurl once for the process; call on the main thread before the first exchange.
void initHttp();

// Posts `text` as a one-line form body. `sessionId` non-empty adds "Cookie: JSESSIONID=<id>".
HttpReply postText(const HttpSettings& settings, const QByteArray& text, const QString& sessionId);

} // namespace Net
