/*
 * Plans and carries out the undo of one month's generated dues. planUndo reads the dues of the
 * chosen month, type and member, sorts each into removed or kept with a reason, and reads the
 * account whose total_quotas each removal would lower. AnularGeracao takes that plan and, member
 * by member, deletes only the rows that still match what the plan read, with their generation
 * records, and lowers the account by the cents actually deleted. The text methods turn plan and
 * outcome into Portuguese messages, and lastGeneratedMonth finds the month that gave the highest
 * due number.
 */
#include "generation/anular_geracao.h"

#include "common/money.h"
#include "common/month_names.h"
#include "common/stored_value.h"
#include "generation/generation_outcome.h"
#include "platform/connection.h"
#include "platform/statement_rows.h"
#include "platform/transaction.h"
#include "schema/schema.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace quotas {

namespace {

const QString kPaid = QStringLiteral("já tem pagamentos");
const QString kImported = QStringLiteral("importado da lista da empresa");
const QString kUnreadable = QStringLiteral("valores em branco ou ilegíveis (corra a Manutenção de Dados)");
const QString kCorrected = QStringLiteral("corrigida depois de gerada");
// Formatted once with the record table's name, so the reason shown names the same table that
// planUndo looks for.
const QString kNotRecorded = QStringLiteral("sem registo da geração (gerada antes de existir a tabela %1)").arg(QLatin1String(kGeneratedDues));

// What the generation recorded of a due, as stored.
struct Recorded {
    QVariant address;
    StoredNumber quota;
    StoredNumber rend1;
    StoredNumber rend2;
};

// Joins member, type and due number into one hash key, so a record matches a due only when all
// three agree; e.g. member 7, type 2, number 315 give "7|2|315".
QString recordKey(qint64 socio, int tipo, qint64 number)
{
    return QStringLiteral("%1|%2|%3").arg(socio).arg(tipo).arg(number);
}

bool sameAmount(const StoredNumber& a, const StoredNumber& b)
{
    // Two amounts agree when both are Null or both are numbers with the same whole cents; a bad
    // value on either side never agrees, so such a due counts as corrected.
    return (a.isNull() && b.isNull()) || (a.isNumber() && b.isNumber() && storedCents(a) == storedCents(b));
}

QVariant centsOrNull(const StoredNumber& amount)
{
    // Whole cents of a number, or a typed integer Null otherwise, so the removal can compare it
    // null-safely with the row's cents as they are then.
    return amount.isNumber() ? QVariant(storedCents(amount)) : QVariant(QMetaType::fromType<qlonglong>());
}

// Why a due stays, from its values as stored; empty when it goes.
//
// The import posts a line by writing the deducted amount into both quota and
// pago and 0 into rend2, and never writes a document; a payment in the record
// window asks for its document. So a due whose pago equals its quota, with
// rend2 0 and no document, is the import's; any other paid due was paid by
// hand. A deduction of 0 leaves pago 0 and a due of 0, which takes back
// nothing: such a due goes like any due of 0.
QString keptBecause(const StoredNumber& quota, const StoredNumber& pago, const StoredNumber& rend1, const StoredNumber& rend2,
                    const QVariant& docNo)
{
    // Any unreadable amount keeps the due, named by column and problem; these checks come first so
    // a bad value is never read as 0 below.
    for (const auto& [amount, name] : {std::pair{&quota, "quota"}, std::pair{&pago, "pago"}, std::pair{&rend1, "rend1"},
                                       std::pair{&rend2, "rend2"}}) {
        if (amount->isBad())
            return QStringLiteral("%1 com %2").arg(QLatin1String(name), amount->problem());
    }
    if (quota.isNull() || pago.isNull())
        return kUnreadable;
    // A non-blank document means a hand payment, even when pago is 0.
    if (!docNo.toString().trimmed().isEmpty())
        return kPaid;
    const qint64 p = storedCents(pago);
    if (p == 0)
        return QString();
    // Example: quota 12,50, pago 12,50 and rend2 0 is the import's; pago 5,00, or rend2 3,00, is a
    // hand payment.
    return p == storedCents(quota) && rend2.isNumber() && storedCents(rend2) == 0 ? kImported : kPaid;
}

bool sameKey(const QVariant& a, const QVariant& b)
{
    // Both Null match and one Null never does; otherwise the values are compared as integers, so a
    // key read back as text or as a number still matches.
    return a.isNull() == b.isNull() && (a.isNull() || a.toLongLong() == b.toLongLong());
}

QString monthOf(const UndoChoice& c)
{
    // mes is 1-based; a month outside 1..12 gives an empty name, since QStringList::value returns
    // a default there.
    return QStringLiteral("%1 de %2").arg(monthNames().value(c.mes - 1)).arg(c.ano);
}

const QLocale& portuguese()
{
    static const QLocale locale(QLocale::Portuguese, QLocale::Portugal);
    return locale;
}

QString money(double amount)
{
    return formatMoney(amount, portuguese());
}

QString typeName(int tipo)
{
    return tipo == 1 ? QStringLiteral("Sindicato") : tipo == 2 ? QStringLiteral("Seguro")
                                                               : QStringLiteral("Tipo %1").arg(tipo);
}

// "Sindicato: 2 quotas, € 30,00" per type, and the whole.
QStringList totalsByType(const QList<UndoDue>& list)
{
    std::map<int, std::pair<int, double>> byType;
    double all = 0;
    for (const UndoDue& d : list) {
        auto& t = byType[d.tipo];
        ++t.first;
        // Each running sum is rounded to cents at every step, so adding many doubles does not
        // drift; e.g. 0,10 + 0,20 stays 0,30.
        t.second = roundCents(t.second + d.quota);
        all = roundCents(all + d.quota);
    }
    QStringList lines;
    for (const auto& [tipo, t] : byType)
        lines << QStringLiteral("  %1: %2, %3").arg(typeName(tipo), duesCount(t.first), money(t.second));
    // The whole goes first and is added even for an empty list, so callers can always take
    // front().
    lines.prepend(QStringLiteral("%1, %2").arg(duesCount(int(list.size())), money(all)));
    return lines;
}

QString line(const UndoDue& d)
{
    // An amount that cannot be read is told by the reason, as stored.
    QString text = QStringLiteral("  %1  %2  %3  %4")
                       .arg(d.noTap.isEmpty() ? QStringLiteral("(associado %1)").arg(d.socioId.toString()) : d.noTap,
                            d.nome, typeName(d.tipo), d.readable ? money(d.quota) : QStringLiteral("—"));
    if (!d.keptBecause.isEmpty())
        text += QStringLiteral(": ") + d.keptBecause;
    return text;
}

double sum(const QList<UndoDue>& list)
{
    double total = 0;
    for (const UndoDue& d : list)
        total = roundCents(total + d.quota);
    return total;
}

}  // namespace

