/*
 * Stores and reads back the one creditor record that direct debit collections name. readCreditor
 * returns nothing when the table is absent and otherwise the newest row, ordered by gravado_em and
 * then credor_id. saveCreditor checks all four values first and returns every problem together.
 * Only when there are none does it require the table and replace its whole content under the Sepa
 * lock, inside one transaction. Reading tolerates a missing table; saving throws without it.
 */
#include "bank/sepa_creditor.h"

#include "bank/sepa_validation.h"
#include "platform/connection.h"
#include "platform/errors.h"
#include "platform/statement_rows.h"
#include "platform/transaction.h"
#include "schema/schema.h"

#include <QDateTime>

namespace quotas {

namespace {

QString table()
{
    return QString::fromLatin1(kSepaCreditor);
}

void requireTable(Connection& connection)
{
    if (!connection.hasTable(table()))
        throw DbError(QStringLiteral("Falta na base de dados a tabela do credor dos débitos diretos (%1): execute \"quotas "
                                     "init-db\", que a acrescenta sem alterar as outras.")
                          .arg(table()));
}

}  // namespace

std::optional<SepaCreditor> readCreditor(Connection& connection)
{
    if (!connection.hasTable(table()))
        return std::nullopt;
    std::optional<SepaCreditor> creditor;
    // A table written by hand may hold more than one row: the last written counts.
    readRows(connection,
             connection.dialect().translate(QStringLiteral("SELECT nome, iban, bic, identificador FROM %1 ORDER BY gravado_em "
                                                           "DESC, credor_id DESC")
                                                .arg(table())),
             {}, [&](const auto& row) {
                 creditor = SepaCreditor{row.value(0).toString(), row.value(1).toString(), row.value(2).toString(),
                                         row.value(3).toString()};
                 // Returning false stops the read after the first row, which the descending order
                 // makes the newest written.
                 return false;
             });
    return creditor;
}

QStringList saveCreditor(Connection& connection, const SepaCreditor& given)
{
    const SepaValue nome = checkCreditorName(given.nome);
    const SepaValue iban = checkIban(given.iban);
    // A blank BIC is optional and is not checked at all; below it is stored as NULL.
    const SepaValue bic = given.bic.trimmed().isEmpty() ? SepaValue{} : checkBic(given.bic);
    const SepaValue id = checkCreditorId(given.identificador);
    QStringList problems;
    // Every value is checked before any is reported, so the clerk sees all the bad ones in one
    // pass.
    for (const SepaValue* v : {&nome, &iban, &bic, &id}) {
        if (!v->ok())
            problems << v->problem;
    }
    if (!problems.isEmpty())
        return problems;
    requireTable(connection);
    Transaction tx(connection);
    // Two clerks saving at once leave one row, the later one's.
    connection.lock(Connection::LockSpace::Sepa, 0);
    connection.execute(QStringLiteral("DELETE FROM %1").arg(table()));
    // The empty BIC is written as a typed null string rather than an empty text, and gravado_em is
    // the ISO timestamp that readCreditor orders by.
    connection.execute(QStringLiteral("INSERT INTO %1 (nome, iban, bic, identificador, gravado_em) VALUES (?, ?, ?, ?, ?)").arg(table()),
                       {nome.value, iban.value, bic.value.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(bic.value),
                        id.value, QDateTime::currentDateTime().toString(Qt::ISODate)});
    tx.commit();
    return {};
}

}  // namespace quotas
