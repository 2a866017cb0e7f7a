// A file of mandates, one line per member (every 50th with a wrong IBAN),
// imported and then exported, on the tables' shape the run was asked for
// (the mandates' own table is there, as init-db adds it).

#include "bank/sepa_mandates.h"
#include "bench/benchmark.h"
#include "platform/errors.h"
#include "platform/statement_rows.h"
#include "schema/schema.h"
#include "support/test_database.h"

#include <QFile>

namespace quotas::bench {

namespace {

QString writeMandates(Connection& c, const QString& path)
{
    QByteArray csv = "no_tap;iban;bic;referencia;data_assinatura;estado\n";
    int n = 0;
    readRows(c, c.dialect().translate(QStringLiteral("SELECT no_tap FROM tbSocios")), {}, [&](const auto& row) {
        ++n;
        csv += row.value(0).toString().toUtf8() + (n % 50 == 0 ? ";PT50000201231234567890155" : ";PT50000201231234567890154")
               + ";;QUOTAS-" + QByteArray::number(n) + ";2024-01-15;\n";
        return true;
    });
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(csv);
    return path;
}

[[maybe_unused]] const bool registered = registerBenchmark(QStringLiteral("mandatos"), [](Context& c) {
    auto db = c.freshDatabase();
    createSchema(db->connection());
    const QString path = writeMandates(db->connection(), db->scratch(QStringLiteral("mandatos.csv")));
    MandateImport result;
    Figure imported = measured(QStringLiteral("mandatos --importar"), [&] { result = importMandates(db->connection(), path); });
    if (result.added != c.members - c.members / 50 || result.rejected.size() != c.members / 50)
        throw QuotasError(QStringLiteral("the import added %1 and rejected %2 of %3 lines")
                              .arg(result.added)
                              .arg(result.rejected.size())
                              .arg(c.members));
    Figure exported = measured(QStringLiteral("mandatos --exportar"), [&] {
        exportMandates(db->connection(), db->scratch(QStringLiteral("exportados.csv")));
    });
    return QList<Figure>{imported, exported};
});

}  // namespace

}  // namespace quotas::bench