QString UndoPlan::text() const
{
    QString scope = choice.tipo == 0 ? QStringLiteral("Sindicato e Seguro") : typeName(choice.tipo);
    if (choice.socio != 0)
        scope += QStringLiteral(", um associado");
    QStringList out{QStringLiteral("Anular Geração de %1 (%2)").arg(monthOf(choice), scope)};
    // front() is the whole count and sum; mid(1) gives the per-type lines under it.
    const QStringList goes = totalsByType(removed), stays = totalsByType(kept);
    out << QStringLiteral("A eliminar: ") + goes.front();
    out << goes.mid(1);
    out << QStringLiteral("Ficam: ") + stays.front();
    out << stays.mid(1);
    // Without the record table every untouched-looking due goes, so the warning comes before the
    // lists.
    if (!recorded)
        out << QString()
            << QStringLiteral("Atenção: esta base de dados não tem a tabela %1, onde a geração regista o que lançou, e não "
                              "é possível distinguir as quotas corrigidas depois de geradas (valor ou remunerações "
                              "alterados na janela Quota): seriam eliminadas como as outras. Execute \"quotas init-db\" "
                              "para criar a tabela; a partir da geração seguinte, só se eliminam as quotas que continuam "
                              "como foram geradas.")
                   .arg(QLatin1String(kGeneratedDues));
    if (!removed.isEmpty()) {
        out << QString() << QStringLiteral("Quotas a eliminar (Nº Empresa, nome, tipo, valor):");
        for (const UndoDue& d : removed)
            out << line(d);
    }
    if (!kept.isEmpty()) {
        out << QString() << QStringLiteral("Quotas que ficam, e porquê:");
        for (const UndoDue& d : kept)
            out << line(d);
    }
    return out.join(u'\n');
}

