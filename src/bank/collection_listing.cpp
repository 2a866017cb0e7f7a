/*
 * Turns a CollectionPlan into its listing in three shapes: a report layout for the preview and the
 * PDF, a semicolon CSV for spreadsheets, and the title, cells and totals text the window shows.
 * collectionHeaders and collectionCells are the single source of the columns for the window, the
 * report and the CSV. The CSV then replaces the amount cell and prepends the end-to-end id. The
 * PDF writer and the preview build the layout with the letterhead read at the time of the call.
 */
#include "bank/collection_listing.h"

#include "bank/listing_columns.h"
#include "reports/report.h"
#include "reports/report_format.h"
#include "reports/report_painter.h"
#include "reports/report_preview.h"
#include "reports/spreadsheet_csv.h"

namespace quotas {

namespace {

QString euros(qint64 cents)
{
    // Amounts with the euro format, as used by the window and the printed page.
    return formatCents(cents, kMoneyEuro);
}

// A spreadsheet reads "9,51" as a number; the euro sign would make it text.
QString plainEuros(qint64 cents)
{
    return formatCents(cents, QStringLiteral("0.00"));
}

// Only these two sequence codes get their own totals line, in this order, FRST first. The overall
// total comes from the whole transaction list instead.
const QString kFirst = QStringLiteral("FRST");
const QString kRecurring = QStringLiteral("RCUR");

QString sequenceFigures(const CollectionPlan& plan, const QString& sequence)
{
    // Count, code and amount, e.g. "2 RCUR 30,51 €".
    return QStringLiteral("%1 %2 %3").arg(plan.count(sequence)).arg(sequence, euros(plan.cents(sequence)));
}

}  // namespace

QString collectionTitle(const CollectionPlan& plan, bool simulated)
{
    return QStringLiteral("Cobrança por Débito Direto Nº %1").arg(plan.number) + (simulated ? QStringLiteral(" (simulação)") : QString());
}

QString maskedIban(const QString& iban)
{
    // Four characters or fewer come back unchanged, hiding nothing. A 25-character IBAN becomes 21
    // asterisks followed by its last four characters.
    if (iban.size() <= 4)
        return iban;
    return QString(iban.size() - 4, u'*') + iban.right(4);
}

const QStringList& collectionHeaders()
{
    // Built once. The order must match collectionCells and the column specs in layOutCollection,
    // and collectionCsv relies on index 5 being the amount.
    static const QStringList h = {QStringLiteral("Nº Empresa"), QStringLiteral("Nome"), QStringLiteral("IBAN"),
                                  QStringLiteral("Mandato"), QStringLiteral("Sequência"), QStringLiteral("Valor"),
                                  QStringLiteral("Meses")};
    return h;
}

QStringList collectionCells(const CollectionTransaction& t)
{
    // Seven cells in header order. The IBAN is masked here, so every shape of the listing shows it
    // masked.
    return {t.noTap, t.nome, maskedIban(t.iban), t.mandate, t.sequence, euros(t.cents), t.months()};
}

QString collectionTotals(const CollectionPlan& plan)
{
    // Each arg fills the lowest placeholders left: the count fills %1, the three strings fill %2
    // to %4, and the left-out count fills %5.
    return QStringLiteral("%1 transações (%2, %3). Total: %4; %5 associado(s) de fora.")
        .arg(plan.transactions.size())
        .arg(sequenceFigures(plan, kFirst), sequenceFigures(plan, kRecurring), euros(plan.totalCents()))
        .arg(plan.leftOut.size());
}

ReportDocument layOutCollection(const CollectionPlan& plan, bool simulated, const Letterhead& letterhead, const QDate& printed)
{
    // The layout is shared because layOutListing takes it as a pointer. It is filled through the
    // reference l before being handed over.
    auto layout = std::make_shared<ReportLayout>();
    ReportLayout& l = *layout;
    l.name = QStringLiteral("prtCobranca");
    l.title = collectionTitle(plan, simulated);
    // The widest column below ends at 8650 + 1890 = 10540, inside this width.
    l.width = 10575;
    const ReportFont bold = arial(8.25, true);

    std::vector<ReportItem> heading = listingHeading(letterhead, l.title);
    // These labels sit below the common heading at fixed tops 1200 and 1470, which is why the
    // header band is 1850 tall.
    heading.insert(heading.end(), {label(QStringLiteral("lblQuotas"), QStringLiteral("Quotas até:"), 120, 1200, 1200, 240, bold),
                                   label(QStringLiteral("txtQuotas"), QStringLiteral("%1/%2").arg(plan.mes, 2, 10, QLatin1Char('0')).arg(plan.ano), 1350, 1200, 1500, 240),
                                   label(QStringLiteral("lblCobranca"), QStringLiteral("Data de cobrança:"), 3000, 1200, 1700, 240, bold),
                                   label(QStringLiteral("txtCobranca"), plan.collectionDate.toString(QStringLiteral("dd-MM-yyyy")), 4750, 1200, 1400, 240),
                                   label(QStringLiteral("lblData"), QStringLiteral("%D"), 6700, 1200, 3845, 240, arial(8.25, false, true), Align::Right),
                                   label(QStringLiteral("lblCredor"), QStringLiteral("Credor:"), 120, 1470, 1200, 240, bold),
                                   label(QStringLiteral("txtCredor"), QStringLiteral("%1, %2").arg(plan.creditor.nome, plan.creditor.identificador), 1350, 1470, 5300, 240),
                                   label(QStringLiteral("lblMensagem"), QStringLiteral("Mensagem:"), 6700, 1470, 1000, 240, bold),
                                   label(QStringLiteral("txtMensagem"), plan.msgId, 7700, 1470, 2845, 240)});
    l.reportHeader = reportBand(QStringLiteral("Cabecalho"), 1850, std::move(heading));

    // left, width and alignment of each column, in the order of the headers
    const QStringList fields = layOutColumns(l, {{"no_tap", 60, 900, Align::Left}, {"nome", 990, 2200, Align::Left}, {"iban", 3250, 1950, Align::Left}, {"mandato", 5250, 1400, Align::Left}, {"sequencia", 6700, 850, Align::Left}, {"valor", 7600, 950, Align::Right}, {"meses", 8650, 1890, Align::Left}}, collectionHeaders());

    std::vector<ReportItem> totals = {
        hline(QStringLiteral("linTotais"), 75, 15, 10500),
        label(QStringLiteral("lblSequencia"), QStringLiteral("Sequência"), 120, 90, 2200, 240, bold),
        label(QStringLiteral("lblTransacoes"), QStringLiteral("Transações"), 2350, 90, 1100, 240, bold, Align::Right),
        label(QStringLiteral("lblValor"), QStringLiteral("Valor"), 3500, 90, 1500, 240, bold, Align::Right)};
    // Each sequence line goes 270 below the one before it. With two sequences the Total line lands
    // at 90 + 3 × 270 = 900, and the footer band is 900 + 390 = 1290 tall.
    int top = 90;
    for (const QString& sequence : {kFirst, kRecurring}) {
        top += 270;
        totals.push_back(label(QStringLiteral("lbl") + sequence, sequence == kFirst ? QStringLiteral("FRST (primeira cobrança)") : QStringLiteral("RCUR (seguintes)"), 120, top, 2200, 240));
        totals.push_back(label(QStringLiteral("totTransacoes") + sequence, QString::number(plan.count(sequence)), 2350, top, 1100, 240, arial(), Align::Right));
        totals.push_back(label(QStringLiteral("totValor") + sequence, euros(plan.cents(sequence)), 3500, top, 1500, 240, arial(), Align::Right));
    }
    top += 270;
    totals.push_back(label(QStringLiteral("lblTotal"), QStringLiteral("Total"), 120, top, 2200, 240, bold));
    totals.push_back(label(QStringLiteral("totTransacoes"), QString::number(plan.transactions.size()), 2350, top, 1100, 240, bold, Align::Right));
    totals.push_back(label(QStringLiteral("totValor"), euros(plan.totalCents()), 3500, top, 1500, 240, bold, Align::Right));
    // The left-out count stands to the right, level with the first sequence line at top 360.
    totals.push_back(label(QStringLiteral("lblDeFora"), QStringLiteral("Associados de fora:"), 5900, 360, 2600, 240, bold));
    totals.push_back(label(QStringLiteral("totDeFora"), QString::number(plan.leftOut.size()), 8550, 360, 1990, 240, arial(), Align::Right));
    l.reportFooter = reportBand(QStringLiteral("Totais"), top + 390, std::move(totals));

    QList<QStringList> rows;
    for (const CollectionTransaction& t : plan.transactions)
        rows << collectionCells(t);
    // The report rows are the same cells the window shows.
    return layOutListing(layout, fields, rows, printed);
}

QByteArray collectionCsv(const CollectionPlan& plan, bool simulated)
{
    QList<QStringList> lines;
    // The file holds heading lines, a blank line, the transaction table, a blank line, the totals
    // and, when there are any, the members left out.
    lines << QStringList{collectionTitle(plan, simulated), plan.msgId};
    // The month is zero-padded, so mes 3 prints as "03/" followed by the year.
    lines << QStringList{QStringLiteral("Quotas até"), QStringLiteral("%1/%2").arg(plan.mes, 2, 10, QLatin1Char('0')).arg(plan.ano)};
    lines << QStringList{QStringLiteral("Data de cobrança"), plan.collectionDate.toString(QStringLiteral("dd/MM/yyyy"))};
    lines << QStringList{QStringLiteral("Credor"), plan.creditor.nome, plan.creditor.identificador};
    // A list holding one empty string gives an empty line.
    lines << QStringList{QString()};
    QStringList headers = collectionHeaders();
    // The reference column goes first, which shifts every transaction cell one place to the right.
    headers.insert(0, QStringLiteral("Referência da transação"));
    lines << headers;
    for (const CollectionTransaction& t : plan.transactions) {
        QStringList cells = collectionCells(t);
        // Index 5 is Valor. It is replaced before the insert below moves it to index 6.
        cells[5] = plainEuros(t.cents);
        cells.insert(0, t.endToEndId);
        lines << cells;
    }
    lines << QStringList{QString()};
    lines << QStringList{QStringLiteral("Sequência"), QStringLiteral("Transações"), QStringLiteral("Valor")};
    for (const QString& sequence : {kFirst, kRecurring})
        lines << QStringList{sequence, QString::number(plan.count(sequence)), plainEuros(plan.cents(sequence))};
    lines << QStringList{QStringLiteral("Total"), QString::number(plan.transactions.size()), plainEuros(plan.totalCents())};
    // The left-out section appears only when at least one member was left out.
    if (!plan.leftOut.isEmpty()) {
        lines << QStringList{QString()};
        lines << QStringList{QStringLiteral("Associados de fora"), QStringLiteral("Nome"), QStringLiteral("Motivo")};
        for (const LeftOutMember& m : plan.leftOut)
            lines << QStringList{m.noTap, m.nome, m.reason};
    }
    return spreadsheetCsv(lines);
}

void writeCollectionPdf(const CollectionPlan& plan, bool simulated, const QString& path)
{
    // The letterhead is read on each call, and the printed date defaults to today.
    writeReportPdf(layOutCollection(plan, simulated, readLetterhead()), path);
}

void writeCollectionCsv(const CollectionPlan& plan, bool simulated, const QString& path)
{
    writeWholeFile(path, collectionCsv(plan, simulated));
}

void showCollection(const CollectionPlan& plan, bool simulated, QWidget* parent)
{
    // The busy pointer is scoped to the lambda, so it is gone before the modal preview opens.
    const ReportDocument doc = [&] {
        const BusyPointer busy;
        return layOutCollection(plan, simulated, readLetterhead());
    }();
    showReportPreview(doc, parent);
}

}  // namespace quotas
