/*
 * Shows what a simulated import would do, one line per verdict, both in a read-only table dialog
 * and as a printable report. dryRunCells turns one verdict into the eight texts that both views
 * show, in the order of headers(). dryRunTotals sums the verdicts into the one sentence used by
 * the dialog's label and by the report's footer. layOutDryRun builds the report layout and an
 * in-memory recordset with a row per verdict, then hands both to layOutObservedReport. The dialog
 * keeps its own copy of the verdicts, so Print can lay out the report again each time it is
 * pressed.
 */
#include "import/dry_run_window.h"

#include "platform/errors.h"
#include "platform/message_boxes.h"
#include "platform/recordset.h"
#include "reports/report.h"
#include "reports/report_format.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quotas {

namespace {

const QString kTitle = QStringLiteral("Simular Importação");

// Euros from cents with thousand grouping and two decimals: 123456 cents gives the value 1234.56.
QString amount(qint64 cents)
{
    return formatReportValue(double(cents) / 100.0, QStringLiteral("#,##0.00"));
}

}  // namespace

// The cells are positional: their order must match headers() and the fields in layOutDryRun. The
// "before" amounts are blank for a line that matched no account, and the "after" amounts are shown
// only for a line that would be posted.
QStringList dryRunCells(const ImportVerdict& v)
{
    const auto shown = [&](qint64 cents) { return v.matched ? amount(cents) : QString(); };
    const bool posted = v.kind == ImportVerdict::Kind::Post;
    return {QString::number(v.line), v.noTap, v.kindText(), shown(v.quotaBefore), shown(v.pagoBefore),
            posted ? amount(v.quotaAfter) : QString(), posted ? amount(v.pagoAfter) : QString(), v.reason};
}

namespace {

// Built once and shared; its size gives the column count of the dialog and the number of report
// columns.
const QStringList& headers()
{
    static const QStringList h = {QStringLiteral("Linha"), QStringLiteral("Nº Empresa"),
                                  QStringLiteral("Decisão"), QStringLiteral("Quota antes"),
                                  QStringLiteral("Pago antes"), QStringLiteral("Quota depois"),
                                  QStringLiteral("Pago depois"), QStringLiteral("Motivo")};
    return h;
}

}  // namespace

// The sum is postedCents(), so only lines to be posted count towards the euro amount. Lines left
// alone and rejected lines are only counted.
QString dryRunTotals(const ImportVerdicts& v)
{
    using K = ImportVerdict::Kind;
    return QStringLiteral("A registar: %1 linha(s), %2 €; a deixar (já registadas): %3; a rejeitar: %4.")
        .arg(v.count(K::Post))
        .arg(amount(v.postedCents()))
        .arg(v.count(K::LeaveAlone))
        .arg(v.count(K::Reject));
}

