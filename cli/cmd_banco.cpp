#include "bank/reconciliation.h"
#include "bank/reconciliation_listing.h"
#include "bank/statement_reader.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "common/shared_objects.h"

#include <QFileInfo>
#include <cstdio>

namespace quotas::cli {

namespace {

void print(const QString& line, FILE* to = stdout)
{
    std::fputs((line + u'\n').toUtf8().constData(), to);
}

}  // namespace

int banco(const QStringList& args)
{
    const Options options(QStringLiteral("banco"), args);
    const QString file = options.positional().front();
    const auto outputPath = [&](const char* name) {
        const QString option = QString::fromLatin1(name);
        return options.isSet(option) ? QFileInfo(options.value(option)).absoluteFilePath() : QString();
    };
    const QString pdf = outputPath("pdf");
    const QString csv = outputPath("csv");
    Statement statement;
    try {
        statement = readStatement(file, profileFolders());
    } catch (const StatementError& e) {
        // A file that is not a statement is the caller's to mend: nothing was read.
        throw UsageError(e.message());
    }
    connectOrFail();
    const Reconciliation result =
        reconcile(Data().SqlServer, statement, QFileInfo(file).fileName(), options.isSet(QStringLiteral("simular")));
    // One tab-separated line per entry, its place in the file first: the dry
    // run and the real run print the same columns, to be compared line by line.
    for (const EntryOutcome& outcome : result.outcomes)
        print(QString::number(outcome.entry.place) + u'\t' + reconciliationCells(outcome).join(u'\t'));
    print(reconciliationTotals(result));
    // The listing is written after the run: the entries stay applied even
    // when a file cannot be written, which the exit status then says.
    QString listingFailure;
    try {
        if (!pdf.isEmpty())
            writeReconciliationPdf(result, pdf);
        if (!csv.isEmpty())
            writeReconciliationCsv(result, csv);
    } catch (const QuotasError& e) {
        listingFailure = e.message();
    }
    for (const EntryOutcome& outcome : result.outcomes) {
        if (outcome.verdict == EntryVerdict::Failed)
            print(QStringLiteral("quotas banco: o movimento %1 do ficheiro não foi registado: %2").arg(outcome.entry.place).arg(outcome.reason),
                  stderr);
    }
    if (!listingFailure.isEmpty())
        throw QuotasError(QStringLiteral("o extrato foi lido, mas a listagem não foi escrita: %1").arg(listingFailure));
    return result.exitStatus() == 3 ? kLeftOut : result.exitStatus();
}

}  // namespace quotas::cli
