#pragma once

#include "bank/bank_entry.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace quotas {

class Connection;

// What became, or would become, of one statement entry.
enum class EntryVerdict {
    Settled,      // a credit that settled open dues of one member, all of it
    LeftOver,     // a credit that settled every open due of its member, with some left ("a mais")
    Unmatched,    // a credit that belongs to no member, or to more than one, or whose member has no open dues
    AlreadyRead,  // read before ("já lido"): changes nothing
    Debit,        // a debit: ignored, counted
    Return,       // a returned direct debit: what its collection's transaction settled is taken back
    Failed        // could not be written (another user, the database): nothing of it was saved
};

// One due settled, or to be settled, by an entry.
struct DueSettled {
    QVariant quotaId;
    int ano = 0;
    int mes = 0;
    int tipo = 0;        // 1 the union due, 2 the insurance due
    qint64 cents = 0;    // what the entry pays of it
    bool whole = false;  // the due is settled to the cent by it
};

struct EntryOutcome {
    BankEntry entry;
    QString key;  // the entry's identity: the bank's reference, else date, amount, text and account
    EntryVerdict verdict = EntryVerdict::Unmatched;
    QVariant socioId;  // the member, when there is one
    QString noTap;
    QString nome;
    QList<DueSettled> settled;
    qint64 leftCents = 0;  // LeftOver: what is left after every open due
    QString reason;        // why unmatched, failed, or the return's reason, in Portuguese
};

// The verdicts of one statement, in the file's order.
struct Reconciliation {
    QString file;
    QString format;
    QString account;
    bool simulated = false;
    QList<EntryOutcome> outcomes;

    int count(EntryVerdict verdict) const;
    qint64 settledCents() const;  // the sum of every DueSettled
    qint64 leftCents() const;     // the sum of every LeftOver's rest
    // 0 every credit settled (debits and entries already read aside), 3
    // something left for a clerk (unmatched, left over, returns), 1 some
    // entry failed.
    int exitStatus() const;
};

// The Portuguese word of a verdict, as the listings show it: "liquidado",
// "a mais", "por identificar", "já lido", "débito", "devolução", "falhou".
QString verdictText(EntryVerdict verdict);

// Reads the members, their linked accounts, their open dues and the entries
// read before, once each, and decides every entry of the statement. Unless
// simulate, each entry is then written in a transaction of its own: the
// entry is recorded as read, and the dues it settles take the payment as the
// record window's payment writes it (the due's pago and doc_no, the
// account's total_pago added in the database). A credit that a direct debit
// collection's transaction names (its end-to-end id) is that member's, and
// settles the transaction; a return of one takes back what it settled and,
// for a closed account, no mandate or a refund, revokes the mandate. A
// simulated run decides the same and writes nothing. Throws DbError when the bank tables are missing
// or the sets cannot be read; an entry that cannot be written is Failed.
Reconciliation reconcile(Connection& connection, const Statement& statement, const QString& file, bool simulate);

// A credit read before and left unmatched, as the window lists it.
struct PendingEntry {
    QString key;
    BankEntry entry;
    QString reason;
};
QList<PendingEntry> pendingEntries(Connection& connection);

// Gives an unmatched entry to a member: it settles his open dues as
// reconcile does, and its debtor account is linked to him, so that the
// next transfer from the same account matches by itself. Throws DbError
// (with the reason in Portuguese) when the entry is no longer unmatched or
// the member has no account of dues.
EntryOutcome assignEntry(Connection& connection, const QString& key, const QVariant& socioId);

}  // namespace quotas
