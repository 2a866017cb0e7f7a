/*
 * Keeps one member's row of tbQuotas_Socios for a generation run. The object is filled in one of
 * three ways: lock() reads the row under a row lock, take() uses values already read, and
 * startNew() stands for a member who has no row yet. Each of these first resets the whole object,
 * so nothing from an earlier member carries over. charge() then gathers the posted dues in memory.
 * save() writes them in a single INSERT for a new account, or in a single UPDATE that only matches
 * the row as it was read. create() inserts a row at once and reads it back through lock().
 */
#include "generation/dues_account.h"

#include "common/money.h"
#include "generation/month_sets.h"
#include "platform/connection.h"
#include "platform/errors.h"
#include "platform/recordset.h"
#include "platform/statement_rows.h"

namespace quotas {

namespace {

// Which of the month's two dues the member has, as bits (1 << tipo).
const QString kChargedTypes = QStringLiteral(
    ", (SELECT MAX(CASE WHEN m.tipo = 1 THEN 2 ELSE 0 END) + MAX(CASE WHEN m.tipo = 2 THEN 4 ELSE 0 END) "
    "FROM tbQuotas_Movimentos m WHERE m.socio_id = ? AND m.ano = ? AND m.mes = ?)");

// A member whose category is not known starts from this remuneration.
constexpr double kUnknownCategoryRend1 = 100000;

// Builds one StoredNumber from slot which of the entry, taking its state and value from the
// entry's arrays. raw is the stored original from bad only when the number is bad and a bad array
// was given; otherwise it is the number itself.
StoredNumber stored(const AccountEntry& entry, AccountEntry::Value which, const std::array<QVariant, 5>* bad)
{
    StoredNumber n;
    n.state = StoredNumber::State(entry.states[size_t(which)]);
    n.value = entry.values[size_t(which)];
    n.raw = n.isBad() && bad ? (*bad)[size_t(which)] : QVariant(n.value);
    return n;
}

// The total plus the bound amount, in whole cents, Null counting as 0.
// On the server the sum is taken as a decimal whatever type the column has,
// so that a total kept in floating point gathers no binary error.
QString addedTotal(const Dialect& dialect)
{
    // COALESCE lets a Null total take its first charge: a Null total_quotas with 12.5 bound gives
    // 12.50.
    return dialect.engine() == Engine::SQLite
               ? dialect.addToColumn(QStringLiteral("total_quotas"))
               : QStringLiteral("ROUND(CAST(COALESCE(total_quotas, 0) AS NUMERIC) + CAST(? AS NUMERIC), 2)");
}

}  // namespace

QVariant startingRemuneration(Recordset& categories, const QVariant& fuv)
{
    // Each lookup starts again from the first category.
    categories.moveFirst();
    if (!categories.find(QStringLiteral("code"), fuv))
        return kUnknownCategoryRend1;
    const StoredNumber categoryRend1 = readStoredAmount(categories.value(QStringLiteral("rend1")));
    // A category without a usable remuneration leaves the account without
    // one: its dues are reported, never computed from nothing.
    return categoryRend1.isNumber() ? QVariant(roundCents(categoryRend1.value)) : QVariant(QMetaType::fromType<double>());
}

void DuesAccount::take(const AccountEntry& entry, const std::array<QVariant, 5>* bad, unsigned charged, Engine engine)
{
    *this = DuesAccount();
    // A Null key is kept as a typed Null, so save()'s null-safe comparison on squota_id can still
    // match the row.
    m_key = entry.keyNull ? QVariant(QMetaType::fromType<qlonglong>()) : QVariant(entry.key);
    m_address = addressValue(entry.address, engine);
    // m_version is only set here and only on PostgreSQL, so only such accounts get the xmin
    // condition in save().
    if (engine == Engine::PostgreSQL)
        m_version = versionValue(entry.version);
    m_rend1 = stored(entry, AccountEntry::Rend1, bad);
    m_rend2 = stored(entry, AccountEntry::Rend2, bad);
    m_percSindicato = stored(entry, AccountEntry::PercSindicato, bad);
    m_percSeguro = stored(entry, AccountEntry::PercSeguro, bad);
    m_total = stored(entry, AccountEntry::Total, bad);
    m_chargedTypes = charged;
}

void DuesAccount::startNew(const QVariant& rend1, unsigned charged, int ano, int mes)
{
    *this = DuesAccount();
    m_new = true;
    m_newRend1 = rend1;
    m_rend1 = readStoredAmount(rend1);
    // rend2 and total read as 0, the same zeros that save()'s INSERT writes.
    m_rend2 = readStoredAmount(0.0);
    m_total = readStoredAmount(0.0);
    m_chargedTypes = charged;
    // The month is set here so that save() can insert the row even when nothing is charged.
    m_ano = ano;
    m_mes = mes;
}

bool DuesAccount::lock(Connection& connection, const QVariant& socio, int ano, int mes)
{
    const Dialect& dialect = connection.dialect();
    const Engine engine = dialect.engine();
    const bool month = ano > 0;
    // Read after the member's lock was taken, the month's dues are those
    // every run that visited him before has committed.
    const QString sql = QStringLiteral("SELECT %1%2 FROM tbQuotas_Socios WHERE socio_id = ? ORDER BY %3%4")
                            .arg(accountColumns(engine), month ? kChargedTypes : QString(),
                                 dialect.keyThenAddress(QStringLiteral("squota_id")),
                                 dialect.forUpdate());
    *this = DuesAccount();
    // The charged-types subquery's three placeholders come before the WHERE, so its socio, ano and
    // mes are bound ahead of the socio_id filter. Rows come ordered by key then address, and the
    // callback stops after the first row.
    return readRows(connection, sql, month ? QVariantList{socio, ano, mes, socio} : QVariantList{socio}, [&](const auto& row) {
        AccountValues values;
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = row.value(int(i + 1));
        const AccountRow account = accountFromValues(values, engine);
        // The bits follow the account's values. A member with dues of tipo 1 and tipo 2 gives 2 +
        // 4 = 6, with only tipo 2 gives 4, and with none gives Null (MAX over no rows), which
        // toUInt turns into 0.
        take(account.entry, account.hasBad ? &account.bad : nullptr, month ? row.value(int(values.size() + 1)).toUInt() : 0u,
             engine);
        return false;  // his own account only
    });
}

void DuesAccount::create(Connection& connection, qint64 socio, int ano, int mes, const QVariant& rend1)
{
    connection.execute(QStringLiteral("INSERT INTO tbQuotas_Socios (socio_id, ult_ano, ult_mes, ult_rend1, ult_rend2, "
                                      "ult_quota_sindicato, ult_quota_seguro, total_quotas, total_pago) "
                                      "VALUES (?,?,?,?,0,0,0,0,0)"),
                       {socio, ano, mes, rend1});
    // The row is read back under the member's lock. If it cannot be found, creation failed.
    if (!lock(connection, socio, ano, mes))
        throw DbError(QStringLiteral("Não foi possível criar a conta de quotas do associado."));
}

void DuesAccount::charge(DueType type, double amount, int ano, int mes)
{
    // Every charge goes into the running sum that save() adds to the stored total. A second charge
    // of the same type replaces that type's last amount, but both amounts are counted in the sum.
    m_added = roundCents(m_added + amount);
    (type == DueType::Sindicato ? m_quotaSindicato : m_quotaSeguro) = amount;
    m_ano = ano;
    m_mes = mes;
    m_charged = true;
}

bool DuesAccount::save(Connection& connection, qint64 socio)
{
    if (m_new) {
        connection.execute(QStringLiteral("INSERT INTO tbQuotas_Socios (socio_id, ult_ano, ult_mes, ult_rend1, ult_rend2, "
                                          "ult_quota_sindicato, ult_quota_seguro, total_quotas, total_pago) "
                                          "VALUES (?,?,?,?,0,?,?,?,0)"),
                           {socio, m_ano, m_mes, m_newRend1, m_quotaSindicato.isValid() ? m_quotaSindicato : QVariant(0.0),
                            m_quotaSeguro.isValid() ? m_quotaSeguro : QVariant(0.0), m_added});
        m_new = false;
        // Clearing both flags means a second save() writes nothing until a new charge is made.
        m_charged = false;
        return true;
    }
    if (!m_charged)
        return true;
    const Dialect& dialect = connection.dialect();
    // A Null double, so COALESCE(?, column) keeps the stored amount.
    const QVariant unchanged(QMetaType::fromType<double>());
    QVariantList params{m_added,
                        m_quotaSindicato.isValid() ? m_quotaSindicato : unchanged,
                        m_quotaSeguro.isValid() ? m_quotaSeguro : unchanged,
                        m_ano,
                        m_mes,
                        m_address,
                        socio,
                        m_key};
    QString sql = QStringLiteral("UPDATE tbQuotas_Socios SET total_quotas = %1, ult_quota_sindicato = COALESCE(?, "
                                 "ult_quota_sindicato), ult_quota_seguro = COALESCE(?, ult_quota_seguro), ult_ano = ?, "
                                 "ult_mes = ? WHERE %2 AND socio_id = ? AND %3")
                      .arg(addedTotal(dialect), dialect.rowAddressIs(), dialect.nullSafeEquals(QStringLiteral("squota_id")));
    // xmin is PostgreSQL's row version, so a row changed by another transaction since it was read
    // no longer matches.
    if (m_version.isValid()) {
        sql += QStringLiteral(" AND xmin = CAST(? AS xid)");
        params << m_version;
    }
    // On no match, m_charged stays set, so the charges are still held for the caller.
    if (connection.execute(sql, params) != 1)
        return false;
    m_charged = false;
    return true;
}

}  // namespace quotas
