#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

struct pg_conn;
struct pg_result;

namespace quotas {

class Connection;

// The rows of one statement on a PostgreSQL server, handed over one at a
// time as they arrive (libpq's single-row mode) instead of the whole result
// at once: for a read of a whole table whose rows the caller keeps in a form
// of its own, so that the result never sits in memory twice. Values come
// back as Qt's driver gives them: integers as qint64, floating point and
// decimals as double, Null as a null QVariant, anything else as text.
//
// Nothing else may use the connection until the rows are read to their end;
// the destructor reads whatever is left.
class ServerRows {
public:
    // Sends the statement ("?" for its values). Throws DbError.
    ServerRows(Connection& connection, const QString& sql, const QVariantList& params);
    ~ServerRows();
    ServerRows(const ServerRows&) = delete;
    ServerRows& operator=(const ServerRows&) = delete;

    // The next row; false after the last. Throws DbError.
    bool next();
    QVariant value(int column) const;

private:
    void drain();

    Connection& m_connection;
    pg_conn* m_pg = nullptr;
    pg_result* m_row = nullptr;
    QString m_sql;
    bool m_done = false;
};

}  // namespace quotas
