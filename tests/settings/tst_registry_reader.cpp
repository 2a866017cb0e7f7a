// The registry reader over a settings file: roots, key paths, the 255-byte
// buffer, trimming, and the export formats an administrator may bring.

#include "platform/errors.h"
#include "settings/password.h"
#include "settings/registry_file.h"
#include "settings/registry_reader.h"
#include "settings/settings_location.h"
#include "support/scripted_boxes.h"
#include "support/test_database.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace quotas;
using namespace quotas::registry;
using namespace Qt::StringLiterals;
using quotas::test::ScriptedBoxes;

namespace {

const QString kKey = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Nortavel\\Sindicato");

// Takes the path by value because QueryValue rewrites its path argument to the sub key, which
// would otherwise spoil kKey for the next call.
QVariant query(QString path, QString value = QStringLiteral("dtUser"))
{
    return QueryValue(path, value);
}

}  // namespace

class RegistryReaderTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString writeFile(const QByteArray& bytes)
    {
        // The written file becomes the one every registry read uses until cleanup clears the path.
        const QString path = test::writeBytes(dir.filePath(QStringLiteral("settings.reg")), bytes);
        setRegistryPath(path);
        return path;
    }

private slots:
    void cleanup() { setRegistryPath(QString()); }

    void keyPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<quint32>("root");
        QTest::addColumn<QString>("subKey");
        QTest::addColumn<bool>("malformed");
        // A known root gives its root number, with the text after the first backslash as the sub
        // key.
        QTest::newRow("full path") << kKey << 0x80000002u << "SOFTWARE\\Nortavel\\Sindicato" << false;
        QTest::newRow("root alone") << "HKEY_LOCAL_MACHINE" << 0x80000002u << "" << false;
        QTest::newRow("deeper") << "HKEY_USERS\\a\\b\\c" << 0x80000003u << "a\\b\\c" << false;
        // An unknown root still has its prefix stripped but gets root 0 and shows no box.
        QTest::newRow("unknown root") << "HKEY_NOWHERE\\x" << 0u << "x" << false;
        // Malformed paths keep their text, get root 0 and show one box; the prefix is matched
        // case-sensitively.
        QTest::newRow("lower-case prefix") << "hkey_local_machine\\SOFTWARE" << 0u << "hkey_local_machine\\SOFTWARE" << true;
        QTest::newRow("trailing backslash") << "HKEY_LOCAL_MACHINE\\" << 0u << "HKEY_LOCAL_MACHINE\\" << true;
        QTest::newRow("no prefix") << "SOFTWARE\\Nortavel" << 0u << "SOFTWARE\\Nortavel" << true;
    }
    void keyPaths()
    {
        QFETCH(QString, path);
        QFETCH(quint32, root);
        QFETCH(QString, subKey);
        QFETCH(bool, malformed);
        ScriptedBoxes boxes;
        QString rewritten = path;
        // Seeded with a value no row expects, so each row proves ParseKeyPath writes the root, 0
        // included, rather than leaving it.
        quint32 found = 12345;
        ParseKeyPath(rewritten, found);
        QCOMPARE(found, root);
        QCOMPARE(rewritten, subKey);
        QCOMPARE(boxes.shown.size(), malformed ? 1 : 0);
        if (malformed)
            QVERIFY(boxes.last().text == QStringLiteral("Formato Incorrecto:\n\n") + path && boxes.last().icon == Icon::None
                    && boxes.last().buttons == Buttons::Ok && boxes.last().title == applicationTitle());
    }

    void values_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("expected");
        // The null marker stands for a missing value, distinct from an empty string, which is a
        // value.
        const QVariant null = nullMarker();
        QTest::newRow("plain") << "plain" << QVariant(QStringLiteral("abc"));
        // Only leading spaces are trimmed: "  abc" reads as abc, "abc  " stays as written and "
        // " becomes empty.
        QTest::newRow("leading spaces trimmed") << "lead" << QVariant(QStringLiteral("abc"));
        QTest::newRow("trailing spaces kept") << "trail" << QVariant(QStringLiteral("abc  "));
        QTest::newRow("only spaces") << "spaces" << QVariant(QString());
        QTest::newRow("empty is not missing") << "empty" << QVariant(QString());
        // 254 and 255 characters sit on either side of the 255-byte buffer: the shorter comes back
        // whole, the longer counts as missing.
        QTest::newRow("254 characters whole") << "v254" << QVariant(QString(254, u'a'));
        QTest::newRow("255 characters missing") << "v255" << null;
        QTest::newRow("value names ignore case") << "PLAIN" << QVariant(QStringLiteral("abc"));
        QTest::newRow("escapes") << "escaped" << QVariant(QStringLiteral("say \"hi\" \\ ok"));
        QTest::newRow("accents") << "accent" << QVariant(QStringLiteral("João €"));
        // An expandable string in a version 5 file is written as UTF-16 bytes.
        QTest::newRow("hex(2) over two lines") << "expand" << QVariant(QStringLiteral("João"));
        // Ω has no place in the reader's code page, so it comes back as a question mark.
        QTest::newRow("outside the code page") << "greek" << QVariant(QStringLiteral("?"));
        // gone is set and then deleted with =- later in the same key, and the later line wins.
        QTest::newRow("deleted value") << "gone" << null;
        QTest::newRow("missing value") << "nothing" << null;
    }
    void values()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, expected);
        // All rows share one file; the hex(2) value continues past its trailing backslash onto an
        // indented second line.
        writeFile(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n[%1]\r\n"
                                 "\"plain\"=\"abc\"\r\n\"lead\"=\"  abc\"\r\n\"trail\"=\"abc  \"\r\n\"spaces\"=\"   \"\r\n"
                                 "\"empty\"=\"\"\r\n\"v254\"=\"%2\"\r\n\"v255\"=\"%3\"\r\n"
                                 "\"escaped\"=\"say \\\"hi\\\" \\\\ ok\"\r\n\"accent\"=\"João €\"\r\n\"greek\"=\"Ω\"\r\n"
                                 "\"expand\"=hex(2):4a,00,6f,00,\\\r\n  e3,00,6f,00,00,00\r\n"
                                 "\"gone\"=\"x\"\r\n\"gone\"=-\r\n")
                      .arg(kKey, QString(254, u'a'), QString(255, u'a'))
                      .toUtf8());
        const QVariant value = query(kKey, name);
        // Null-ness is compared first; the text matters only when a value is expected.
        QCOMPARE(isNullMarker(value), isNullMarker(expected));
        if (!isNullMarker(expected))
            QCOMPARE(value.toString(), expected.toString());
    }

    void missingKeysAndRoots()
    {
        writeFile("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Nortavel\\Sindicato]\r\n"
                  "\"dtUser\"=\"sa\"\r\n");
        ScriptedBoxes boxes;
        // Key paths and value names both match regardless of case.
        QCOMPARE(query(QStringLiteral("HKEY_LOCAL_MACHINE\\software\\nortavel\\SINDICATO"), QStringLiteral("dtuser")).toString(), QStringLiteral("sa"));
        QVERIFY(isNullMarker(query(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Outro"))));
        QVERIFY(isNullMarker(query(QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\Nortavel\\Sindicato"))));
        // An unknown root gives an empty variant rather than the null marker and shows nothing; a
        // malformed path gives the same variant but shows one box.
        QVERIFY(isEmptyVariant(query(QStringLiteral("HKEY_NOWHERE\\SOFTWARE"))));
        QVERIFY(boxes.shown.isEmpty());
        QVERIFY(isEmptyVariant(query(QStringLiteral("HKEY_LOCAL_MACHINE\\"))));
        QCOMPARE(boxes.shown.size(), 1);
        // A key path is rewritten to its sub key: callers pass a copy.
        QString path = kKey;
        QString name = QStringLiteral("dtUser");
        QueryValue(path, name);
        QCOMPARE(path, QStringLiteral("SOFTWARE\\Nortavel\\Sindicato"));
        // A missing settings file and one that is not a registry export both read as missing
        // values without throwing.
        setRegistryPath(dir.filePath(QStringLiteral("absent.reg")));
        QVERIFY(isNullMarker(query(kKey)));
        writeFile("this is not a registry export\n");
        QVERIFY(isNullMarker(query(kKey)));
    }

    // A file as an administrator brings it is read as its mark or header
    // says and written back as it was: its encoding and mark, its line
    // ends, its mode and every other key. Regression: a file from the
    // registry editor (UTF-16 with its mark, CRLF) was written back as UTF-8.
    void writingKeepsTheFileAsItWas_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QByteArray>("mark");
        QTest::addColumn<QString>("end");
        const QString v5 = u"Windows Registry Editor Version 5.00"_s;
        QTest::newRow("registry editor: UTF-16, CRLF") << v5 << QByteArray("\xFF\xFE") << u"\r\n"_s;
        QTest::newRow("UTF-8, LF") << v5 << QByteArray() << u"\n"_s;
        QTest::newRow("UTF-8 with its mark, CRLF") << v5 << QByteArray("\xEF\xBB\xBF") << u"\r\n"_s;
        QTest::newRow("REGEDIT4, ANSI, CRLF") << u"REGEDIT4"_s << QByteArray() << u"\r\n"_s;
    }
    void writingKeepsTheFileAsItWas()
    {
        QFETCH(QString, header);
        QFETCH(QByteArray, mark);
        QFETCH(QString, end);
        // Beside the key under test, the file holds a dword, a default value (@), a continued
        // hex(2) value and a sub key, all of which must survive the rewrite.
        const QString text = QStringList{header, "", "[HKEY_CURRENT_USER\\Outro]", "\"x\"=dword:0000002a", "@=\"padrão\"",
                                         "\"e\"=hex(2):4a,00,6f,00,\\", "  e3,00,00,00", "[HKEY_CURRENT_USER\\Outro\\Sub]",
                                         "\"s\"=\"ç\"", "", QStringLiteral("[%1]").arg(kKey), "\"dtUser\"=\"João\"", ""}
                                 .join(end);
        // The mark FF FE means UTF-16LE, a REGEDIT4 header an 8-bit code page (Latin-1 here),
        // anything else UTF-8.
        const auto encoding = mark == "\xFF\xFE" ? QStringConverter::Utf16LE : header == "REGEDIT4" ? QStringConverter::Latin1
                                                                                                    : QStringConverter::Utf8;
        QStringEncoder encoder(encoding);
        const QString path = writeFile(mark + QByteArray(encoder(text)));
        QCOMPARE(query(kKey).toString(), QStringLiteral("João"));
        // Set to 0640 before saving, so the test can show that save keeps the mode.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        // Loaded before any change, this copy is what the untouched values are compared with after
        // the rewrite.
        const RegistryFile before = RegistryFile::load(path);
        RegistryFile file = RegistryFile::load(path);
        // The name differs in case from the stored dtUser, and the later read shows the existing
        // value was replaced.
        file.setString(kKey, QStringLiteral("DTUSER"), QStringLiteral("João \"quoted\" \\ value"));
        file.setString(kKey, QStringLiteral("dtPassword"), encodePassword(QStringLiteral("\uFEFFpá;ss")));
        file.save(path);
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0640u);  // as the administrator left it
        const QByteArray after = test::readBytes(path);
        // ConvertInitialBom keeps a leading U+FEFF as a character, so with the mark already cut
        // off, a doubled mark would fail the header check.
        QStringDecoder decoder(encoding, QStringDecoder::Flag::ConvertInitialBom);
        const QString afterText = decoder(after.mid(mark.size()));
        QVERIFY(after.startsWith(mark) && afterText.startsWith(header + end + end + "[HKEY_CURRENT_USER"));
        // An LF file must hold no CRLF at all; in a CRLF file every newline must follow a carriage
        // return.
        QCOMPARE(afterText.count(QStringLiteral("\r\n")), end == "\n" ? 0 : afterText.count(u'\n'));
        QCOMPARE(query(kKey).toString(), QStringLiteral("João \"quoted\" \\ value"));
        // Regression: a leading U+FEFF of the password was taken for a byte order mark.
        QCOMPARE(decodePassword(query(kKey, QStringLiteral("dtPassword")).toString()), QStringLiteral("\uFEFFpá;ss"));
        // Text that was never encoded comes back from decodePassword unchanged.
        QCOMPARE(decodePassword(QStringLiteral("typed by hand")), QStringLiteral("typed by hand"));
        const RegistryFile reread = RegistryFile::load(path);
        // The empty value name is the default value, written as @.
        const std::pair<const char*, const char*> kept[] = {{"HKEY_CURRENT_USER\\Outro", "x"}, {"HKEY_CURRENT_USER\\Outro", ""}, {"HKEY_CURRENT_USER\\Outro", "e"}, {"HKEY_CURRENT_USER\\Outro\\Sub", "s"}};
        for (const auto& [key, value] : kept)
            QCOMPARE(reread.data(QLatin1String(key), QLatin1String(value)), before.data(QLatin1String(key), QLatin1String(value)));
    }

    // Regression: an ANSI file whose only byte invalid in UTF-8 was in a comment
    // was written back as bytes that read as UTF-8, "Ã©" turned into "é".
    void anAnsiFileReadsBackAsItWas()
    {
        // C3 A9 is valid UTF-8 but the FF in the comment is not, so the file reads as ANSI, and
        // after a write and reparse the value must keep its two bytes.
        RegistryFile file = RegistryFile::parse("REGEDIT4\n[" + kKey.toLatin1() + "]\n\"s\"=\"\xC3\xA9\"\n; \xFF\n");
        file.setString(kKey, QStringLiteral("dtUser"), QStringLiteral("u"));
        QCOMPARE(RegistryFile::parse(file.serialize()).data(kKey, QStringLiteral("s")), std::optional<QByteArray>(QByteArray("\xC3\xA9", 3)));
    }

    // Regression: 20,000 values took 8.9 s to read (each compared with all before it).
    void readingIsLinear()
    {
        QByteArray bytes = "Windows Registry Editor Version 5.00\r\n\r\n[" + kKey.toLatin1() + "]\r\n";
        for (int i = 0; i < 20000; ++i)
            bytes += "\"v" + QByteArray::number(i) + "\"=\"" + QByteArray::number(i) + "\"\r\n";
        QElapsedTimer timer;
        timer.start();
        const RegistryFile file = RegistryFile::parse(bytes);
        // The bound is loose enough for a loaded machine, yet it catches a reader whose time grows
        // with the square of the value count.
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));  // 0.5 s on an idle machine
        // The capital V shows lookups in a large key still ignore case.
        QCOMPARE(file.data(kKey, QStringLiteral("V19999")), std::optional<QByteArray>(QByteArray("19999", 6)));
    }

    // A malformed file is reported with its name and line; a value the reader
    // could not read back is never written.
    void malformedFilesAreNamedAndNeverWritten()
    {
        const QString path = writeFile("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\X]\r\n\"a\"=\"1\"\r\n\"b\" 2\r\n");
        const QString refused = test::failureOf([&] { RegistryFile::load(path); });
        QVERIFY2(refused.contains(path) && refused.contains(QStringLiteral("linha 5")), qPrintable(refused));
        RegistryFile file;
        // A line break in a value cannot be read back from the format, so save throws and leaves
        // no file behind.
        file.setString(kKey, QStringLiteral("dtUser"), QStringLiteral("a\nb"));
        QVERIFY_THROWS_EXCEPTION(QuotasError, file.save(dir.filePath(QStringLiteral("never.reg"))));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("never.reg"))));
    }
};

QTEST_GUILESS_MAIN(RegistryReaderTest)
#include "tst_registry_reader.moc"
