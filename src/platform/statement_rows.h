#pragma once

#include "platform/connection.h"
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

}  // namespace quotas
