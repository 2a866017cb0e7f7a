/*
 * Opens, closes and runs statements on one named connection, either an SQLite file or a PostgreSQL
 * server, chosen from the connection string. Qt's SQL driver does most of the work. On SQLite,
 * statements with values go straight to the file through SqliteStatement; on PostgreSQL, the
 * driver's libpq handle is kept for notices, status checks and COPY. Queries are cached by their
 * translated text in m_statements and m_direct, and a depth counter turns nested begin and commit
 * calls into savepoints. Failures become DbError with a Portuguese reason, or ConnectionLostError
 * once libpq reports the connection bad.
 */
#include "platform/connection.h"

#include "platform/connection_string.h"
#include "platform/errors.h"
#include "platform/sqlite_collation.h"
#include "platform/sqlite_statement.h"
#include "platform/transaction.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQuery>
#include <clocale>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <string>

namespace quotas {

namespace {

// Gives every open a distinct Qt connection name, because QSqlDatabase registers connections
// globally by name. Two Connections with the same m_name therefore still get separate entries.
QAtomicInt connectionCounter;

QString connectionLostMessage()
{
    return QStringLiteral("perdeu-se a ligação à base de dados (o servidor parou ou reiniciou, ou a rede falhou).");
}

bool looksLikeFile(const QString& source)
{
    // For example, "quotas.db" and "dados/quotas" count as files, while "servidor,5433" counts as
    // a server.
    return source.startsWith(u'/') || source.contains(u'/') || source.endsWith(QStringLiteral(".db"), Qt::CaseInsensitive);
}

}  // namespace

ConnectionTarget ConnectionTarget::fromConnectionString(const QString& connectionString)
{
    const auto props = parseConnectionString(connectionString);
    ConnectionTarget t;
    const QString source = props.value(QStringLiteral("data source")).trimmed();
    if (source.isEmpty())
        throw DbError(QStringLiteral("O texto de ligação não indica a origem dos dados (Data Source)."));
    bool ok = false;
    // A timeout that is not a number, or is 0 or less, keeps the default of 15 seconds.
    const int timeout = props.value(QStringLiteral("connect timeout")).toInt(&ok);
    if (ok && timeout > 0)
        t.timeoutSeconds = timeout;
    t.database = props.value(QStringLiteral("initial catalog"));
    t.user = props.value(QStringLiteral("user id"));
    t.password = props.value(QStringLiteral("password"));
    // The mode is compared trimmed and in lower case, but the error quotes it as it was written.
    const QString sslMode = props.value(QStringLiteral("ssl mode")).trimmed().toLower();
    if (!sslMode.isEmpty()) {
        if (!sslModes().contains(sslMode))
            throw DbError(QStringLiteral("O modo TLS \"%1\" da configuração não existe: use disable, allow, prefer, require, "
                                         "verify-ca ou verify-full (quotas config --ssl-mode).")
                              .arg(props.value(QStringLiteral("ssl mode"))));
        t.sslMode = sslMode;
    }
    if (looksLikeFile(source)) {
        t.engine = Engine::SQLite;
        t.file = source;
        return t;
    }
    t.engine = Engine::PostgreSQL;
    // The source is split at its first comma. "db.local, 5433" gives host db.local and port 5433,
    // while a port of 0, 70000 or x throws. Without a comma the port stays 5432.
    const qsizetype comma = source.indexOf(u',');
    t.host = (comma < 0 ? source : source.left(comma)).trimmed();
    if (comma >= 0) {
        const int port = source.mid(comma + 1).trimmed().toInt(&ok);
        if (!ok || port <= 0 || port > 65535)
            throw DbError(QStringLiteral("A porta do servidor em \"%1\" não é válida.").arg(source));
        t.port = port;
    }
    return t;
}

const QStringList& ConnectionTarget::sslModes()
{
    static const QStringList modes{QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"),
                                   QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    return modes;
}

Connection::Connection(QString name) : m_name(std::move(name)) {}

Connection::~Connection()
{
    close();
}

bool Connection::isOpen() const
{
    // Open means a Qt connection name is set: open assigns m_dbName only after every step has
    // succeeded, and close clears it.
    return !m_dbName.isEmpty();
}

void Connection::setConnectionString(const QString& text)
{
    if (isOpen())
        throw DbError(QStringLiteral("Não é possível mudar o texto de ligação de \"%1\" com a ligação aberta.").arg(m_name));
    m_connectionString = text;
}

namespace {

// libpq tells why a connection failed only in words, which are read to say
// it in Portuguese: they are asked for in English, whatever the account's
// language, for the length of the attempt.
class EnglishLibpqMessages {
public:
    EnglishLibpqMessages()
    {
        // The current value is copied into a string because the pointer setlocale returns may be
        // overwritten by the next call. It is restored when the guard leaves scope.
        const char* now = std::setlocale(LC_MESSAGES, nullptr);
        m_saved = now ? now : "C";
        std::setlocale(LC_MESSAGES, "C");
    }
    ~EnglishLibpqMessages() { std::setlocale(LC_MESSAGES, m_saved.c_str()); }
    EnglishLibpqMessages(const EnglishLibpqMessages&) = delete;
    EnglishLibpqMessages& operator=(const EnglishLibpqMessages&) = delete;

private:
    std::string m_saved;
};

// The server's notices and libpq's own (a message arriving out of turn)
// would otherwise go to standard error, in English.
void logNotice(void*, const char* message)
{
    qCDebug(engineLog, "%s", message);
}

// What Qt's driver says of a failure, with SQLite's extended result code
// where the handle still holds it.
EngineError driverError(const QSqlError& error, sqlite3* handle)
{
    // SQLite's extended code replaces the driver's code when the handle holds one. open passes no
    // handle, so the driver's code is kept there.
    QString code = error.nativeErrorCode();
    if (handle && sqlite3_extended_errcode(handle) != SQLITE_OK)
        code = QString::number(sqlite3_extended_errcode(handle));
    QString text = error.databaseText();
    // Qt's PostgreSQL driver adds "(SQLSTATE)" to the server's text.
    if (!error.nativeErrorCode().isEmpty() && text.endsWith(u'(' + error.nativeErrorCode() + u')'))
        text.chop(error.nativeErrorCode().size() + 2);
    return {code, text.isEmpty() ? error.driverText() : text};
}

}  // namespace

void Connection::open(OpenMode mode)
{
    if (isOpen())
        throw DbError(QStringLiteral("A ligação \"%1\" já está aberta.").arg(m_name));
    // The string is parsed first, so a bad string throws before any Qt connection is registered.
    const ConnectionTarget target = ConnectionTarget::fromConnectionString(m_connectionString);
    const Dialect dialect(target.engine);
    // The reason names the file or the server.
    const QString place = target.engine == Engine::SQLite ? QStringLiteral("Não foi possível abrir a base de dados SQLite: ")
                                                          : QStringLiteral("Não foi possível ligar ao servidor PostgreSQL: ");
    // For example "quotas-3-principal": the counter value, then this connection's name.
    const QString dbName = QStringLiteral("quotas-%1-%2").arg(connectionCounter.fetchAndAddRelaxed(1)).arg(m_name);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(dialect.driverName(), dbName);
        // db is reset before removeDatabase, because Qt expects no copy of the connection to be
        // alive when it is removed. The throw leaves nothing registered.
        const auto giveUp = [&](const QString& reason) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(dbName);
            throw DbError(reason);
        };
        QStringList setup;
        if (target.engine == Engine::SQLite) {
            // Without this check, opening a missing file would create an empty database.
            if (mode == OpenMode::Existing && !QFileInfo::exists(target.file))
                giveUp(missingDatabaseFile(target.file));
            db.setDatabaseName(target.file);
            // The busy timeout is given in milliseconds: 15 seconds becomes 15000.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(target.timeoutSeconds * 1000));
            setup << QStringLiteral("PRAGMA journal_mode=WAL") << QStringLiteral("PRAGMA synchronous=NORMAL");
        } else {
            db.setHostName(target.host);
            db.setPort(target.port);
            db.setDatabaseName(target.database);
            db.setUserName(target.user);
            db.setPassword(target.password);
            db.setConnectOptions(QStringLiteral("connect_timeout=%1;sslmode=%2").arg(target.timeoutSeconds).arg(target.sslMode));
            setup << QStringLiteral("SET client_min_messages TO warning");
        }
        bool opened = false;
        {
            // The guard covers only the attempt to connect, so messages are in English just while
            // libpq may report a failure.
            EnglishLibpqMessages english;
            opened = db.open();
        }
        if (!opened)
            giveUp(place + explainOpenFailure(target, driverError(db.lastError(), nullptr)));
        sqlite3* file = nullptr;
        PGconn* server = nullptr;
        // The raw handle arrives in a QVariant. Its type name is checked before the cast, and
        // either name under which the libpq handle may be registered is accepted.
        const QVariant handle = db.driver()->handle();
        const char* type = handle.typeName();
        if (target.engine == Engine::SQLite) {
            if (handle.isValid() && qstrcmp(type, "sqlite3*") == 0)
                file = *static_cast<sqlite3* const*>(handle.constData());
            // If the collation cannot be registered, the open fails.
            if (!registerPortugueseCollation(db))
                giveUp(QStringLiteral("Não foi possível preparar a ordenação portuguesa na base de dados."));
        } else if (handle.isValid() && (qstrcmp(type, "PGconn*") == 0 || qstrcmp(type, "pg_conn*") == 0)) {
            server = *static_cast<PGconn* const*>(handle.constData());
            PQsetNoticeProcessor(server, logNotice, nullptr);
        }
        for (const QString& statement : setup) {
            QSqlQuery q(db);
            if (!q.exec(statement)) {
                // The first statement is the first to read an SQLite file:
                // one that is not a database, or may not be written, says so here.
                const EngineError error = driverError(q.lastError(), file);
                // The query is released first so it no longer holds the database when giveUp
                // removes it.
                q = QSqlQuery();
                giveUp(place + explainOpenFailure(target, error));
            }
        }
        // Members are set only once every step above has succeeded, so a failed open leaves the
        // object closed.
        m_sqlite = file;
        m_pg = server;
    }
    m_dbName = dbName;
    m_dialect.emplace(target.engine);
    m_target = target;
    m_depth = 0;
}

