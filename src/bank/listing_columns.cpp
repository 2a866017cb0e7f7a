/*
 * Builds the parts of a bank listing's report. layOutColumns fills a layout's page header, detail
 * band and footer from a list of columns and returns their field names. listingHeading gives the
 * heading items for the first page. layOutListing loads rows of text into an in-memory recordset
 * under those field names and lays it out. The fields that layOutColumns returns are the ones
 * layOutListing expects, in the same order.
 */
#include "bank/listing_columns.h"

#include "platform/recordset.h"
#include "reports/report.h"

namespace quotas {

QStringList layOutColumns(ReportLayout& layout, const std::vector<ListingColumn>& columns, const QStringList& captions)
{
    const ReportFont bold = arial(8.25, true);
    std::vector<ReportItem> head = {box(QStringLiteral("shpCabecalho"), 15, 30, 10515, 345, QColor(192, 192, 192), QColor(64, 64, 64))};
    std::vector<ReportItem> detail;
    QStringList fields;
    for (size_t i = 0; i < columns.size(); ++i) {
        const ListingColumn& c = columns[i];
        const QString name = QLatin1String(c.field);
        fields << name;
        // Each column gets a caption label and a detail field, both named after the field. A
        // column without a caption gets an empty label, because QStringList::value returns an
        // empty string past the end of the list.
        head.push_back(label(QStringLiteral("lbl") + name, captions.value(qsizetype(i)), c.left, 75, c.width, 240, bold, c.align));
        detail.push_back(field(QStringLiteral("txt") + name, name, c.left, 30, c.width, 240, arial(), c.align));
    }
    layout.pageHeader = reportBand(QStringLiteral("CabecalhoPagina"), 428, std::move(head));
    layout.detail = reportBand(QStringLiteral("Detalhe"), 300, std::move(detail));
    layout.pageFooter = numberedPageFooter(QStringLiteral("RodapePagina"));
    return fields;
}

std::vector<ReportItem> listingHeading(const Letterhead& letterhead, const QString& title)
{
    return {label(QStringLiteral("lblSindicato"), letterhead.name, 30, 75, 10485, 300, arial(11.25, true), Align::Center),
            label(QStringLiteral("lblMoradaSindicato"), letterhead.address, 15, 360, 10485, 330, arial(9.75), Align::Center),
            label(QStringLiteral("lblTitulo"), title, 90, 780, 10470, 300, timesNewRoman(12, true), Align::Center)};
}

ReportDocument layOutListing(const std::shared_ptr<const ReportLayout>& layout, const QStringList& fields,
                             const QList<QStringList>& rows, const QDate& printed)
{
    Recordset lines;
    lines.openInMemory(fields);
    for (const QStringList& cells : rows) {
        lines.addNew();
        for (int i = 0; i < int(cells.size()); ++i)
            lines.setValue(i, cells[i]);
        lines.update();
    }
    return layOutObservedReport(layout, lines, printed);
}

}  // namespace quotas
