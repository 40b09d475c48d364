/*
 * Tests IniFile, which reads and writes INI files. Each test writes raw bytes into config.ini
 * inside a fresh temporary folder, then builds an IniFile on that path. The tests cover how values
 * are found: names match in any letter case, the first match wins, values are trimmed, and
 * integers fall back to a default. They also cover the 2047-character cut, how UTF-8, Windows-1251
 * and UTF-16LE files are detected, and writes that leave the rest of the file byte for byte as it
 * was.
 */
#include "IniFile.h"
#include "TextCodec.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Each test gets its own fixture, so each starts in an empty temporary folder that is removed
// afterwards.
class IniFileTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    // Every helper uses this one path, so Write followed by IniFile(Path()) reads exactly what was
    // just written.
    QString Path() const { return folder.filePath(QStringLiteral("config.ini")); }
    void Write(const QByteArray& bytes) const {
        QFile file(Path());
        // ASSERT_TRUE in a void helper returns from the helper only; a failed open leaves the file
        // unwritten and the test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString Read() const {
        QFile file(Path());
        // Decodes as UTF-8 whatever is on disk, so it suits only files whose expected text is
        // UTF-8; a missing file gives an empty string.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

} // namespace

// A line starting with ';' is a comment. Spaces around '=' and around the value are dropped.
// Quotes, commas and backslashes in a value stay as written. Of two equal keys, or two sections
// whose names differ only in case, only the first counts.
TEST_F(IniFileTest, PrivateProfileReadingRules) {
    Write("; comment=1\n"
          "[Main]\n"
          "  Caption = Журнал взвешиваний  \n"
          "SQL=select m.id, 'a,b' as \"q\" from measure m where x like '%\\%'\n"
          "caption=second one is ignored\n"
          "empty=\n"
          "[numbers]\n"
          "dec=42\nneg=-7\nhex=0x1F\nHEX2=0XfF\nbad=12abc\nblank=\nbig=99999999999\n"
          "[main]\n"
          "other=the first of two equal sections counts\n");
    const IniFile ini(Path());
    EXPECT_EQ(ini.ReadString(QStringLiteral("MAIN"), QStringLiteral("caption"), QStringLiteral("d")),
              QStringLiteral("Журнал взвешиваний"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("main"), QStringLiteral("sql"), QString()),
              QStringLiteral("select m.id, 'a,b' as \"q\" from measure m where x like '%\\%'"));
    // A key with nothing after '=' gives an empty string, not the default.
    EXPECT_EQ(ini.ReadString(QStringLiteral("main"), QStringLiteral("empty"), QStringLiteral("d")), QString());
    // 'other' sits in the second [main], which is never searched, so the default comes back.
    EXPECT_EQ(ini.ReadString(QStringLiteral("main"), QStringLiteral("other"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("nope"), QStringLiteral("x"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(ini.ReadString(QString(), QStringLiteral("comment"), QStringLiteral("d")), QStringLiteral("d"));

    // Decimal, a minus sign and a 0x or 0X prefix in either case are accepted: 0x1F is 31 and 0XfF
    // is 255. Trailing letters, an empty value, 99999999999 (beyond int) and a missing key all
    // give the default 5.
    const std::pair<const char*, int> integers[] = {{"dec", 42}, {"neg", -7},  {"hex", 31},  {"hex2", 255},
                                                    {"bad", 5},  {"blank", 5}, {"big", 5},   {"missing", 5}};
    for (const auto& [key, value] : integers)
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("Numbers"), QLatin1String(key), 5), value) << key;

    // Sections are listed once each, in file order, spelled as they first appear; the later [main]
    // adds nothing.
    EXPECT_EQ(ini.ReadSections(), (QStringList{QStringLiteral("Main"), QStringLiteral("numbers")}));
    // Keys keep their written case, and the repeated 'caption' is listed once.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("main")),
              (QStringList{QStringLiteral("Caption"), QStringLiteral("SQL"), QStringLiteral("empty")}));
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("NUMBERS")));
}

TEST_F(IniFileTest, LongValuesAreCutAt2047Characters) {
    Write("[a]\nk=" + QByteArray(3000, 'x') + "\n");
    EXPECT_EQ(IniFile(Path()).ReadString(QStringLiteral("a"), QStringLiteral("k"), QString()).size(), 2047);
}

// ToCp1251 produces bytes that are not valid UTF-8, so the Cyrillic text only comes back if the
// reader falls back to Windows-1251.
TEST_F(IniFileTest, OldWindows1251FileReadsAsCyrillic) {
    Write(ToCp1251(QStringLiteral("[main]\ncaption=Водители\n")));
    EXPECT_EQ(IniFile(Path()).ReadString(QStringLiteral("main"), QStringLiteral("caption"), QString()),
              QStringLiteral("Водители"));
}

