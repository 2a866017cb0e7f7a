/*
 * Paints a report's planned pages on any paged device (the preview's screen, a printer or a PDF
 * writer), with every position still in twips. paintReport opens a painter on the device and
 * scales it by the device's logical DPI over 1440 so that twips map to device units. It then hands
 * each wanted page to paintReportPage, which draws lines and boxes itself and sends every other
 * item kind to drawText. A ReportProgress is advanced after each page and can stop the loop.
 * writeReportPdf runs the same path into a QSaveFile, so the file is replaced only after a
 * complete run.
 */
#include "reports/report_painter.h"

#include "platform/errors.h"
#include "reports/report_progress.h"
#include "reports/report_text.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

namespace quotas {

namespace {

// A hairline of the old reports: one screen pixel at 96 DPI.
constexpr double kLineWidth = 15.0;

// Draws a placed item's text from the top of its box, wrapped by reportLines to the box's width,
// one line under another; empty text draws nothing.
void drawText(QPainter& painter, const PlacedItem& placed)
{
    if (placed.text.isEmpty())
        return;
    const ReportItem& item = *placed.item;
    const PreparedFont& prepared = preparedFont(item.font);
    painter.setFont(prepared.font);
    const QRectF box(placed.rect);
    const QStringList lines = reportLines(item.font, placed.text, placed.rect.width());
    // A text wider than its box is drawn on as many lines as it takes; a
    // field's box has grown to hold them, a label's keeps what fits.
    const bool clipped = reportLinesHeight(item.font, int(lines.size())) > placed.rect.height() && lines.size() > 1;
    // Only several lines that overflow are clipped, so a single line is drawn whole even when its
    // font is taller than the box; save and restore keep the clip from reaching later items.
    if (clipped) {
        painter.save();
        painter.setClipRect(box, Qt::IntersectClip);
    }
    // The first baseline sits one ascent below the box's top, so the tallest glyphs touch the top
    // edge; each further line is one lineSpacing lower.
    double baseline = box.top() + prepared.metrics.ascent();
    for (const QString& line : lines) {
        double x = box.left();
        if (item.align != Align::Left) {
            const double width = prepared.metrics.horizontalAdvance(line);
            // Example: a 600-twip line in a 2000-twip box starting at 100 starts at 1500 when
            // right-aligned and at 800 when centred; a line wider than its box gets a negative
            // offset and runs out to the left.
            x += item.align == Align::Center ? (box.width() - width) / 2.0 : box.width() - width;
        }
        painter.drawText(QPointF(x, baseline), line);
        baseline += prepared.metrics.lineSpacing();
    }
    if (clipped)
        painter.restore();
}

}  // namespace

void paintReportPage(QPainter& painter, const ReportPage& page)
{
    const QPen textPen(Qt::black);
    for (const PlacedItem& placed : page.items) {
        const ReportItem& item = *placed.item;
        switch (item.kind) {
        case ItemKind::Line:
            // The pen's width is in the painter's scaled units, so it is 15 twips on every device;
            // a line lies along the top of its box.
            painter.setPen(QPen(item.lineColor, kLineWidth));
            painter.drawLine(QPointF(placed.rect.left(), placed.rect.top()),
                             QPointF(placed.rect.left() + placed.rect.width(), placed.rect.top()));
            break;
        case ItemKind::Box:
            painter.setPen(QPen(item.lineColor, kLineWidth));
            painter.setBrush(item.fillColor);
            painter.drawRect(QRectF(placed.rect));
            // The brush is cleared so that nothing painted after a box with this painter picks up
            // its fill.
            painter.setBrush(Qt::NoBrush);
            break;
        default:
            // Text is always black, whatever colours the item holds.
            painter.setPen(textPen);
            drawText(painter, placed);
            break;
        }
    }
}

void setUpReportDevice(QPagedPaintDevice& device)
{
    // Zero margins put the device's origin at the paper's corner; the layout engine places the
    // margins itself through PaperSetup.
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                     QPageLayout::Millimeter));
}

void setUpReportPrinter(QPrinter& printer, const ReportDocument& doc)
{
    // Full-page mode makes the printer's coordinates start at the paper's corner rather than at
    // its printable area.
    printer.setFullPage(true);
    setUpReportDevice(printer);
    printer.setDocName(doc.layout->title);
}

bool paintReport(const ReportDocument& doc, QPagedPaintDevice& device, const QPageRanges& ranges)
{
    QPainter painter;
    if (!painter.begin(&device))
        throw QuotasError(QStringLiteral("Não foi possível começar a imprimir \"%1\".").arg(doc.layout->title));
    painter.setRenderHint(QPainter::Antialiasing);
    // Example: the PDF writer at 1440 DPI gives a scale of 1; a 600 DPI printer gives about
    // 0.4167, so a 1440-twip width covers 600 device pixels.
    const double scale = double(device.logicalDpiX()) / PaperSetup::kTwipsPerInch;
    int wanted = 0;
    // Ranges number pages from 1; empty ranges mean every page. The count is the progress
    // display's total.
    for (int p = 0; p < doc.pageCount(); ++p)
        wanted += ranges.isEmpty() || ranges.contains(p + 1) ? 1 : 0;
    ReportProgress progress(doc.layout->title, QStringLiteral("A imprimir as páginas, aguarde alguns momentos . . ."), wanted);
    bool first = true;
    for (int p = 0; p < doc.pageCount(); ++p) {
        if (!ranges.isEmpty() && !ranges.contains(p + 1))
            continue;
        // The device starts with one page open, so newPage is called only between painted pages;
        // the painter is ended before throwing.
        if (!first && !device.newPage()) {
            painter.end();
            throw QuotasError(QStringLiteral("Não foi possível passar à página %1 de \"%2\".").arg(p + 1).arg(doc.layout->title));
        }
        first = false;
        // The scale sits inside save and restore so that it does not compound from one page to the
        // next.
        painter.save();
        painter.scale(scale, scale);
        paintReportPage(painter, doc.page(p));
        painter.restore();
        // On cancel the pages already painted stay on the device; the caller decides what becomes
        // of them.
        if (!progress.advance()) {
            painter.end();
            return false;
        }
    }
    painter.end();
    return true;
}

bool writeReportPdf(const ReportDocument& doc, const QString& path)
{
    // QSaveFile writes elsewhere and replaces the file at path only on commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw QuotasError(QStringLiteral("Não foi possível escrever o ficheiro \"%1\": %2").arg(path, file.errorString()));
    {
        QPdfWriter writer(&file);
        // At 1440 DPI one device unit is one twip.
        writer.setResolution(PaperSetup::kTwipsPerInch);
        writer.setTitle(doc.layout->title);
        writer.setCreator(QStringLiteral("Quotas"));
        setUpReportDevice(writer);
        if (!paintReport(doc, writer)) {
            // Cancelling the write leaves any existing file at path as it was.
            file.cancelWriting();
            return false;
        }
    }
    if (!file.commit())
        throw QuotasError(QStringLiteral("Não foi possível escrever o ficheiro \"%1\": %2").arg(path, file.errorString()));
    return true;
}

}  // namespace quotas
