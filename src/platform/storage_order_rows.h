#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace quotas {

class Connection;

// A table's rows read a chunk at a time in the order they are stored, each
// with its address first (column 0, as Dialect::selectRowAddress gives it),
// without relying on any key or index: a table of the host's original shape
// may have neither, and Null where a key would be. On SQLite a chunk is a
// range of rowid, the table's own b-tree; on a server it is a range of pages
// read by a TID range scan. Either way a chunk costs its own rows, whatever
// the table's size, and the whole table is read once.
//
// The rows are those stored when the reader starts: up to the last rowid or
// the last page there was then; a row added later is left out. On a server
// a changed row moves: skip() names the addresses the caller's own writes
// moved rows to, so that they are not read a second time.
class StorageOrderRows {
public:
    // columns follow the address in each row.
    StorageOrderRows(Connection& connection, const QString& table, const QStringList& columns, int chunkRows = 2000);

    bool eof() const { return m_at >= m_count; }
    void moveNext();
    // Whether the next moveNext() reads from the database: whoever holds the
    // connection for something else must give it back first.
    bool readsOnNext() const { return m_at == m_count - 1 && m_next < m_end; }
    // Column 0 is the row's address; 1 and on, the columns asked for.
    const QVariant& value(int column) const { return m_cells[m_at * m_width + column]; }
    QString address() const { return value(0).toString(); }
    // A row the caller moved to this address is not read again.
    void skip(const QString& address) { m_skipped.insert(address); }

private:
    void read();

    Connection& m_connection;
    QString m_sql;
    int m_width;
    bool m_pages;       // on a server: page ranges, else rowid ranges
    qint64 m_next = 0;  // the first rowid or page of the next chunk
    qint64 m_end = 0;   // past the last rowid or page there was at the start
    qint64 m_step = 8;  // pages per chunk, on a server, adjusted to chunkRows
    int m_chunkRows;
    QSet<QString> m_skipped;
    QVector<QVariant> m_cells;  // the chunk's rows, m_width values each
    int m_count = 0;
    int m_at = 0;
};

}  // namespace quotas
