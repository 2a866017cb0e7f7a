/*
 * Runs one of three SEPA mandate tasks against the saved connection: importing a file, exporting
 * to a file, or listing every mandate as tab-separated lines on stdout. --importar and --exportar
 * exclude each other; with neither, the listing runs. An import prints each rejected line with its
 * reason, and returns kLeftOut when any line was rejected.
 */
#include "bank/sepa_mandates.h"
#include "bank/sepa_validation.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "common/shared_objects.h"

#include <cstdio>

namespace quotas::cli {

namespace {

void out(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
}

}  // namespace

int mandatos(const QStringList& args)
{
    const Options options(QStringLiteral("mandatos"), args);
    const bool importing = options.isSet(QStringLiteral("importar"));
    const bool exporting = options.isSet(QStringLiteral("exportar"));
    if (importing && exporting)
        throw UsageError(QStringLiteral("mandatos: indique --importar ou --exportar, não ambos."));
    if (importing) {
        const QString file = options.value(QStringLiteral("importar"));
        connectOrFail();
        MandateImport result;
        try {
            result = importMandates(Data().SqlServer, file);
        } catch (const DbError&) {
            throw;
        } catch (const QuotasError& e) {
            // A file that cannot be read, or without the columns, is the caller's to mend: nothing was added.
            throw UsageError(e.message());
        }
        for (const RejectedMandate& r : result.rejected)
            out(QStringLiteral("linha %1: %2\n").arg(r.line).arg(r.reason));
        out(QStringLiteral("Mandatos importados: %1; linhas rejeitadas: %2.\n").arg(result.added).arg(result.rejected.size()));
        return result.rejected.isEmpty() ? 0 : kLeftOut;
    }
    connectOrFail();
    if (exporting) {
        const int written = exportMandates(Data().SqlServer, options.value(QStringLiteral("exportar")));
        out(QStringLiteral("Mandatos exportados: %1.\n").arg(written));
        return 0;
    }
    // Columns: number, name, grouped IBAN, BIC, reference, signature date as dd/MM/yyyy, whether a
    // first collection was made, state and reason.
    for (const Mandate& m : listMandates(Data().SqlServer))
        out(QStringList{m.noTap, m.nome, ibanGroups(m.iban), m.bic, m.referencia, m.dataAssinatura.toString(QStringLiteral("dd/MM/yyyy")),
                        m.primeiraFeita ? QStringLiteral("primeira cobrança feita") : QStringLiteral("sem cobranças"), m.estado, m.motivo}
                .join(u'\t')
            + u'\n');
    return 0;
}

}  // namespace quotas::cli
