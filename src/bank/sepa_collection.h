#pragma once

#include "platform/errors.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

namespace quotas {

class Connection;

// A SEPA Core direct debit collection of the members' open dues: planned
// from the mandates and the dues as sets, written as a pain.008.001.02 file,
// and recorded (the collection, its transactions, the dues each collects)
// only once that file is whole.

// The TARGET2 calendar, on which the banks settle direct debits: closed on
// Saturdays, Sundays, 1 January, Good Friday, Easter Monday, 1 May, 25 and
// 26 December.
QDate easterSunday(int year);
bool isTarget2BusinessDay(const QDate& date);
// The earliest collection date a file made today may ask for: the first
// business day after today.
QDate earliestCollectionDate(const QDate& today);

// A collection that cannot be planned as asked (a date the banks refuse, no
// creditor, a creditor whose values no bank takes): the caller's to mend,
// nothing read or written.
class CollectionRefused : public QuotasError {
public:
    using QuotasError::QuotasError;
};

// The union as the creditor of its members' direct debits.
struct CollectionCreditor {
    QString nome;
    QString iban;
    QString bic;            // empty when not known
    QString identificador;  // the SEPA creditor identifier
};

// One due a transaction collects, and how much of it.
struct CollectedDue {
    QVariant quotaId;
    int ano = 0;
    int mes = 0;
    int tipo = 0;  // 1 the union due, 2 the insurance due
    qint64 cents = 0;
};

// One member's direct debit.
struct CollectionTransaction {
    qint64 socio = 0;
    QString noTap;
    QString nome;
    QString endToEndId;  // "QUOTAS-C12-1234": the collection and the member
    QString mandate;     // the mandate's reference
    QDate signedOn;
    QString iban;
    QString bic;       // empty when not known
    QString sequence;  // "FRST" on the mandate's first collection, else "RCUR"
    qint64 cents = 0;
    QList<CollectedDue> dues;    // oldest first, the union due before the insurance's
    QString months() const;      // "10/2026 a 11/2026", "01/2026, 03/2026"
    QString remittance() const;  // "Quotas 10/2026 a 11/2026 Nº 1234"
};

// A member with something to collect who is not in the collection, and why.
struct LeftOutMember {
    QString noTap;
    QString nome;
    QString reason;
};

struct CollectionPlan {
    int ano = 0;
    int mes = 0;
    QDate collectionDate;
    QDateTime created;
    qint64 number = 0;  // the collection's number (cobranca_id) once recorded
    QString msgId;
    CollectionCreditor creditor;
    QList<CollectionTransaction> transactions;  // by staff number
    QList<LeftOutMember> leftOut;

    qint64 totalCents() const;
    int count(const QString& sequence) const;
    qint64 cents(const QString& sequence) const;
    // 0 everyone collected, 3 nothing to collect or some member left out.
    int exitStatus() const;
};

struct CollectionRequest {
    int ano = 0;
    int mes = 0;
    QDate collectionDate;
    QDate today = QDate::currentDate();
    QDateTime created = QDateTime::currentDateTime();
};

// Reads the creditor, the mandates, the dues already in a pending
// transaction, the members and the movements, once each, and plans one
// transaction per member with an active mandate and open dues of months up
// to the one asked for. Writes nothing. Throws CollectionRefused for a date
// before earliestCollectionDate(today) or not a business day (naming the
// earliest that would do), or for a missing or unusable creditor; DbError
// when the tables are missing or cannot be read.
CollectionPlan planCollection(Connection& connection, const CollectionRequest& request);

// The pain.008.001.02 file of a plan, UTF-8: one payment information per
// sequence type present (FRST, then RCUR).
QByteArray collectionXml(const CollectionPlan& plan);

// Writes the plan's file beside path and records the collection (estado
// "enviada"), its transactions ("pendente"), the dues each collects, and the
// first collection of the FRST mandates, in one transaction; the file takes
// its name only after the commit. On failure nothing is recorded and no file
// is left. Throws ConcurrencyError when another collection was recorded or a
// mandate changed since the plan was read (plan again), QuotasError when the
// file cannot be written.
void recordCollection(Connection& connection, const CollectionPlan& plan, const QString& path);

struct Annulment {
    qint64 number = 0;
    int transactions = 0;
    int mandatesReset = 0;  // the mandates whose first collection it was
};

// Cancels a collection whose statement has not come: the collection and its
// transactions become "anulada", the mandates whose first collection it
// was are first-time again, and its dues can be collected anew. Throws
// QuotasError, changing nothing, when there is no such collection, it was
// cancelled already, or one of its transactions is settled or returned
// (naming them).
Annulment annulCollection(Connection& connection, qint64 number);

}  // namespace quotas
