// Login: the five settings read in order, the connection string of eighteen
// pieces, both connections opened once, nothing touched when a value is missing.

#include "general/general.h"
#include "common/shared_objects.h"
#include "platform/errors.h"
#include "settings/login.h"
#include "settings/password.h"
#include "settings/registry_file.h"
#include "settings/settings_location.h"
#include "support/test_database.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quotas;
using quotas::test::TestDatabase;

namespace {

// TLS on the test server for as long as it lives: a certificate for
// "localhost", made here and its own authority, which libpq is told to
// trust through PGSSLROOTCERT.
class ServerTls {
public:
    // A failed check returns from the constructor at once and leaves m_ready false, so the test's
    // ready() check fails instead of running without TLS.
    ServerTls(Connection& admin, const QString& connectionString) : m_admin(admin)
    {
        QVERIFY(m_dir.isValid());
        // The server's account reads the certificate and owns the key.
        QCOMPARE(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
        // The certificate names localhost as both subject and alternative name, so only that host
        // name passes a full check.
        QProcess openssl;
        openssl.setWorkingDirectory(m_dir.path());
        openssl.start(QStringLiteral("openssl"), {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", "server.key", "-out", "server.crt", "-days", "2", "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost"});
        QVERIFY2(openssl.waitForFinished(30000) && openssl.exitCode() == 0, openssl.readAllStandardError().constData());
        const QByteArray key = QFile::encodeName(m_dir.filePath("server.key"));
        // The server refuses a private key that others can read, so the key is narrowed to its
        // owner.
        QCOMPARE(::chmod(key.constData(), 0600), 0);
        // Run as root, the files belong to root, and with mode 0600 the server's own account could
        // not read the key, so it is handed to that account.
        if (::geteuid() == 0) {
            const passwd* server = ::getpwnam("postgres");
            QVERIFY(server);
            QCOMPARE(::chown(key.constData(), server->pw_uid, server->pw_gid), 0);
        }
        // ALTER SYSTEM only records the settings; the reload that follows is what makes the server
        // use them.
        m_admin.execute(QStringLiteral("ALTER SYSTEM SET ssl_cert_file = '%1'").arg(m_dir.filePath("server.crt")));
        m_admin.execute(QStringLiteral("ALTER SYSTEM SET ssl_key_file = '%1'").arg(m_dir.filePath("server.key")));
        m_admin.execute(QStringLiteral("ALTER SYSTEM SET ssl = on"));
        m_admin.scalar(QStringLiteral("SELECT pg_reload_conf()"));
        // libpq takes its trusted authority from this variable, so the self-signed certificate is
        // accepted by verify-ca and verify-full.
        qputenv("PGSSLROOTCERT", QFile::encodeName(m_dir.filePath("server.crt")));
        // The server takes its new settings a moment after being told.
        QString required = connectionString;
        // Putting the mode before Data Provider makes the probe demand TLS, so an open succeeds
        // only once the server serves it.
        required.replace(QStringLiteral("Data Provider="), QStringLiteral("SSL Mode=require;Data Provider="));
        // Polls every 50 ms for up to 10 s, swallowing each failed open; when time runs out,
        // m_ready stays false.
        for (QDeadlineTimer wait(10000); !m_ready && !wait.hasExpired(); QTest::qWait(50)) {
            Connection probe(QStringLiteral("probe"));
            probe.setConnectionString(required);
            try {
                probe.open();
                m_ready = true;
            } catch (const DbError&) {
            }
        }
    }
    // Undoes the constructor: the client stops trusting the certificate, and the three server
    // settings are reset and reloaded, so later cases connect without them.
    ~ServerTls()
    {
        qunsetenv("PGSSLROOTCERT");
        for (const char* setting : {"ssl", "ssl_cert_file", "ssl_key_file"})
            m_admin.execute(QStringLiteral("ALTER SYSTEM RESET %1").arg(QLatin1String(setting)));
        m_admin.scalar(QStringLiteral("SELECT pg_reload_conf()"));
    }
    bool ready() const { return m_ready; }

private:
    Connection& m_admin;
    QTemporaryDir m_dir;
    bool m_ready = false;
};

}  // namespace

class LoginTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> db;
    // Made on the first TLS row and kept for the remaining rows, so the server is set up only
    // once.
    std::unique_ptr<ServerTls> tls;

    // A settings file with the five values, the test database's where values
    // gives none (a null text), some of them left out.
    void writeSettings(const QStringList& leaveOut = {}, const QStringList& values = {}, const QString& sslMode = {})
    {
        // Defaults in the order of loginValueNames(): the security flag, user, password, catalog
        // and data source; index 2 is stored encoded.
        const QStringList mine = {QStringLiteral("False"), db->user(), db->password(), db->catalog(), db->dataSource()};
        RegistryFile file;
        for (int i = 0; i < mine.size(); ++i) {
            // A null entry keeps the default while an empty one replaces it: {QString(), "u"}
            // keeps the flag and sets the user to u.
            const QString value = i < values.size() && !values[i].isNull() ? values[i] : mine[i];
            if (!leaveOut.contains(loginValueNames()[i]))
                file.setString(loginKeyPath(), loginValueNames()[i], i == 2 ? encodePassword(value) : value);
        }
        // With no mode given, no sixth value is written at all, which is the stored-nothing TLS
        // case.
        if (!sslMode.isEmpty())
            file.setString(loginKeyPath(), sslModeValueName(), sslMode);
        const QString path = db->scratch(QStringLiteral("login.reg"));
        file.save(path);
        setRegistryPath(path);
    }

private slots:
    void initTestCase() { db = std::make_unique<TestDatabase>(); }
    void cleanupTestCase()
    {
        // tls holds a reference to the database's connection and uses it when destroyed, so it
        // must go first.
        tls.reset();
        db.reset();
    }
    void cleanup() { releaseShared(); }

    // A second login leaves each connection open once.
    void opensBothConnectionsWithTheEighteenPieces()
    {
        writeSettings();
        General general;
        QVERIFY(general.Login(QStringLiteral("ignored"), 42, QVariant()));
        // The expected text carries the password as written, not in the encoded form the file
        // stores.
        const QString text = QStringLiteral("Provider=MSDataShape.1;Persist Security Info=False;Connect Timeout=15;Data Source=")
                             + db->dataSource() + QStringLiteral(";User ID=") + db->user() + QStringLiteral(";Password=")
                             + db->password() + QStringLiteral(";Initial Catalog=") + db->catalog()
                             + QStringLiteral(";Data Provider=SQLOLEDB.1");
        // Counting Qt's registered connections around the second login shows it adds none.
        const int open = QSqlDatabase::connectionNames().size();
        QVERIFY(general.Login());
        QCOMPARE(QSqlDatabase::connectionNames().size(), open);
        QCOMPARE(Data().SqlServer.connectionString(), text);
        QCOMPARE(Data().SqlServer_Prints.connectionString(), text);
        QCOMPARE(Data().SqlServer.state() + Data().SqlServer_Prints.state(), 2);
        // The query proves the main connection reaches the test database, whose tbmeses table the
        // test expects to hold 12 rows.
        QCOMPARE(Data().SqlServer.scalar(QStringLiteral("SELECT COUNT(*) FROM tbmeses")).toInt(), 12);
    }

    void stopsAtTheFirstMissingValue_data()
    {
        QTest::addColumn<QStringList>("leaveOut");
        QTest::addColumn<QString>("missing");
        for (const QString& name : loginValueNames())
            QTest::newRow(qPrintable(name)) << QStringList{name} << name;
        // With three values left out, only the first in reading order is reported.
        QTest::newRow("user and the rest") << QStringList{"dtUser", "dtPassword", "dtDataSource"} << "dtUser";
    }
    void stopsAtTheFirstMissingValue()
    {
        QFETCH(QStringList, leaveOut);
        QFETCH(QString, missing);
        // An open connection with its old string stays as it is.
        writeSettings();
        QVERIFY(General().Login());
        const QString before = Data().SqlServer.connectionString();
        // The user becomes someone-else, so a failed login that rewrote the string would make it
        // differ from before.
        writeSettings(leaveOut, {QString(), QStringLiteral("someone-else")});
        const LoginOutcome outcome = login(Data().SqlServer, Data().SqlServer_Prints);
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.missing, missing);
        QCOMPARE(Data().SqlServer.connectionString(), before);
        QCOMPARE(Data().SqlServer.state() + Data().SqlServer_Prints.state(), 2);
        QVERIFY(!General().Login());
    }

