/*
 * Wraps one prepared SQLite statement. The constructor prepares the text and refuses any text
 * after the first statement. exec() resets the statement, clears the old bindings, binds the
 * values in order and steps to the first row; next() steps on, and value() reads the current row's
 * column by its storage class. Each failure goes to the connection's failStatement with the
 * extended error code and message, and step() resets the statement before it does. finish() resets
 * the statement so that the run no longer holds it open.
 */
#include "platform/sqlite_statement.h"

#include "platform/connection.h"

#include <QByteArray>
#include <QDateTime>
#include <sqlite3.h>

namespace quotas {

namespace {

EngineError lastError(sqlite3* handle)
{
    // The extended code is written as its decimal number, next to the engine's message.
    return {QString::number(sqlite3_extended_errcode(handle)), QString::fromUtf8(sqlite3_errmsg(handle))};
}

int bindText(sqlite3_stmt* statement, int at, const QString& text)
{
    // The length is in bytes of UTF-16. SQLITE_TRANSIENT makes SQLite copy the text, since the
    // QString passed in may be a temporary that is gone after the call.
    return sqlite3_bind_text16(statement, at, text.utf16(), int(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
}

// Values are bound as Qt's driver binds them, so that the same value stores
// and compares alike whichever way it went.
int bind(sqlite3_stmt* statement, int at, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return sqlite3_bind_null(statement, at);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
        return sqlite3_bind_int(statement, at, value.toInt());
    // UInt goes as a 64-bit integer so that values above the range of int do not turn negative.
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(statement, at, value.toLongLong());
    case QMetaType::Double:
        return sqlite3_bind_double(statement, at, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob(statement, at, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QDateTime:
        return bindText(statement, at, value.toDateTime().toString(Qt::ISODateWithMs));
    case QMetaType::QTime:
        return bindText(statement, at, value.toTime().toString(u"hh:mm:ss.zzz"));
    default:
        return bindText(statement, at, value.toString());
    }
}

}  // namespace

SqliteStatement::SqliteStatement(Connection& connection, sqlite3* handle, QString translatedSql)
    : m_connection(connection), m_handle(handle), m_sql(std::move(translatedSql))
{
    const void* rest = nullptr;
    if (sqlite3_prepare16_v2(m_handle, m_sql.utf16(), int(m_sql.size() * sizeof(char16_t)), &m_statement, &rest)
        != SQLITE_OK) {
        const EngineError error = lastError(m_handle);
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        m_connection.failStatement(QStringLiteral("preparar a instrução"), m_sql, error);
    }
    // Only the first of several statements would run: refused, as Qt's
    // driver refuses it.
    const qsizetype used = static_cast<const char16_t*>(rest) - reinterpret_cast<const char16_t*>(m_sql.utf16());
    // rest points just past the first statement, and used counts the UTF-16 units up to it.
    // Anything but blanks after that point is a second statement.
    if (!QStringView(m_sql).mid(used).trimmed().isEmpty()) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        m_connection.failStatement(QStringLiteral("preparar a instrução"), m_sql,
                                   QStringLiteral("só se executa uma instrução de cada vez."));
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

bool SqliteStatement::exec(const QVariantList& params)
{
    sqlite3_reset(m_statement);
    // Clearing the bindings makes any parameter not given this time Null, instead of what the
    // previous exec() bound.
    sqlite3_clear_bindings(m_statement);
    for (int i = 0; i < params.size(); ++i) {
        // SQLite numbers parameters from 1.
        if (bind(m_statement, i + 1, params[i]) != SQLITE_OK)
            m_connection.failStatement(QStringLiteral("executar a instrução"), m_sql, lastError(m_handle));
    }
    return step();
}

bool SqliteStatement::next()
{
    return step();
}

bool SqliteStatement::step()
{
    switch (sqlite3_step(m_statement)) {
    case SQLITE_ROW:
        return true;
    case SQLITE_DONE:
        return false;
    default: {
        const EngineError error = lastError(m_handle);
        // Reset before reporting, so that the next exec() starts the failed statement afresh.
        sqlite3_reset(m_statement);
        m_connection.failStatement(QStringLiteral("executar a instrução"), m_sql, error);
    }
    }
}

QVariant SqliteStatement::value(int column) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(m_statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_statement, column);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(m_statement, column)),
                          sqlite3_column_bytes(m_statement, column));
    case SQLITE_NULL:
        // Null keeps a string type, but isNull() is true.
        return QVariant(QMetaType::fromType<QString>());
    default:
        // The byte count of the UTF-16 text, halved, is its length in QChar.
        return QString(reinterpret_cast<const QChar*>(sqlite3_column_text16(m_statement, column)),
                       sqlite3_column_bytes16(m_statement, column) / int(sizeof(QChar)));
    }
}

int SqliteStatement::changes() const
{
    // sqlite3_changes counts on the connection, for the last INSERT, UPDATE or DELETE that
    // finished there.
    return sqlite3_changes(m_handle);
}

void SqliteStatement::finish()
{
    sqlite3_reset(m_statement);
}

}  // namespace quotas
