// GBK <-> UTF-8 conversion through iconv: the single conversion point of the program.
// This header includes no Qt header, so non-Qt code (the device emulator, tools) can use the
// std forms; Qt code includes <QString>/<QByteArray> itself before calling the Qt forms.
#pragma once

#include <string>
#include <string_view>

class QByteArray;
class QString;

// UTF-8 text to GBK bytes. A character that GBK cannot hold (emoji, rare characters) or invalid
// UTF-8 input sets *ok to false; the result then carries '?' in its place. Empty input is ok.
std::string utf8ToGbk(std::string_view utf8, bool* ok = nullptr);

// GBK bytes to UTF-8 text. An invalid or truncated byte sequence sets *ok to false and is
// replaced by U+FFFD in the result.
std::string gbkToUtf8(std::string_view gbk, bool* ok = nullptr);

// Qt forms of the same conversions.
QByteArray toGbk(const QString& text, bool* ok = nullptr);
QString fromGbk(const QByteArray& gbk, bool* ok = nullptr);

// At most maxBytes of GBK text, cut at a character boundary: a double-byte character that would
// straddle the limit is left out whole. Record fields of fixed width use it.
std::string gbkLeft(std::string_view gbk, size_t maxBytes);
QByteArray gbkLeft(const QByteArray& gbk, int maxBytes);
// toGbk followed by gbkLeft.
QByteArray toGbkCut(const QString& text, int maxBytes, bool* ok = nullptr);
