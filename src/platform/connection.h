#pragma once

#include "platform/dialect.h"
#include "platform/engine_errors.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

class QSqlQuery;
struct sqlite3;
struct pg_conn;

namespace quotas {

class SqliteStatement;

// Where a connection string points. "Data Source" names an SQLite file when
// it is an absolute path, contains "/" or ends in ".db"; anything else is a
// PostgreSQL server "host" or "host,port", with "Initial Catalog" as database.
struct ConnectionTarget {
    Engine engine = Engine::SQLite;
    QString file;  // SQLite
    QString host;  // PostgreSQL
    int port = 5432;
    QString database;
    QString user;
    QString password;
    int timeoutSeconds = 15;
    // libpq's sslmode for a server, from "SSL Mode" (prefer when not given):
    // disable, allow, prefer, require, verify-ca or verify-full.
    QString sslMode = QStringLiteral("prefer");

    // Throws DbError on a string that names no source, a port that is no
    // port or a TLS mode that is none of the six.
    static ConnectionTarget fromConnectionString(const QString& connectionString);
    static const QStringList& sslModes();
};

// A named database connection with the state, connection string, open, close
// and execute of the original data environment. Statements are prepared once
// per connection and reused; every value reaches them as a bound parameter.
class Connection {
public:
    enum class OpenMode {
        Existing,
        CreateIfMissing
    };

    explicit Connection(QString name = QString());
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const QString& name() const { return m_name; }

    // 0 closed, 1 open, as the host and the runs test it.
    int state() const { return isOpen() ? 1 : 0; }
    bool isOpen() const;

    QString connectionString() const { return m_connectionString; }
    // Throws when the connection is open: close it first.
    void setConnectionString(const QString& text);

    // Opens with the connection string; throws DbError with the reason in
    // Portuguese, naming the file or the server and what to do. An SQLite
    // file must exist unless CreateIfMissing is given.
    void open(OpenMode mode = OpenMode::Existing);
    void close();

    Engine engine() const;
    const Dialect& dialect() const;

    // Runs one statement; returns the number of rows it changed.
    int execute(const QString& sql, const QVariantList& params = {});
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& params = {});

    // Executes an already translated text with params bound (prepared once
    // per connection when there are params); the caller reads the query and
    // calls finish() before running anything else. Throws DbError.
    QSqlQuery& run(const QString& translatedSql, const QVariantList& params);

    // Appends rows to a table: COPY on PostgreSQL, one prepared INSERT per
    // row on SQLite, inside the caller's transaction. next() fills one row's
    // values in the order of columns and returns false after the last.
    // Returns the number of rows written.
    qint64 appendRows(const QString& table, const QStringList& columns, const std::function<bool(QVariantList&)>& next);

    // Name of the primary-key column of a table ("" when it has none).
    QString primaryKey(const QString& table);
    bool hasTable(const QString& table);
    // The columns that lead one of the table's indexes (its primary key
    // included, and SQLite's integer key, which is the row's own address),
    // in lower case: a lookup by one of them does not read the whole table.
    QStringList indexedColumns(const QString& table);
    // The names of the indexes there are, in lower case.
    QStringList indexNames();

    // What a transaction can hold to itself, beyond rows: a member's account
    // and dues, the adding of the first counter row, or the making of dues
    // accounts. Whoever adds an account to tbQuotas_Socios holds Accounts
    // first: a generation run on a server holds it for its whole length, so
    // that the accounts it read at its start stay all there are. Whoever
    // rewrites extras holds Rejects, so that two runs ending together leave
    // the rejects of one of them, not of both. Whoever writes the SEPA
    // creditor (key 0) or adds mandates (key 1) holds Sepa, so that the one
    // creditor row and the unique references stay so without any index.
    // Whoever records or cancels a direct debit collection holds
    // Collections, so that two collections never take the same number nor
    // collect the same due.
    enum class LockSpace {
        Member = 1364283221,
        FirstCounter = 1364283222,
        Accounts = 1364283223,
        Rejects = 1364283224,
        Sepa = 1364283225,
        Collections = 1364283226
    };
    // Within a transaction: waits until no other transaction holds the same
    // lock, and keeps it until this one ends.
    void lock(LockSpace space, qint64 key = 0);
    void lockMember(const QVariant& socio) { lock(LockSpace::Member, socio.toLongLong()); }
    // The two numbers the server's lock takes for a space and key.
    static QVariantList lockNumbers(LockSpace space, qint64 key);
    // For the length of a run, inside or outside a transaction: the same
    // lock held by the session until unlockForSession(), so that every
    // transaction of another session that asks for it waits meanwhile. False
    // from tryLockForSession() when another session holds it. On SQLite
    // nothing is locked (its writer lock serialises the writers).
    bool tryLockForSession(LockSpace space, qint64 key = 0);
    void lockForSession(LockSpace space, qint64 key = 0);
    void unlockForSession(LockSpace space, qint64 key = 0);

    // The server connection's own libpq handle, for what Qt's driver cannot
    // do; null on SQLite or when closed.
    pg_conn* serverConnection() const { return m_pg; }
    // An engine's failure in Portuguese, naming this connection's file or
    // server (see explainEngineError).
    QString explain(const EngineError& error) const;
    // Throw the error of a statement that failed outside Qt's driver: the
    // connection-lost error when the server has gone, else DbError with the
    // engine's failure explained, or with a reason already in Portuguese.
    [[noreturn]] void failStatement(const QString& what, const QString& sql, const EngineError& error) const;
    [[noreturn]] void failStatement(const QString& what, const QString& sql, const QString& reason) const;

    // On SQLite, a statement run straight on the file, prepared once per
    // connection (see SqliteStatement); nullptr on a server.
    SqliteStatement* direct(const QString& translatedSql);

    // Transactions nest: an inner one is a savepoint of the outer one.
    // Prefer the Transaction guard to calling these directly.
    void begin();
    void commit();
    void rollback();
    int transactionDepth() const { return m_depth; }

    // While on, the session's commits, of transactions and of single
    // statements alike, do not wait for the disk. flushCommits() commits once
    // durably, which makes every earlier commit durable too. Call both
    // outside a transaction; prefer the LazyCommits guard.
    void setLazyCommits(bool on);
    void flushCommits();

    // True when the server is known to have gone (PostgreSQL only).
    bool lost() const;

private:
    void requireOpen() const;
    // From here on nothing reaches a lost connection's libpq, whose answer
    // would only be an English warning on standard error.
    void refuseIfLost() const;
    [[noreturn]] void fail(const QString& what, const QString& sql, const EngineError& error) const;
    [[noreturn]] void failWith(const QString& what, const QString& sql, const QString& reason) const;
    // BEGIN or COMMIT of the outermost transaction.
    void runTransactionStatement(const QString& sql);

    QString m_name;
    QString m_dbName;
    QString m_connectionString;
    std::optional<Dialect> m_dialect;
    ConnectionTarget m_target;
    QHash<QString, QSqlQuery*> m_statements;
    sqlite3* m_sqlite = nullptr;
    pg_conn* m_pg = nullptr;
    QHash<QString, SqliteStatement*> m_direct;
    QHash<QString, QString> m_primaryKeys;
    int m_depth = 0;
};

}  // namespace quotas
