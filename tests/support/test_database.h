#pragma once

#include "platform/connection.h"
#include "platform/errors.h"

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace quotas::test {

// Writes a file holding bytes, its folder made first; returns its path.
QString writeBytes(const QString& path, const QByteArray& bytes);
// The bytes a file holds.
QByteArray readBytes(const QString& path);

// What the E that work throws says; nothing when it throws none.
template <typename E = QuotasError>
QString failureOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const E& e) {
        return e.message();
    }
    return {};
}

// The engine this test process runs on: QUOTAS_TEST_ENGINE=sqlite|postgresql.
Engine engineUnderTest();
QString engineName();

// A fresh database of the engine under test, dropped when it goes. On
// PostgreSQL it is a new database on the test server named by
// QUOTAS_TEST_PG_HOST, _PORT, _USER and _PASSWORD; when those are missing the
// constructor throws, so the test fails instead of skipping.
class TestDatabase {
public:
    enum class Shape {
        Empty,    // no table at all (createSchema alone gives the host's original shape)
        Indexed,  // the tables with every index init-db adds
        Bare,     // the tables as installations made by hand have them: no key, no index at all
    };
    explicit TestDatabase(bool withSchema = true);
    TestDatabase(Engine engine, bool withSchema);
    TestDatabase(Engine engine, Shape shape);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // The connection string Login would build for this database.
    const QString& connectionString() const { return m_connectionString; }
    QString dataSource() const { return m_dataSource; }
    QString catalog() const { return m_catalog; }
    QString user() const { return m_user; }
    QString password() const { return m_password; }

    // A connection of the test's own, for setting up rows and checking them.
    Connection& connection() { return *m_connection; }
    // Another, independent connection (a second user).
    std::unique_ptr<Connection> openAnother(const QString& name = QStringLiteral("other")) const;

    // Writes a settings file with the five values pointing here, makes it
    // the file the component reads, and returns its path.
    QString useAsSettings();
    // useAsSettings(), then Login on the shared data environment.
    void login();

    // Members added without a socio_id (the demo's) get one where the table
    // does not number its rows itself (a bare SQLite tbSocios).
    void numberMembers();

    // Empties every table of the schema (between test functions).
    void clear();

    // A folder that lives as long as this object.
    QString scratch(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_dataSource;
    QString m_catalog;
    QString m_user;
    QString m_password;
    QString m_connectionString;
    std::unique_ptr<Connection> m_connection;
};

}  // namespace quotas::test
