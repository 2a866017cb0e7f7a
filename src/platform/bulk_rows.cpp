/*
 * Appends rows to a table from a callback, one row per call. On PostgreSQL it uses libpq's COPY
 * FROM STDIN: each value is escaped in COPY's text format, and the rows are sent in chunks of
 * about 1 MiB. On SQLite it runs one prepared INSERT per row on the file. The callback fills a row
 * list that is reused and cleared after each row. Whatever stops a copy, the connection is taken
 * out of COPY mode before any error is thrown.
 */
#include "platform/connection.h"
#include "platform/pipeline.h"
#include "platform/sqlite_statement.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <optional>
#include <libpq-fe.h>

namespace quotas {

namespace {

// Bytes handed to the server at a time.
constexpr qsizetype kCopyChunk = 1 << 20;

// One value in COPY's text format.
void appendCopyText(QByteArray& out, const QVariant& value)
{
    // When serverText gives no text for a value, it is written as \N, which COPY reads as Null.
    const std::optional<QByteArray> text = serverText(value);
    if (!text) {
        out += "\\N";
        return;
    }
    for (const char c : *text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c; break;
        }
    }
}

// For table t and columns a and b this gives "INSERT INTO t (a, b) VALUES (?, ?)", with one
// placeholder per column.
QString insertOf(const QString& table, const QStringList& columns)
{
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, columns.join(QStringLiteral(", ")), QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
}

}  // namespace

qint64 Connection::appendRows(const QString& table, const QStringList& columns,
                              const std::function<bool(QVariantList&)>& next)
{
    requireOpen();
    const QString statement = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(QStringLiteral(", ")));
    qint64 written = 0;
    QVariantList row;
    row.reserve(columns.size());
    if (m_dialect->engine() == Engine::SQLite) {
        // One row per step of a statement prepared once: on the file itself,
        // nothing is cheaper.
        SqliteStatement& insert = *direct(dialect().translate(insertOf(table, columns)));
        // Each row is executed and its statement finished before next() is asked for another, so
        // the one prepared statement is ready for the next bind.
        while (next(row)) {
            insert.exec(row);
            insert.finish();
            row.clear();
            ++written;
        }
        return written;
    }

    // Qt's driver has no COPY; its connection's own libpq handle does, inside
    // the transaction the caller began on it.
    PGconn* pg = serverConnection();
    if (!pg)
        failWith(QStringLiteral("copiar os registos"), statement, QStringLiteral("sem ligação ao servidor."));
    // An error at the connection level has no SQLSTATE, so its code is left empty.
    const auto serverError = [&] { return EngineError{QString(), QString::fromUtf8(PQerrorMessage(pg))}; };
    const auto resultError = [](const PGresult* r) {
        return EngineError{QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)), QString::fromUtf8(PQresultErrorMessage(r))};
    };
    // Whatever ends the copy, the connection must leave COPY mode before it is used again.
    const auto finish = [&](const char* abort) {
        // A non-null abort text makes the server fail the whole COPY, so no row sent so far is
        // stored. Null ends the COPY normally. Every pending result is then drained and only the
        // first one that is not OK is kept.
        const bool ended = PQputCopyEnd(pg, abort) == 1;
        std::optional<EngineError> error;
        if (!ended)
            error = serverError();
        while (PGresult* r = PQgetResult(pg)) {
            if (!error && PQresultStatus(r) != PGRES_COMMAND_OK)
                error = resultError(r);
            PQclear(r);
        }
        return error;
    };

    // COPY is started with PQexec. Any status other than PGRES_COPY_IN means the server refused
    // it, and the error is taken from the result before the result is freed.
    PGresult* started = PQexec(pg, statement.toUtf8().constData());
    const bool copying = PQresultStatus(started) == PGRES_COPY_IN;
    const EngineError startError = copying ? EngineError{} : resultError(started);
    PQclear(started);
    if (!copying)
        fail(QStringLiteral("copiar os registos"), statement, startError);

    QByteArray buffer;
    // The extra 4096 bytes leave room for the row that pushes the buffer past the threshold.
    buffer.reserve(kCopyChunk + 4096);
    std::optional<EngineError> error;
    try {
        while (next(row)) {
            for (qsizetype i = 0; i < row.size(); ++i) {
                if (i > 0)
                    buffer += '\t';
                appendCopyText(buffer, row[i]);
            }
            buffer += '\n';
            row.clear();
            ++written;
            // Sending whenever a chunk fills keeps memory at one chunk plus one row, whatever the
            // number of rows.
            if (buffer.size() >= kCopyChunk) {
                if (PQputCopyData(pg, buffer.constData(), int(buffer.size())) != 1) {
                    error = serverError();
                    break;
                }
                buffer.clear();
            }
        }
        // The last chunk, which is only partly full, is sent here.
        if (!error && !buffer.isEmpty() && PQputCopyData(pg, buffer.constData(), int(buffer.size())) != 1)
            error = serverError();
    } catch (...) {
        // When next() throws, the copy is aborted so the connection can be used again, and the
        // callback's own exception is rethrown. finish's result is ignored here.
        finish("the rows could not be read");
        throw;
    }
    // If sending failed, that error is reported rather than the one from ending the copy.
    const std::optional<EngineError> ended = finish(error ? "failed" : nullptr);
    if (error || ended)
        fail(QStringLiteral("copiar os registos"), statement, error ? *error : *ended);
    return written;
}

}  // namespace quotas