TEST_F(IniFileTest, WritesKeepCommentsAndOrderAndCreateMissingFile) {
    IniFile fresh(Path());
    ASSERT_TRUE(fresh.WriteString(QStringLiteral("temp"), QStringLiteral("AppDir"), QStringLiteral("/opt/vyk/")));
    // A missing file is created holding just the section header and the key, each line ending in
    // '\n'.
    EXPECT_EQ(Read(), QStringLiteral("[temp]\nAppDir=/opt/vyk/\n"));

    Write("; settings\n[zuna]\nserver=zunasrv\n\n; next\n[Temp]\nCfgDir=old\n");
    IniFile ini(Path());
    // The key is rewritten under the new spelling 'cfgdir' in the section spelled [Temp]. A new
    // key goes at the end of its section, before the blank line. An unknown section is appended
    // after a blank line.
    ASSERT_TRUE(ini.WriteString(QStringLiteral("TEMP"), QStringLiteral("cfgdir"), QStringLiteral("новое")));
    ASSERT_TRUE(ini.WriteString(QStringLiteral("zuna"), QStringLiteral("runparam"), QStringLiteral("-start")));
    ASSERT_TRUE(ini.WriteInteger(QStringLiteral("config"), QStringLiteral("AxisGradientClrEnd"), 10000));
    EXPECT_EQ(Read(), QStringLiteral("; settings\n[zuna]\nserver=zunasrv\nrunparam=-start\n\n; next\n[Temp]\n"
                                     "cfgdir=новое\n\n[config]\nAxisGradientClrEnd=10000\n"));
    const IniFile again(Path());
    EXPECT_EQ(again.ReadString(QStringLiteral("temp"), QStringLiteral("CfgDir"), QString()), QStringLiteral("новое"));
    EXPECT_EQ(again.ReadInteger(QStringLiteral("config"), QStringLiteral("axisgradientclrend"), 0), 10000);
}

// Each refusal returns false: a value with a line break, a section with ']', a key with '=', or an
// empty key. The file stays byte for byte as it was.
TEST_F(IniFileTest, RefusedWritesChangeNothing) {
    Write("[a]\nk=1\n");
    IniFile ini(Path());
    EXPECT_FALSE(ini.WriteString(QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("two\nlines")));
    EXPECT_FALSE(ini.WriteString(QStringLiteral("a]"), QStringLiteral("k"), QStringLiteral("x")));
    EXPECT_FALSE(ini.WriteString(QStringLiteral("a"), QStringLiteral("k=v"), QStringLiteral("x")));
    EXPECT_FALSE(ini.WriteString(QStringLiteral("a"), QString(), QStringLiteral("x")));
    EXPECT_EQ(Read(), QStringLiteral("[a]\nk=1\n"));

    // When the folder does not exist the write fails, and a read gives the default.
    IniFile nowhere(folder.filePath(QStringLiteral("missing/folder/config.ini")));
    EXPECT_FALSE(nowhere.WriteString(QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("x")));
    EXPECT_EQ(nowhere.ReadString(QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("d")), QStringLiteral("d"));
}

