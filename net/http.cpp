/*
 * Posts one request text to a server with libcurl and collects the answer body, the Set-Cookie
 * values and a classified outcome. postText builds a fresh easy handle for each call and wires
 * three callbacks to it. onBody appends to the reply body up to a size cap, onHeader picks out the
 * Set-Cookie lines, and onProgress uses a Watch on the stack to check the caller's cancel flag and
 * how long the exchange has been silent. Afterwards curl's result code and the Watch flags are
 * mapped to Ok, Cancelled, Timeout or Failed.
 */
#include "net/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace Net {

namespace {

// No answer of the protocol comes near this; a longer body ends the exchange as a failure.
constexpr qsizetype kMaxAnswer = 16 << 20;

// libcurl write callback. Returning anything other than size*count makes curl abort with a write
// error, so an oversized answer ends as HttpReply::Failed rather than Timeout or Cancelled.
size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* body = static_cast<QByteArray*>(user);
    // The check comes before the append, so the body never grows past kMaxAnswer (16 << 20 = 16
    // MiB). Once the body is close to the cap, the next chunk that would cross it is refused
    // whole.
    if (body->size() + static_cast<qsizetype>(size * count) > kMaxAnswer)
        return 0;
    body->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

// Called once per received header line, the status line included. Only the prefix is lower-cased,
// so "Set-Cookie:" and "SET-COOKIE:" both match. The value after the colon is trimmed, which also
// drops the trailing CRLF.
size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    const QByteArray line(data, static_cast<qsizetype>(size * count));
    static const QByteArray name("set-cookie:");
    if (line.size() > name.size() && line.left(name.size()).toLower() == name)
        static_cast<QStringList*>(user)->append(QString::fromLatin1(line.mid(name.size()).trimmed()));
    return size * count;
}

// Watches an exchange from libcurl's progress callback: the user's cancel, and the read limit
// (time since the last byte went out or came in).
struct Watch {
    using Clock = std::chrono::steady_clock;
    // Not owned; null means the exchange cannot be cancelled.
    const std::atomic<bool>* cancel = nullptr;
    std::chrono::milliseconds readLimit{0};
    // Set when the Watch is constructed, so silence is counted from before the connection is made,
    // not from the first byte.
    Clock::time_point lastActivity = Clock::now();
    curl_off_t lastDown = 0, lastUp = 0;
    // The two flags tell postText which reason made onProgress abort, because curl reports both as
    // the same CURLE_ABORTED_BY_CALLBACK.
    bool cancelled = false;
    bool timedOut = false;
};

// libcurl calls this repeatedly during the transfer, also while nothing moves, and a non-zero
// return aborts it. Cancel is tested first, so it wins over a time-out seen in the same call.
// Example: readLimit 30000 ms, with the counts last changing at t=0; a call at t=31 s with the
// same counts sets timedOut and aborts.
int onProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow)
{
    auto* w = static_cast<Watch*>(user);
    if (w->cancel && w->cancel->load()) {
        w->cancelled = true;
        return 1;
    }
    const auto now = Watch::Clock::now();
    // dlnow and ulnow are running totals, so any change in either means traffic and restarts the
    // silence timer.
    if (dlnow != w->lastDown || ulnow != w->lastUp) {
        w->lastDown = dlnow;
        w->lastUp = ulnow;
        w->lastActivity = now;
    } else if (now - w->lastActivity > w->readLimit) {
        w->timedOut = true;
        return 1;
    }
    return 0;
}

std::once_flag g_curlOnce;

} // namespace

// Examples: 0 or -5 gives 30000; 5000 stays 5000.
long effectiveReadTimeoutMs(long configuredMs)
{
    return configuredMs > 0 ? configuredMs : kDefaultReadTimeoutMs;
}

void initHttp()
{
    // call_once makes concurrent first callers wait until the global init has finished. It runs at
    // most once per process.
    std::call_once(g_curlOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpReply postText(const HttpSettings& settings, const QByteArray& text, const QString& sessionId)
{
    // Called here too, so a caller that skipped initHttp still gets an initialised library.
    initHttp();
    HttpReply reply;
    // A cancel already raised means no handle is created and nothing is sent.
    if (settings.cancel && settings.cancel->load()) {
        reply.kind = HttpReply::Cancelled;
        reply.error = QStringLiteral("cancelled before sending");
        return reply;
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        reply.error = QStringLiteral("curl_easy_init failed");
        return reply;
    }
    // The body: the request text as the single line of a form.
    const QByteArray body = text + "\r\n";
    const QByteArray url = settings.url.trimmed().toUtf8();

    // The header list is freed only after curl_easy_perform, at the end, on every path that
    // reaches perform.
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Accept: text/html, */*");
    headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
    QByteArray cookie;
    if (!sessionId.isEmpty()) {
        // The session id goes out as Latin-1 bytes.
        cookie = "Cookie: JSESSIONID=" + sessionId.toLatin1();
        headers = curl_slist_append(headers, cookie.constData());
    }

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    // Only http and https URLs are accepted.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals, which matters because the exchange runs on a worker
    // thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // An empty proxy together with NOPROXY "*" makes the exchange ignore any proxy set in the
    // environment.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Mozilla/3.0 (compatible; Indy Library)");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl does not copy POSTFIELDS. body lives until the function returns, so it outlasts
    // curl_easy_perform.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
    // The explicit size keeps libcurl from measuring the body with strlen.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 1024L);
    if (settings.sendBuffer > 0)
        curl_easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, std::clamp(settings.sendBuffer, 16384L, 2097152L));
    const long readLimit = effectiveReadTimeoutMs(settings.readTimeoutMs);
    // The connect limit never exceeds the read limit. For example, a read limit of 5000 ms gives a
    // connect limit of 5000, and 30000 gives 10000.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::min(kConnectTimeoutMs, readLimit));
    Watch watch;
    watch.cancel = settings.cancel;
    watch.readLimit = std::chrono::milliseconds(readLimit);
    // Without NOPROGRESS 0 the progress callback is never called, so neither cancel nor the read
    // limit would be watched.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &watch);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.setCookies);

    // Blocks the calling thread until the exchange ends or a callback aborts it.
    const CURLcode rc = curl_easy_perform(curl);
    if (rc == CURLE_OK) {
        reply.kind = HttpReply::Ok;
        // CURLE_OK comes with any HTTP status, 4xx and 5xx included, so the status is left for the
        // caller to judge.
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    } else if (rc == CURLE_ABORTED_BY_CALLBACK && watch.cancelled) {
        reply.kind = HttpReply::Cancelled;
        reply.error = QStringLiteral("cancelled by the user");
    } else if (rc == CURLE_OPERATION_TIMEDOUT || (rc == CURLE_ABORTED_BY_CALLBACK && watch.timedOut)) {
        reply.kind = HttpReply::Timeout;
        reply.error = rc == CURLE_OPERATION_TIMEDOUT
                          ? QString::fromUtf8(curl_easy_strerror(rc))
                          : QStringLiteral("no answer within %1 ms").arg(readLimit);
    } else {
        // Also covers a body refused by onBody for exceeding kMaxAnswer.
        reply.kind = HttpReply::Failed;
        reply.error = QString::fromUtf8(curl_easy_strerror(rc));
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return reply;
}

} // namespace Net
