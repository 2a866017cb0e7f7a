/*
 * Plans the collection of dues up to a year and month for members with an active mandate, records
 * it with the bank file unless --simular is given, then prints one line per transaction and per
 * member left out, the totals and the optional PDF and CSV listings. --anular instead annuls an
 * earlier collection by its number and does nothing else.
 */
#include "bank/collection_listing.h"
#include "bank/sepa_collection.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "common/shared_objects.h"
#include "reports/report_format.h"

#include <cstdio>

namespace quotas::cli {

namespace {

void say(const QString& line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
}

// One tab-separated line per transaction: the dry run and the real run print
// the same lines, so that they can be compared.
QString transactionLine(const CollectionTransaction& t)
{
    // The IBAN is printed masked.
    return QStringList{t.endToEndId, t.noTap, t.nome, t.sequence, maskedIban(t.iban), formatCents(t.cents, kMoneyEuro), t.months()}.join(u'\t');
}

int annul(const Options& options)
{
    // An annulment cannot be mixed with any option of a new collection.
    for (const char* other : {"ano", "mes", "data-cobranca", "xml", "simular", "pdf", "csv"})
        if (options.isSet(QString::fromLatin1(other)))
            throw UsageError(QStringLiteral("cobrar: --anular não se junta a --%1.").arg(QString::fromLatin1(other)));
    bool ok = false;
    // A number that is not an integer, or is 0 or below, is refused before connecting.
    const qint64 number = options.value(QStringLiteral("anular")).toLongLong(&ok);
    if (!ok || number <= 0)
        throw UsageError(QStringLiteral("cobrar: --anular deve ser o número de uma cobrança."));
    connectOrFail();
    const Annulment done = annulCollection(Data().SqlServer, number);
    say(QStringLiteral("Cobrança Nº %1 anulada: %2 transação(ões) anulada(s); %3 mandato(s) voltam a ter a primeira cobrança "
                       "(FRST) por fazer. As quotas podem ser cobradas outra vez.")
            .arg(done.number)
            .arg(done.transactions)
            .arg(done.mandatesReset));
    return 0;
}

}  // namespace

int cobrar(const QStringList& args)
{
    const Options options(QStringLiteral("cobrar"), args);
    if (options.isSet(QStringLiteral("anular")))
        return annul(options);
    CollectionRequest request;
    request.ano = options.number(QStringLiteral("ano"), 1000, 9999);
    request.mes = options.number(QStringLiteral("mes"), 1, 12);
    if (!options.isSet(QStringLiteral("data-cobranca")))
        throw UsageError(QStringLiteral("cobrar: falta --data-cobranca AAAA-MM-DD."));
    // The date is trimmed and must be strictly yyyy-MM-dd, so "2024-3-1" is refused.
    request.collectionDate = QDate::fromString(options.value(QStringLiteral("data-cobranca")).trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!request.collectionDate.isValid())
        throw UsageError(QStringLiteral("cobrar: --data-cobranca deve ser uma data AAAA-MM-DD, não \"%1\".")
                             .arg(options.value(QStringLiteral("data-cobranca"))));
    const bool simulate = options.isSet(QStringLiteral("simular"));
    const QString xml = options.value(QStringLiteral("xml"));
    // The XML output may only be left out when simulating.
    if (xml.isEmpty() && !simulate)
        throw UsageError(QStringLiteral("cobrar: falta --xml SAIDA, o ficheiro da cobrança para o banco."));
    connectOrFail();
    CollectionPlan plan;
    try {
        // A refused plan becomes a usage error, because the date or creditor is the caller's to
        // mend.
        plan = planCollection(Data().SqlServer, request);
    } catch (const CollectionRefused& e) {
        // A date or a creditor to mend: nothing was read or written.
        throw UsageError(QStringLiteral("cobrar: ") + e.message());
    }
    // Recording happens before anything is printed, and only for a real run with at least one
    // transaction, so an empty plan writes nothing.
    if (!simulate && !plan.transactions.isEmpty())
        recordCollection(Data().SqlServer, plan, xml);
    for (const CollectionTransaction& t : plan.transactions)
        say(transactionLine(t));
    for (const LeftOutMember& m : plan.leftOut)
        say(QStringList{QStringLiteral("de fora"), m.noTap, m.nome, m.reason}.join(u'\t'));
    if (plan.transactions.isEmpty()) {
        say(QStringLiteral("nada a cobrar: nenhum associado com mandato activo tem quotas por cobrar até %1/%2 (%3 de fora).")
                .arg(request.mes, 2, 10, QLatin1Char('0'))
                .arg(request.ano)
                .arg(plan.leftOut.size()));
        // An empty plan returns kLeftOut whether or not anyone was left out.
        return kLeftOut;
    }
    say(collectionTotals(plan));
    // The listings are written only after the collection has been recorded.
    if (!options.value(QStringLiteral("pdf")).isEmpty())
        writeCollectionPdf(plan, simulate, options.value(QStringLiteral("pdf")));
    if (!options.value(QStringLiteral("csv")).isEmpty())
        writeCollectionCsv(plan, simulate, options.value(QStringLiteral("csv")));
    say(simulate ? QStringLiteral("Simulação: nada foi gravado nem escrito o ficheiro da cobrança.")
                 : QStringLiteral("Cobrança Nº %1 gravada; ficheiro para o banco: %2").arg(plan.number).arg(xml));
    // A plan status of 3 is reported as kLeftOut; any other status ends with 0.
    return plan.exitStatus() == 3 ? kLeftOut : 0;
}

}  // namespace quotas::cli
