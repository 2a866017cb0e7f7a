/*
 * Print preview of a report. ReportPageView stacks the pages in one scrolling column, each one
 * pitch (page height plus gap) below the last, and paints only the pages that meet the exposed
 * area, using the same paintReportPage as printing. Zoom is a percent of real paper size on this
 * screen; a fit mode recomputes it on every resize, and any explicit zoom drops the fit.
 * ReportPreview puts the view under a toolbar whose page box and zoom box follow the view's
 * signals with their own signals blocked, so they never feed back into it. Printing goes through
 * QPrintDialog and paintReport under a busy pointer.
 */
#include "reports/report_preview.h"

#include "platform/errors.h"
#include "platform/message_boxes.h"
#include "reports/report_painter.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

namespace quotas {

namespace {

// Room around each page, in screen pixels.
constexpr int kGap = 12;
// The bounds hold for every zoom: typed, wheel, buttons and fits.
constexpr double kMinZoom = 10;
constexpr double kMaxZoom = 400;
// The zoom box's presets, not its limits: any value between the bounds can be typed.
const double kZoomSteps[] = {25, 50, 75, 100, 125, 150, 200, 300, 400};

// Takes the desktop theme's icon and, when the theme has none, the image of that name at the
// resource path.
QIcon icon(const char* theme, const char* image)
{
    return QIcon::fromTheme(QLatin1String(theme),
                            QIcon(QStringLiteral(":/qt-project.org/dialogs/qprintpreviewdialog/images/%1-24.png")
                                      .arg(QLatin1String(image))));
}

// Uses a Portuguese decimal comma, with a decimal only when the value is fractional: 125 gives
// "125%", 62.5 gives "62,5%".
QString percentText(double percent)
{
    return QLocale(QLocale::Portuguese, QLocale::Portugal).toString(percent, 'f', percent == std::round(percent) ? 0 : 1)
           + u'%';
}

}  // namespace

// Override cursors stack in Qt, so nested BusyPointers balance, each destructor undoing its own
// constructor.
BusyPointer::BusyPointer()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyPointer::~BusyPointer()
{
    QApplication::restoreOverrideCursor();
}

ReportPageView::ReportPageView(ReportDocument doc, QWidget* parent) : QAbstractScrollArea(parent), m_doc(std::move(doc))
{
    setObjectName(QStringLiteral("vista"));
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
    setFocusPolicy(Qt::StrongFocus);
}

// Example: at 100% on a 96 DPI screen, 96/1440 ≈ 0.0667 pixels per twip, so the 11906-twip A4
// width is about 794 pixels.
double ReportPageView::pixelsPerTwip() const
{
    return m_percent / 100.0 * logicalDpiX() / PaperSetup::kTwipsPerInch;
}

QSize ReportPageView::pageSize() const
{
    const double scale = pixelsPerTwip();
    // Each side is at least one pixel, so the paper is never empty at the smallest zoom.
    return {std::max(1, int(std::lround(PaperSetup::kWidth * scale))), std::max(1, int(std::lround(PaperSetup::kHeight * scale)))};
}

int ReportPageView::pitch() const
{
    return pageSize().height() + kGap;
}

int ReportPageView::currentPage() const
{
    if (m_doc.pageCount() == 0)
        return 0;
    // The page that holds the upper third of the view.
    const int y = verticalScrollBar()->value() + viewport()->height() / 3;
    // Example: with pitch 1135, scroll value 2000 and a 600-pixel viewport, y is 2200 and 2200 /
    // 1135 = 1, so page 2.
    return std::clamp(y / pitch() + 1, 1, m_doc.pageCount());
}

void ReportPageView::showPage(int page)
{
    // Out-of-range pages are clamped; the page's top gap lands at the view's top edge.
    page = std::clamp(page, 1, std::max(1, m_doc.pageCount()));
    verticalScrollBar()->setValue((page - 1) * pitch());
}

void ReportPageView::setZoom(double percent)
{
    // The fit is dropped even when the clamped zoom equals the current one and nothing else
    // changes.
    m_fit = Fit::None;
    percent = std::clamp(percent, kMinZoom, kMaxZoom);
    if (percent == m_percent)
        return;
    // The page is taken before the zoom changes, since currentPage depends on the pitch the new
    // zoom alters.
    const int page = currentPage();
    m_percent = percent;
    relayout();
    showPage(page);
    emit zoomChanged(m_percent);
}

void ReportPageView::setFit(Fit fit)
{
    m_fit = fit;
    applyFit();
}

void ReportPageView::applyFit()
{
    if (m_fit == Fit::None)
        return;
    // Pixels per twip at 1% zoom. Example at 96 DPI with an 818-pixel-wide viewport: (818 − 24) /
    // (11906 × 0.000667) ≈ 100% by width.
    const double perCent = logicalDpiX() / double(PaperSetup::kTwipsPerInch) / 100.0;
    const double byWidth = (viewport()->width() - 2 * kGap) / (PaperSetup::kWidth * perCent);
    const double byHeight = (viewport()->height() - 2 * kGap) / (PaperSetup::kHeight * perCent);
    // Whole-page fit takes the smaller of the two, so the paper fits both ways.
    const double percent = std::clamp(m_fit == Fit::Width ? byWidth : std::min(byWidth, byHeight), kMinZoom, kMaxZoom);
    const int page = currentPage();
    m_percent = percent;
    relayout();
    showPage(page);
    // Emitted even when the percent is unchanged, which keeps the zoom box's text in step.
    emit zoomChanged(m_percent);
}

void ReportPageView::relayout()
{
    const QSize page = pageSize();
    // 64-bit because the page count times the pitch can pass the int range for long reports at
    // high zoom; the range is clamped to INT_MAX.
    const qint64 height = qint64(m_doc.pageCount()) * pitch() + kGap;
    verticalScrollBar()->setRange(0, int(std::clamp<qint64>(height - viewport()->height(), 0, INT_MAX)));
    verticalScrollBar()->setPageStep(viewport()->height());
    // The horizontal range stays 0 until the paper and its gaps are wider than the viewport.
    horizontalScrollBar()->setRange(0, std::max(0, page.width() + 2 * kGap - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    viewport()->update();
}

void ReportPageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (m_fit != Fit::None)
        applyFit();
    else
        relayout();
}

void ReportPageView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // Ctrl with the wheel multiplies by 1.25 or 0.8, so one step in and one out give back the
        // same zoom; it drops any fit.
        setZoom(m_percent * (event->angleDelta().y() > 0 ? 1.25 : 0.8));
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

// The offsets are ignored: paintEvent places every page from the scroll bars' values, so the whole
// viewport is repainted.
void ReportPageView::scrollContentsBy(int, int)
{
    viewport()->update();
    if (const int page = currentPage(); page != m_lastPage) {
        m_lastPage = page;
        emit currentPageChanged(page);
    }
}

void ReportPageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QSize page = pageSize();
    // The paper is centred when narrower than the viewport, else kept kGap from the left edge and
    // moved by the horizontal scroll.
    const int left = std::max(kGap, (viewport()->width() - page.width()) / 2) - horizontalScrollBar()->value();
    const int top = verticalScrollBar()->value();
    // Only pages that meet the exposed rectangle are drawn; with no pages, last is −1 and the loop
    // paints nothing.
    const int first = std::max(0, (top + event->rect().top() - kGap) / pitch());
    const int last = std::min(m_doc.pageCount() - 1, (top + event->rect().bottom()) / pitch());
    const double scale = pixelsPerTwip();
    for (int p = first; p <= last; ++p) {
        const QRect paper(left, kGap + p * pitch() - top, page.width(), page.height());
        // The shadow is filled first, 3 pixels down and right, so the paper covers all of it but
        // the right and bottom edges.
        painter.fillRect(paper.translated(3, 3), palette().color(QPalette::Shadow));
        painter.fillRect(paper, Qt::white);
        painter.save();
        // Clipping keeps any item placed beyond the paper from drawing on the background.
        painter.setClipRect(paper);
        painter.translate(paper.topLeft());
        painter.scale(scale, scale);
        paintReportPage(painter, m_doc.page(p));
        painter.restore();
    }
    // Also checked on paint, so the page box learns the first page before any scrolling happens.
    if (const int current = currentPage(); current != m_lastPage) {
        m_lastPage = current;
        emit currentPageChanged(current);
    }
}

// Members are built in declaration order, so m_doc exists before the view is given its own
// ReportDocument from it.
ReportPreview::ReportPreview(ReportDocument doc, QWidget* parent)
    : QDialog(parent), m_doc(std::move(doc)), m_view(new ReportPageView(m_doc, this)), m_page(new QSpinBox(this)),
      m_zoom(new QComboBox(this))
{
    setObjectName(QStringLiteral("previsualizacao"));
    setWindowTitle(m_doc.layout->title);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("barra"));
    // Adds a toolbar action whose tooltip shows its shortcut in native text when it has one; slots
    // run with the dialog as context.
    const auto add = [&](const QString& text, const QIcon& image, const QKeySequence& key, auto&& slot) {
        QAction* a = bar->addAction(image, text);
        a->setShortcut(key);
        a->setToolTip(key.isEmpty() ? text : QStringLiteral("%1 (%2)").arg(text, key.toString(QKeySequence::NativeText)));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // The two ways of fitting the page stay pressed while they hold.
    auto* fits = new QActionGroup(this);
    for (QAction* fit : {add(QStringLiteral("Ajustar à largura"), icon("zoom-fit-width", "zoom-fit-width"), QKeySequence(),
                             [this] { m_view->setFit(ReportPageView::Fit::Width); }),
                         add(QStringLiteral("Página inteira"), icon("zoom-fit-best", "zoom-fit-page"), QKeySequence(),
                             [this] { m_view->setFit(ReportPageView::Fit::Page); })}) {
        fit->setCheckable(true);
        fits->addAction(fit);
    }
    // ExclusiveOptional lets both fit actions be unchecked while a manual zoom holds.
    fits->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // The last action, whole page, starts checked to match the view's initial Fit::Page.
    fits->actions().constLast()->setChecked(true);
    // Any zoom change that leaves the view without a fit unchecks the pressed fit action.
    connect(m_view, &ReportPageView::zoomChanged, fits, [this, fits] {
        if (m_view->fit() == ReportPageView::Fit::None && fits->checkedAction())
            fits->checkedAction()->setChecked(false);
    });
    m_zoom->setObjectName(QStringLiteral("zoom"));
    m_zoom->setEditable(true);
    // Typed percents are applied, never added to the presets.
    m_zoom->setInsertPolicy(QComboBox::NoInsert);
    for (const double step : kZoomSteps)
        m_zoom->addItem(percentText(step), step);
    m_zoom->setToolTip(QStringLiteral("Ampliação"));
    m_zoom->setMinimumContentsLength(6);
    bar->addWidget(m_zoom);
    add(QStringLiteral("Reduzir"), icon("zoom-out", "zoom-out"), QKeySequence::ZoomOut, [this] {
        m_view->setZoom(m_view->zoom() / 1.25);
    });
    add(QStringLiteral("Ampliar"), icon("zoom-in", "zoom-in"), QKeySequence::ZoomIn, [this] {
        m_view->setZoom(m_view->zoom() * 1.25);
    });
    bar->addSeparator();
    add(QStringLiteral("Primeira página"), icon("go-first", "go-first"), QKeySequence(Qt::CTRL | Qt::Key_Home),
        [this] { m_view->showPage(1); });
    add(QStringLiteral("Página anterior"), icon("go-previous", "go-previous"), QKeySequence(Qt::Key_PageUp),
        [this] { m_view->showPage(m_view->currentPage() - 1); });
    m_page->setObjectName(QStringLiteral("pagina"));
    m_page->setRange(1, std::max(1, m_doc.pageCount()));
    m_page->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_page->setAlignment(Qt::AlignRight);
    // Without tracking, valueChanged comes only on Enter or focus loss, so typing "12" does not
    // jump to page 1 first.
    m_page->setKeyboardTracking(false);
    m_page->setToolTip(QStringLiteral("Página"));
    bar->addWidget(m_page);
    auto* pages = new QLabel(QStringLiteral(" / %1 ").arg(m_doc.pageCount()), this);
    pages->setObjectName(QStringLiteral("paginas"));
    bar->addWidget(pages);
    add(QStringLiteral("Página seguinte"), icon("go-next", "go-next"), QKeySequence(Qt::Key_PageDown),
        [this] { m_view->showPage(m_view->currentPage() + 1); });
    add(QStringLiteral("Última página"), icon("go-last", "go-last"), QKeySequence(Qt::CTRL | Qt::Key_End),
        [this] { m_view->showPage(m_doc.pageCount()); });
    bar->addSeparator();
    add(QStringLiteral("Imprimir"), icon("document-print", "printer"), QKeySequence::Print, &ReportPreview::askAndPrint);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_view, 1);

