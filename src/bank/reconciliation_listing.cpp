/*
 * Turns a Reconciliation into the words, the printed page and the spreadsheet lines of its
 * listing. Each outcome becomes one row through reconciliationCells, or a wider row in the CSV.
 * figures groups the outcomes by verdict in kVerdicts order, and that grouping feeds the footer
 * band, the one-sentence totals and the CSV's summary. The settled and left-over sums come from
 * the Reconciliation's own methods, while the per-verdict sums add the entries' signed amounts, so
 * the two kinds of total measure different things. The PDF and the preview both go through
 * layOutReconciliation with the letterhead read at call time; the CSV builds its lines on its own.
 */
#include "bank/reconciliation_listing.h"

#include "bank/listing_columns.h"
#include "reports/report.h"
#include "reports/report_format.h"
#include "reports/report_painter.h"
#include "reports/report_preview.h"
#include "reports/spreadsheet_csv.h"

#include <QFileInfo>

namespace quotas {

namespace {

// Holds all seven verdicts. Its order is the order of the totals rows on the page, in the sentence
// and in the CSV.
constexpr EntryVerdict kVerdicts[] = {EntryVerdict::Settled, EntryVerdict::LeftOver, EntryVerdict::Unmatched,
                                      EntryVerdict::Return, EntryVerdict::Debit, EntryVerdict::AlreadyRead,
                                      EntryVerdict::Failed};

QString euros(qint64 cents)
{
    return formatCents(cents, kMoneyEuro);
}

// A spreadsheet reads "9,51" as a number; the euro sign would make it text.
QString plainEuros(qint64 cents)
{
    return formatCents(cents, QStringLiteral("0.00"));
}

// What the entry moved on the account: a debit takes money out.
qint64 signedCents(const BankEntry& entry)
{
    // A debit of 950 cents gives -950, so a verdict's sum nets credits against debits, and the
    // Debit row shows a negative total.
    return entry.credit ? entry.cents : -entry.cents;
}

QString reference(const BankEntry& entry)
{
    // Prefers the bank's reference and falls back to the end-to-end id. The cell is empty when an
    // entry has neither.
    return entry.bankReference.isEmpty() ? entry.endToEndId : entry.bankReference;
}

QString member(const EntryOutcome& o)
{
    // Trimming after the join keeps a missing number or name from leaving a stray space. When both
    // are missing, the result is empty.
    return QStringList{o.noTap, o.nome}.join(u' ').trimmed();
}

// Who paid and what he wrote, for an entry no member took: what the
// treasurer has to go on.
QString payer(const BankEntry& entry)
{
    // Holds the non-empty parts among the counterparty's name and IBAN. With only a name "A" and
    // remittance "  quota   paga ", the text is "ordenante: A; «quota paga»". With only a
    // remittance, no "; " is put before the quoted text.
    QStringList parts;
    for (const QString& part : {entry.counterpartyName, entry.counterpartyIban}) {
        if (!part.isEmpty())
            parts << part;
    }
    QString text = parts.isEmpty() ? QString() : QStringLiteral("ordenante: ") + parts.join(u' ');
    if (!entry.remittance.trimmed().isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("; ")) + u'«' + entry.remittance.simplified() + u'»';
    return text;
}

QString typeWord(int tipo)
{
    // Every tipo other than 2 reads as "sindicato", including an unset 0.
    return tipo == 2 ? QStringLiteral("seguro") : QStringLiteral("sindicato");
}

struct VerdictFigures {
    EntryVerdict verdict;
    int count = 0;
    // Holds the signed sum of the entries' amounts, not what they settled.
    qint64 cents = 0;
};

// The verdicts that occur, in the order of a month's work: what was
// settled, then what needs a clerk, then what was only counted.
QList<VerdictFigures> figures(const Reconciliation& r)
{
    QList<VerdictFigures> out;
    // Makes one pass over the outcomes per verdict and keeps only the verdicts that occur. The
    // list is empty for a statement with no entries.
    for (const EntryVerdict verdict : kVerdicts) {
        VerdictFigures f{verdict};
        for (const EntryOutcome& o : r.outcomes) {
            if (o.verdict == verdict) {
                ++f.count;
                f.cents += signedCents(o.entry);
            }
        }
        if (f.count > 0)
            out << f;
    }
    return out;
}

// Both captions end in a colon, which the CSV removes with chopped(1). Changing the punctuation
// changes both outputs.
const QString kSettledCaption = QStringLiteral("Liquidado nas quotas:");
const QString kLeftCaption = QStringLiteral("A mais, por decidir:");

}  // namespace

QString reconciliationTitle(const Reconciliation& r)
{
    return QStringLiteral("Reconciliação do Extrato Bancário") + (r.simulated ? QStringLiteral(" (simulação)") : QString());
}

const QStringList& reconciliationHeaders()
{
    // Built once and shared by every caller. Its order must match the column specs passed to
    // layOutColumns and the cells that reconciliationCells returns.
    static const QStringList h = {QStringLiteral("Data"), QStringLiteral("Valor"),
                                  QStringLiteral("Referência"), QStringLiteral("Associado"),
                                  QStringLiteral("Quotas liquidadas"), QStringLiteral("Resultado")};
    return h;
}

QString settledText(const QList<DueSettled>& settled)
{
    QStringList parts;
    // Takes the dues in the list's order and pads the month to two digits. For example, mes 3, ano
    // 2026, tipo 1, 951 cents, settled whole gives "03/2026 sindicato" and then the amount in
    // euros. A due settled in part adds " (parcial)".
    for (const DueSettled& due : settled)
        parts << QStringLiteral("%1/%2 %3 %4%5")
                     .arg(due.mes, 2, 10, QLatin1Char('0'))
                     .arg(due.ano)
                     .arg(typeWord(due.tipo), euros(due.cents), due.whole ? QString() : QStringLiteral(" (parcial)"));
    return parts.join(QStringLiteral("; "));
}

QString resultText(const EntryOutcome& o)
{
    QString text = verdictText(o.verdict);
    // LeftOver returns early, so any reason it carries never shows; only the amount left is
    // appended.
    if (o.verdict == EntryVerdict::LeftOver)
        return text + QStringLiteral(": ") + euros(o.leftCents);
    if (!o.reason.isEmpty())
        text += QStringLiteral(": ") + o.reason;
    return text;
}

QStringList reconciliationCells(const EntryOutcome& o)
{
    // The member column falls back to the payer when the outcome names no member. The date here is
    // dd-MM-yyyy, while the CSV uses dd/MM/yyyy.
    return {o.entry.booked.toString(QStringLiteral("dd-MM-yyyy")),
            euros(signedCents(o.entry)),
            reference(o.entry),
            o.noTap.isEmpty() && o.nome.isEmpty() ? payer(o.entry) : member(o),
            settledText(o.settled),
            resultText(o)};
}

QString reconciliationTotals(const Reconciliation& r)
{
    QStringList counts;
    for (const VerdictFigures& f : figures(r))
        counts << QStringLiteral("%1 %2").arg(verdictText(f.verdict)).arg(f.count);
    // For example, 5 outcomes, 3 settled and 2 debits give "5 movimento(s): liquidado 3, débito
    // 2." followed by the two captions with their sums. With no outcomes, the counts read
    // "nenhum".
    return QStringLiteral("%1 movimento(s): %2. %3 %4; %5 %6.")
        .arg(r.outcomes.size())
        .arg(counts.isEmpty() ? QStringLiteral("nenhum") : counts.join(QStringLiteral(", ")))
        .arg(kSettledCaption, euros(r.settledCents()), kLeftCaption, euros(r.leftCents()));
}

ReportDocument layOutReconciliation(const Reconciliation& r, const Letterhead& letterhead, const QDate& printed)
{
    auto layout = std::make_shared<ReportLayout>();
    ReportLayout& l = *layout;
    l.name = QStringLiteral("prtReconciliacao");
    l.title = reconciliationTitle(r);
    l.width = 10575;
    const ReportFont bold = arial(8.25, true);

    std::vector<ReportItem> heading = listingHeading(letterhead, l.title);
    heading.insert(heading.end(), {label(QStringLiteral("lblFicheiro"), QStringLiteral("Ficheiro:"), 120, 1200, 1000, 240, bold),
                                   label(QStringLiteral("txtFicheiro"), QFileInfo(r.file).fileName(), 1150, 1200, 5500, 240),
                                   label(QStringLiteral("lblData"), QStringLiteral("%D"), 6700, 1200, 3845, 240, arial(8.25, false, true), Align::Right),
                                   label(QStringLiteral("lblFormato"), QStringLiteral("Formato:"), 120, 1470, 1000, 240, bold),
                                   label(QStringLiteral("txtFormato"), r.format, 1150, 1470, 3700, 240),
                                   label(QStringLiteral("lblConta"), QStringLiteral("Conta:"), 4900, 1470, 700, 240, bold),
                                   label(QStringLiteral("txtConta"), r.account, 5600, 1470, 4945, 240)});
    l.reportHeader = reportBand(QStringLiteral("Cabecalho"), 1850, std::move(heading));

    // left, width and alignment of each column, in the order of the headers
    const QStringList fields = layOutColumns(l, {{"data", 60, 900, Align::Left}, {"valor", 990, 1000, Align::Right}, {"referencia", 2080, 1350, Align::Left}, {"associado", 3490, 2450, Align::Left}, {"liquidou", 6000, 2700, Align::Left}, {"resultado", 8760, 1780, Align::Left}}, reconciliationHeaders());

    // The counts and sums per verdict on the left, what the statement
    // settled and left over on the right.
    std::vector<ReportItem> totals = {
        hline(QStringLiteral("linTotais"), 75, 15, 10500),
        label(QStringLiteral("lblResultado"), QStringLiteral("Resultado"), 120, 90, 2200, 240, bold),
        label(QStringLiteral("lblMovimentos"), QStringLiteral("Movimentos"), 2350, 90, 1100, 240, bold, Align::Right),
        label(QStringLiteral("lblValor"), QStringLiteral("Valor"), 3500, 90, 1500, 240, bold, Align::Right),
        label(QStringLiteral("lblLiquidado"), kSettledCaption, 5900, 360, 2600, 240, bold),
        label(QStringLiteral("totLiquidado"), euros(r.settledCents()), 8550, 360, 1990, 240, arial(), Align::Right),
        label(QStringLiteral("lblAMais"), kLeftCaption, 5900, 630, 2600, 240, bold),
        label(QStringLiteral("totAMais"), euros(r.leftCents()), 8550, 630, 1990, 240, arial(), Align::Right)};
    // Starts at the heading row's top. Each verdict row is 270 further down, and the Total row
    // follows the last one.
    int top = 90;
    int n = 0;
    for (const VerdictFigures& f : figures(r)) {
        top += 270;
        ++n;
        totals.push_back(label(QStringLiteral("lblVeredito%1").arg(n), verdictText(f.verdict), 120, top, 2200, 240));
        totals.push_back(label(QStringLiteral("totMovimentos%1").arg(n), QString::number(f.count), 2350, top, 1100, 240,
                               arial(), Align::Right));
        totals.push_back(label(QStringLiteral("totValor%1").arg(n), euros(f.cents), 3500, top, 1500, 240, arial(), Align::Right));
    }
    top += 270;
    totals.push_back(label(QStringLiteral("lblTotal"), QStringLiteral("Total"), 120, top, 2200, 240, bold));
    // The Total row has a count only. The verdicts' signed sums are not added into a grand value.
    totals.push_back(label(QStringLiteral("totMovimentos"), QString::number(r.outcomes.size()), 2350, top, 1100, 240, bold,
                           Align::Right));
    // With three verdicts, Total sits at 1170 and the band is 1560 high. With none, Total sits at
    // 360, and the max keeps the right column's rows at 360 and 630 inside a band 1020 high.
    l.reportFooter = reportBand(QStringLiteral("Totais"), std::max(top, 630) + 390, std::move(totals));

    QList<QStringList> rows;
    for (const EntryOutcome& o : r.outcomes)
        rows << reconciliationCells(o);
    // Rows keep the statement's order; nothing is sorted or grouped.
    return layOutListing(layout, fields, rows, printed);
}

QByteArray reconciliationCsv(const Reconciliation& r)
{
    QList<QStringList> lines;
    // Gives only the file name, without its folder, as the page does.
    lines << QStringList{reconciliationTitle(r), QFileInfo(r.file).fileName()};
    lines << QStringList{QStringLiteral("Formato"), r.format};
    lines << QStringList{QStringLiteral("Conta"), r.account};
    // A one-cell empty line separates the heading lines from the column titles, and later the rows
    // from the totals.
    lines << QStringList{QString()};
    lines << QStringList{QStringLiteral("Data"),
                         QStringLiteral("Valor"),
                         QStringLiteral("Referência"),
                         QStringLiteral("Nº Empresa"),
                         QStringLiteral("Nome"),
                         QStringLiteral("Ordenante"),
                         QStringLiteral("Conta do ordenante"),
                         QStringLiteral("Descritivo"),
                         QStringLiteral("Quotas liquidadas"),
                         QStringLiteral("Valor liquidado"),
                         QStringLiteral("Resultado"),
                         QStringLiteral("A mais"),
                         QStringLiteral("Motivo")};
    for (const EntryOutcome& o : r.outcomes) {
        // Adds what this entry paid across its dues. An entry that settled nothing leaves the cell
        // blank rather than writing zero.
        qint64 settled = 0;
        for (const DueSettled& due : o.settled)
            settled += due.cents;
        const bool left = o.verdict == EntryVerdict::LeftOver;
        // Amounts use plainEuros so a spreadsheet reads them as numbers, with debits negative.
        lines << QStringList{o.entry.booked.toString(QStringLiteral("dd/MM/yyyy")),
                             plainEuros(signedCents(o.entry)),
                             reference(o.entry),
                             o.noTap,
                             o.nome,
                             o.entry.counterpartyName,
                             o.entry.counterpartyIban,
                             o.entry.remittance.simplified(),
                             settledText(o.settled),
                             o.settled.isEmpty() ? QString() : plainEuros(settled),
                             verdictText(o.verdict),
                             left ? plainEuros(o.leftCents) : QString(),
                             o.reason};
    }
    lines << QStringList{QString()};
    lines << QStringList{QStringLiteral("Resultado"), QStringLiteral("Movimentos"), QStringLiteral("Valor")};
    for (const VerdictFigures& f : figures(r))
        lines << QStringList{verdictText(f.verdict), QString::number(f.count), plainEuros(f.cents)};
    lines << QStringList{QStringLiteral("Total"), QString::number(r.outcomes.size())};
    lines << QStringList{QString()};
    // chopped(1) drops the caption's trailing colon for the spreadsheet label.
    lines << QStringList{kSettledCaption.chopped(1), plainEuros(r.settledCents())};
    lines << QStringList{kLeftCaption.chopped(1), plainEuros(r.leftCents())};
    return spreadsheetCsv(lines);
}

void writeReconciliationPdf(const Reconciliation& r, const QString& path)
{
    // Reads the letterhead on each call. The printed date takes its default, today.
    writeReportPdf(layOutReconciliation(r, readLetterhead()), path);
}

void writeReconciliationCsv(const Reconciliation& r, const QString& path)
{
    writeWholeFile(path, reconciliationCsv(r));
}

void showReconciliation(const Reconciliation& r, QWidget* parent)
{
    const ReportDocument doc = [&] {
        // The BusyPointer object lives only while the layout is built. It is gone before the
        // preview opens.
        const BusyPointer busy;
        return layOutReconciliation(r, readLetterhead());
    }();
    showReportPreview(doc, parent);
}

}  // namespace quotas
