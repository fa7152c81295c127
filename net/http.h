#pragma once
// One HTTP POST of a request text with libcurl: a new handle per exchange, freed afterwards.
#include <QByteArray>
#include <QString>

namespace Net {

struct HttpSettings {
    QString url;
    long readTimeoutMs = 0; // 0: no limit
    long sendBuffer = 0;    // bytes; 0: the library's default
};

struct HttpReply {
    enum Kind { Ok, Timeout, Failed };
    Kind kind = Failed;
    long status = 0;
    QByteArray body;
    QString setCookie; // value of the last "Set-Cookie" header line
    QString error;     // the transport's own text, for the log
};

// Prepares libcurl once for the process; call on the main thread before the first exchange.
void initHttp();

// Posts `text` as a one-line form body. `sessionId` non-empty adds "Cookie: JSESSIONID=<id>".
HttpReply postText(const HttpSettings& settings, const QByteArray& text, const QString& sessionId);

} // namespace Net