QString UndoPlan::confirmation() const
{
    return QStringLiteral("Eliminar %1 de %2, no valor de %3? As contas dos associados descontam este valor; os "
                          "números das quotas não voltam a ser usados.")
        .arg(duesCount(int(removed.size())), monthOf(choice), money(sum(removed)));
}

QString UndoOutcome::summary(const UndoChoice& choice) const
{
    QString text = QStringLiteral("Anulação concluída: %1 de %2 eliminadas, no valor de %3.")
                       .arg(duesCount(removed), monthOf(choice), money(amount));
    if (changedMeanwhile > 0)
        text += QStringLiteral(" %1 entretanto paga(s) ou alterada(s): ficaram.").arg(duesCount(changedMeanwhile));
    return text;
}

UndoPlan planUndo(Connection& connection, const UndoChoice& choice)
{
    UndoPlan plan;
    plan.choice = choice;
    const Dialect& dialect = connection.dialect();
    // Both reads alias their table as m and share this filter and its parameters, so records and
    // dues cover the same month, type and member.
    QString where = QStringLiteral(" WHERE m.ano = ? AND m.mes = ?");
    QVariantList params{choice.ano, choice.mes};
    if (choice.tipo != 0) {
        where += QStringLiteral(" AND m.tipo = ?");
        params << choice.tipo;
    }
    if (choice.socio != 0) {
        where += QStringLiteral(" AND m.socio_id = ?");
        params << choice.socio;
    }
    // What the generation posted, by member, type and number: one read.
    QHash<QString, Recorded> records;
    plan.recorded = connection.hasTable(QString::fromLatin1(kGeneratedDues));
    if (plan.recorded) {
        readRows(connection,
                 dialect.translate(QStringLiteral("SELECT %1, m.socio_id, m.tipo, m.quota_no, m.quota, m.rend1, m.rend2 FROM %2 m%3")
                                       .arg(dialect.selectRowAddress(QStringLiteral("m")), QLatin1String(kGeneratedDues), where)),
                 params, [&](const auto& row) {
                     const std::optional<qint64> socio = storedKey(row.value(1));
                     const std::optional<qint64> number = storedKey(row.value(3));
                     // A record whose member or number is not a readable key is skipped, so no due
                     // can match it; a later record with the same key replaces the earlier one in
                     // the hash.
                     if (socio && number)
                         records.insert(recordKey(*socio, row.value(2).toInt(), *number),
                                        {row.value(0), readStoredAmount(row.value(4)), readStoredAmount(row.value(5)),
                                         readStoredAmount(row.value(6))});
                     return true;
                 });
    }
    // The left join keeps a due whose member is missing from tbSocios, with empty name and number;
    // the order groups dues by member, which AnularGeracao relies on.
    const QString sql = QStringLiteral("SELECT %1, m.quota_id, m.socio_id, s.no_tap, s.nome, m.tipo, m.quota, m.pago, m.rend2, "
                                       "m.doc_no, m.rend1, m.quota_no FROM tbQuotas_Movimentos m LEFT OUTER JOIN tbSocios s ON "
                                       "s.socio_id = m.socio_id%2 ORDER BY m.socio_id, m.tipo, m.quota_id, m.rowid")
                            .arg(dialect.selectRowAddress(QStringLiteral("m")), where);
    // A member the register holds twice would bring his dues twice.
    QSet<QString> seen;
    QHash<qint64, qint64> removedCents;
    readRows(connection, dialect.translate(sql), params, [&](const auto& row) {
        const QString address = row.value(0).toString();
        // The row address identifies the due itself; a member held twice in tbSocios repeats it,
        // and only the first copy is taken.
        if (seen.contains(address))
            return true;
        seen.insert(address);
        const StoredNumber quota = readStoredAmount(row.value(6));
        const StoredNumber rend1 = readStoredAmount(row.value(10));
        const StoredNumber rend2 = readStoredAmount(row.value(8));
        // quota is whole cents over 100, so the removal can recover its exact cents; readable is
        // false only for a bad amount, since a Null prints as 0.
        UndoDue due{row.value(1),
                    row.value(2),
                    row.value(3).toString(),
                    row.value(4).toString(),
                    row.value(5).toInt(),
                    quota.isNumber() ? double(storedCents(quota)) / 100.0 : 0.0,
                    quota.isNumber() || quota.isNull(),
                    keptBecause(quota, readStoredAmount(row.value(7)), rend1, rend2, row.value(9)),
                    row.value(0),
                    row.value(11),
                    centsOrNull(rend1),
                    centsOrNull(rend2),
                    {}};
        // A due that passed the payment checks goes only if the generation recorded it with the
        // same quota and remunerations; the record's address is kept so the record is deleted with
        // it.
        if (due.keptBecause.isEmpty() && plan.recorded) {
            const std::optional<qint64> socio = storedKey(due.socioId);
            const std::optional<qint64> number = storedKey(due.quotaNo);
            const auto found = socio && number ? records.constFind(recordKey(*socio, due.tipo, *number)) : records.constEnd();
            if (found == records.constEnd())
                due.keptBecause = kNotRecorded;
            else if (!sameAmount(found->quota, quota) || !sameAmount(found->rend1, rend1) || !sameAmount(found->rend2, rend2))
                due.keptBecause = kCorrected;
            else
                due.record = found->address;
        }
        // Sums per member the cents that would leave his account; e.g. dues of 15,00 and 3,20 give
        // 1820.
        if (due.keptBecause.isEmpty()) {
            if (const std::optional<qint64> member = storedKey(due.socioId))
                removedCents[*member] += storedCents(quota);
        }
        (due.keptBecause.isEmpty() ? plan.removed : plan.kept).append(due);
        return true;
    });
    if (plan.removed.isEmpty())
        return plan;

    // The accounts, in one read: each member's first, and whether its total
    // reads and stays in range once his dues go.
    QString accounts = QStringLiteral("SELECT %1, squota_id, socio_id, total_quotas FROM tbQuotas_Socios").arg(dialect.selectRowAddress());
    // Without a member filter every account is read and members with nothing to remove are skipped
    // in the callback: one read, not one per member.
    QVariantList accountParams;
    if (choice.socio != 0) {
        accounts += QStringLiteral(" WHERE socio_id = ?");
        accountParams << choice.socio;
    }
    QHash<qint64, QString> accountProblems;
    readRows(connection, dialect.translate(accounts), accountParams, [&](const auto& row) {
        const std::optional<qint64> member = storedKey(row.value(2));
        if (!member || !removedCents.contains(*member))
            return true;
        const QVariant key = row.value(1);
        const auto found = plan.accounts.constFind(*member);
        // A row with a Null key never replaces the one held; a non-Null key replaces a Null or a
        // higher key; an equal key leaves the first stored.
        if (found != plan.accounts.constEnd()
            && (key.isNull() || (!found->key.isNull() && found->key.toLongLong() <= key.toLongLong())))
            return true;
        plan.accounts.insert(*member, {row.value(0), key, row.value(2)});
        const StoredNumber total = readStoredAmount(row.value(3));
        if (total.isBad())
            accountProblems.insert(*member, QStringLiteral("total_quotas da conta com %1").arg(total.problem()));
        else if (!amountInRange(double(storedCents(total) - removedCents.value(*member)) / 100.0))
            accountProblems.insert(*member, QStringLiteral("o total_quotas da conta ficaria fora dos limites de "
                                                           "±9.999.999.999,99"));
        else
            accountProblems.remove(*member);
        return true;
    });
    if (accountProblems.isEmpty())
        return plan;
    // Such a member's dues stay: his account could not be decreased.
    QList<UndoDue> going;
    // Moves every due of a member with an account problem to kept, with that problem as its
    // reason, and drops his account; removed keeps its member order.
    for (UndoDue& due : plan.removed) {
        const std::optional<qint64> member = storedKey(due.socioId);
        if (member && accountProblems.contains(*member)) {
            due.keptBecause = accountProblems.value(*member);
            plan.kept.append(due);
            plan.accounts.remove(*member);
        } else {
            going.append(due);
        }
    }
    plan.removed = going;
    // Moved dues were appended at the end, so kept is re-sorted by member and type; stable_sort
    // keeps the query's order within each pair.
    std::stable_sort(plan.kept.begin(), plan.kept.end(), [](const UndoDue& a, const UndoDue& b) {
        return std::pair(a.socioId.toLongLong(), a.tipo) < std::pair(b.socioId.toLongLong(), b.tipo);
    });
    return plan;
}

