#include "platform/storage_order_rows.h"

#include "platform/connection.h"
#include "platform/statement_rows.h"

#include <algorithm>

namespace quotas {

StorageOrderRows::StorageOrderRows(Connection& connection, const QString& table, const QStringList& columns, int chunkRows)
    : m_connection(connection), m_width(int(columns.size()) + 1), m_pages(connection.engine() == Engine::PostgreSQL),
      m_chunkRows(std::max(chunkRows, 1))
{
    const Dialect& dialect = connection.dialect();
    const QString select = QStringLiteral("SELECT %1, %2 FROM %3 WHERE ").arg(dialect.selectRowAddress(), columns.join(QStringLiteral(", ")), table);
    if (m_pages) {
        // The pages there are now; a TID range scan reads only those asked for.
        m_end = connection.scalar(QStringLiteral("SELECT pg_relation_size(CAST(? AS regclass)) / CAST(current_setting('block_size') AS bigint)"),
                                  {dialect.catalogName(table)})
                    .toLongLong();
        m_sql = select + QStringLiteral("ctid >= CAST(? AS tid) AND ctid < CAST(? AS tid)");
    } else {
        // The first and the last rowid are each one step down the b-tree.
        const QVariant first = connection.scalar(QStringLiteral("SELECT MIN(rowid) FROM %1").arg(table));
        const QVariant last = connection.scalar(QStringLiteral("SELECT MAX(rowid) FROM %1").arg(table));
        if (!last.isNull()) {
            m_next = first.toLongLong();
            m_end = last.toLongLong() + 1;
        }
        m_sql = select + QStringLiteral("rowid >= ? AND rowid < ? ORDER BY rowid LIMIT %1").arg(m_chunkRows);
    }
    read();
}

void StorageOrderRows::moveNext()
{
    if (++m_at >= m_count)
        read();
}

void StorageOrderRows::read()
{
    m_cells.clear();
    m_count = 0;
    m_at = 0;
    const QString sql = m_connection.dialect().translate(m_sql);
    // Until a chunk holds a row not moved there by the caller, or the table ends.
    while (m_count == 0 && m_next < m_end) {
        const qint64 upTo = m_pages ? std::min(m_next + m_step, m_end) : m_end;
        const QVariantList range = m_pages ? QVariantList{QStringLiteral("(%1,0)").arg(m_next), QStringLiteral("(%1,0)").arg(upTo)}
                                           : QVariantList{m_next, upTo};
        int read = 0;
        QVariant lastRowid;
        readRows(m_connection, sql, range, [&](const auto& row) {
            ++read;
            QVariant address = row.value(0);
            if (!m_pages)
                lastRowid = address;
            if (!m_skipped.isEmpty() && m_skipped.contains(address.toString()))
                return true;
            m_cells.append(std::move(address));
            for (int column = 1; column < m_width; ++column)
                m_cells.append(row.value(column));
            ++m_count;
            return true;
        });
        if (m_pages) {
            m_next = upTo;
            // Pages hold more or fewer rows as they fill and empty: keep a
            // chunk near chunkRows rows.
            m_step = read == 0 ? std::min<qint64>(m_step * 2, 4096)
                               : std::clamp<qint64>(m_step * m_chunkRows / read, 1, 4096);
        } else {
            m_next = read < m_chunkRows ? m_end : lastRowid.toLongLong() + 1;
        }
    }
}

}  // namespace quotas
