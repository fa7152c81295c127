/*
 * Converts text between UTF-8 and GBK through iconv, and trims GBK bytes to a byte limit without
 * splitting a character. Bad input sequences are replaced in the output and reported through an
 * optional flag. Each direction keeps one thread_local Converter, whose descriptor is reset at the
 * start of every run, so shift state from an earlier call never carries over. The Qt forms pass
 * through the std forms, and toGbkCut chains conversion and trimming.
 */
#include "core/helpers/gbk.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <iconv.h>

namespace {

// One conversion descriptor per direction and thread; iconv_t is not thread-safe.
class Converter {
public:
    // iconv_open returns (iconv_t)-1 on failure; the destructor and run both test for that value.
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (cd_ != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts `in`; on an unconvertible or invalid sequence appends `replacement`, skips
    // `skipUnit` bytes of input (resynchronising on UTF-8 lead bytes) and clears ok.
    std::string run(std::string_view in, std::string_view replacement, bool utf8Input, bool* okOut)
    {
        bool ok = true;
        std::string out;
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            // Without a descriptor nothing is converted, and only empty input counts as success.
            if (okOut)
                *okOut = in.empty();
            return out;
        }
        // Resets the conversion state before reading new input.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.reserve(in.size() * 2 + 4);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        // Output passes through this small buffer and is appended after each iconv call, so input
        // of any size works.
        char buf[256];
        while (srcLeft > 0) {
            char* dst = buf;
            size_t dstLeft = sizeof buf;
            size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf, static_cast<size_t>(dst - buf));
            if (r != static_cast<size_t>(-1))
                continue;
            // E2BIG only means the buffer filled; its contents were already appended, so the loop
            // simply calls again.
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL (truncated sequence at the end): mark and skip one character.
            ok = false;
            out.append(replacement);
            size_t skip = 1;
            if (utf8Input) {
                // Continuation bytes (10xxxxxx) after the bad position are skipped as well, so the
                // next attempt starts at a lead byte or an ASCII byte.
                while (skip < srcLeft && (static_cast<unsigned char>(src[skip]) & 0xC0) == 0x80)
                    ++skip;
            } else {
                // A GBK lead byte followed by a byte that cannot trail it: drop the lead only.
                skip = 1;
            }
            src += skip;
            srcLeft -= skip;
            // Clears the partial state left by the failed sequence, so the rest of the input is
            // decoded from a clean start.
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        // With a null input, this call writes any pending output for the end of the text.
        iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
        out.append(buf, static_cast<size_t>(dst - buf));
        if (okOut)
            *okOut = ok;
        return out;
    }

private:
    iconv_t cd_;
};

} // namespace

std::string utf8ToGbk(std::string_view utf8, bool* ok)
{
    thread_local Converter conv("GBK", "UTF-8");
    // utf8Input true makes invalid UTF-8 skip whole multi-byte sequences.
    return conv.run(utf8, "?", true, ok);
}

std::string gbkToUtf8(std::string_view gbk, bool* ok)
{
    thread_local Converter conv("UTF-8", "GBK");
    // The replacement is U+FFFD encoded as UTF-8 bytes.
    return conv.run(gbk, "\xEF\xBF\xBD", false, ok);
}

QByteArray toGbk(const QString& text, bool* ok)
{
    const QByteArray utf8 = text.toUtf8();
    const std::string out = utf8ToGbk(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), ok);
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

QString fromGbk(const QByteArray& gbk, bool* ok)
{
    const std::string out = gbkToUtf8(std::string_view(gbk.constData(), static_cast<size_t>(gbk.size())), ok);
    return QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size()));
}

std::string gbkLeft(std::string_view gbk, size_t maxBytes)
{
    size_t i = 0;
    while (i < gbk.size()) {
        // A lead byte 0x81..0xFE starts a double-byte character.
        const unsigned char c = static_cast<unsigned char>(gbk[i]);
        // A lead byte in the last position counts as one byte wide, so a truncated pair is still
        // kept when it fits.
        const size_t width = (c >= 0x81 && c <= 0xFE && i + 1 < gbk.size()) ? 2 : 1;
        // With maxBytes 3 and two double-byte characters, the first ends at 2 and fits, the second
        // would end at 4, so 2 bytes are returned.
        if (i + width > maxBytes)
            break;
        i += width;
    }
    return std::string(gbk.substr(0, i));
}

QByteArray gbkLeft(const QByteArray& gbk, int maxBytes)
{
    // A negative limit is treated as 0 and gives an empty result.
    const std::string cut = gbkLeft(std::string_view(gbk.constData(), size_t(gbk.size())),
                                    maxBytes < 0 ? 0 : size_t(maxBytes));
    return QByteArray(cut.data(), qsizetype(cut.size()));
}

QByteArray toGbkCut(const QString& text, int maxBytes, bool* ok)
{
    return gbkLeft(toGbk(text, ok), maxBytes);
}
