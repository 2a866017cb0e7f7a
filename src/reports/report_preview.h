#pragma once

#include "reports/report_document.h"

#include <QAbstractScrollArea>
#include <QDialog>

class QComboBox;
class QPrinter;
class QLabel;
class QSpinBox;

namespace quotas {

// The busy pointer over the application's windows while it lives: while a
// report's rows are read and its pages planned, or its pages printed.
class BusyPointer {
public:
    BusyPointer();
    ~BusyPointer();
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

// The pages of a report one under another, drawn as they come into sight:
// however many pages a report has, the first shows at once.
class ReportPageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class Fit {
        None,
        Width,
        Page
    };

    explicit ReportPageView(ReportDocument doc, QWidget* parent = nullptr);

    // The page at the top of the view, from 1.
    int currentPage() const;
    void showPage(int page);
    // Zoom in percent of the paper's real size on this screen.
    double zoom() const { return m_percent; }
    void setZoom(double percent);
    void setFit(Fit fit);
    Fit fit() const { return m_fit; }

signals:
    void currentPageChanged(int page);
    void zoomChanged(double percent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    double pixelsPerTwip() const;
    QSize pageSize() const;
    int pitch() const;
    void relayout();
    void applyFit();

    ReportDocument m_doc;
    double m_percent = 100;
    Fit m_fit = Fit::Page;
    int m_lastPage = 0;
};

// The modal print preview of a report: pages, zoom and the print dialog
// (which also prints to a PDF file). Printing many pages shows its progress,
// with Cancelar.
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit ReportPreview(ReportDocument doc, QWidget* parent = nullptr);

    int pageCount() const { return m_doc.pageCount(); }
    ReportPageView* view() const { return m_view; }

    // The pages asked for in the print dialog, to that printer; false when
    // the user cancelled. A failure is told in a box.
    bool print(QPrinter& printer);

private:
    void askAndPrint();
    void showZoom(double percent);

    ReportDocument m_doc;
    ReportPageView* m_view;
    QSpinBox* m_page;
    QComboBox* m_zoom;
};

}  // namespace quotas
