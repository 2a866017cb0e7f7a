#include "record/movement_saving.h"

#include "common/money.h"
#include "common/stored_value.h"
#include "platform/connection.h"
#include "platform/errors.h"
#include "platform/recordset.h"
#include "platform/transaction.h"
#include "record/record_text.h"

#include <cmath>

namespace quotas {

namespace {

Connection& connectionOf(const Recordset& movement)
{
    if (!movement.connection())
        throw DbError(QStringLiteral("O registo da quota não está ligado à base de dados."));
    return *movement.connection();
}

QVariant nullAmount()
{
    return QVariant(QMetaType::fromType<double>());
}

// An amount as it goes into the account, in whole cents; Null stays Null.
QVariant cents(const QVariant& amount, const QString& column)
{
    return amount.isNull() ? nullAmount() : QVariant(roundCents(amountOf(amount, column)));
}

enum class Kind {
    Money,
    Rate,
    Text
};

// Amounts compare in cents and rates as numbers, whatever the column keeps
// them as; texts, and what does not read as a number, as they are stored.
bool sameValue(const QVariant& a, const QVariant& b, Kind kind)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    const StoredNumber x = readStoredNumber(a);
    const StoredNumber y = readStoredNumber(b);
    if (kind == Kind::Text || !x.isNumber() || !y.isNumber())
        return a.toString() == b.toString();
    if (kind == Kind::Money)
        return std::llround(x.value * 100.0) == std::llround(y.value * 100.0);
    return x.value == y.value;
}

const QStringList& accountLastColumns()
{
    static const QStringList columns = {QStringLiteral("ult_rend1"), QStringLiteral("ult_rend2"),
                                        QStringLiteral("ult_quota_sindicato"), QStringLiteral("ult_perc_sindicato"),
                                        QStringLiteral("ult_quota_seguro"), QStringLiteral("ult_perc_seguro")};
    return columns;
}

bool sameLastValues(const QVariantList& now, const QVariantList& asRead)
{
    if (now.size() != asRead.size())
        return false;
    for (int i = 0; i < now.size(); ++i) {
        if (!sameValue(now[i], asRead[i], accountLastColumns()[i].startsWith(QLatin1String("ult_perc")) ? Kind::Rate : Kind::Money))
            return false;
    }
    return true;
}

QString changedByAnother()
{
    return QStringLiteral("O registo foi alterado ou eliminado por outro utilizador depois de lido. "
                          "As alterações não foram gravadas.");
}

// The member's dues account as a save finds it. Tables made by hand may have
// no key and even two accounts for a member: his account is the first by
// squota_id, as the generation charges it, and it is written by its row
// address, with its key and socio_id checked again, so that a row replaced
// in between is a conflict and never the wrong row.
struct Account {
    bool found = false;
    QVariant address;
    QVariant key;
    QVariantList last;  // accountLastColumns()
    QVariant totalPago;
};

// One member's rows, without an index a scan: a user's one action, not a run.
// lockRow holds the account until the transaction ends.
Account readAccount(Connection& connection, const QVariant& socio, bool lockRow)
{
    Account account;
    if (socio.isNull())
        return account;
    const Dialect& dialect = connection.dialect();
    Recordset rows;
    rows.open(QStringLiteral("SELECT %1, squota_id, %2, total_pago FROM tbQuotas_Socios WHERE socio_id = ? ORDER BY %3")
                      .arg(dialect.selectRowAddress(), accountLastColumns().join(QStringLiteral(", ")),
                           dialect.keyThenAddress(QStringLiteral("squota_id")))
                  + (lockRow ? dialect.forUpdate() : QString()),
              connection, Cursor::ForwardOnly, Lock::ReadOnly, {socio});
    if (rows.eof())
        return account;
    account.found = true;
    account.address = rows.value(0);
    account.key = rows.value(1);
    for (int i = 0; i < accountLastColumns().size(); ++i)
        account.last << rows.value(2 + i);
    account.totalPago = rows.value(2 + int(accountLastColumns().size()));
    return account;
}

// "WHERE" and its values for the account read: its address, its key and its member.
QString accountRow(const Dialect& dialect)
{
    return QStringLiteral(" WHERE ") + dialect.rowAddressIs() + QStringLiteral(" AND socio_id = ? AND ")
           + dialect.nullSafeEquals(QStringLiteral("squota_id"));
}

void writeAccount(Connection& connection, const QString& sets, QVariantList values, const Account& account,
                  const QVariant& socio, const QString& checks = {}, const QVariantList& checkValues = {})
{
    values << account.address << socio << account.key << checkValues;
    if (connection.execute(QStringLiteral("UPDATE tbQuotas_Socios SET ") + sets + accountRow(connection.dialect()) + checks,
                           values)
        != 1)
        throw ConcurrencyError(QStringLiteral("A conta do associado foi alterada por outro utilizador depois de lida. "
                                              "As alterações não foram gravadas."));
}

QString twice(int rows, const QVariant& id, const QString& what)
{
    return QStringLiteral("Há %1 quotas iguais com o número interno %2 (quota_id) em tbQuotas_Movimentos: não é "
                          "possível %3 só esta. Nada foi alterado.")
        .arg(rows)
        .arg(id.toString(), what);
}

// The movement's changed columns, written where its quota_id is and only
// while the row still holds every amount as read; exactly one row, so that a
// table without a key that holds the number twice is refused, not written twice.
void saveMovement(Connection& connection, Recordset& movement)
{
    const QVariant id = movement.originalValue(QStringLiteral("quota_id"));
    if (id.isNull())
        throw DbError(QStringLiteral("Esta quota não tem número interno (quota_id): não é possível gravá-la."));
    QStringList sets;
    QVariantList values;
    for (const QString& column : movementAmountColumns()) {
        const QVariant now = movement.value(column);
        const QVariant before = movement.originalValue(column);
        // An empty text is not Null, though QVariant finds them equal.
        if (now.isNull() != before.isNull() || now != before) {
            sets << column + QStringLiteral(" = ?");
            values << now;
        }
    }
    if (sets.isEmpty())
        return;
    const Dialect& dialect = connection.dialect();
    QString sql = QStringLiteral("UPDATE tbQuotas_Movimentos SET ") + sets.join(QStringLiteral(", "))
                  + QStringLiteral(" WHERE quota_id = ? AND ") + dialect.nullSafeEquals(QStringLiteral("socio_id"));
    values << id << movement.originalValue(QStringLiteral("socio_id"));
    for (const QString& column : movementAmountColumns()) {
        sql += QStringLiteral(" AND ") + dialect.nullSafeEquals(column);
        values << movement.originalValue(column);
    }
    const int saved = connection.execute(sql, values);
    if (saved == 0)
        throw ConcurrencyError(changedByAnother());
    if (saved > 1)
        throw DbError(twice(saved, id, QStringLiteral("gravar")));
}

}  // namespace

