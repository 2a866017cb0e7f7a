// What a reconciliation comes to, as the listings, the window and the
// command line count it.

#include "bank/reconciliation.h"

namespace quotas {

// Scans every outcome and counts those with the given verdict; an empty reconciliation gives 0 for
// each verdict.
int Reconciliation::count(EntryVerdict verdict) const
{
    int n = 0;
    for (const EntryOutcome& outcome : outcomes)
        n += outcome.verdict == verdict ? 1 : 0;
    return n;
}

// Adds the cents of every settled due of every outcome, whatever that outcome's verdict.
qint64 Reconciliation::settledCents() const
{
    qint64 sum = 0;
    for (const EntryOutcome& outcome : outcomes)
        for (const DueSettled& due : outcome.settled)
            sum += due.cents;
    return sum;
}

// Only outcomes judged LeftOver contribute their leftCents; the field is ignored on any other
// verdict.
qint64 Reconciliation::leftCents() const
{
    qint64 sum = 0;
    for (const EntryOutcome& outcome : outcomes)
        sum += outcome.verdict == EntryVerdict::LeftOver ? outcome.leftCents : 0;
    return sum;
}

int Reconciliation::exitStatus() const
{
    // A failure outranks the rest: one Failed and two Unmatched outcomes give 1, not 3. Settled,
    // AlreadyRead and Debit alone give 0.
    if (count(EntryVerdict::Failed) > 0)
        return 1;
    if (count(EntryVerdict::Unmatched) + count(EntryVerdict::LeftOver) + count(EntryVerdict::Return) > 0)
        return 3;
    return 0;
}

QString verdictText(EntryVerdict verdict)
{
    switch (verdict) {
    case EntryVerdict::Settled: return QStringLiteral("liquidado");
    case EntryVerdict::LeftOver: return QStringLiteral("a mais");
    case EntryVerdict::Unmatched: return QStringLiteral("por identificar");
    case EntryVerdict::AlreadyRead: return QStringLiteral("já lido");
    case EntryVerdict::Debit: return QStringLiteral("débito");
    case EntryVerdict::Return: return QStringLiteral("devolução");
    case EntryVerdict::Failed: return QStringLiteral("falhou");
    }
    // Reached only for a value outside the listed cases, which gets an empty text.
    return QString();
}

}  // namespace quotas
