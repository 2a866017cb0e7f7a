#pragma once

#include "platform/recordset.h"

namespace quotas {

class Connection;

// The rows of a query read a chunk at a time, in the order of a column that
// is unique and never Null: the next chunk starts after the last key read.
// A run over a whole table so holds one chunk, whatever the table's size, and
// may write between rows (each chunk is read to its end before it is used).
//
// sql carries "%1" where the condition on the key goes (it becomes
// " AND key > ?" after the first chunk, so it follows a WHERE, and its value
// is bound after params) and ends with its ORDER BY on the key; the reader
// adds the LIMIT. keyField names the key in the result, keyExpression in the
// query. Given upTo, the rows end at that key (an integer), included.
//
// The bound is kept here rather than in the query: a server that plans the
// statement once for any values would take "key > ? AND key <= ?" for a
// narrow range and read every row after the chunk's first, for each chunk;
// "key > ?" alone it reads in the key's order and stops at the LIMIT.
class ChunkedRows {
public:
    ChunkedRows(Connection& connection, QString sql, QString keyExpression, QString keyField,
                QVariantList params = {}, QVariant upTo = {}, int chunkSize = 2000);

    bool eof() const { return m_past || m_rows.eof(); }
    void moveNext();
    // Whether the next moveNext() reads from the database: whoever holds the
    // connection for something else must give it back first.
    bool readsOnNext() const
    {
        return !m_past && m_rows.recordCount() == m_chunkSize && m_rows.position() == m_chunkSize - 1;
    }
    // The current row, as a result set positioned on it (read only).
    const Recordset& row() const { return m_rows; }
    QVariant value(int column) const { return m_rows.value(column); }
    int fieldIndex(const QString& name) const { return m_rows.fieldIndex(name); }

private:
    void read(const QVariant& after);
    void checkBound();

    Connection& m_connection;
    QString m_sql;
    QString m_keyExpression;
    QString m_keyField;
    QVariantList m_params;
    QVariant m_upTo;
    bool m_past = false;  // beyond upTo
    int m_chunkSize;
    Recordset m_rows;
};

}  // namespace quotas
