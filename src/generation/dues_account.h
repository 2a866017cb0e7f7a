#pragma once

#include "common/stored_value.h"
#include "generation/due_rules.h"
#include "platform/dialect.h"

#include <QVariant>
#include <array>

namespace quotas {

class Connection;
class Recordset;
struct AccountEntry;

// The remuneration a new account starts from: its category's (Null when
// that is not a usable amount), or 100000 when the category is not known.
QVariant startingRemuneration(Recordset& categories, const QVariant& fuv);

// A member's dues account as the generation sees it: read (with his lock
// taken first) or taken from the run's sets, charged with the dues posted
// to it, and written back in one statement before his transaction commits.
class DuesAccount {
public:
    // Reads the member's own account (the lowest key; see
    // AccountEntry::before) and which of the month's dues he has; on
    // PostgreSQL his account rows stay locked until the transaction ends.
    // Run after his lock was taken, so that a second visit of him waits
    // there and then sees what the first posted. False when he has no
    // account (charged() is then read by create()). Without a month, the
    // account alone.
    bool lock(Connection& connection, const QVariant& socio, int ano = 0, int mes = 0);
    // Adds the member's account, with the month as its last and rend1 as
    // its remuneration, and reads it back as lock() does. Must run under the
    // member's lock, after lock() found none.
    void create(Connection& connection, qint64 socio, int ano, int mes, const QVariant& rend1);

    // The account as the run's sets hold it (bad: the values that cannot be
    // used, as stored), with the month's dues he has. What is decided from
    // it is written only where the row is still as read.
    void take(const AccountEntry& entry, const std::array<QVariant, 5>* bad, unsigned charged, Engine engine);
    // The account a member without one gets for month mes of year ano, as
    // it would read back (no key, no rates, nothing charged); save() makes it.
    void startNew(const QVariant& rend1, unsigned charged, int ano, int mes);

    bool isNew() const { return m_new; }
    // The types (bit tipo set) of the month's dues he had when his account
    // was read.
    unsigned charged() const { return m_chargedTypes; }
    // Where the row is and, on PostgreSQL when taken from the sets, its
    // version as read (invalid otherwise).
    const QVariant& address() const { return m_address; }
    const QVariant& version() const { return m_version; }

    const StoredNumber& rend1() const { return m_rend1; }
    const StoredNumber& rend2() const { return m_rend2; }
    // A new account's remuneration as it is written.
    const QVariant& newRend1() const { return m_newRend1; }
    // The account's total, as read: the charges are added to it.
    const StoredNumber& total() const { return m_total; }
    const StoredNumber& personalRate(DueType type) const
    {
        return type == DueType::Sindicato ? m_percSindicato : m_percSeguro;
    }

    // Adds a due to the total and makes it the type's last amount, with the
    // month it is for.
    void charge(DueType type, double amount, int ano, int mes);
    // Writes the charges (nothing when there were none), or makes the new
    // account with them. An existing account is written by its row's
    // address, only where it is still the row read (its member, its key
    // and, given, its version): false, with nothing written, when it is
    // not. The total grows by the amounts rather than being overwritten, so
    // a payment recorded elsewhere in between is kept.
    bool save(Connection& connection, qint64 socio);

private:
    QVariant m_key;
    QVariant m_address;
    QVariant m_version;
    StoredNumber m_rend1;
    StoredNumber m_rend2;
    StoredNumber m_percSindicato;
    StoredNumber m_percSeguro;
    StoredNumber m_total;
    QVariant m_newRend1;
    double m_added = 0;
    QVariant m_quotaSindicato;  // invalid: unchanged
    QVariant m_quotaSeguro;
    int m_ano = 0;
    int m_mes = 0;
    bool m_new = false;
    bool m_charged = false;
    unsigned m_chargedTypes = 0;
};

}  // namespace quotas
