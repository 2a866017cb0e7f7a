// A direct debit collection of every member: each has an active mandate
// (half of them first-time) and the union due of March 2004 open; the
// collection is planned, its file written and recorded, on the tables'
// shape the run was asked for (the bank's own tables are there, as init-db
// adds them).

#include "bank/sepa_collection.h"
#include "bench/benchmark.h"
#include "platform/connection.h"
#include "platform/errors.h"
#include "platform/transaction.h"
#include "schema/schema.h"
#include "support/test_database.h"

namespace quotas::bench {

namespace {

void addMandates(Connection& c)
{
    Transaction tx(c);
    c.execute(QStringLiteral("INSERT INTO %1 (nome, iban, bic, identificador) VALUES (?, ?, ?, ?)").arg(QString::fromLatin1(kSepaCreditor)),
              {QStringLiteral("Sindicato"), QStringLiteral("PT50000201231234567890154"), QStringLiteral("CGDIPTPL"),
               QStringLiteral("PT12ZZZ123456")});
    c.execute(QStringLiteral("INSERT INTO %1 (socio_id, iban, bic, referencia, data_assinatura, primeira_feita, estado) SELECT "
                             "socio_id, ?, '', 'MANDATO-' || CAST(socio_id AS VARCHAR(20)), ?, socio_id % 2, 'activo' FROM tbSocios")
                  .arg(QString::fromLatin1(kSepaMandates)),
              {QStringLiteral("PT40003300004555555555505"), QDate(2003, 1, 1)});
    tx.commit();
}

[[maybe_unused]] const bool registered = registerBenchmark(QStringLiteral("cobranca"), [](Context& c) {
    auto db = c.freshDatabase();
    createSchema(db->connection());
    chargeMarch2004(db->connection());
    addMandates(db->connection());
    const QString path = db->scratch(QStringLiteral("cobranca.xml"));
    CollectionPlan plan;
    Figure run = measured(QStringLiteral("cobranca"), [&] {
        plan = planCollection(db->connection(), {2004, 3, earliestCollectionDate(QDate::currentDate())});
        recordCollection(db->connection(), plan, path);
    });
    if (plan.transactions.size() != c.members || !plan.leftOut.isEmpty())
        throw QuotasError(QStringLiteral("the collection took %1 and left out %2 of %3 members")
                              .arg(plan.transactions.size())
                              .arg(plan.leftOut.size())
                              .arg(c.members));
    return QList<Figure>{run};
});

}  // namespace

}  // namespace quotas::bench
