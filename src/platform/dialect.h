#pragma once

#include <QHash>
#include <QString>

namespace quotas {

enum class Engine {
    SQLite,
    PostgreSQL
};

// Everything that differs between the two database engines lives here; the
// system's SQL texts are written once and translated on their way out.
class Dialect {
public:
    explicit Dialect(Engine engine) : m_engine(engine) {}

    Engine engine() const { return m_engine; }
    QString driverName() const;

    // String concatenation is written "a + ' ' + b" in the system's texts;
    // both engines want "||". A "+" is rewritten when an operand beside it is
    // a string literal, so arithmetic stays untouched. "COLLATE portugues"
    // (Portuguese order) is SQLite's collation of that name, registered on
    // the connection, and the server's ICU collation on PostgreSQL. A row's
    // address is written rowid (SQLite's name); on PostgreSQL it becomes ctid.
    QString translate(const QString& sql) const;

    QString beginTransaction() const;
    // Turns on or off, for the session, commits that do not wait for the
    // disk; empty when the engine has no such setting.
    QString lazyCommits(bool on) const;
    // On a server, run inside a transaction to give it a commit record of
    // its own, so that its commit waits for the disk and with it every
    // earlier commit; on SQLite, outside one, the checkpoint that does so.
    QString durableMark() const;
    // "column equals the bound value", Null equal to Null.
    QString nullSafeEquals(const QString& column) const;
    // An amount column as a number in SQL arithmetic. SQLite keeps a text
    // such as "1000,50" in a REAL column and would add it as 1000: the text
    // is read in either notation. Only for values already read as numbers.
    QString storedAmount(const QString& column) const;
    // An amount column in whole cents, for a condition that compares it with
    // a bound number of cents: the amount as storedAmount reads it on SQLite,
    // as a numeric on a server (whose ROUND takes no floating point), times
    // 100, rounded.
    QString storedCents(const QString& column) const;
    // The new value of a running total: the column plus the bound amount,
    // with a Null total counting as 0 and the sum kept in whole cents.
    QString addToColumn(const QString& column) const;
    // Appended to a SELECT that must lock the rows it reads until the
    // transaction ends (SQLite's writer lock already serialises writers).
    QString forUpdate() const;
    // A statement taking a lock on two numbers (what is locked, and which
    // one) until the transaction ends, whatever indexes the tables have: an
    // advisory lock on PostgreSQL; nothing on SQLite, whose BEGIN IMMEDIATE
    // already holds the one writer lock.
    QString transactionLock() const;
    // The column that addresses a row of a table that may have no key.
    QString rowAddress() const;
    // The row's address as a value to read (alias the table's name or alias,
    // may be empty), and the condition that finds the row by that value
    // bound: without any index, as directly as a key would (SQLite's rowid,
    // PostgreSQL's ctid, which a change of the row moves: read it back).
    QString selectRowAddress(const QString& alias = {}) const;
    QString rowAddressIs(const QString& alias = {}) const;
    // The order in which a member's first account, or a staff number's first
    // due, is the first row: the lowest key, rows without one after those
    // with one, and among them the order they are stored in.
    QString keyThenAddress(const QString& key, const QString& alias = {}) const;
    // How the engine's catalogue spells an unquoted table name.
    QString catalogName(const QString& table) const;

private:
    Engine m_engine;
    mutable QHash<QString, QString> m_translated;
};

}  // namespace quotas