void Connection::close()
{
    if (!isOpen())
        return;
    // A server connection goes before its statements: Qt's driver would
    // otherwise free each of them with a statement of its own, which a lost
    // connection, or one still sending ahead, answers with a warning in
    // English. Closing the session frees them anyway.
    const bool server = m_pg != nullptr;
    // The QSqlDatabase copy is closed in its own scope, so it no longer exists when removeDatabase
    // is called.
    const auto dropDriver = [&] {
        {
            QSqlDatabase db = QSqlDatabase::database(m_dbName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_dbName);
    };
    // m_pg is cleared first, so lost() and refuseIfLost() never touch libpq while closing.
    m_pg = nullptr;
    if (server)
        dropDriver();
    // On a server the cached queries are deleted after the driver is gone. On SQLite they, and
    // every direct statement, go before the file is closed.
    qDeleteAll(m_statements);
    m_statements.clear();
    // Every statement goes before the file is closed, or it stays open.
    qDeleteAll(m_direct);
    m_direct.clear();
    m_sqlite = nullptr;
    // The primary-key cache is cleared because the next open may point to a different database.
    m_primaryKeys.clear();
    if (!server)
        dropDriver();
    m_dbName.clear();
    m_dialect.reset();
    m_depth = 0;
}

void Connection::requireOpen() const
{
    if (!isOpen())
        throw DbError(QStringLiteral("A ligação \"%1\" à base de dados não está aberta.").arg(m_name));
}

bool Connection::lost() const
{
    // libpq knows whether its connection is gone.
    return m_pg && PQstatus(m_pg) == CONNECTION_BAD;
}

void Connection::refuseIfLost() const
{
    if (lost())
        throw ConnectionLostError(connectionLostMessage());
}

QString Connection::explain(const EngineError& error) const
{
    return explainEngineError(m_target, error);
}

void Connection::failStatement(const QString& what, const QString& sql, const EngineError& error) const
{
    fail(what, sql, error);
}

void Connection::failStatement(const QString& what, const QString& sql, const QString& reason) const
{
    failWith(what, sql, reason);
}

void Connection::fail(const QString& what, const QString& sql, const EngineError& error) const
{
    // When the connection is lost, no reason is built; failWith then throws ConnectionLostError
    // through refuseIfLost.
    failWith(what, sql, lost() ? QString() : explain(error));
}

void Connection::failWith(const QString& what, const QString& sql, const QString& reason) const
{
    refuseIfLost();
    // The statement is shown in brackets after the reason unless sql is empty.
    if (sql.isEmpty())
        throw DbError(QStringLiteral("Erro na base de dados ao %1: %2").arg(what, reason));
    throw DbError(QStringLiteral("Erro na base de dados ao %1: %2\n[%3]").arg(what, reason, sql));
}

Engine Connection::engine() const
{
    requireOpen();
    return m_dialect->engine();
}

const Dialect& Connection::dialect() const
{
    requireOpen();
    return *m_dialect;
}

QSqlQuery& Connection::run(const QString& translatedSql, const QVariantList& params)
{
    requireOpen();
    refuseIfLost();
    const bool prepared = !params.isEmpty();
    // Statements with values are prepared once and reused. Those without are
    // sent as they stand: PostgreSQL cannot prepare BEGIN, SET or DDL.
    QSqlQuery*& q = m_statements[prepared ? translatedSql : QString()];
    if (!q) {
        q = new QSqlQuery(QSqlDatabase::database(m_dbName, false));
        // SQLite reads rows one at a time anyway; PostgreSQL needs the whole
        // result to report each column's table.
        q->setForwardOnly(m_dialect->engine() == Engine::SQLite);
        // On a failed prepare the query is deleted and its key removed, so the next call prepares
        // it again instead of finding a freed pointer.
        if (prepared && !q->prepare(translatedSql)) {
            const EngineError error = driverError(q->lastError(), m_sqlite);
            delete q;
            m_statements.remove(translatedSql);
            fail(QStringLiteral("preparar a instrução"), translatedSql, error);
        }
    }
    bool ok = false;
    if (prepared) {
        // Values are bound by position, in the order of params.
        for (int i = 0; i < params.size(); ++i)
            q->bindValue(i, params[i]);
        ok = q->exec();
    } else {
        ok = q->exec(translatedSql);
    }
    if (!ok) {
        const EngineError error = driverError(q->lastError(), m_sqlite);
        // The query is finished before throwing so it holds no partial result.
        q->finish();
        fail(QStringLiteral("executar a instrução"), translatedSql, error);
    }
    // The returned query stays cached. The next run of the same text rebinds and reuses it, which
    // is why the caller must finish it first.
    return *q;
}

int Connection::execute(const QString& sql, const QVariantList& params)
{
    // Statements with values are what runs repeat per member or line: on
    // SQLite they go straight to the file.
    if (SqliteStatement* direct = params.isEmpty() ? nullptr : this->direct(dialect().translate(sql))) {
        direct->exec(params);
        // The count of changed rows is read before finish resets the statement.
        const int affected = direct->changes();
        direct->finish();
        return affected;
    }
    QSqlQuery& q = run(dialect().translate(sql), params);
    const int affected = q.numRowsAffected();
    q.finish();
    return affected;
}

QVariant Connection::scalar(const QString& sql, const QVariantList& params)
{
    if (SqliteStatement* direct = params.isEmpty() ? nullptr : this->direct(dialect().translate(sql))) {
        // The first column is taken only when exec returns true; otherwise an invalid QVariant is
        // returned.
        QVariant value = direct->exec(params) ? direct->value(0) : QVariant();
        direct->finish();
        return value;
    }
    QSqlQuery& q = run(dialect().translate(sql), params);
    QVariant value;
    if (q.next())
        value = q.value(0);
    q.finish();
    return value;
}

QString Connection::primaryKey(const QString& table)
{
    requireOpen();
    // Entries are keyed by lower-case name, so "Socios" and "socios" share one. A table without a
    // single-column key is cached as "" and not looked up again.
    const QString key = table.toLower();
    auto found = m_primaryKeys.constFind(key);
    if (found != m_primaryKeys.constEnd())
        return *found;
    const QSqlIndex index = QSqlDatabase::database(m_dbName, false).primaryIndex(m_dialect->catalogName(table));
    QString column = index.count() == 1 ? index.fieldName(0) : QString();
    m_primaryKeys.insert(key, column);
    return column;
}

bool Connection::hasTable(const QString& table)
{
    requireOpen();
    const QStringList tables = QSqlDatabase::database(m_dbName, false).tables(QSql::Tables);
    for (const QString& t : tables) {
        if (t.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QStringList Connection::indexedColumns(const QString& table)
{
    requireOpen();
    QStringList columns;
    const auto collect = [&](const QString& sql, const QVariantList& params) {
        QSqlQuery& q = run(sql, params);
        while (q.next())
            columns << q.value(0).toString().toLower();
        q.finish();
    };
    // On PostgreSQL this takes the first column (indkey[0]) of each index on the table in the
    // current schema.
    if (engine() == Engine::PostgreSQL) {
        collect(QStringLiteral("SELECT a.attname FROM pg_index i JOIN pg_class c ON c.oid = i.indrelid JOIN pg_attribute a "
                               "ON a.attrelid = i.indrelid AND a.attnum = i.indkey[0] WHERE c.relname = ? AND "
                               "c.relnamespace = to_regnamespace(current_schema())"),
                {dialect().catalogName(table)});
        return columns;
    }
    // The integer key is the rowid itself; every other index is listed.
    collect(QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk = 1 AND upper(type) = 'INTEGER' AND "
                           "(SELECT COUNT(*) FROM pragma_table_info(?) WHERE pk > 0) = 1"),
            {table, table});
    collect(QStringLiteral("SELECT (SELECT name FROM pragma_index_info(l.name) WHERE seqno = 0) FROM pragma_index_list(?) l"),
            {table});
    return columns;
}

QStringList Connection::indexNames()
{
    requireOpen();
    QStringList names;
    QSqlQuery& q = run(engine() == Engine::PostgreSQL
                           ? QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()")
                           : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"),
                       {});
    while (q.next())
        names << q.value(0).toString().toLower();
    q.finish();
    return names;
}

void Connection::lock(LockSpace space, qint64 key)
{
    if (m_depth == 0)
        throw DbError(QStringLiteral("Um bloqueio só pode ser pedido dentro de uma transacção."));
    const QString sql = dialect().transactionLock();
    // When the dialect gives no lock statement, nothing is locked.
    if (sql.isEmpty())
        return;
    QSqlQuery& q = run(sql, lockNumbers(space, key));
    q.finish();
}

bool Connection::tryLockForSession(LockSpace space, qint64 key)
{
    // SQLite always reports success, since no session lock is taken.
    if (engine() == Engine::SQLite)
        return true;
    return scalar(QStringLiteral("SELECT pg_try_advisory_lock(?, ?)"), lockNumbers(space, key)).toBool();
}

void Connection::lockForSession(LockSpace space, qint64 key)
{
    if (engine() != Engine::SQLite)
        scalar(QStringLiteral("SELECT pg_advisory_lock(?, ?)"), lockNumbers(space, key));
}

void Connection::unlockForSession(LockSpace space, qint64 key)
{
    if (engine() != Engine::SQLite)
        scalar(QStringLiteral("SELECT pg_advisory_unlock(?, ?)"), lockNumbers(space, key));
}

QVariantList Connection::lockNumbers(LockSpace space, qint64 key)
{
    // The lock takes 32-bit numbers: keys 2^32 apart share a lock, which
    // costs a wait at most.
    return {qint32(space), qint32(quint32(quint64(key) & 0xffffffffu))};
}

SqliteStatement* Connection::direct(const QString& translatedSql)
{
    requireOpen();
    if (!m_sqlite)
        return nullptr;
    // If construction throws, the empty hash slot is removed before rethrowing, so the cache never
    // holds a null statement.
    SqliteStatement*& statement = m_direct[translatedSql];
    if (!statement) {
        try {
            statement = new SqliteStatement(*this, m_sqlite, translatedSql);
        } catch (...) {
            m_direct.remove(translatedSql);
            throw;
        }
    }
    return statement;
}

void Connection::runTransactionStatement(const QString& sql)
{
    // A member's or a line's transaction (or savepoint, in a group of them)
    // begins and ends thousands of times in a run: on SQLite straight on the
    // file, without the driver's work.
    if (SqliteStatement* statement = direct(sql)) {
        statement->exec();
        statement->finish();
    } else {
        execute(sql);
    }
}

void Connection::begin()
{
    // Depth 0 issues the dialect's BEGIN; depth n issues SAVEPOINT sp n, so the third nested begin
    // creates sp2.
    if (m_depth == 0)
        runTransactionStatement(dialect().beginTransaction());
    else
        runTransactionStatement(QStringLiteral("SAVEPOINT sp%1").arg(m_depth));
    // The depth rises only after the statement has succeeded, so a failed BEGIN leaves it
    // unchanged.
    ++m_depth;
}

void Connection::setLazyCommits(bool on)
{
    const QString setting = dialect().lazyCommits(on);
    if (!setting.isEmpty())
        execute(setting);
}

void Connection::flushCommits()
{
    const QString mark = dialect().durableMark();
    // Nothing happens when the dialect has no mark or a transaction is open.
    if (mark.isEmpty() || m_depth > 0)
        return;
    if (engine() == Engine::SQLite) {
        // The checkpoint writes the log to the disk before copying it.
        scalar(mark);
        return;
    }
    // On a server the mark runs inside a Transaction guard, and that guard's commit is the single
    // durable commit.
    Transaction durable(*this);
    scalar(mark);
    durable.commit();
}

void Connection::commit()
{
    if (m_depth == 0)
        return;
    // The depth drops only once the commit went through, so that a failed
    // commit can still be rolled back.
    const int level = m_depth - 1;
    if (level == 0)
        runTransactionStatement(QStringLiteral("COMMIT"));
    else
        runTransactionStatement(QStringLiteral("RELEASE SAVEPOINT sp%1").arg(level));
    m_depth = level;
}

void Connection::rollback()
{
    if (m_depth == 0)
        return;
    // Unlike commit, the depth drops before any statement runs, so a ROLLBACK that throws still
    // leaves it lowered. On a closed connection only the count changes.
    --m_depth;
    if (!isOpen())
        return;
    if (m_depth == 0) {
        execute(QStringLiteral("ROLLBACK"));
    } else {
        // ROLLBACK TO keeps the savepoint; RELEASE then ends it, in line with the depth just
        // lowered.
        execute(QStringLiteral("ROLLBACK TO SAVEPOINT sp%1").arg(m_depth));
        execute(QStringLiteral("RELEASE SAVEPOINT sp%1").arg(m_depth));
    }
}

}  // namespace quotas
