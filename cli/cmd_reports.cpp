/*
 * Implements three PDF commands sharing one shape: read --pdf, connect through the saved settings,
 * write the report, and print where it went. The two debt reports, listagem and cartas, also
 * collect the accounts they could not total. These become stderr lines, a count on stdout and
 * kLeftOut. rejeitados has no page count to report.
 */
#include "cli/commands.h"
#include "cli/options.h"
#include "import/rejects_listing.h"
#include "reports/entry.h"

#include <cstdio>

namespace quotas::cli {

namespace {

QString pdfPath(const QString& command, const QStringList& args)
{
    // The command's name goes both to Options and to the error below, so each command reports
    // under its own name.
    const Options options(command, args);
    QString path = options.value(QStringLiteral("pdf"));
    if (path.isEmpty())
        throw UsageError(QStringLiteral("%1: falta --pdf SAIDA.").arg(command));
    return path;
}

void written(const QString& what, const QString& path, int pages)
{
    // A page count of zero or less prints the path without pages; rejeitados always passes 0.
    const QString line = pages > 0 ? QStringLiteral("%1: %2 página(s) em %3\n").arg(what).arg(pages).arg(path)
                                   : QStringLiteral("%1: escrita em %2\n").arg(what, path);
    std::fputs(line.toUtf8().constData(), stdout);
}

// The accounts a debt report left out: each on stderr, their count on
// stdout, and the status that says something was left out.
int leftOutStatus(const QStringList& leftOut)
{
    if (leftOut.isEmpty())
        return 0;
    for (const QString& line : leftOut)
        std::fputs((QStringLiteral("Acumulados ilegíveis, conta deixada de fora: ") + line + u'\n').toUtf8().constData(), stderr);
    std::fputs(QStringLiteral("Contas deixadas de fora (acumulados ilegíveis): %1\n").arg(leftOut.size()).toUtf8().constData(), stdout);
    return kLeftOut;
}

}  // namespace

int listagem(const QStringList& args)
{
    const QString path = pdfPath(QStringLiteral("listagem"), args);
    connectOrFail();
    QStringList leftOut;
    written(QStringLiteral("Listagem de Dívidas"), path, writeDebtListingPdf(path, &leftOut));
    return leftOutStatus(leftOut);
}

int cartas(const QStringList& args)
{
    const QString path = pdfPath(QStringLiteral("cartas"), args);
    connectOrFail();
    QStringList leftOut;
    written(QStringLiteral("Cartas de Dívidas"), path, writeDebtLettersPdf(path, &leftOut));
    return leftOutStatus(leftOut);
}

int rejeitados(const QStringList& args)
{
    const QString path = pdfPath(QStringLiteral("rejeitados"), args);
    // Login opens SqlServer_Prints too, which the listing reads through.
    connectOrFail();
    // There is no left-out list here, so the status is always 0 once the listing is written.
    writeRejectsListingPdf(path);
    written(QStringLiteral("Listagem de Dados não Importados"), path, 0);
    return 0;
}

}  // namespace quotas::cli
