#include "reports/debts.h"

#include "component/money.h"
#include "component/stored_value.h"
#include "platform/recordset.h"

#include <QStringList>
#include <cmath>

namespace quotas {

namespace {

QList<UnreadableTotal>& leftOut()
{
    thread_local QList<UnreadableTotal> accounts;
    return accounts;
}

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
    thread_local Recordset shown;
    QStringList columns;
    for (int i = 0; i < dividas.fieldCount(); ++i)
        columns << dividas.fieldName(i);
    const int quotas = dividas.fieldIndex(QStringLiteral("total_quotas"));
    const int pago = dividas.fieldIndex(QStringLiteral("total_pago"));
    const int debt = int(columns.size());
    shown.close();
    shown.openInMemory(columns << QStringLiteral("total_divida"));
    leftOut().clear();
    // The balance is taken here rather than in SQL: an engine subtracts a
    // text "1000,50" as 1000 and leaves "abc" out in silence.
    for (dividas.moveFirst(); !dividas.eof(); dividas.moveNext()) {
        bool readable = true;
        qint64 cents = 0;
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
        for (int i = 0; i < dividas.fieldCount(); ++i)
            shown.setValue(i, dividas.value(i));
        shown.setValue(debt, QString::number(double(cents) / 100.0, 'f', 2));
        shown.update();
    }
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
