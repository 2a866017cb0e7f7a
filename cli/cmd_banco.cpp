#include "bank/reconciliation.h"
#include "bank/statement_reader.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "common/money.h"
#include "common/shared_objects.h"

#include <QFileInfo>
#include <cstdio>

namespace quotas::cli {

namespace {

QString euros(qint64 cents)
{
    return formatMoney(double(cents) / 100.0) + QStringLiteral(" €");
}

// One tab-separated line per entry: the dry run and the real run print the
// same columns, so that they can be compared line by line.
QString entryLine(const EntryOutcome& outcome)
{
    const BankEntry& entry = outcome.entry;
    QStringList settled;
    for (const DueSettled& due : outcome.settled)
        settled << QStringLiteral("%1/%2 %3 %4%5")
                       .arg(due.mes, 2, 10, QLatin1Char('0'))
                       .arg(due.ano)
                       .arg(due.tipo == 2 ? QStringLiteral("seguro") : QStringLiteral("sindicato"), euros(due.cents),
                            due.whole ? QString() : QStringLiteral(" (parcial)"));
    QString detail = outcome.reason;
    if (outcome.verdict == EntryVerdict::LeftOver)
        detail = QStringLiteral("%1 a mais").arg(euros(outcome.leftCents));
    const QString member = outcome.socioId.isValid() ? QStringLiteral("%1 %2").arg(outcome.noTap, outcome.nome).trimmed() : QString();
    return QStringList{QString::number(entry.place),
                       entry.booked.toString(QStringLiteral("dd/MM/yyyy")),
                       (entry.credit ? QString() : QStringLiteral("-")) + euros(entry.cents),
                       entry.bankReference.isEmpty() ? entry.endToEndId : entry.bankReference,
                       member,
                       verdictText(outcome.verdict),
                       settled.join(QStringLiteral("; ")),
                       detail}
        .join(u'\t');
}

QString totals(const Reconciliation& r)
{
    return QStringLiteral("%1 movimentos: %2 liquidados, %3 com valor a mais, %4 por identificar, %5 já lidos, %6 débitos, "
                          "%7 devoluções, %8 falhados. Liquidado: %9; a mais: %10.")
        .arg(r.outcomes.size())
        .arg(r.count(EntryVerdict::Settled))
        .arg(r.count(EntryVerdict::LeftOver))
        .arg(r.count(EntryVerdict::Unmatched))
        .arg(r.count(EntryVerdict::AlreadyRead))
        .arg(r.count(EntryVerdict::Debit))
        .arg(r.count(EntryVerdict::Return))
        .arg(r.count(EntryVerdict::Failed))
        .arg(euros(r.settledCents()), euros(r.leftCents()));
}

}  // namespace

int banco(const QStringList& args)
{
    const Options options(QStringLiteral("banco"), args);
    const QString file = options.positional().front();
    Statement statement;
    try {
        statement = readStatement(file, profileFolders());
    } catch (const StatementError& e) {
        // A file that is not a statement is the caller's to mend: nothing was read.
        throw UsageError(e.message());
    }
    connectOrFail();
    const bool simulate = options.isSet(QStringLiteral("simular"));
    const Reconciliation result = reconcile(Data().SqlServer, statement, QFileInfo(file).fileName(), simulate);
    for (const EntryOutcome& outcome : result.outcomes)
        std::fputs((entryLine(outcome) + u'\n').toUtf8().constData(), stdout);
    std::fputs((totals(result) + u'\n').toUtf8().constData(), stdout);
    for (const EntryOutcome& outcome : result.outcomes) {
        if (outcome.verdict == EntryVerdict::Failed)
            std::fputs(QStringLiteral("quotas banco: o movimento da linha %1 não foi registado: %2\n")
                           .arg(outcome.entry.place)
                           .arg(outcome.reason)
                           .toUtf8()
                           .constData(),
                       stderr);
    }
    return result.exitStatus() == 3 ? kLeftOut : result.exitStatus();
}

}  // namespace quotas::cli
