/*
 * Checks the text helpers for splitting, ASCII digit filtering, pinyin initials, padding of
 * double-byte characters and version strings. PinyinInitials and PadForDoubleByte are each run on
 * QString text and on its GBK bytes, and both forms must agree.
 */
#include "core/helpers/gbk.h"
#include "core/helpers/helpers.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include "tests/core_helpers/qt_print.h"

TEST(SplitText, DelimitersBecomeLines)
{
    // Line breaks of all three kinds also split. A leading or doubled delimiter gives an empty
    // part, but a trailing one adds none, and empty text gives an empty list.
    const struct { const char* text; const char* delimiter; QStringList parts; } cases[] = {
        {"a||b", "|", {"a", "", "b"}},
        {"a|b|", "|", {"a", "b"}},
        {"|a", "|", {"", "a"}},
        {"", "|", {}},
        {"abc", "|", {"abc"}},
        {"JSESSIONID=ab12", "=", {"JSESSIONID", "ab12"}},
        {"x--y--z", "--", {"x", "y", "z"}},
        {"a\r\nb|c\rd\ne", "|", {"a", "b", "c", "d", "e"}},
        {"发票|税控", "|", {"发票", "税控"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitText(QString::fromUtf8(c.text), QString::fromUtf8(c.delimiter)), c.parts) << c.text;
}

TEST(DigitsOnly, KeepsAsciiDigits)
{
    EXPECT_EQ(DigitsOnly(QStringLiteral("数量12")), QStringLiteral("12"));
    EXPECT_EQ(DigitsOnly(QStringLiteral("a1b2c3")), QStringLiteral("123"));
    EXPECT_EQ(DigitsOnly(QStringLiteral("１２")), QString()); // full-width digits are not digits here
    EXPECT_EQ(DigitsOnly(QString()), QString());
}

TEST(PinyinInitials, LevelOneCharactersBecomeInitials)
{
    // Only level-1 characters get a lowercase initial. ASCII is kept as it is, and other
    // characters are dropped.
    const struct { const char* text; const char* initials; } cases[] = {
        {"中国abc", "zgabc"},
        {"啊座", "az"},        // first and last level-1 characters
        {"发票ABC 12", "fpABC 12"},
        {"北京市商场", "bjssc"},
        {"亍，", ""},          // level 2 and full-width punctuation have no initial
        {"", ""},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(PinyinInitials(text), QString::fromUtf8(c.initials)) << c.text;
        EXPECT_EQ(PinyinInitials(toGbk(text)), QByteArray(c.initials)) << c.text;
    }
    // Characters GBK lacks are kept in the text form.
    EXPECT_EQ(PinyinInitials(QString::fromUtf8("中\xF0\x9F\x98\x80")), QString::fromUtf8("z\xF0\x9F\x98\x80"));
}

TEST(PinyinInitials, GbkExtensionCharactersStayAligned)
{
    // 0x81 0xA1 is one GBK extension character: it must not pair its trail byte with the next
    // character's lead byte.
    EXPECT_EQ(PinyinInitials(QByteArray("\x81\xA1\xD6\xD0")), QByteArray("\x81\xA1z"));
    // A pair whose trail byte is 0x40 gets no initial and is copied unchanged. A lone lead byte at
    // the end is copied too.
    EXPECT_EQ(PinyinInitials(QByteArray("\xB0\x40" "a")), QByteArray("\xB0\x40" "a"));
    EXPECT_EQ(PinyinInitials(QByteArray("x\xD6")), QByteArray("x\xD6")); // lone lead byte at the end
}

TEST(PadForDoubleByte, DoubleByteCharactersStartOnEvenPositions)
{
    // Positions count an ASCII character as one and a double-byte character as two. A space goes
    // before a double-byte character that would start on an odd position. In ABC中D中 the first 中
    // would start at 3, and the second, after that padding, at 7, so both are padded.
    const struct { const char* text; const char* padded; } cases[] = {
        {"A中", "A 中"},
        {"AB中", "AB中"},
        {"中A", "中A"},
        {"A中B", "A 中B"},
        {"ABC中D中", "ABC 中D 中"},
        {"中国", "中国"},
        {"", ""},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(PadForDoubleByte(text), QString::fromUtf8(c.padded)) << c.text;
        EXPECT_EQ(fromGbk(PadForDoubleByte(toGbk(text))), QString::fromUtf8(c.padded)) << c.text;
    }
    // A character outside GBK is padded as a double-byte one.
    EXPECT_EQ(PadForDoubleByte(QString::fromUtf8("A\xF0\x9F\x98\x80")), QString::fromUtf8("A \xF0\x9F\x98\x80"));
}

TEST(FileVersionText, ReportsTheBuildVersionInFourParts)
{
    const QString version = FileVersionText();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(version).hasMatch()) << version.toStdString();
    // The version must equal the EXPECTED_VERSION macro brought to four-part form.
    EXPECT_EQ(version, VersionTextFourParts(QStringLiteral(EXPECTED_VERSION)));
    // The file name is matched ignoring case and directory; any other name gives empty text.
    EXPECT_EQ(FileVersionText(QStringLiteral("invdesk.exe")), version);
    EXPECT_EQ(FileVersionText(QStringLiteral("/opt/invdesk/bin/invdesk")), version);
    EXPECT_EQ(FileVersionText(QStringLiteral("..\\bin\\INVDESK.EXE")), version);
    EXPECT_EQ(FileVersionText(QStringLiteral("other.exe")), QString());
}

TEST(FileVersionText, FourPartForm)
{
    // Missing parts are filled with 0. More than four parts, a non-digit, an empty part, a sign or
    // a part as large as 70000 give -1.
    const struct { const char* in; const char* out; } cases[] = {
        {"1.0.0.1", "1.0.0.1"}, {"2.5", "2.5.0.0"}, {"3", "3.0.0.0"}, {"2.5.0.0", "2.5.0.0"},
        {"1.2.3.4.5", "-1"}, {"a.b", "-1"}, {"", "-1"}, {"1..2", "-1"}, {"70000.1", "-1"}, {"1.+2", "-1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionTextFourParts(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}
