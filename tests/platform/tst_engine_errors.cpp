// The engine's failures told in Portuguese, with the file or the server and
// what to do, never in the engine's English; and a lost server's connection
// that refuses statements and closes without a word on standard error.

#include "platform/errors.h"
#include "platform/pipeline.h"
#include "settings/login.h"
#include "support/database_fixture.h"

#include <QFileInfo>
#include <QTest>
#include <functional>

using namespace quotas;
using namespace quotas::test;

namespace {
// Filled by the message handler that the lost-connection test installs. It lives at namespace
// scope because that handler is a capture-less lambda converted to a QtMessageHandler function
// pointer, and such a lambda cannot reach a local.
QStringList caught;  // the messages written meanwhile
}  // namespace

// Every test shares one TestDatabase, made in initTestCase. Each engine scenario makes the engine
// fail for real and checks the text the user would read. Scenarios that change a setting of the
// shared connection set it back before they return, so later rows start from a working connection.
class EngineErrorsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> db;
    Connection& c() { return db->connection(); }

    // What opening the test database with some of its settings replaced tells.
    QString openFailure(const std::function<void(LoginSettings&)>& change) const
    {
        // Starts from the settings that open the test database, so the one field that `change`
        // replaces is the only reason the open can fail.
        LoginSettings s{QStringLiteral("False"), db->user(), db->password(), db->catalog(), db->dataSource(), QString()};
        change(s);
        // A separate connection named "x" is opened here, so the shared connection in `db` stays
        // open whatever this attempt does.
        return failureOf([&] {
            Connection x(QStringLiteral("x"));
            x.setConnectionString(connectionString(s));
            x.open();
        });
    }

    // The "%file" placeholder in the data rows becomes this absolute path, so a message only
    // matches if it names the file by its absolute path.
    QString fileName() const { return QFileInfo(db->dataSource()).absoluteFilePath(); }
    QString serverName() const { return QStringLiteral("%1 (porta %2)").arg(qEnvironmentVariable("QUOTAS_TEST_PG_HOST"), qEnvironmentVariable("QUOTAS_TEST_PG_PORT")); }

    // Each scenario makes the engine fail for real and returns what the user reads.
    QString scenario(const QString& name)
    {
        // The scenario is chosen by the data tag's text. A tag with no branch returns "(unknown
        // scenario)", which fails every check in the "told" list.
        if (name == "missing file")
            return openFailure([&](LoginSettings& s) { s.dataSource = db->scratch("nada/quotas.db"); });
        if (name == "not a database")
            return openFailure([&](LoginSettings& s) { s.dataSource = writeBytes(db->scratch("lixo.db"), QByteArray(8192, 'x')); });
        if (name == "read-only") {
            // query_only makes this connection refuse writes while the file itself stays writable.
            // It is switched off again afterwards, so later scenarios can write.
            c().execute(QStringLiteral("PRAGMA query_only = 1"));
            const QString told = failureOf([&] { c().execute(QStringLiteral("DELETE FROM extras WHERE Field0 = ?"), {"x"}); });
            c().execute(QStringLiteral("PRAGMA query_only = 0"));
            return told;
        }
        if (name == "disk full") {
            // Capping max_page_count at the current page count stops the file from growing. The
            // 200000-character text then needs new pages and fails as a full disk. The limit is
            // raised again afterwards.
            const QVariant pages = c().scalar(QStringLiteral("PRAGMA page_count"));
            c().execute(QStringLiteral("PRAGMA max_page_count = %1").arg(pages.toInt()));
            const QString told = failureOf([&] {
                c().execute(QStringLiteral("INSERT INTO extras (Field0) VALUES (?)"), {QString(200000, u'x')});
            });
            c().execute(QStringLiteral("PRAGMA max_page_count = 1073741823"));
            return told;
        }
        if (name == "busy") {
            // A second connection keeps a transaction open while another connection tries to
            // write.
            auto writer = db->openAnother();
            writer->begin();
            Connection impatient(QStringLiteral("impatient"));
            impatient.setConnectionString(
                QString(db->connectionString()).replace(QStringLiteral("Connect Timeout=15"), QStringLiteral("Connect Timeout=1")));
            impatient.open();
            const QString told =
                failureOf([&] { impatient.execute(QStringLiteral("DELETE FROM extras WHERE Field0 = ?"), {"x"}); });
            writer->rollback();
            return told;
        }
        if (name == "missing table")
            return failureOf([&] { c().execute(QStringLiteral("DELETE FROM tbNada")); });
        if (name == "raised on purpose") {
            // The condition "1 = 1" holds for every row, so any insert into extras fails with the
            // simulated error.
            failWrites(c(), QStringLiteral("INSERT"), QStringLiteral("extras"), QStringLiteral("1 = 1"));
            const QString told = failureOf([&] { c().execute(QStringLiteral("INSERT INTO extras (Field0) VALUES (?)"), {"x"}); });
            failWrites(c(), QStringLiteral("INSERT"), QStringLiteral("extras"));
            return told;
        }
        if (name == "wrong password")
            return openFailure([](LoginSettings& s) { s.password = QStringLiteral("errada"); });
        if (name == "missing database")
            return openFailure([](LoginSettings& s) { s.catalog = QStringLiteral("nao_existe_quotas"); });
        if (name == "refused")
            return openFailure([](LoginSettings& s) { s.dataSource = QStringLiteral("127.0.0.1,1"); });
        if (name == "sent ahead") {
            Pipeline ahead(c());
            // Sending 0 makes the server divide by zero, which is SQLSTATE 22012. The error text
            // and the code are joined with '|' so one row can check both: the text must carry
            // "SQLSTATE 22012" and the code field must be exactly "22012".
            const int divide = ahead.prepare(QStringLiteral("SELECT 1 / $1::integer"));
            ahead.send(divide, {0});
            ahead.endBatch();
            const Pipeline::Answer answer = ahead.next();
            return answer.error + u'|' + answer.sqlstate;
        }
        return QStringLiteral("(unknown scenario)");
    }

