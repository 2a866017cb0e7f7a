#pragma once

#include "reports/report_layout.h"

#include <QDate>
#include <QRect>
#include <QString>
#include <memory>
#include <vector>

namespace quotas {

// One printed item on a laid-out page: what the drawing routine paints and
// what a test reads (text, position, font) without any display.
struct PlacedItem {
    const ReportItem* item = nullptr;  // kind, name, font, alignment, colours
    BandKind band = BandKind::Detail;
    QString text;  // labels, fields and functions; empty for lines and boxes
    QRect rect;    // twips from the paper's top-left corner; a field grown to hold its text
};

struct ReportPage {
    std::vector<PlacedItem> items;
};

// Where the bands of a report fall, page by page, and the texts they print:
// a page's items are placed only when that page is asked for, so that a
// preview of thousands of pages shows its first at once.
class ReportPages {
public:
    virtual ~ReportPages() = default;
    virtual int count() const = 0;
    virtual ReportPage page(int index) const = 0;
};

// The pages of one run of a report. It keeps its layout alive, since every
// placed item points into it; copies share the pages.
struct ReportDocument {
    std::shared_ptr<const ReportLayout> layout;
    QDate printed;
    int rows = 0;
    std::shared_ptr<const ReportPages> pages;

    int pageCount() const { return pages ? pages->count() : 0; }
    // Page index, from 0.
    ReportPage page(int index) const { return pages->page(index); }
};

}  // namespace quotas
