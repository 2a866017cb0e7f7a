#include "import/month_dues.h"

#include "common/money.h"
#include "common/stored_value.h"
#include "platform/connection.h"
#include "platform/errors.h"
#include "platform/pipeline.h"
#include "platform/sqlite_statement.h"
#include "platform/statement_rows.h"
#include "platform/transaction.h"

#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <tuple>

namespace quotas {

namespace {

// The account's columns as a post reads them back, after its address, in
// the order of DueAccount; "%1" and "%2" the due type's last due and rate.
const QString kAccountColumns =
    QStringLiteral("squota_id, ult_rend1, ult_rend2, %1, %2, ult_ano, ult_mes, total_quotas, total_pago");
constexpr int kAccountValues = 10;  // the address and the nine columns
const QString kMovementColumns = QStringLiteral("rend1, rend2, pago, quota");
constexpr int kMovementValues = 5;

template <typename Row>
QVariantList rowValues(const Row& row, int from, int count)
{
    QVariantList values;
    values.reserve(count);
    for (int i = from; i < from + count; ++i)
        values << row.value(i);
    return values;
}

// A member key as the tables hold it: a whole number, or none (Null, or a
// value no member's key can equal).
std::optional<qint64> memberKey(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 key = value.toLongLong(&ok);
    return ok ? std::optional<qint64>(key) : std::nullopt;
}

// The order in which "the first" row is taken: by key, Null keys (and keys
// that are not numbers) last, then by address (PostgreSQL's "(page,item)",
// SQLite's rowid).
using RowOrder = std::tuple<bool, qint64, qint64, qint64>;
RowOrder rowOrder(const QVariant& key, const QVariant& address)
{
    const std::optional<qint64> k = memberKey(key);
    qint64 page = 0;
    qint64 item = 0;
    if (address.typeId() == QMetaType::QString) {
        const QString text = address.toString();
        const qsizetype comma = text.indexOf(u',');
        page = text.mid(1, comma - 1).toLongLong();
        item = text.mid(comma + 1, text.size() - comma - 2).toLongLong();
    } else {
        page = address.toLongLong();
    }
    return {!k.has_value(), k.value_or(0), page, item};
}

// A row's values, from a statement or a list, into a due or an account:
// the address first, then the columns in the order the post reads back.
template <typename Row>
void adoptMovement(ChargedDue& due, const Row& row, int at)
{
    due.address = row.value(at);
    due.rend1 = row.value(at + 1);
    due.rend2 = row.value(at + 2);
    due.pago = row.value(at + 3);
    due.quota = row.value(at + 4);
}

template <typename Row>
void adoptAccount(DueAccount& account, const Row& row, int at)
{
    account.address = row.value(at);
    account.squotaId = row.value(at + 1);
    account.ultRend1 = row.value(at + 2);
    account.ultRend2 = row.value(at + 3);
    account.ultQuota = row.value(at + 4);
    account.ultPerc = row.value(at + 5);
    account.ultAno = row.value(at + 6);
    account.ultMes = row.value(at + 7);
    account.totalQuotas = row.value(at + 8);
    account.totalPago = row.value(at + 9);
}

[[noreturn]] void changedMeanwhile()
{
    throw ConcurrencyError(QStringLiteral("O registo foi alterado ou eliminado por outro utilizador depois de lido. "
                                          "As alterações não foram gravadas."));
}

}  // namespace

MonthDues::MonthDues(Connection& connection, int month, int year, int tipo)
    : m_connection(connection), m_month(month), m_year(year), m_tipo(tipo),
      m_dueColumn(tipo == 1 ? QStringLiteral("ult_quota_sindicato") : QStringLiteral("ult_quota_seguro")),
      m_rateColumn(tipo == 1 ? QStringLiteral("ult_perc_sindicato") : QStringLiteral("ult_perc_seguro"))
{
}

MonthDues::~MonthDues() = default;

qsizetype MonthDues::read()
{
    m_dues.clear();
    m_accounts.clear();
    m_byStaffNumber.clear();
    const Dialect& dialect = m_connection.dialect();

    // The month's dues of the type: one read, whatever indexes there are.
    qsizetype charged = 0;
    readRows(m_connection,
             dialect.translate(QStringLiteral("SELECT %1, quota_id, socio_id, quota, pago, rend1, rend2 FROM tbQuotas_Movimentos "
                                              "WHERE ano = ? AND mes = ? AND tipo = ?")
                                   .arg(dialect.selectRowAddress())),
             {m_year, m_month, m_tipo}, [&](const auto& row) {
                 ++charged;
                 // A due without a member key belongs to nobody the list can name.
                 if (const std::optional<qint64> socio = memberKey(row.value(2)))
                     m_dues.push_back(ChargedDue{row.value(0), row.value(1), *socio, row.value(3), row.value(4), row.value(5),
                                                 row.value(6)});
                 return true;
             });
    if (m_dues.empty())
        return charged;
    std::sort(m_dues.begin(), m_dues.end(), [](const ChargedDue& a, const ChargedDue& b) {
        return rowOrder(a.quotaId, a.address) < rowOrder(b.quotaId, b.address);
    });
    // Each member's first due, and (below) his first account.
    QHash<qint64, int> firstDue;
    firstDue.reserve(qsizetype(m_dues.size()));
    for (int i = int(m_dues.size()) - 1; i >= 0; --i)
        firstDue.insert(m_dues[size_t(i)].socio, i);  // the earliest in order is inserted last

    // The accounts of those members only, the first of each.
    QHash<qint64, int> accountOf;
    readRows(m_connection,
             dialect.translate(QStringLiteral("SELECT %1, %2, socio_id FROM tbQuotas_Socios")
                                   .arg(dialect.selectRowAddress(), QString(kAccountColumns).arg(m_dueColumn, m_rateColumn))),
             {}, [&](const auto& row) {
                 const std::optional<qint64> socio = memberKey(row.value(kAccountValues));
                 if (!socio || !firstDue.contains(*socio))
                     return true;
                 DueAccount account;
                 adoptAccount(account, row, 0);
                 account.socio = *socio;
                 const auto known = accountOf.constFind(*socio);
                 if (known == accountOf.constEnd()) {
                     accountOf.insert(*socio, int(m_accounts.size()));
                     m_accounts.push_back(std::move(account));
                 } else if (DueAccount& first = m_accounts[size_t(*known)];
                            rowOrder(account.squotaId, account.address) < rowOrder(first.squotaId, first.address)) {
                     first = std::move(account);
                 }
                 return true;
             });
    for (ChargedDue& due : m_dues)
        due.account = accountOf.value(due.socio, -1);

    // Staff number -> the first due among the members who have it.
    readRows(m_connection, dialect.translate(QStringLiteral("SELECT socio_id, no_tap FROM tbSocios WHERE no_tap IS NOT NULL")), {},
             [&](const auto& row) {
                 const std::optional<qint64> socio = memberKey(row.value(0));
                 const auto due = socio ? firstDue.constFind(*socio) : firstDue.constEnd();
                 if (due == firstDue.constEnd())
                     return true;
                 const QString staffNumber = row.value(1).toString();
                 const auto known = m_byStaffNumber.find(staffNumber);
                 if (known == m_byStaffNumber.end())
                     m_byStaffNumber.insert(staffNumber, *due);
                 else if (*due < *known)  // the dues are in their order
                     *known = *due;
                 return true;
             });
    return charged;
}

ChargedDue* MonthDues::find(const QString& staffNumber)
{
    const auto found = m_byStaffNumber.constFind(staffNumber);
    return found == m_byStaffNumber.constEnd() ? nullptr : &m_dues[size_t(*found)];
}

DueAccount* MonthDues::accountOf(const ChargedDue& due)
{
    return due.account < 0 ? nullptr : &m_accounts[size_t(due.account)];
}

const QString& MonthDues::postSql(bool withRend1, bool learnsRate, bool movement)
{
    QString& cached = m_postSql[(withRend1 ? 4 : 0) + (learnsRate ? 2 : 0) + (movement ? 1 : 0)];
    if (cached.isEmpty())
        cached = m_connection.dialect().translate(writeSql(withRend1, learnsRate, movement));
    return cached;
}

// Parameters, in order: the movement's address, key, member and the four
// values it holds; the account's address, key, member and the values it
// holds of those written; then what the movement and the account take.
QString MonthDues::writeSql(bool withRend1, bool learnsRate, bool movement) const
{
    const Dialect& dialect = m_connection.dialect();
    const bool server = m_connection.engine() == Engine::PostgreSQL;
    const auto checked = [&](const QString& alias, const QString& key, const QStringList& columns) {
        const QString prefix = alias.isEmpty() ? QString() : alias + u'.';
        QStringList checks{dialect.rowAddressIs(alias), dialect.nullSafeEquals(prefix + key), prefix + QStringLiteral("socio_id = ?")};
        for (const QString& column : columns)
            checks << dialect.nullSafeEquals(prefix + column);
        return checks.join(QStringLiteral(" AND "));
    };
    // The movement: every column it writes is checked against what was read.
    const QStringList movementColumns = kMovementColumns.split(QStringLiteral(", "));
    const QString movementUpdate = QStringLiteral("UPDATE tbQuotas_Movimentos SET rend1 = ?, rend2 = ?, pago = ?, quota = ?");
    // The account: the last values it writes are checked, the totals added to.
    QStringList written;
    if (withRend1)
        written << QStringLiteral("ult_rend1") << QStringLiteral("ult_rend2");
    written << m_dueColumn;
    if (learnsRate)
        written << m_rateColumn;
    written << QStringLiteral("ult_ano") << QStringLiteral("ult_mes");
    QStringList sets;
    for (const QString& column : written)
        sets << column + QStringLiteral(" = ?");
    sets << QStringLiteral("total_quotas = ") + dialect.addToColumn(QStringLiteral("total_quotas"))
         << QStringLiteral("total_pago = ") + dialect.addToColumn(QStringLiteral("total_pago"));
    const QString accountUpdate = QStringLiteral("UPDATE tbQuotas_Socios SET ") + sets.join(QStringLiteral(", "));
    if (server) {
        // One statement: both rows are found where they were read, checked
        // and locked first, then both written; neither when a check fails or
        // a row has moved (another user's update moves it), which the
        // account's write also waits to know. A row that moves because
        // another user changes it while this waits fails the check too.
        return QStringLiteral("WITH ok AS (SELECT m.ctid AS m_at, a.ctid AS a_at FROM tbQuotas_Movimentos m, tbQuotas_Socios a "
                              "WHERE %1 AND %2 FOR UPDATE), "
                              "mov AS (%3 WHERE ctid = (SELECT m_at FROM ok) RETURNING ctid::text AS m_now, %4), "
                              "acc AS (%5 WHERE ctid = (SELECT a_at FROM ok) AND EXISTS (SELECT 1 FROM mov) "
                              "RETURNING ctid::text AS a_now, %6) "
                              "SELECT mov.*, acc.* FROM mov, acc")
            .arg(checked(QStringLiteral("m"), QStringLiteral("quota_id"), movementColumns),
                 checked(QStringLiteral("a"), QStringLiteral("squota_id"), written), movementUpdate, kMovementColumns,
                 accountUpdate, QString(kAccountColumns).arg(m_dueColumn, m_rateColumn));
    }
    // SQLite: each row on its own, read back by its address after the write
    // (the line's transaction holds the file meanwhile); SQLite's RETURNING
    // costs as much as the write itself. A rowid never moves.
    if (movement)
        return QStringLiteral("%1 WHERE %2").arg(movementUpdate, checked(QString(), QStringLiteral("quota_id"), movementColumns));
    return QStringLiteral("%1 WHERE %2").arg(accountUpdate, checked(QString(), QStringLiteral("squota_id"), written));
}

const QString& MonthDues::savedSql(bool movement)
{
    QString& cached = m_savedSql[movement ? 1 : 0];
    if (cached.isEmpty()) {
        const Dialect& dialect = m_connection.dialect();
        cached = dialect.translate(
            QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4")
                .arg(dialect.selectRowAddress(),
                     movement ? kMovementColumns : QString(kAccountColumns).arg(m_dueColumn, m_rateColumn),
                     movement ? QStringLiteral("tbQuotas_Movimentos") : QStringLiteral("tbQuotas_Socios"),
                     dialect.rowAddressIs()));
    }
    return cached;
}

QVariantList MonthDues::postParams(const ChargedDue& due, const DueAccount& account, const Deduction& deduction,
                                   bool* withRend1, bool* learnsRate) const
{
    const double q = deduction.amount;
    const std::optional<double>& r = deduction.rend1;
    const double base = r ? *r : readStoredAmount(account.ultRend1).value + readStoredAmount(account.ultRend2).value;
    // Without remunerations there is no rate to learn: the last one stays.
    *withRend1 = r.has_value();
    *learnsRate = base != 0;

    QVariantList params{due.address, due.quotaId, due.socio, due.rend1, due.rend2, due.pago, due.quota,
                        account.address, account.squotaId, account.socio};
    QVariantList accountSets;
    if (r) {
        params << account.ultRend1 << account.ultRend2;
        accountSets << *r << 0.0;
    }
    params << account.ultQuota;
    accountSets << q;
    if (*learnsRate) {
        params << account.ultPerc;
        accountSets << q / base;
    }
    params << account.ultAno << account.ultMes;
    accountSets << m_year << m_month;
    // The old charge leaves the total, the deduction enters both.
    const double chargedOff = std::llround(deduction.charged * 100.0) > 0 ? roundCents(-deduction.charged) : 0.0;
    accountSets << chargedOff + roundCents(q) << roundCents(q);
    params << (r ? QVariant(*r) : account.ultRend1) << 0.0 << q << q;
    return params + accountSets;
}

bool MonthDues::post(ChargedDue& due, DueAccount& account, const Deduction& deduction)
{
    if (m_ahead) {
        bool withRend1 = false;
        bool learnsRate = false;
        const QVariantList params = postParams(due, account, deduction, &withRend1, &learnsRate);
        int& statement = m_aheadStatement[(withRend1 ? 2 : 0) + (learnsRate ? 1 : 0)];
        if (statement < 0)
            statement = m_ahead->prepare(numberedParameters(writeSql(withRend1, learnsRate, true)));
        m_ahead->send(statement, params);
        m_ahead->endBatch();
        m_sent.push_back({&due, &account, deduction});
        m_dueSent.insert(&due);
        m_accountSent.insert(&account);
        return true;
    }
    if (!write(due, account, deduction) && !retry(due, account, deduction))
        changedMeanwhile();
    return false;
}

bool MonthDues::write(ChargedDue& due, DueAccount& account, const Deduction& deduction)
{
    bool withRend1 = false;
    bool learnsRate = false;
    const QVariantList params = postParams(due, account, deduction, &withRend1, &learnsRate);
    if (m_connection.engine() == Engine::PostgreSQL) {
        QSqlQuery& q = m_connection.run(postSql(withRend1, learnsRate, true), params);
        const bool saved = q.next();
        if (saved) {
            adoptMovement(due, q, 0);
            adoptAccount(account, q, kMovementValues);
        }
        q.finish();
        return saved;
    }
    // SQLite: the movement's parameters are its checks then its values, the
    // account's likewise; each UPDATE takes its values first.
    const qsizetype accountChecks = 3 + (withRend1 ? 2 : 0) + 1 + (learnsRate ? 1 : 0) + 2;
    const QVariantList movementChecks = params.mid(0, 7);
    const QVariantList accountCheckValues = params.mid(7, accountChecks);
    const QVariantList movementSets = params.mid(7 + accountChecks, 4);
    const QVariantList accountSets = params.mid(7 + accountChecks + 4);
    if (m_groups)
        m_groups->enter();
    Transaction line(m_connection);
    for (const bool movement : {true, false}) {
        SqliteStatement& write = *m_connection.direct(postSql(withRend1, learnsRate, movement));
        write.exec(movement ? movementSets + movementChecks : accountSets + accountCheckValues);
        const bool saved = write.changes() == 1;
        write.finish();
        if (!saved)
            return false;  // the transaction's end undoes the movement's write
        SqliteStatement& read = *m_connection.direct(savedSql(movement));
        if (read.exec({movement ? due.address : account.address}))
            movement ? adoptMovement(due, read, 0) : adoptAccount(account, read, 0);
        read.finish();
    }
    line.commit();
    return true;
}

std::optional<QVariantList> MonthDues::findAgain(Table table, const QVariant& address, const QVariant& key, qint64 socio)
{
    const Dialect& dialect = m_connection.dialect();
    const bool movement = table == Table::Movement;
    const QString from = movement ? QStringLiteral("tbQuotas_Movimentos") : QStringLiteral("tbQuotas_Socios");
    const QString columns = movement ? kMovementColumns : QString(kAccountColumns).arg(m_dueColumn, m_rateColumn);
    const QString keyColumn = movement ? QStringLiteral("quota_id") : QStringLiteral("squota_id");
    const qsizetype count = movement ? kMovementValues : kAccountValues;
    const auto found = [&](const QString& where, const QVariantList& params) -> std::optional<QVariantList> {
        std::optional<QVariantList> values;
        bool several = false;
        readRows(m_connection,
                 dialect.translate(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 AND %5 AND socio_id = ?")
                                       .arg(dialect.selectRowAddress(), columns, from, where, dialect.nullSafeEquals(keyColumn))),
                 params, [&](const auto& row) {
                     several = values.has_value();
                     values = rowValues(row, 0, count);
                     return !several;
                 });
        return several ? std::nullopt : values;
    };
    if (std::optional<QVariantList> here = found(dialect.rowAddressIs(), {address, key, socio}))
        return here;
    // A rowid stays where it is: a row not there is gone. A server's row
    // moves with every update and is looked for by what names it, which only
    // a write that failed pays for.
    if (m_connection.engine() == Engine::SQLite)
        return std::nullopt;
    return movement ? found(QStringLiteral("ano = ? AND mes = ? AND tipo = ?"), {m_year, m_month, m_tipo, key, socio})
                    : found(QStringLiteral("1 = 1"), {key, socio});
}

bool MonthDues::retry(ChargedDue& due, DueAccount& account, const Deduction& deduction)
{
    const std::optional<QVariantList> movement = findAgain(Table::Movement, due.address, due.quotaId, due.socio);
    const std::optional<QVariantList> held = findAgain(Table::Account, account.address, account.squotaId, account.socio);
    if (!movement || !held) {
        // Deleted, or replaced by rows that cannot be told apart: nothing is
        // posted to it again.
        due.gone = true;
        return false;
    }
    const bool moved = movement->value(0) != due.address || held->value(0) != account.address;
    if (moved) {
        // Written again where the rows are now, still only while they hold
        // what was read.
        due.address = movement->value(0);
        account.address = held->value(0);
        if (write(due, account, deduction))
            return true;
    }
    // Changed by someone else: later lines of this member are decided on
    // what the database holds now.
    const std::optional<QVariantList> nowMovement =
        moved ? findAgain(Table::Movement, due.address, due.quotaId, due.socio) : movement;
    const std::optional<QVariantList> nowAccount =
        moved ? findAgain(Table::Account, account.address, account.squotaId, account.socio) : held;
    if (!nowMovement || !nowAccount) {
        due.gone = true;
        return false;
    }
    adoptMovement(due, *nowMovement, 0);
    adoptAccount(account, *nowAccount, 0);
    return false;
}

void MonthDues::sendAhead()
{
    if (Pipeline::available(m_connection))
        m_ahead = std::make_unique<Pipeline>(m_connection);
}

void MonthDues::stopSendingAhead()
{
    m_ahead.reset();
    m_sent.clear();
    m_dueSent.clear();
    m_accountSent.clear();
}

int MonthDues::unanswered() const
{
    return int(m_sent.size());
}

bool MonthDues::awaited(const ChargedDue& due) const
{
    if (m_sent.empty())
        return false;
    return m_dueSent.contains(&due) || (due.account >= 0 && m_accountSent.contains(&m_accounts[size_t(due.account)]));
}

std::vector<MonthDues::Answer> MonthDues::settle()
{
    std::vector<Answer> answers;
    if (!m_ahead)
        return answers;
    answers.reserve(m_sent.size());
    const std::vector<Sent> sent = std::move(m_sent);
    m_sent.clear();
    m_dueSent.clear();
    m_accountSent.clear();
    for (const Sent& post : sent) {
        const Pipeline::Answer answer = m_ahead->next();
        Answer done{post.due, answer.error.isEmpty() && answer.rows == 1, answer.error,
                    meansConnectionLost(answer.sqlstate) || m_connection.lost()};
        if (done.saved) {
            adoptMovement(*post.due, answer.values, 0);
            adoptAccount(*post.account, answer.values, kMovementValues);
        }
        answers.push_back(std::move(done));
    }
    m_ahead->leave();
    // A post that found its rows changed may only have found them moved.
    for (size_t i = 0; i < answers.size(); ++i) {
        if (!answers[i].saved && answers[i].error.isEmpty())
            answers[i].saved = retry(*sent[i].due, *sent[i].account, sent[i].deduction);
    }
    return answers;
}

}  // namespace quotas
