#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

namespace quotas {

class Connection;

// Which month's dues to take back: one type (1 or 2) or both (0), one member
// (socio_id) or all (0).
struct UndoChoice {
    int ano = 0;
    int mes = 0;
    int tipo = 0;
    int socio = 0;
};

// One due of the chosen month and why it stays (empty when it goes).
struct UndoDue {
    QVariant quotaId;
    QVariant socioId;
    QString noTap;
    QString nome;
    int tipo = 0;
    double quota = 0;  // rounded to cents; 0 when it cannot be read
    bool readable = true;
    QString keptBecause;
    QVariant address;  // where the row is stored (Dialect::selectRowAddress)
    QVariant quotaNo;
    // Its remunerations in whole cents as read (Null when Null): the removal
    // checks that they still hold them.
    QVariant rend1Cents;
    QVariant rend2Cents;
    QVariant record;  // where the generation's record of it is stored; invalid when none
};

// The member's account whose total_quotas an undo decreases: his first (the
// lowest key, then the first stored), as read with the plan.
struct UndoAccount {
    QVariant address;
    QVariant key;
    QVariant socioId;
};

// What an undo would do, read without changing anything.
struct UndoPlan {
    UndoChoice choice;
    QList<UndoDue> removed;  // in member order
    QList<UndoDue> kept;
    QHash<qint64, UndoAccount> accounts;  // by member, for those with dues to remove
    // Whether the database keeps the generation's record of what it posted
    // (init-db adds it): without it, a due corrected after it was generated
    // cannot be told from one nothing touched.
    bool recorded = true;

    // Counts and sums per type, then both lists.
    QString text() const;
    // The question asked before anything is removed.
    QString confirmation() const;
};

struct UndoOutcome {
    int removed = 0;
    double amount = 0;
    // Dues of the plan that someone paid or changed meanwhile: they stay.
    int changedMeanwhile = 0;

    QString summary(const UndoChoice& choice) const;
};

// Reads the month's dues and decides which go: those nothing has touched
// since they were generated (pago 0, no document, not written by the import)
// and that still hold the amount and remunerations the generation recorded
// for them; a due corrected since, or one it holds no record of, stays.
// Where the database keeps no such record the plan says so, and the dues go
// by the other rules alone. Every amount is read as the runs read a stored
// amount: a due whose amount or remunerations cannot be read or are beyond
// what a money column holds stays, and so do a member's dues when his
// account's total cannot be read or would leave the range once they go. One
// read of the dues, one of their records and one of the accounts, whatever
// indexes the tables have.
UndoPlan planUndo(Connection& connection, const UndoChoice& choice);

// Removes the plan's dues member by member, each row by its address, with
// the generation's record of each: each member's removals and the decrease
// of his account's total (in whole cents, checked against the range before
// it is written) commit together, under the same lock the generation takes
// on the member. A due paid or changed since the plan was read stays, and
// so does every due of a member whose account changed meanwhile. The
// account's last values and the due counter are left alone.
UndoOutcome AnularGeracao(Connection& connection, const UndoPlan& plan);

// The month of the last generation whose dues are still there (the one that
// gave the highest due number), as its first day: from the generation's
// record, or from the dues where the record is missing or empty. Invalid
// when there is none.
QDate lastGeneratedMonth(Connection& connection);

}  // namespace quotas