QVariantList accountLastValues(const Recordset& movement)
{
    return readAccount(connectionOf(movement), movement.value(QStringLiteral("socio_id")), false).last;
}

const QStringList& movementAmountColumns()
{
    static const QStringList columns = {QStringLiteral("rend1"), QStringLiteral("rend2"), QStringLiteral("quota"),
                                        QStringLiteral("pago"), QStringLiteral("doc_no")};
    return columns;
}

QVariantList movementAmounts(const Recordset& movement)
{
    QVariantList values;
    for (const QString& column : movementAmountColumns())
        values << movement.value(column);
    return values;
}

void gravarQuota(Recordset& movement, const QVariantList& accountAsRead)
{
    Connection& connection = connectionOf(movement);
    const QVariant socio = movement.value(QStringLiteral("socio_id"));
    const bool edited = movement.editing();
    // A look first, outside any transaction: making an account means waiting
    // for whoever makes accounts (a generation run on the server holds that
    // for its whole length), and that wait must come before any other lock.
    bool makeAccounts = !socio.isNull() && !readAccount(connection, socio, false).found;
    // A window that only looked must not put its stale values back into an
    // account; a member without one gets it all the same.
    if (!edited && !makeAccounts)
        return;

    const QVariant rend1 = movement.value(QStringLiteral("rend1"));
    const QVariant rend2 = movement.value(QStringLiteral("rend2"));
    const QVariant quota = movement.value(QStringLiteral("quota"));
    // Read first: a value that is not a number stops the save before anything is written.
    const double remunerations = amountOf(rend1, QStringLiteral("rend1")) + amountOf(rend2, QStringLiteral("rend2"));
    const double due = amountOf(quota, QStringLiteral("quota"));
    // Without remunerations there is no rate to derive; 0 is what the window
    // shows for it, and a rate of 0 makes the next generation use the
    // employer's rate rather than a personal one.
    QVariant rate = nullAmount();
    if (!quota.isNull())
        rate = remunerations == 0.0 ? 0.0 : due / remunerations;
    const bool sindicato = movement.value(QStringLiteral("ref")).toString() == QLatin1String("Sindicato");
    const QString dueColumn = sindicato ? QStringLiteral("ult_quota_sindicato") : QStringLiteral("ult_quota_seguro");
    const QString rateColumn = sindicato ? QStringLiteral("ult_perc_sindicato") : QStringLiteral("ult_perc_seguro");
    const QVariantList lastValues = {cents(rend1, QStringLiteral("rend1")), cents(rend2, QStringLiteral("rend2")),
                                     cents(quota, QStringLiteral("quota")), rate};

    for (;;) {
        Transaction tx(connection);
        if (makeAccounts)
            connection.lock(Connection::LockSpace::Accounts);
        // A movement of no member belongs to no account.
        if (!socio.isNull()) {
            connection.lockMember(socio);
            const Account account = readAccount(connection, socio, true);
            if (!account.found && !makeAccounts) {
                // Gone since the look: again, as whoever makes accounts.
                makeAccounts = true;
                continue;
            }
            if (!account.found) {
                // The totals start at 0, as the generation starts them, and
                // the other type's last values stay empty.
                connection.execute(QStringLiteral("INSERT INTO tbQuotas_Socios (socio_id, ult_ano, ult_mes, ult_rend1, "
                                                  "ult_rend2, %1, %2, total_quotas, total_pago) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0)")
                                       .arg(dueColumn, rateColumn),
                                   QVariantList{socio, movement.value(QStringLiteral("ano")), movement.value(QStringLiteral("mes"))}
                                       + lastValues);
            } else if (edited) {
                // An account whose last values another user changed since the
                // window read them is not overwritten; every last value is
                // checked once more as it is written.
                if (!sameLastValues(account.last, accountAsRead))
                    throw ConcurrencyError(QStringLiteral("A conta do associado foi alterada por outro utilizador depois de lida. "
                                                          "As alterações não foram gravadas."));
                QString checks;
                for (const QString& column : accountLastColumns())
                    checks += QStringLiteral(" AND ") + connection.dialect().nullSafeEquals(column);
                writeAccount(connection,
                             QStringLiteral("ult_rend1 = ?, ult_rend2 = ?, %1 = ?, %2 = ?").arg(dueColumn, rateColumn),
                             lastValues, account, socio, checks, account.last);
            }
            // Untouched, and another made the account meanwhile: it keeps its values.
        }
        if (edited)
            saveMovement(connection, movement);
        tx.commit();
        break;
    }
    movement.acceptChanges();
}