UndoOutcome AnularGeracao(Connection& connection, const UndoPlan& plan)
{
    const Dialect& dialect = connection.dialect();
    // The plan's conditions again, on the row as it is now: a payment, an
    // import or an edit made since the plan was read keeps the due, and so
    // does a row that moved or another row at its address.
    const QString remove = QStringLiteral("DELETE FROM tbQuotas_Movimentos WHERE %1 AND %2 AND %3 AND ano = ? AND mes = ? "
                                          "AND tipo = ? AND %4 = 0 AND %5 = ? AND %6 AND %7 AND (doc_no IS NULL OR "
                                          "TRIM(doc_no) = '')")
                               .arg(dialect.rowAddressIs(), dialect.nullSafeEquals(QStringLiteral("quota_id")),
                                    dialect.nullSafeEquals(QStringLiteral("socio_id")), dialect.storedCents(QStringLiteral("pago")),
                                    dialect.storedCents(QStringLiteral("quota")),
                                    dialect.nullSafeEquals(dialect.storedCents(QStringLiteral("rend1"))),
                                    dialect.nullSafeEquals(dialect.storedCents(QStringLiteral("rend2"))));
    // Its record goes with it: only a row of the same due.
    const QString forget = QStringLiteral("DELETE FROM %1 WHERE %2 AND socio_id = ? AND ano = ? AND mes = ? AND tipo = ? AND "
                                          "quota_no = ?")
                               .arg(QLatin1String(kGeneratedDues), dialect.rowAddressIs());
    const QString account = QStringLiteral("SELECT socio_id, squota_id, total_quotas FROM tbQuotas_Socios WHERE %1").arg(dialect.rowAddressIs())
                            + dialect.forUpdate();
    // The update also requires the same member and squota_id, so another account now at that
    // address is never decreased.
    const QString decrease = QStringLiteral("UPDATE tbQuotas_Socios SET total_quotas = ? WHERE %1 AND socio_id = ? AND %2")
                                 .arg(dialect.rowAddressIs(), dialect.nullSafeEquals(QStringLiteral("squota_id")));
    UndoOutcome outcome;
    LazyCommits lazy(connection);
    for (qsizetype first = 0; first < plan.removed.size();) {
        const QVariant socio = plan.removed[first].socioId;
        qsizetype end = first;
        // removed is ordered by member, so each member's dues form one run from first to end,
        // handled in one transaction.
        while (end < plan.removed.size() && plan.removed[end].socioId == socio)
            ++end;
        const int dues = int(end - first);
        const std::optional<qint64> member = storedKey(socio);
        const auto held = member ? plan.accounts.constFind(*member) : plan.accounts.constEnd();
        Transaction tx(connection);
        connection.lockMember(socio);
        // His account as it is now, held until he is done; it must be the
        // one the plan read, still where it was.
        std::optional<StoredNumber> total;
        if (held != plan.accounts.constEnd()) {
            readRows(connection, dialect.translate(account), {held->address}, [&](const auto& row) {
                if (sameKey(row.value(0), held->socioId) && sameKey(row.value(1), held->key))
                    total = readStoredAmount(row.value(2));
                // Returning false after the first row reads at most one; no row, or a row of
                // another member or key, leaves total empty.
                return false;
            });
            // An account that moved, vanished or now holds a bad total keeps all his dues; nothing
            // has been deleted yet, so skipping the commit loses nothing.
            if (!total || total->isBad()) {
                outcome.changedMeanwhile += dues;
                first = end;
                continue;
            }
        }
        int removed = 0;
        qint64 cents = 0;
        for (qsizetype i = first; i < end; ++i) {
            const UndoDue& due = plan.removed[i];
            // The plan's quota came from whole cents, so rounding recovers them exactly; e.g.
            // 12,35 x 100 reads as 1234,999... and rounds to 1235.
            const qint64 dueCents = std::llround(due.quota * 100.0);
            // Only exactly one deleted row counts; 0 means the row was paid, edited, moved or
            // removed since the plan, and the due is left.
            if (connection.execute(remove, {due.address, due.quotaId, due.socioId, plan.choice.ano, plan.choice.mes, due.tipo,
                                            dueCents, due.rend1Cents, due.rend2Cents})
                == 1) {
                ++removed;
                cents += dueCents;
                // The record goes only after its due did, by the address the plan found, checked
                // against the same member, month, type and number.
                if (due.record.isValid())
                    connection.execute(forget, {due.record, due.socioId, plan.choice.ano, plan.choice.mes, due.tipo, due.quotaNo});
            }
        }
        // With no account, or removals totalling 0 cents, the deletions commit without an update;
        // e.g. a total of 50,00 less 1820 cents is written as 31,80.
        if (total && cents != 0) {
            const double left = double(storedCents(*total) - cents) / 100.0;
            if (!amountInRange(left)
                || connection.execute(decrease, {left, held->address, held->socioId, held->key}) != 1) {
                // Nothing of his goes: the transaction is rolled back.
                outcome.changedMeanwhile += dues;
                first = end;
                continue;
            }
        }
        tx.commit();
        outcome.removed += removed;
        outcome.amount = roundCents(outcome.amount + double(cents) / 100.0);
        // Dues the DELETE did not find count as changed meanwhile; e.g. a run of 3 of which 2 were
        // deleted adds 1.
        outcome.changedMeanwhile += dues - removed;
        first = end;
    }
    lazy.finish();
    return outcome;
}

