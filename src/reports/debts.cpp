/*
 * Turns the rows of the debts query into the rows the two debt reports print. It computes each
 * account's balance in cents from total_quotas minus total_pago and keeps only balances above
 * 1.00. Accounts with a total that cannot be read go into a per-thread list instead of the report.
 * debtsLeftOut returns that list, and describe turns it into lines of text. Both the result
 * recordset and the list are rebuilt on every call, so they describe only the last call made on
 * that thread.
 */
#include "reports/debts.h"

#include "common/money.h"
#include "common/stored_value.h"
#include "platform/recordset.h"

#include <QStringList>
#include <cmath>
#include <vector>

namespace quotas {

namespace {

QList<UnreadableTotal>& leftOut()
{
    thread_local QList<UnreadableTotal> accounts;
    return accounts;
}

// The member is named by no_tap when it has one, otherwise by socio_id, otherwise by a fixed text.
QString memberOf(const Recordset& account)
{
    const QString noTap = account.value(QStringLiteral("no_tap")).toString().trimmed();
    if (!noTap.isEmpty())
        return QStringLiteral("Nº %1").arg(noTap);
    const QVariant socio = account.value(QStringLiteral("socio_id"));
    return socio.isNull() ? QStringLiteral("conta sem associado") : QStringLiteral("associado %1").arg(socio.toString());
}

}  // namespace

Recordset& debtsAboveOne(Recordset& dividas)
{
    // The same recordset is reused on each call, so a reference kept from an earlier call now sees
    // the new rows.
    thread_local Recordset shown;
    // What the listing and the letters show of each account, and its debt.
    const QStringList columns = {QStringLiteral("socio_id"), QStringLiteral("no_tap"), QStringLiteral("nome"),
                                 QStringLiteral("morada1"), QStringLiteral("Codigo_Postal")};
    std::vector<int> from;
    for (const QString& column : columns)
        from.push_back(dividas.fieldIndex(column));
    const int quotas = dividas.fieldIndex(QStringLiteral("total_quotas"));
    const int pago = dividas.fieldIndex(QStringLiteral("total_pago"));
    // The debt column follows the copied columns, matching the total_divida column appended when
    // the recordset is opened.
    const int debt = int(columns.size());
    shown.close();
    shown.openInMemory(QStringList(columns) << QStringLiteral("total_divida"));
    leftOut().clear();
    // The balance is taken here rather than in SQL: an engine subtracts a
    // text "1000,50" as 1000 and leaves "abc" out in silence.
    for (dividas.moveFirst(); !dividas.eof(); dividas.moveNext()) {
        bool readable = true;
        qint64 cents = 0;
        // For example, total_quotas 120.50 and total_pago 19.25 give 12050 - 1925 = 10125 cents.
        // Both totals are checked, so an account with two bad totals is listed twice; a Null total
        // adds nothing.
        for (const auto& [column, sign] : {std::pair{quotas, 1}, std::pair{pago, -1}}) {
            const StoredNumber total = readStoredAmount(dividas.value(column));
            if (total.isBad()) {
                leftOut().append({memberOf(dividas), dividas.fieldName(column), total.problem()});
                readable = false;
            } else if (total.isNumber())
                cents += sign * std::llround(roundCents(total.value) * 100.0);
        }
        // A debt of exactly 1.00 is not listed.
        if (!readable || cents <= 100)
            continue;
        shown.addNew();
        for (int i = 0; i < debt; ++i) {
            if (from[size_t(i)] >= 0)
                shown.setValue(i, dividas.value(from[size_t(i)]));
        }
        // QString::number ignores the locale, so the debt is stored as text with a point and two
        // decimals, such as "101.25".
        shown.setValue(debt, QString::number(double(cents) / 100.0, 'f', 2));
        shown.update();
    }
    // The cursor is left on the first row; an empty result is left as it is.
    if (shown.recordCount() > 0)
        shown.moveFirst();
    return shown;
}

const QList<UnreadableTotal>& debtsLeftOut()
{
    return leftOut();
}

QStringList describe(const QList<UnreadableTotal>& accounts)
{
    QStringList lines;
    for (const UnreadableTotal& a : accounts)
        lines << QStringLiteral("%1: %2 com %3").arg(a.member, a.column, a.problem);
    return lines;
}

}  // namespace quotas
