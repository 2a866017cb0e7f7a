#pragma once

#include <QList>
#include <QString>

namespace quotas {

class Recordset;

// A total of an account that the debt reports cannot read, so the account
// is left out of them.
struct UnreadableTotal {
    QString member;   // "Nº 100200", or "associado 7" without a staff number
    QString column;   // total_quotas or total_pago
    QString problem;  // "valor ilegível (abc)"
};

// The rows of Dividas the debt listing and letters show: the accounts whose
// debt, total_quotas less total_pago, each read as every run reads a stored
// amount (Null as 0) and taken in whole cents, is above 1.00, in the order
// read, with the debt as total_divida. An account with a total that cannot
// be read (text that is no amount, infinity, NaN, beyond what a money column
// holds) is left out and kept for debtsLeftOut(). The rows are held for the
// thread until the next call.
Recordset& debtsAboveOne(Recordset& dividas);

// The accounts the thread's last debt report left out.
const QList<UnreadableTotal>& debtsLeftOut();

// "Nº 100200: total_quotas com valor ilegível (abc)", one line each.
QStringList describe(const QList<UnreadableTotal>& leftOut);

}  // namespace quotas
