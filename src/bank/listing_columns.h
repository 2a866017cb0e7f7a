#pragma once

#include "reports/letterhead.h"
#include "reports/report_document.h"
#include "reports/report_layout.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <memory>
#include <vector>

namespace quotas {

// One column of a bank listing: the field it prints, where and how.
struct ListingColumn {
    const char* field;
    int left;
    int width;
    Align align = Align::Left;
};

// The page header (captions on a grey bar), the detail (one field per
// column) and the numbered page footer of a listing of columns, the
// captions in the columns' order. Returns the fields, for the rows the
// listing prints.
QStringList layOutColumns(ReportLayout& layout, const std::vector<ListingColumn>& columns, const QStringList& captions);

// The top of a listing's first page: the union's name and address from the
// letterhead, then the title; what the listing says of itself goes below,
// from 1200 twips down.
std::vector<ReportItem> listingHeading(const Letterhead& letterhead, const QString& title);

// The pages of a listing: one detail line per row of cells, in the order of
// fields.
ReportDocument layOutListing(const std::shared_ptr<const ReportLayout>& layout, const QStringList& fields,
                             const QList<QStringList>& rows, const QDate& printed);

}  // namespace quotas
