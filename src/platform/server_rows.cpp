/*
 * Streams one statement's rows from a PostgreSQL connection. The constructor binds the values as
 * text and sends the statement in single-row mode. Each next() takes one single-row result and
 * frees the previous one, and value() turns a field's text into a number, or keeps it as text, by
 * the column's server type. drain() frees the held row and reads every pending result so the
 * connection can take another command; both failure paths and the destructor end in it.
 */
#include "platform/server_rows.h"

#include "platform/connection.h"
#include "platform/errors.h"
#include "platform/pipeline.h"

#include <QVarLengthArray>
#include <libpq-fe.h>

namespace quotas {

namespace {

// The server's type numbers of the columns read as numbers.
constexpr Oid kInt8 = 20;
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;
constexpr Oid kFloat4 = 700;
constexpr Oid kFloat8 = 701;
constexpr Oid kNumeric = 1700;

}  // namespace

ServerRows::ServerRows(Connection& connection, const QString& sql, const QVariantList& params)
    : m_connection(connection), m_pg(connection.serverConnection()), m_sql(numberedParameters(sql))
{
    if (!m_pg)
        throw DbError(QStringLiteral("A leitura linha a linha só é possível numa ligação ao servidor."));
    // texts keeps each value's bytes alive until the send. A value with no text gets a null
    // pointer, which libpq sends as Null.
    QList<QByteArray> texts;
    QVarLengthArray<const char*, 8> values;
    texts.reserve(params.size());
    for (const QVariant& param : params) {
        const std::optional<QByteArray> text = serverText(param);
        texts << text.value_or(QByteArray());
        values.append(text ? texts.constLast().constData() : nullptr);
    }
    // Single-row mode has to be set right after the send, before any result is read. No parameter
    // types are given, so the server infers them, and every value goes and comes back as text.
    if (PQsendQueryParams(m_pg, m_sql.toUtf8().constData(), int(values.size()), nullptr, values.constData(), nullptr, nullptr, 0) != 1
        || PQsetSingleRowMode(m_pg) != 1) {
        const QString error = QString::fromUtf8(PQerrorMessage(m_pg));
        drain();
        m_connection.failStatement(QStringLiteral("executar a instrução"), m_sql, error);
    }
}

ServerRows::~ServerRows()
{
    drain();
}

void ServerRows::drain()
{
    if (m_row) {
        PQclear(m_row);
        m_row = nullptr;
    }
    if (!m_pg)
        return;
    // Reading until PQgetResult gives null is what ends the statement on the connection.
    while (PGresult* r = PQgetResult(m_pg))
        PQclear(r);
    m_done = true;
}

bool ServerRows::next()
{
    if (m_row) {
        PQclear(m_row);
        m_row = nullptr;
    }
    if (m_done)
        return false;
    PGresult* r = PQgetResult(m_pg);
    if (r && PQresultStatus(r) == PGRES_SINGLE_TUPLE) {
        m_row = r;
        return true;
    }
    // In single-row mode the rows end with a PGRES_TUPLES_OK result holding none; any other
    // status, or no result at all, is a failure.
    const bool failed = !r || PQresultStatus(r) != PGRES_TUPLES_OK;
    const QString error = r ? QString::fromUtf8(PQresultErrorMessage(r)) : QString::fromUtf8(PQerrorMessage(m_pg));
    if (r)
        PQclear(r);
    drain();
    if (failed)
        m_connection.failStatement(QStringLiteral("executar a instrução"), m_sql, error);
    return false;
}

QVariant ServerRows::value(int column) const
{
    // Each held result is a single row, so the row index is always 0.
    if (!m_row || PQgetisnull(m_row, 0, column))
        return QVariant();
    const QString text = QString::fromUtf8(PQgetvalue(m_row, 0, column));
    switch (PQftype(m_row, column)) {
    case kInt2:
    case kInt4:
    case kInt8: return text.toLongLong();
    case kFloat4:
    case kFloat8:
    case kNumeric: {
        // What is no number (NaN, Infinity) stays text, for the reader of
        // stored values to name.
        bool ok = false;
        const double number = text.toDouble(&ok);
        return ok ? QVariant(number) : QVariant(text);
    }
    default: return text;
    }
}

}  // namespace quotas
