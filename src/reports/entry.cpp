/*
 * Entry points that run the debt listing, the debt letters, the member's statement and the month's
 * summary, each as a modal preview or written to a PDF file, and the summary also as CSV. The two
 * debt reports are Report objects held in shared() slots and reused from call to call. Each debt
 * run goes through withReportsConnection, which prepares the reports connection and keeps a
 * ClosesResultSet over Dividas for as long as the run lasts. debtsLeftOut() holds the accounts
 * skipped by the thread's last debt report, so it is read only after run() or writePdf() has
 * returned.
 */
#include "reports/entry.h"

#include "common/shared_objects.h"
#include "platform/errors.h"
#include "platform/message_boxes.h"
#include "reports/debt_letters.h"
#include "reports/debt_listing.h"
#include "reports/debts.h"
#include "reports/frm_resumo_mes.h"
#include "reports/month_summary.h"
#include "reports/report_painter.h"
#include "reports/prints_connection.h"
#include "reports/report.h"
#include "reports/report_preview.h"
#include "reports/spreadsheet_csv.h"

#include <QApplication>

namespace quotas {

namespace {

Report& debtListing()
{
    return heldReport(shared().prtListagemDividas, debtListingLayout);
}

Report& debtLetters()
{
    const auto layout = [] { return debtLettersLayout(readLetterhead()); };
    // Taken before heldReport, which fills an empty slot. Only a report that already existed needs
    // its layout rebuilt, because a new one has just been laid out with a freshly read letterhead.
    const bool existed = !shared().prtCartasDividas.isNull();
    Report& letters = heldReport(shared().prtCartasDividas, layout);
    // The letterhead file may have been edited since the last letters.
    if (existed)
        letters.setLayout(layout());
    return letters;
}

template <typename Show>
auto withReportsConnection(Show&& show)
{
    // The guard is made after the connection is prepared and lasts until show returns or throws.
    // Whatever show returns passes straight back, which is how a PDF page count reaches the
    // caller.
    DataEnvironment& data = Data();
    prepareReportsConnection(data);
    ClosesResultSet closing(data.Dividas);
    return show();
}

// The accounts a debt report left out, told before its pages are shown.
void tellLeftOut(const QString& report, const QString& title)
{
    const QList<UnreadableTotal>& leftOut = debtsLeftOut();
    // When nothing was left out, no box appears and the preview follows at once.
    if (leftOut.isEmpty())
        return;
    QStringList text{QStringLiteral("%1 deixa de fora as contas cujos acumulados não se conseguem ler:").arg(report)};
    for (const QString& line : describe(leftOut))
        text << QStringLiteral("  ") + line;
    text << QStringLiteral("Corrija esses valores; a Manutenção de Dados refaz os acumulados a partir dos movimentos.");
    msgBox(text.join(u'\n'), Buttons::Ok, Icon::Exclamation, title);
}

void showDebts(Report& report, const QString& what, const QString& title)
{
    withReportsConnection([&] {
        // The busy pointer lives only inside this lambda, so it is gone before the left-out box
        // and the preview, both of which wait on the user.
        const ReportDocument doc = [&] {
            const BusyPointer busy;
            return report.run();
        }();
        tellLeftOut(what, title);
        showReportPreview(doc);
    });
}

int writeDebtsPdf(Report& report, const QString& path, QStringList* leftOut)
{
    return withReportsConnection([&] {
        const int pages = report.writePdf(path);
        // leftOut may be null. The lines are taken after writePdf because the left-out list is the
        // one that this run filled.
        if (leftOut)
            *leftOut = describe(debtsLeftOut());
        return pages;
    });
}

}  // namespace

void showDebtListing()
{
    showDebts(debtListing(), QStringLiteral("A listagem"), QStringLiteral("Listagem de Dívidas"));
}

void showDebtLetters()
{
    showDebts(debtLetters(), QStringLiteral("A emissão das cartas"), QStringLiteral("Cartas de Dívidas"));
}

int writeDebtListingPdf(const QString& path, QStringList* leftOut)
{
    return writeDebtsPdf(debtListing(), path, leftOut);
}

int writeDebtLettersPdf(const QString& path, QStringList* leftOut)
{
    return writeDebtsPdf(debtLetters(), path, leftOut);
}

namespace {

MemberStatement statementOf(const StatementRequest& request)
{
    DataEnvironment& data = Data();
    prepareReportsConnection(data);
    return readMemberStatement(data.SqlServer_Prints, request);
}

MonthSummary summaryOf(int year, int month)
{
    DataEnvironment& data = Data();
    prepareReportsConnection(data);
    return readMonthSummary(data.SqlServer_Prints, year, month);
}

}  // namespace

void showMemberStatement(const StatementRequest& request)
{
    // The statement and the month summary take no Dividas guard. They read through
    // SqlServer_Prints and lay out rows of their own.
    const ReportDocument doc = [&] {
        const BusyPointer busy;
        return layOutMemberStatement(statementOf(request), readLetterhead());
    }();
    showReportPreview(doc);
}

int writeMemberStatementPdf(const StatementRequest& request, const QString& path)
{
    const ReportDocument doc = layOutMemberStatement(statementOf(request), readLetterhead());
    // A failed write gives 0 pages instead of the document's page count.
    return writeReportPdf(doc, path) ? doc.pageCount() : 0;
}

void showMonthSummaryDialog()
{
    frmResumoMes dialog(QDate::currentDate(), QApplication::activeWindow());
    dialog.exec();
}

void showMonthSummary(int year, int month)
{
    const ReportDocument doc = [&] {
        const BusyPointer busy;
        return layOutMonthSummary(summaryOf(year, month));
    }();
    showReportPreview(doc);
}

int writeMonthSummaryPdf(int year, int month, const QString& path)
{
    const ReportDocument doc = layOutMonthSummary(summaryOf(year, month));
    return writeReportPdf(doc, path) ? doc.pageCount() : 0;
}

void writeMonthSummaryCsv(int year, int month, const QString& path)
{
    writeWholeFile(path, monthSummaryCsv(summaryOf(year, month)));
}

}  // namespace quotas