    // The blocker stops the spin box's valueChanged from calling showPage, which would snap the
    // scroll to the page's top.
    connect(m_view, &ReportPageView::currentPageChanged, m_page, [this](int page) {
        const QSignalBlocker quiet(m_page);
        m_page->setValue(page);
    });
    connect(m_page, &QSpinBox::valueChanged, m_view, &ReportPageView::showPage);
    connect(m_view, &ReportPageView::zoomChanged, this, &ReportPreview::showZoom);
    // activated comes only from the user's choice; the preset's percent is the item data.
    connect(m_zoom, &QComboBox::activated, m_view, [this](int index) { m_view->setZoom(m_zoom->itemData(index).toDouble()); });
    connect(m_zoom->lineEdit(), &QLineEdit::editingFinished, m_view, [this] {
        bool ok = false;
        // Accepts "150", "150%" or "62,5 %" with a Portuguese comma; unreadable text puts back the
        // current zoom.
        const double percent = QLocale(QLocale::Portuguese, QLocale::Portugal).toDouble(m_zoom->currentText().remove(u'%').trimmed(), &ok);
        if (ok)
            m_view->setZoom(percent);
        else
            showZoom(m_view->zoom());
    });
    m_view->setFocus();
}

void ReportPreview::showZoom(double percent)
{
    const QSignalBlocker quiet(m_zoom);
    // Rounded to one decimal: 99.96 shows as "100%".
    m_zoom->setEditText(percentText(std::round(percent * 10) / 10));
}

void ReportPreview::askAndPrint()
{
    // Set up before the dialog so it opens on A4 with the report's title as the document name.
    QPrinter printer(QPrinter::HighResolution);
    setUpReportPrinter(printer, m_doc);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Imprimir \"%1\"").arg(m_doc.layout->title));
    // The dialog's page range runs from 1 to the page count, at least 1 for an empty report.
    dialog.setMinMax(1, std::max(1, m_doc.pageCount()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    print(printer);
}

// The busy pointer lives in an inner scope so it is gone before the failure box shows; on cancel
// the job is aborted rather than sent.
bool ReportPreview::print(QPrinter& printer)
{
    QString failure;
    {
        const BusyPointer busy;
        try {
            if (paintReport(m_doc, printer, printer.pageRanges()))
                return true;
            printer.abort();
            return false;
        } catch (const QuotasError& e) {
            failure = e.message();
        }
    }
    msgBox(failure, Buttons::Ok, Icon::Critical, m_doc.layout->title);
    return false;
}

}  // namespace quotas
