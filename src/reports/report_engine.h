#pragma once

#include "reports/report_document.h"

#include <QDate>
#include <memory>

namespace quotas {

class Recordset;

// Lays a report out on A4 pages. It reads every row of rows once, from the
// first: the texts of the fields, through their formats, and the count and
// sum functions, which cover all rows (sums kept in whole cents). It then
// places the bands: the report header once at the top of page 1, the page
// header at the top and the page footer at the bottom of every page, one
// detail per row (a detail that does not fit above the page footer starts
// the next page, and nothing follows a band marked pageBreakAfter on its
// page), the report footer once after the last detail. A field in the
// report header, a detail or the report footer whose text takes more lines
// than its box holds grows to hold them, and its band and whatever stands
// below the field in it grow as much, as report bands that can grow do.
// The items of a page are placed when the page is asked for, now that
// "%P" can know the page count.
//
// Fields name columns of rows (a missing column is a QuotasError); outside
// the detail a field shows the row about to print, if any. printed is the
// date "%D" shows.
ReportDocument layOutReport(const std::shared_ptr<const ReportLayout>& layout, Recordset& rows,
                            const QDate& printed = QDate::currentDate());

}  // namespace quotas