// The subject goes into the header beside the title. The footer's totals are fixed text computed
// now, not summed by the report from its rows.
ReportDocument layOutDryRun(const ImportVerdicts& verdicts, const QString& subject, const QDate& printed)
{
    auto layout = std::make_shared<ReportLayout>();
    ReportLayout& r = *layout;
    r.name = QStringLiteral("prtSimulacaoImportacao");
    r.title = kTitle;
    r.width = 10575;
    const ReportFont bold = arial(8.25, true);
    // left, width and alignment of each column, in the order of headers()
    const struct {
        int left, width;
        Align align;
    } columns[] = {{60, 500, Align::Right}, {640, 1000, Align::Left}, {1700, 800, Align::Left}, {2540, 1000, Align::Right}, {3580, 1000, Align::Right}, {4620, 1000, Align::Right}, {5660, 1000, Align::Right}, {6760, 3780, Align::Left}};
    const QStringList fields = {QStringLiteral("linha"), QStringLiteral("no_tap"), QStringLiteral("decisao"),
                                QStringLiteral("quota_antes"), QStringLiteral("pago_antes"), QStringLiteral("quota_depois"),
                                QStringLiteral("pago_depois"), QStringLiteral("motivo")};
    r.reportHeader = reportBand(
        QStringLiteral("Cabecalho"), 990,
        {label(QStringLiteral("lblTitulo"), kTitle, 90, 135, 10470, 255, timesNewRoman(12, true), Align::Center),
         label(QStringLiteral("lblAssunto"), subject, 90, 540, 5700, 240, bold),
         label(QStringLiteral("lblData"), QStringLiteral("%D"), 5880, 540, 4665, 240, arial(8.25, false, true),
               Align::Right)});
    std::vector<ReportItem> head = {
        box(QStringLiteral("shpCabecalho"), 15, 30, 10515, 345, QColor(192, 192, 192), QColor(64, 64, 64))};
    std::vector<ReportItem> detail;
    // Each column gets a heading label in the page header and a bound text box in the detail band,
    // named "lbl" or "txt" plus the field name. The text box is bound to the recordset column of
    // the same name.
    for (int i = 0; i < int(fields.size()); ++i) {
        const auto& c = columns[i];
        head.push_back(label(QStringLiteral("lbl") + fields[i], headers()[i], c.left, 75, c.width, 240, bold, c.align));
        detail.push_back(field(QStringLiteral("txt") + fields[i], fields[i], c.left, 30, c.width, 240, arial(), c.align));
    }
    r.pageHeader = reportBand(QStringLiteral("CabecalhoPagina"), 428, std::move(head));
    r.detail = reportBand(QStringLiteral("Detalhe"), 270, std::move(detail));
    r.reportFooter = reportBand(QStringLiteral("Totais"), 420,
                                {hline(QStringLiteral("linTotais"), 75, 15, 10500),
                                 label(QStringLiteral("lblTotais"), dryRunTotals(verdicts), 60, 120, 10400, 240, bold)});
    r.pageFooter = numberedPageFooter(QStringLiteral("RodapePagina"));

    // One in-memory row per verdict; setValue by index works because dryRunCells returns its cells
    // in the order of fields.
    Recordset rows;
    rows.openInMemory(fields);
    for (const ImportVerdict& v : verdicts.lines) {
        rows.addNew();
        const QStringList cells = dryRunCells(v);
        for (int i = 0; i < int(cells.size()); ++i)
            rows.setValue(i, cells[i]);
        rows.update();
    }
    return layOutObservedReport(layout, rows, printed);
}

// The verdicts are moved in and kept for the dialog's life, so the Print handler below can still
// use them after construction.
DryRunWindow::DryRunWindow(ImportVerdicts verdicts, QString subject, QWidget* parent)
    : QDialog(parent), m_verdicts(std::move(verdicts)), m_subject(std::move(subject)), m_table(new QTableWidget(this))
{
    setObjectName(QStringLiteral("frmSimularImportacao"));
    setWindowTitle(kTitle + QStringLiteral(" - ") + m_subject);
    m_table->setColumnCount(int(headers().size()));
    m_table->setHorizontalHeaderLabels(headers());
    m_table->setRowCount(int(m_verdicts.lines.size()));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < int(m_verdicts.lines.size()); ++row) {
        const QStringList cells = dryRunCells(m_verdicts.lines[size_t(row)]);
        for (int column = 0; column < int(cells.size()); ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            // Column 0 (the line) and columns 3 to 6 (the four amounts) are right-aligned, as they
            // are in the report's columns.
            if (column == 0 || (column >= 3 && column <= 6))
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_table->setItem(row, column, item);
        }
    }
    m_table->resizeColumnsToContents();

    auto* totals = new QLabel(dryRunTotals(m_verdicts), this);
    totals->setObjectName(QStringLiteral("lblTotais"));
    auto* print = new QPushButton(QStringLiteral("&Imprimir"), this);
    print->setObjectName(QStringLiteral("cmdImprimir"));
    auto* close = new QPushButton(QStringLiteral("&Fechar"), this);
    close->setObjectName(QStringLiteral("cmdFechar"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(totals, 1);
    buttons->addWidget(print);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addLayout(buttons);
    resize(900, 500);

    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // The report is rebuilt on every press. A QuotasError from laying it out is shown in a box and
    // kept from leaving the slot.
    connect(print, &QPushButton::clicked, this, [this] {
        try {
            showReportPreview(layOutDryRun(m_verdicts, m_subject), this);
        } catch (const QuotasError& e) {
            msgBox(e.message(), Buttons::Ok, Icon::Critical, kTitle);
        }
    });
}

}  // namespace quotas