QString paymentRefusal(const QVariant& totalPago)
{
    const StoredNumber total = readStoredAmount(totalPago);
    if (!total.isBad())
        return QString();
    return QStringLiteral("O campo \"total_pago\" da conta do associado tem um %1: não é possível "
                          "somar-lhe o pagamento. A Manutenção de Dados refaz este total.")
        .arg(total.problem());
}

QString paidTotalSet(const Dialect& dialect)
{
    // Added in the database, so that a payment another user records at the
    // same time is kept.
    return QStringLiteral("total_pago = ") + dialect.addToColumn(QStringLiteral("total_pago"));
}

QString paymentDocument(const QString& document)
{
    // No document leaves an empty text, not Null.
    return document.isNull() ? QString(QLatin1String("")) : document.left(kDocumentWidth);
}

void liquidarQuota(Recordset& movement, double amount, const QString& document)
{
    Connection& connection = connectionOf(movement);
    const double paid = roundCents(amount);
    const bool hadEdits = movement.editing();
    const QVariant pagoBefore = movement.value(QStringLiteral("pago"));
    const QVariant docBefore = movement.value(QStringLiteral("doc_no"));
    try {
        Transaction tx(connection);
        const QVariant socio = movement.value(QStringLiteral("socio_id"));
        const Account account = readAccount(connection, socio, true);
        // A member without an account gets none here: the save step before
        // the payment makes it.
        if (account.found) {
            // Added to in SQL, where a text would count as 0.
            const QString refusal = paymentRefusal(account.totalPago);
            if (!refusal.isEmpty())
                throw QuotasError(refusal);
            writeAccount(connection, paidTotalSet(connection.dialect()), {paid}, account, socio);
        }

        movement.setValue(QStringLiteral("pago"), roundCents(amountOf(pagoBefore, QStringLiteral("pago")) + paid));
        movement.setValue(QStringLiteral("doc_no"), paymentDocument(document));
        saveMovement(connection, movement);
        tx.commit();
    } catch (...) {
        if (!hadEdits) {
            movement.cancelUpdate();
        } else {
            movement.setValue(QStringLiteral("pago"), pagoBefore);
            movement.setValue(QStringLiteral("doc_no"), docBefore);
        }
        throw;
    }
    movement.acceptChanges();
}

