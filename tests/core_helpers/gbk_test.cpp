/*
 * Checks the GBK conversions: the std::string based utf8ToGbk and gbkToUtf8, and the Qt based
 * toGbk and fromGbk. It includes how they report text they cannot convert through the optional ok
 * flag.
 */
#include "core/helpers/gbk.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

#include "tests/core_helpers/qt_print.h"

TEST(Gbk, RoundTripsChineseAndAscii)
{
    bool ok = false;
    const std::string gbk = utf8ToGbk("中文 A1", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(gbk, std::string("\xD6\xD0\xCE\xC4 A1"));
    ok = false;
    EXPECT_EQ(gbkToUtf8(gbk, &ok), "中文 A1");
    EXPECT_TRUE(ok);

    ok = false;
    const QByteArray q = toGbk(QStringLiteral("税控器"), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(q.size(), 6);
    EXPECT_EQ(fromGbk(q), QStringLiteral("税控器"));
}

TEST(Gbk, KeepsEmbeddedNulBytes)
{
    // Built with an explicit length of 4, so the NUL byte stays in the input; the output is
    // expected with length 5.
    const std::string in("\xD6\xD0\0x", 4);
    bool ok = false;
    const std::string out = gbkToUtf8(in, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, std::string("中\0x", 5));
}

TEST(Gbk, UnencodableTextIsReportedNotDropped)
{
    struct Case { const char* utf8; const char* expected; };
    // Each character GBK cannot hold becomes one ?, and ok turns false while the rest is still
    // converted.
    const Case cases[] = {
        {"票\xF0\x9F\x98\x80据", "\xC6\xB1?\xBE\xDD"},   // emoji between two characters
        {"\xF0\xA0\x80\x80", "?"},                          // CJK extension B
        {"a\xFF" "b", "a?b"},                               // invalid UTF-8
    };
    for (const Case& c : cases) {
        bool ok = true;
        EXPECT_EQ(utf8ToGbk(c.utf8, &ok), c.expected) << c.utf8;
        EXPECT_FALSE(ok) << c.utf8;
    }
    bool ok = true;
    toGbk(QString::fromUtf8("发票\xF0\x9F\x98\x80"), &ok);
    EXPECT_FALSE(ok);
}

TEST(Gbk, InvalidOrTruncatedGbkIsReported)
{
    bool ok = true;
    // A lead byte with no trail byte becomes U+FFFD, the UTF-8 bytes EF BF BD.
    EXPECT_EQ(gbkToUtf8("\xD6\xD0\xD6", &ok), "中\xEF\xBF\xBD");  // half a character at the end
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_EQ(gbkToUtf8("", &ok), "");
    EXPECT_TRUE(ok);
}