private slots:
    void initTestCase() { db = std::make_unique<TestDatabase>(); }
    void cleanupTestCase() { db.reset(); }

    // Every text in "told" must appear in the message, case-sensitively. No text in "english" may
    // appear, checked case-insensitively. The rows depend on the engine under test, so each run
    // checks only the scenarios its engine can produce.
    void failuresAreToldInPortuguese_data()
    {
        QTest::addColumn<QStringList>("told");     // all of these
        QTest::addColumn<QStringList>("english");  // none of these
        // The tag names the scenario; "%file" and "%server" stand for the database's file and server.
        const auto row = [](const char* scenario, const QStringList& told, const QStringList& english) { QTest::newRow(scenario) << told << english; };
        if (engineUnderTest() == Engine::SQLite) {
            row("missing file", {"não existe", "quotas init-db", "nada/quotas.db"}, {"unable to open"});
            row("not a database", {"danificado ou não é uma base de dados SQLite", "lixo.db", "integrity_check"}, {"file is not a database"});
            // This account may write the file: the mode is not why (a file
            // the account may not write is in the command line's tests).
            row("read-only", {"a base de dados %file não pôde ser escrita (código SQLite 8)", "só para leitura"}, {"readonly", "chgrp"});
            row("disk full", {"%file está cheio", "nada desta operação foi gravado"}, {"disk is full"});
            row("busy", {"%file está ocupada", "tente de novo"}, {"locked"});
            row("missing table", {"falta a tabela tbNada", "quotas init-db"}, {"no such table"});
            row("raised on purpose", {"falha simulada"}, {"constraint", "SQLite"});
        } else {
            row("wrong password", {"%server recusou o utilizador", "palavra-passe", "quotas config"}, {"password authentication", "FATAL"});
            row("missing database", {"\"nao_existe_quotas\" não existe no servidor %server", "quotas init-db"}, {"does not exist"});
            row("refused", {"127.0.0.1 (porta 1) não aceita ligações"}, {"Connection refused", "Is the server"});
            row("missing table", {"falta a tabela tbnada", "quotas init-db"}, {"relation", "does not exist"});
            row("raised on purpose", {"falha simulada"}, {"ERROR", "CONTEXT", "P0001"});
            row("sent ahead", {"SQLSTATE 22012", "|22012"}, {"division by zero"});
        }
    }
    void failuresAreToldInPortuguese()
    {
        QFETCH(QStringList, told);
        QFETCH(QStringList, english);
        // The data tag is the scenario's name, so each row runs the scenario of the same name.
        const QString message = scenario(QString::fromLatin1(QTest::currentDataTag()));
        for (QString words : told) {
            // The placeholders are replaced inside each expected text before it is looked for in
            // the message.
            words.replace(QStringLiteral("%file"), fileName()).replace(QStringLiteral("%server"), serverName());
            QVERIFY2(message.contains(words), qPrintable(message));
        }
        for (const QString& words : english)
            QVERIFY2(!message.contains(words, Qt::CaseInsensitive), qPrintable(message));
    }

    // Regression: a server lost while statements were sent ahead left the
    // connection in pipeline mode; each later statement, and the freeing of
    // each prepared statement at its closing, wrote an English warning.
    void aLostConnectionRefusesStatementsAndClosesQuietly()
    {
        if (engineUnderTest() == Engine::SQLite)
            QSKIP("an embedded database has no server to lose");
        auto lost = db->openAnother(QStringLiteral("lost"));
        // A statement with a "?" parameter goes through Qt's driver as a prepared statement. The
        // connection therefore has one to free when it is closed at the end.
        lost->scalar(QStringLiteral("SELECT COUNT(*) FROM tbSocios WHERE socio_id = ?"), {1});  // a prepared statement of Qt's
        // The backend pid identifies this connection's server process, so the fixture's own
        // connection can end that process later.
        const QVariant pid = lost->scalar(QStringLiteral("SELECT pg_backend_pid()"));
        caught.clear();
        // The handler is installed before any statement fails and is only restored after close().
        // That way warnings written while the prepared statements are freed are caught too.
        const QtMessageHandler before = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) { caught << message; });
        bool refused = false;
        {
            Pipeline ahead(*lost);
            const int select = ahead.prepare(QStringLiteral("SELECT $1::integer"));
            ahead.send(select, {1});
            ahead.endBatch();
            // One full round trip first shows the pipeline works before the server is lost.
            QCOMPARE(ahead.next().values, QVariantList{"1"});
            // The connection is ended from the fixture's connection `c()`, not from `lost`, so
            // `lost` sees its server vanish in the middle of use.
            c().execute(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid});
            // These sends sit outside the try block, so they must not throw. The loss may only
            // surface when answers are read.
            for (int i = 0; i < 3; ++i) {
                ahead.send(select, {i});
                ahead.endBatch();
            }
            try {
                // Up to three answers are read. The first ConnectionLostError stops the loop, and
                // `refused` records that it came.
                for (int i = 0; i < 3; ++i)
                    ahead.next();
            } catch (const ConnectionLostError&) {
                refused = true;
            }
        }
        QVERIFY(refused);
        // After the loss, both a plain statement and a parameterised one are refused with
        // ConnectionLostError.
        QVERIFY_THROWS_EXCEPTION(ConnectionLostError, lost->execute(QStringLiteral("SELECT 1")));
        QVERIFY_THROWS_EXCEPTION(ConnectionLostError, lost->scalar(QStringLiteral("SELECT ?"), {1}));
        lost->close();
        qInstallMessageHandler(before);
        // The list must stay empty from the failed reads through close(); any message caught is
        // printed in the failure.
        QVERIFY2(caught.isEmpty(), qPrintable(caught.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(EngineErrorsTest)
#include "tst_engine_errors.moc"