void anularQuota(Recordset& movement, const QVariantList& asRead)
{
    Connection& connection = connectionOf(movement);
    const QVariant id = movement.value(QStringLiteral("quota_id"));
    const QStringList& columns = movementAmountColumns();

    Transaction tx(connection);
    Recordset now;
    now.open(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", "))
                 + QStringLiteral(" FROM tbQuotas_Movimentos WHERE quota_id = ?") + connection.dialect().forUpdate(),
             connection, Cursor::ForwardOnly, Lock::ReadOnly, {id});
    // A table without a key may hold the number twice: only the row that
    // still holds what the window read goes, and never two.
    int same = 0;
    for (; !now.eof(); now.moveNext()) {
        bool unchanged = true;
        for (int i = 0; i < columns.size() && i < asRead.size(); ++i)
            unchanged = unchanged && sameValue(now.value(i), asRead[i], columns[i] == QLatin1String("doc_no") ? Kind::Text : Kind::Money);
        same += unchanged ? 1 : 0;
    }
    const int found = now.recordCount();
    now.close();
    if (found == 0)
        return;  // already gone
    if (same == 0)
        throw ConcurrencyError(QStringLiteral("A quota foi alterada por outro utilizador depois de lida: "
                                              "feche a janela e volte a abri-la antes de a eliminar."));
    if (same > 1)
        throw DbError(twice(same, id, QStringLiteral("eliminar")));
    QString sql = QStringLiteral("DELETE  FROM tbQuotas_Movimentos WHERE tbQuotas_Movimentos.quota_id=?");
    QVariantList values = {id};
    if (found > 1) {
        for (int i = 0; i < columns.size() && i < asRead.size(); ++i) {
            sql += QStringLiteral(" AND ") + connection.dialect().nullSafeEquals(columns[i]);
            values << asRead[i];
        }
    }
    if (connection.execute(sql, values) != 1)
        throw ConcurrencyError(QStringLiteral("A quota foi alterada por outro utilizador depois de lida: "
                                              "feche a janela e volte a abri-la antes de a eliminar."));
    tx.commit();
}

}  // namespace quotas