QDate lastGeneratedMonth(Connection& connection)
{
    // SQLite would put a number kept as text above every number.
    const QString numbers = connection.engine() == Engine::SQLite ? QStringLiteral(" AND typeof(quota_no) IN ('integer', 'real')")
                                                                  : QString();
    QDate month;
    // The record has an index on the number; until a generation writes to
    // it (init-db just made it) the dues tell.
    for (const QString& table : {QString::fromLatin1(kGeneratedDues), QStringLiteral("tbQuotas_Movimentos")}) {
        if (!connection.hasTable(table))
            continue;
        bool found = false;
        readRows(connection,
                 QStringLiteral("SELECT ano, mes FROM %1 WHERE quota_no IS NOT NULL%2 ORDER BY quota_no DESC LIMIT 1").arg(table, numbers),
                 {}, [&](const auto& row) {
                     found = true;
                     const std::optional<qint64> ano = storedKey(row.value(0));
                     const std::optional<qint64> mes = storedKey(row.value(1));
                     // A year or month that cannot be read or is impossible leaves month invalid;
                     // since found is set, the dues table is not consulted.
                     if (ano && mes && *mes >= 1 && *mes <= 12 && *ano >= 1 && *ano <= 9999)
                         month = QDate(int(*ano), int(*mes), 1);
                     return false;
                 });
        if (found)
            return month;
    }
    return month;
}

}  // namespace quotas
