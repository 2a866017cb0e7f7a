/*
 * Creates throwaway databases for tests: either a SQLite file in a temporary folder, or a randomly
 * named database on a PostgreSQL server described by environment variables. The server database is
 * created and dropped through a separate maintenance connection. The constructor opens the test's
 * own Connection and lays down tables by shape. useAsSettings writes a settings file pointing
 * here, and login logs the shared data environment in through it. The destructor lets go of shared
 * connections and the settings path before dropping the server database.
 */
#include "support/test_database.h"

#include "common/shared_objects.h"
#include "platform/errors.h"
#include "schema/schema.h"
#include "settings/login.h"
#include "settings/password.h"
#include "settings/registry_file.h"
#include "settings/settings_location.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace quotas::test {

namespace {

struct ServerSettings {
    QString host;
    int port = 5432;
    QString user;
    QString password;
};

ServerSettings testServer()
{
    ServerSettings s;
    s.host = qEnvironmentVariable("QUOTAS_TEST_PG_HOST");
    // Missing or non-numeric values read as 0, replacing the 5432 default, and the check below
    // counts 0 as unconfigured.
    s.port = qEnvironmentVariableIntValue("QUOTAS_TEST_PG_PORT");
    s.user = qEnvironmentVariable("QUOTAS_TEST_PG_USER");
    s.password = qEnvironmentVariable("QUOTAS_TEST_PG_PASSWORD");
    // The password may be empty; host, port and user may not.
    if (s.host.isEmpty() || s.port == 0 || s.user.isEmpty())
        throw QuotasError(QStringLiteral("The PostgreSQL test server is not configured (QUOTAS_TEST_PG_HOST, QUOTAS_TEST_PG_PORT, QUOTAS_TEST_PG_USER, QUOTAS_TEST_PG_PASSWORD): run the tests through scripts/test.sh or \"make test\"."));
    return s;
}

// Runs one statement on the server's maintenance database.
void administer(const ServerSettings& s, const QString& statement)
{
    const QString name = QStringLiteral("quotas-test-admin");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(s.host);
        db.setPort(s.port);
        db.setUserName(s.user);
        db.setPassword(s.password);
        db.setDatabaseName(QStringLiteral("postgres"));
        // Gives up after ten seconds instead of hanging on an unreachable server.
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
        if (!db.open())
            throw QuotasError(QStringLiteral("Cannot reach the PostgreSQL test server: ") + db.lastError().text());
        QSqlQuery q(db);
        const bool ok = q.exec(statement);
        const QString error = q.lastError().text();
        // The error text is read first; then the query is released, so close and removal find
        // nothing still using the connection.
        q = QSqlQuery();
        db.close();
        if (!ok)
            throw QuotasError(statement + QStringLiteral(": ") + error);
    }
    QSqlDatabase::removeDatabase(name);
}

}  // namespace

QString writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as a failure, just as an unmakeable folder or an unopenable file does.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw QuotasError(QStringLiteral("Cannot write ") + path);
    return path;
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw QuotasError(QStringLiteral("Cannot read ") + path);
    return file.readAll();
}

Engine engineUnderTest()
{
    const QString name = qEnvironmentVariable("QUOTAS_TEST_ENGINE", QStringLiteral("sqlite")).toLower();
    // Case-insensitive: "PG" or "PostgreSQL" select PostgreSQL, while unset or any other value
    // runs on SQLite.
    return name == QStringLiteral("postgresql") || name == QStringLiteral("pg") ? Engine::PostgreSQL : Engine::SQLite;
}

QString engineName()
{
    return engineUnderTest() == Engine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgresql");
}

TestDatabase::TestDatabase(bool withSchema) : TestDatabase(engineUnderTest(), withSchema) {}

TestDatabase::TestDatabase(Engine engine, bool withSchema) : TestDatabase(engine, withSchema ? Shape::Indexed : Shape::Empty) {}

