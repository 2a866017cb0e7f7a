/*
 * Shows or saves the SEPA creditor kept in the database. With none of --nome, --iban,
 * --identificador or --bic given, it prints the stored creditor, or a hint when there is none.
 * With any of them given, it requires the first three, builds a SepaCreditor and saves it. Every
 * problem saveCreditor reports is turned into one usage error.
 */
#include "bank/sepa_creditor.h"
#include "bank/sepa_validation.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "common/shared_objects.h"

#include <cstdio>

namespace quotas::cli {

int credor(const QStringList& args)
{
    const Options options(QStringLiteral("credor"), args);
    const QStringList given = {QStringLiteral("nome"), QStringLiteral("iban"), QStringLiteral("identificador"), QStringLiteral("bic")};
    bool any = false;
    for (const QString& name : given)
        any = any || options.isSet(name);
    if (!any) {
        connectOrFail();
        const std::optional<SepaCreditor> stored = readCreditor(Data().SqlServer);
        if (!stored) {
            std::fputs("Não há credor gravado: grave-o com \"quotas credor --nome NOME --iban IBAN --identificador ID\".\n", stdout);
            // kLeftOut rather than 0 tells a script that no creditor is stored, though nothing
            // failed.
            return kLeftOut;
        }
        std::fputs(QStringLiteral("Nome: %1\nIBAN: %2\nBIC: %3\nIdentificador de credor: %4\n")
                       .arg(stored->nome, ibanGroups(stored->iban), stored->bic.isEmpty() ? QStringLiteral("-") : stored->bic,
                            stored->identificador)
                       .toUtf8()
                       .constData(),
                   stdout);
        return 0;
    }
    QStringList missing;
    // given.mid(0, 3) is nome, iban and identificador; --bic is the only one a save may go
    // without.
    for (const QString& name : given.mid(0, 3)) {
        if (!options.isSet(name))
            missing << QStringLiteral("--") + name;
    }
    if (!missing.isEmpty())
        throw UsageError(QStringLiteral("credor: para gravar o credor indique --nome, --iban e --identificador (falta %1).")
                             .arg(missing.join(QStringLiteral(", "))));
    const SepaCreditor creditor{options.value(QStringLiteral("nome")), options.value(QStringLiteral("iban")),
                                options.value(QStringLiteral("bic")), options.value(QStringLiteral("identificador"))};
    connectOrFail();
    const QStringList problems = saveCreditor(Data().SqlServer, creditor);
    // Each problem saveCreditor returns is joined with "; " into a single usage error.
    if (!problems.isEmpty())
        throw UsageError(QStringLiteral("credor: nada foi gravado: %1.").arg(problems.join(QStringLiteral("; "))));
    std::fputs("Credor gravado.\n", stdout);
    return 0;
}

}  // namespace quotas::cli
