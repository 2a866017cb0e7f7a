#pragma once

#include "common/stored_value.h"
#include "generation/lancar_quota.h"
#include "platform/dialect.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <array>
#include <optional>
#include <vector>

namespace quotas {

class Connection;

// A member's dues account as a run holds it in memory, for every member at
// once: where its row is, and the values his dues are decided from. Kept
// small, since a run holds one per member.
struct AccountEntry {
    enum Value {
        Rend1,
        Rend2,
        PercSindicato,
        PercSeguro,
        Total,
        Values
    };
    qint64 key = 0;       // squota_id
    qint64 address = 0;   // the row's address: SQLite's rowid, PostgreSQL's ctid as block << 16 | item
    quint32 version = 0;  // PostgreSQL's xmin as read
    bool keyNull = false;
    std::array<quint8, Values> states{};  // StoredNumber::State
    std::array<double, Values> values{};

    // Which of two accounts of one member is his: the lowest key, then
    // those without a key, in the order of their addresses.
    bool before(const AccountEntry& other) const;
};

// The columns an account is read with, in the order fromRow() takes them:
// socio_id, squota_id, the row's address, its version, ult_rend1, ult_rend2,
// ult_perc_sindicato, ult_perc_seguro, total_quotas.
QString accountColumns(Engine engine);

// The row's address as a value to bind to Dialect::rowAddressIs, and the
// version to compare with xmin.
QVariant addressValue(qint64 address, Engine engine);
QVariant versionValue(quint32 version);

// What one member's account holds, read for the run: the sets' entry and,
// for values that cannot be used, the values as stored (for the messages).
struct AccountRow {
    AccountEntry entry;
    std::array<QVariant, AccountEntry::Values> bad;  // only where the state is neither Null nor Number
    bool hasBad = false;
};
// The columns of accountColumns() after socio_id, as read.
using AccountValues = std::array<QVariant, 3 + AccountEntry::Values>;
AccountRow accountFromValues(const AccountValues& values, Engine engine);

// What a run knows of the month before it writes: every member's first
// account and which of the month's dues each member has. Each is one read
// of its table, whatever indexes the tables have, held by socio_id.
class MonthSets {
public:
    // Reads both sets (for one member only, when given; room made for
    // about `members` accounts). Run inside a transaction, so that they
    // agree with each other.
    void read(Connection& connection, int ano, int mes, std::optional<qint64> only, qsizetype members);

    // The member's account; nullptr when he has none.
    const AccountEntry* account(qint64 socio) const;
    // The values of his account that cannot be used, as stored.
    const std::array<QVariant, AccountEntry::Values>* badValues(qint64 socio) const;
    // The types of the month's dues he has (bit tipo set).
    unsigned charged(qint64 socio) const { return m_charged.value(socio); }

    // After the run wrote the member's account or dues, what the sets hold
    // of him is no longer so. Members are visited in the order of their
    // keys, so only the last one written can come again (a key that
    // tbSocios repeats): he is read again rather than taken from the sets.
    void noteWritten(qint64 socio) { m_lastWritten = socio; }
    bool written(qint64 socio) const { return m_lastWritten == socio; }

    qsizetype accounts() const { return m_accounts.size(); }

private:
    QHash<qint64, AccountEntry> m_accounts;
    QHash<qint64, std::array<QVariant, AccountEntry::Values>> m_bad;
    QHash<qint64, quint8> m_charged;
    std::optional<qint64> m_lastWritten;
};

// The members of tbSocios that have a key, in ascending socio_id, up to the
// highest key there was when the run began, read a chunk at a time into
// memory. A chunk is a read of the whole table on tables without an index,
// so the chunks are large: a run reads the table a few times at most.
class MembersInOrder {
public:
    // chunk: how many members a read brings at most.
    MembersInOrder(Connection& connection, std::optional<qint64> only, qint64 last, int chunk);

    // Reads the next chunk when the one held is used up.
    bool atEnd();
    // The next member, once atEnd() said there is one.
    const GenerationMember& next() { return m_rows[m_at++]; }
    // Whether atEnd() reads from the database: whoever holds the connection
    // for something else gives it back first.
    bool readsOnNext() const { return m_at >= m_rows.size() && !m_done; }

private:
    void read();

    Connection& m_connection;
    std::optional<qint64> m_only;
    qint64 m_last;
    int m_chunk;
    std::optional<qint64> m_from;  // the next read starts at this key, included
    std::vector<GenerationMember> m_rows;
    size_t m_at = 0;
    bool m_done = false;
};

}  // namespace quotas