namespace {
// Unlike the fixture's Read, returns raw bytes so tests can compare the exact encoding on disk; a
// missing file gives an empty array.
QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// Each line is decoded on its own, so the UTF-8 line and the Windows-1251 line both read
// correctly, and only the stray line is reported in Problems.
TEST_F(IniFileTest, StrayByteInAUtf8FileDamagesNothingOnWrite) {
    // a UTF-8 file in which one line was saved by an old editor in Windows-1251
    const QByteArray utf8Line = QStringLiteral("caption=Водители\r").toUtf8();
    // Ends in '\r'; the '\n' added in Write below makes every line end in '\r\n'.
    const QByteArray strayLine = "name=" + ToCp1251(QStringLiteral("Весы №1")) + "\r";
    Write("[main]\r\n" + utf8Line + "\n" + strayLine + "\n[temp]\r\nAppDir=old\r\n");
    IniFile ini(Path());
    EXPECT_EQ(ini.ReadString(QStringLiteral("main"), QStringLiteral("caption"), {}), QStringLiteral("Водители"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("main"), QStringLiteral("name"), {}), QStringLiteral("Весы №1"));
    ASSERT_EQ(ini.Problems().size(), 1); // said, for the log
    EXPECT_TRUE(ini.Problems()[0].endsWith(QStringLiteral("строка 3: не UTF-8, прочитана как Windows-1251")));

    ASSERT_TRUE(ini.WriteString(QStringLiteral("temp"), QStringLiteral("AppDir"), QStringLiteral("/opt/весы/")));
    const QByteArray written = Bytes(Path());
    // Everything before the new value must survive unchanged, including the stray Windows-1251
    // bytes and the '\r\n' ends.
    EXPECT_TRUE(written.startsWith("[main]\r\n" + utf8Line + "\n" + strayLine + "\n[temp]\r\n")) << written.toStdString();
    // the file counts as Windows-1251 now, and the value fits it
    EXPECT_TRUE(written.endsWith("AppDir=" + ToCp1251(QStringLiteral("/opt/весы/")) + "\r\n"));
    IniFile again(Path());
    EXPECT_EQ(again.ReadString(QStringLiteral("temp"), QStringLiteral("AppDir"), {}), QStringLiteral("/opt/весы/"));
    EXPECT_EQ(again.ReadString(QStringLiteral("main"), QStringLiteral("caption"), {}), QStringLiteral("Водители"));
}

// A new key is written in the encoding the file was read in and appended with '\n' after the
// existing key.
TEST_F(IniFileTest, ValuesAreWrittenInTheEncodingTheFileWasReadIn) {
    struct Case {
        const char* Name;
        QByteArray Before;
        QByteArray ValueBytes; // how "Весы ✓" must be stored
    };
    const QString value = QStringLiteral("Весы");
    const Case cases[] = {
        {"UTF-8", QStringLiteral("[a]\nk=ключ\n").toUtf8(), value.toUtf8()},
        {"Windows-1251", ToCp1251(QStringLiteral("[a]\nk=ключ\n")), ToCp1251(value)},
    };
    for (const Case& c : cases) {
        Write(c.Before);
        IniFile ini(Path());
        ASSERT_TRUE(ini.WriteString(QStringLiteral("a"), QStringLiteral("v"), value));
        EXPECT_EQ(Bytes(Path()), c.Before + "v=" + c.ValueBytes + "\n") << c.Name;
    }
    // a value that Windows-1251 cannot hold is written in UTF-8 rather than lost to "?"
    Write(ToCp1251(QStringLiteral("[a]\nk=ключ\n")));
    // A value that Windows-1251 cannot hold goes in as UTF-8. The line-by-line decoding then reads
    // both the new value and the old Windows-1251 line.
    IniFile old(Path());
    ASSERT_TRUE(old.WriteString(QStringLiteral("a"), QStringLiteral("v"), QStringLiteral("✓ 重量")));
    EXPECT_EQ(IniFile(Path()).ReadString(QStringLiteral("a"), QStringLiteral("v"), {}), QStringLiteral("✓ 重量"));
    EXPECT_EQ(IniFile(Path()).ReadString(QStringLiteral("a"), QStringLiteral("k"), {}), QStringLiteral("ключ"));
}

// UTF-16LE is detected with or without a byte-order mark. A write re-encodes the whole text in
// UTF-16LE, keeping or omitting the mark as found.
TEST_F(IniFileTest, Utf16FilesReadAndWriteAsUtf16) {
    const QString text = QStringLiteral("[main]\r\nSQL=select * from records\r\ncaption=Журнал\r\n");
    for (const bool bom : {true, false}) {
        QStringEncoder encoder(QStringEncoder::Utf16LE, bom ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
        Write(encoder.encode(text));
        IniFile ini(Path());
        EXPECT_EQ(ini.FileEncoding(), IniFile::Encoding::Utf16LE);
        EXPECT_EQ(ini.ReadString(QStringLiteral("main"), QStringLiteral("caption"), {}), QStringLiteral("Журнал"));
        EXPECT_EQ(ini.ReadSection(QStringLiteral("main")), (QStringList{QStringLiteral("SQL"), QStringLiteral("caption")}));
        ASSERT_TRUE(ini.WriteString(QStringLiteral("main"), QStringLiteral("width"), QStringLiteral("80")));
        QStringEncoder again(QStringEncoder::Utf16LE, bom ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
        // A fresh encoder gives the expected bytes, so a wanted mark appears once, at the start.
        EXPECT_EQ(Bytes(Path()), QByteArray(again.encode(text + QStringLiteral("width=80\r\n"))));
    }
}

// 2001 different sections check that lookups stay first-match at this size and that a write in the
// middle keeps the lines after it reachable.
TEST_F(IniFileTest, ManyKeysAndSectionsAreFoundAsBefore) {
    QByteArray text = "[main]\nSQL=1\nsql=2\n";
    for (int i = 0; i < 2000; ++i)
        text += "[column" + QByteArray::number(i) + "]\nfield=f" + QByteArray::number(i) + "\nwidth=" +
                QByteArray::number(i) + "\n";
    text += "[MAIN]\nSQL=3\nextra=4\n"; // a second section of the same name is not read
    Write(text);
    IniFile ini(Path());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Main"), QStringLiteral("sql"), {}), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("main"), QStringLiteral("extra"), QStringLiteral("-")), QStringLiteral("-"));
    // 'sql' is a second spelling of 'SQL', so only the first is listed and the first value, "1",
    // is the one read.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("main")), QStringList{QStringLiteral("SQL")});
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("column1999"), QStringLiteral("WIDTH"), 0), 1999);
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("COLUMN0")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("column2000")));
    ASSERT_TRUE(ini.WriteString(QStringLiteral("column5"), QStringLiteral("title"), QStringLiteral("Т")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("column5"), QStringLiteral("title"), {}), QStringLiteral("Т"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("column6"), QStringLiteral("field"), {}), QStringLiteral("f6")); // lines after moved
    // 2000 column sections plus main; the later MAIN is not counted.
    EXPECT_EQ(ini.ReadSections().size(), 2001);
}