TestDatabase::TestDatabase(Engine engine, Shape shape)
{
    if (!m_dir.isValid())
        throw QuotasError(QStringLiteral("Cannot create a temporary folder."));
    LoginSettings settings;
    settings.securityInfo = QStringLiteral("False");
    if (engine == Engine::SQLite) {
        settings.dataSource = m_dir.filePath(QStringLiteral("quotas.db"));
    } else {
        const ServerSettings server = testServer();
        // A random 64-bit value in lowercase hex (255 would give qt_ff), so parallel runs get
        // distinct names that stay valid unquoted.
        settings.catalog = QStringLiteral("qt_%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
        administer(server, QStringLiteral("CREATE DATABASE %1").arg(settings.catalog));
        // Host and port joined by a comma, e.g. localhost and 5432 give "localhost,5432".
        settings.dataSource = QStringLiteral("%1,%2").arg(server.host).arg(server.port);
        settings.user = server.user;
        settings.password = server.password;
    }
    m_dataSource = settings.dataSource;
    m_catalog = settings.catalog;
    m_user = settings.user;
    m_password = settings.password;
    m_connectionString = quotas::connectionString(settings);
    m_connection = std::make_unique<Connection>(QStringLiteral("test"));
    m_connection->setConnectionString(m_connectionString);
    // Only this first open passes CreateIfMissing; openAnother opens the same string plainly.
    m_connection->open(Connection::OpenMode::CreateIfMissing);
    // Empty creates no table, Indexed adds the indexes after the tables, and Bare creates the
    // tables without keys.
    if (shape == Shape::Indexed) {
        createSchema(*m_connection);
        addIndexes(*m_connection);
    } else if (shape == Shape::Bare) {
        createSchema(*m_connection, TableKeys::None);
    }
}

void TestDatabase::numberMembers()
{
    // Only SQLite rows are touched, copying rowid into each Null socio_id; on PostgreSQL this does
    // nothing.
    if (m_connection->engine() == Engine::SQLite)
        m_connection->execute(QStringLiteral("UPDATE tbSocios SET socio_id = rowid WHERE socio_id IS NULL"));
}

TestDatabase::~TestDatabase()
{
    // The component's shared connections may point here: let them go first.
    releaseShared();
    setRegistryPath(QString());
    // Closing this connection before the drop leaves only other sessions, which WITH (FORCE) ends.
    m_connection.reset();
    // The constructor gives a catalog only to PostgreSQL databases; a SQLite file goes away when
    // m_dir is removed.
    if (!m_catalog.isEmpty()) {
        try {
            administer(testServer(), QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_catalog));
        } catch (const QuotasError&) {
            // A database left behind on a throwaway server harms nothing.
        }
    }
}

std::unique_ptr<Connection> TestDatabase::openAnother(const QString& name) const
{
    auto other = std::make_unique<Connection>(name);
    other->setConnectionString(m_connectionString);
    // Opened without CreateIfMissing, since the constructor already made the database.
    other->open();
    return other;
}

QString TestDatabase::useAsSettings()
{
    RegistryFile file;
    const QString key = loginKeyPath();
    file.setString(key, QStringLiteral("dtSecurityInfo"), QStringLiteral("False"));
    file.setString(key, QStringLiteral("dtUser"), m_user);
    // The password is stored encoded, the other four values as they are.
    file.setString(key, QStringLiteral("dtPassword"), encodePassword(m_password));
    file.setString(key, QStringLiteral("dtInitialCatalog"), m_catalog);
    file.setString(key, QStringLiteral("dtDataSource"), m_dataSource);
    // Kept in the temporary folder, so the file goes away with this object.
    const QString path = m_dir.filePath(QStringLiteral("registry.reg"));
    file.save(path);
    setRegistryPath(path);
    return path;
}

void TestDatabase::login()
{
    useAsSettings();
    DataEnvironment& data = Data();
    // Logs in both of the shared environment's connections; a failed login throws so tests never
    // run unconnected.
    if (!quotas::login(data.SqlServer, data.SqlServer_Prints).ok)
        throw QuotasError(QStringLiteral("Login failed on the test database."));
}

void TestDatabase::clear()
{
    for (const QString& table : schemaTables()) {
        // tbmeses and tbsexos keep their rows, and tables this shape lacks are skipped.
        if (table != QStringLiteral("tbmeses") && table != QStringLiteral("tbsexos") && m_connection->hasTable(table))
            m_connection->execute(QStringLiteral("DELETE FROM %1").arg(table));
    }
}

}  // namespace quotas::test
