#pragma once

#include "platform/connection.h"
#include "platform/errors.h"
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

namespace quotas {

// Every row of a query, in one snapshot of the database, handed in order to
// take (which reads them with value(int)) without holding more than a batch
// in memory: straight from the file on SQLite; through a cursor on a server,
// fetched a batch at a time, which needs the caller's transaction. The sums
// of a whole table so see each row once, even while others change rows.
template <typename Take>
void readEveryRow(Connection& connection, const QString& sql, Take&& take, int batch = 5000)
{
    const QString translated = connection.dialect().translate(sql);
    if (connection.direct(translated)) {
        readRows(connection, translated, {}, [&](const auto& row) {
            take(row);
            return true;
        });
        return;
    }
    if (connection.transactionDepth() == 0)
        throw DbError(QStringLiteral("Uma leitura de toda a tabela no servidor só se faz dentro de uma transacção."));
    connection.execute(QStringLiteral("DECLARE every_row NO SCROLL CURSOR FOR ") + translated);
    const QString fetch = QStringLiteral("FETCH %1 FROM every_row").arg(batch);
    for (int fetched = batch; fetched == batch;) {
        fetched = 0;
        readRows(connection, fetch, {}, [&](const auto& row) {
            take(row);
            ++fetched;
            return true;
        });
    }
    connection.execute(QStringLiteral("CLOSE every_row"));
}

}  // namespace quotas