    void anEmptyValueIsNotMissing()
    {
        // An empty but non-null first entry overrides "False", so the flag is written with nothing
        // after its equals sign.
        writeSettings({}, {QStringLiteral("")});
        QVERIFY(General().Login());
        QVERIFY(Data().SqlServer.connectionString().startsWith(
            QStringLiteral("Provider=MSDataShape.1;Persist Security Info=;Connect Timeout=15;")));
    }

    void anUnreachableDatabaseIsTheMethodsError()
    {
        // Each engine gets a place where nothing answers: for SQLite a file in a directory that
        // does not exist, otherwise port 1 on the local host.
        const bool lite = test::engineUnderTest() == Engine::SQLite;
        writeSettings({}, {QString(), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("nada"),
                           lite ? db->scratch(QStringLiteral("missing/none.db")) : QStringLiteral("127.0.0.1,1")});
        // Failing to open throws DbError out of Login instead of returning false.
        QVERIFY_THROWS_EXCEPTION(DbError, General().Login());
        QCOMPARE(Data().SqlServer.state(), 0);
    }

    // The TLS mode, a sixth value beside the five, reaches libpq: the
    // server's certificate is checked as the mode says, and one for another
    // name is refused in Portuguese.
    void theTlsModeReachesTheServer_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("encrypted");  // 1 yes, 0 no, -1 refused
        const auto row = [](const char* tag, const char* mode, const char* host, int encrypted) { QTest::newRow(tag) << mode << host << encrypted; };
        // An empty mode stores nothing, and libpq's default, prefer, still encrypts because the
        // server offers TLS.
        row("none stored: prefer", "", "127.0.0.1", 1);
        row("disable", "disable", "127.0.0.1", 0);
        row("require", "require", "127.0.0.1", 1);
        row("verify-ca, another name", "verify-ca", "127.0.0.1", 1);
        row("verify-full", "verify-full", "localhost", 1);
        row("verify-full, another name", "verify-full", "127.0.0.1", -1);
    }
    void theTlsModeReachesTheServer()
    {
        QFETCH(QString, mode);
        QFETCH(QString, host);
        QFETCH(int, encrypted);
        if (test::engineUnderTest() == Engine::SQLite)
            QSKIP("TLS is a server's");
        if (!tls)
            tls = std::make_unique<ServerTls>(db->connection(), db->connectionString());
        QVERIFY(tls->ready());
        // The data source is host and port joined by a comma, the port taken from the environment.
        const QString source = host + u',' + qEnvironmentVariable("QUOTAS_TEST_PG_PORT");
        writeSettings({}, {QString(), QString(), QString(), QString(), source}, mode);
        // failureOf yields the text of a thrown DbError, or an empty string when Login succeeds.
        const QString refusal = test::failureOf<DbError>([] { QVERIFY(General().Login()); });
        if (encrypted >= 0) {
            QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
            // pg_stat_ssl reports whether this very session is encrypted; its true or false
            // converts to 1 or 0.
            QCOMPARE(Data().SqlServer.scalar(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()")).toInt(), encrypted);
            return;
        }
        // The refusal must explain the name mismatch in Portuguese, suggest a data source to use,
        // and not carry libpq's English "does not match" text.
        QVERIFY2(refusal.contains(QStringLiteral("o certificado TLS do servidor é para \"localhost\", não para \"127.0.0.1\""))
                     && refusal.contains(QStringLiteral("quotas config --data-source localhost,"))
                     && !refusal.contains(QStringLiteral("does not match")),
                 qPrintable(refusal));
    }
};

QTEST_GUILESS_MAIN(LoginTest)
#include "tst_login.moc"
