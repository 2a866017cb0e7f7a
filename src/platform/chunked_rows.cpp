/*
 * Reads rows in keyset pages. Each chunk is the caller's query plus a LIMIT, and the next chunk is
 * asked for only after a full chunk is used up, starting after its last key.
 */
#include "platform/chunked_rows.h"

#include "platform/connection.h"

namespace quotas {

ChunkedRows::ChunkedRows(Connection& connection, QString sql, QString keyExpression, QString keyField,
                         QVariantList params, QVariant upTo, int chunkSize)
    : m_connection(connection), m_sql(std::move(sql)), m_keyExpression(std::move(keyExpression)),
      m_keyField(std::move(keyField)), m_params(std::move(params)), m_upTo(std::move(upTo)), m_chunkSize(chunkSize)
{
    // The first chunk has no key condition and binds only the caller's params.
    read(QVariant());
    checkBound();
}

void ChunkedRows::checkBound()
{
    // Once the current row's key exceeds upTo, eof() reports the end even though the chunk may
    // still hold rows.
    m_past = m_upTo.isValid() && !m_rows.eof() && m_rows.value(m_keyField).toLongLong() > m_upTo.toLongLong();
}

void ChunkedRows::read(const QVariant& after)
{
    const bool first = !after.isValid();
    const QString sql = m_sql.arg(first ? QString() : QStringLiteral(" AND %1 > ?").arg(m_keyExpression))
                        + QStringLiteral(" LIMIT %1").arg(m_chunkSize);
    m_rows.open(sql, m_connection, Cursor::ForwardOnly, Lock::ReadOnly, first ? m_params : m_params + QVariantList{after});
}

void ChunkedRows::moveNext()
{
    if (m_past)
        return;
    m_rows.moveNext();
    // Only a full chunk that has run out triggers another read. With chunkSize 2000 and 4000 rows,
    // the third read returns no rows and eof holds. A shorter chunk is always the last one.
    if (m_rows.eof() && m_rows.recordCount() == m_chunkSize) {
        // At eof there is no current row, so the reader steps back to the last row to take its
        // key.
        m_rows.moveLast();
        read(m_rows.value(m_keyField));
    }
    checkBound();
}

}  // namespace quotas
