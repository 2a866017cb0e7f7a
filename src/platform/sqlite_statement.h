#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

struct sqlite3;
struct sqlite3_stmt;

namespace quotas {

class Connection;

// A statement prepared once on the SQLite connection that Qt's driver
// opened, bound and stepped without the driver's bookkeeping per value: for
// the few statements a run repeats for every member or line, where that
// bookkeeping costs as much as the write. Values read come back as the
// driver gives them (integers as qint64, reals as double, text as QString,
// Null as a null QVariant).
class SqliteStatement {
public:
    // Throws DbError when the text does not prepare.
    SqliteStatement(Connection& connection, sqlite3* handle, QString translatedSql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Binds the values in order and runs the statement up to its first row;
    // true when there is one. Throws DbError (the statement reset) on failure.
    bool exec(const QVariantList& params = {});
    // The next row, after exec() gave one.
    bool next();
    QVariant value(int column) const;
    // Rows changed by the last exec() of an INSERT, UPDATE or DELETE.
    int changes() const;
    // Ends the statement's run, so that its transaction can end.
    void finish();

private:
    bool step();

    Connection& m_connection;
    sqlite3* m_handle;
    sqlite3_stmt* m_statement = nullptr;
    QString m_sql;
};

}  // namespace quotas
