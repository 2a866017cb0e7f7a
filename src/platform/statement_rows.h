#pragma once

#include "platform/connection.h"
#include "platform/server_rows.h"
#include "platform/sqlite_statement.h"

#include <QSqlQuery>

namespace quotas {

// Runs an already translated statement and hands its rows in order to take,
// which reads them with value(int) and returns false to stop early: straight
// from the file on SQLite, through Qt's driver on a server. The statement is
// finished whatever take does. Returns whether there was a row.
template <typename Take>
bool readRows(Connection& connection, const QString& translatedSql, const QVariantList& params, Take&& take)
{
    const auto read = [&](auto& statement, bool more) {
        struct Finish {
            decltype(statement) s;
            ~Finish() { s.finish(); }
        } finish{statement};
        const bool found = more;
        while (more && take(statement))
            more = statement.next();
        return found;
    };
    if (SqliteStatement* direct = connection.direct(translatedSql))
        return read(*direct, direct->exec(params));
    QSqlQuery& q = connection.run(translatedSql, params);
    return read(q, q.next());
}

// readRows for a read of a whole table: on a server too the rows come one at
// a time (ServerRows) rather than as one result held whole, so that a
// caller keeping them in a compact form of its own never holds them twice.
template <typename Take>
bool streamRows(Connection& connection, const QString& translatedSql, const QVariantList& params, Take&& take)
{
    if (connection.engine() == Engine::SQLite)
        return readRows(connection, translatedSql, params, std::forward<Take>(take));
    ServerRows rows(connection, translatedSql, params);
    bool found = false;
    for (bool more = true; more && rows.next();) {
        found = true;
        more = take(rows);
    }
    return found;
}

}  // namespace quotas
