/*
 * Runs a report's named command, lays the rows out as pages and passes the document to an optional
 * per-thread observer before it is previewed or written to PDF. The layout is held in a shared
 * pointer, so documents already produced keep their layout alive after setLayout replaces it.
 */
#include "reports/report.h"

#include "common/shared_objects.h"
#include "platform/errors.h"
#include "reports/report_engine.h"
#include "reports/report_painter.h"

#include "reports/report_preview.h"

#include <QApplication>
#include <QScreen>

namespace quotas {

namespace {

std::function<void(const ReportDocument&)>& observer()
{
    // Each thread has its own observer, so setting it on one thread leaves the others unchanged.
    thread_local std::function<void(const ReportDocument&)> o;
    return o;
}

}  // namespace

Report::Report(ReportLayout layout, QObject* parent)
    : QObject(parent), m_layout(std::make_shared<const ReportLayout>(std::move(layout)))
{
    setObjectName(m_layout->name);
}

void Report::setLayout(ReportLayout layout)
{
    m_layout = std::make_shared<const ReportLayout>(std::move(layout));
}

void Report::setObserver(std::function<void(const ReportDocument&)> o)
{
    observer() = std::move(o);
}

ReportDocument Report::run(const QDate& printed)
{
    Recordset& read = Data().command(m_layout->command).execute();
    // When the layout supplies a rows function, its recordset replaces the command's result as the
    // source of rows.
    return layOutObservedReport(m_layout, m_layout->rows ? m_layout->rows(read) : read, printed);
}

void Report::showPreview(QWidget* parent)
{
    showReportPreview(run(), parent);
}

ReportDocument layOutObservedReport(const std::shared_ptr<const ReportLayout>& layout, Recordset& rows, const QDate& printed)
{
    ReportDocument doc = layOutReport(layout, rows, printed);
    if (observer())
        observer()(doc);
    return doc;
}

void showReportPreview(const ReportDocument& doc, QWidget* parent)
{
    if (!parent)
        parent = QApplication::activeWindow();
    ReportPreview preview(doc, parent);
    preview.setWindowModality(Qt::ApplicationModal);
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Width is capped at 1000 pixels and height takes nine tenths of the available area: on
        // 1920 by 1040 that gives 1000 by 936.
        preview.resize(qMin(1000, area.width()), area.height() * 9 / 10);
    }
    preview.exec();
}

int Report::writePdf(const QString& path)
{
    const ReportDocument doc = run();
    return writeReportPdf(doc, path) ? doc.pageCount() : 0;
}

Report& heldReport(QPointer<QObject>& slot, const std::function<ReportLayout()>& layout)
{
    if (!slot)
        slot = new Report(layout());
    return *qobject_cast<Report*>(slot.data());
}

}  // namespace quotas
