#pragma once

#include <QStringList>

namespace quotas {

class Connection;

// The module's own record of the dues each generation run posted, as it
// posted them (number, member, month, type, remunerations and amount). init-db
// adds it; no run makes it, and where it is missing the runs record nothing.
inline constexpr char kGeneratedDues[] = "tbQuotas_Geradas";

// The bank's tables, the module's own too: the statement entries read, what
// each paid of each due, and the members' linked bank accounts.
inline constexpr char kBankEntries[] = "tbQuotas_Banco_Lancamentos";
inline constexpr char kBankSettlements[] = "tbQuotas_Banco_Liquidacoes";
inline constexpr char kBankAccounts[] = "tbQuotas_Banco_Contas";

// Whether the tables created declare their keys. Installations made by hand
// over the years have tables without any key or index: the runs must serve
// them as they are, and the tests and benchmarks make such tables with None.
enum class TableKeys {
    Declared,
    None
};

// Creates every table of the dues database that does not exist yet, on
// SQLite or PostgreSQL, in the shape the host's installations have: keys
// assigned by the database (tbSocios.socio_id also takes a given value),
// money with two decimals, no unique index. Tables that exist are left as
// they are. Returns the tables it created. With TableKeys::None no column is
// a key and no index is made (the server still numbers the key columns, an
// SQLite file leaves them Null unless a value is given), money is kept in
// other types: double precision amounts, totals of four decimals, single
// precision rates, without defaults, and the module's own tables that only
// init-db adds (kGeneratedDues, the bank's tables) are left out.
QStringList createSchema(Connection& connection, TableKeys keys = TableKeys::Declared);

// What addIndexes did.
struct IndexReport {
    QStringList present;  // the indexes of ours that exist now, by name
    QStringList added;    // those of them made by this call
    QStringList blocked;  // the unique indexes the rows prevent, each followed by its repeated rows

    // What the administrator reads: the indexes present, those added now
    // and, when some unique ones were prevented, the rows that prevent them
    // and what to do.
    QString text() const;
};

// Adds to the dues tables the indexes that speed the runs up, and the unique
// ones (one account per member, one due of a type per member and month)
// where no two rows prevent them; where some do, a plain index takes the
// unique one's place and the rows are listed. The runs keep those rules by
// themselves, so they work without the unique indexes. On the host's
// tbSocios it adds the lookups by staff number and by member key where no
// index of the table leads with them. Never changes a row, nor a column of
// a table of the host's (tbSocios, tbfuvs, tbEmpresas).
IndexReport addIndexes(Connection& connection);

// The tables createSchema knows, in creation order.
QStringList schemaTables();

// A table's columns as createSchema makes them: all, those holding money,
// and the key the database assigns ("" when the key is a code).
struct TableColumns {
    QStringList all;
    QStringList money;
    QString identity;
};
TableColumns tableColumns(const QString& table);

// Moves each key sequence past the highest key in its table. Rows inserted
// with their own key (a copy, a host that numbers its members) leave the
// sequence behind, and the next row inserted without one would be given a
// key already taken. SQLite takes the highest key plus one by itself.
void moveSequencesPastKeys(Connection& connection);

}  // namespace quotas
