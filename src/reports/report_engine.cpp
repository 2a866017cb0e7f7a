/*
 * Lays out report pages in two passes. The LaidOutPages constructor resolves each field, count and
 * sum item to a column. It then reads every row once into a flat table of formatted texts and
 * aggregate totals, and paginate records only where each band lands on each page. page() later
 * turns one page's placements into positioned items with their texts, measuring growth again for
 * placements marked as grown, so a page costs work only when it is asked for. layOutReport wraps
 * the result in a ReportDocument.
 */
#include "reports/report_engine.h"

#include "common/money.h"
#include "common/stored_value.h"
#include "platform/errors.h"
#include "platform/recordset.h"
#include "reports/report_format.h"
#include "reports/report_text.h"

#include <QHash>
#include <cmath>

namespace quotas {

namespace {

// The order in which items are resolved, which fixes each field's slot within a row of m_texts.
constexpr BandKind kBands[] = {BandKind::ReportHeader, BandKind::PageHeader, BandKind::Detail, BandKind::PageFooter,
                               BandKind::ReportFooter};

// A band on a page: where it starts, the row its fields show, and how much
// taller than drawn its fields made it.
struct Placement {
    BandKind band;
    int top;
    int row;
    // Extra height, in twips, that the band took because a field needed more lines; 0 when nothing
    // grew.
    int grown;
};

// How one printing of a band grows: each item's height and how far it moves
// down. Empty when nothing grows, which is nearly always.
struct Growth {
    int band = 0;
    std::vector<int> heights;
    std::vector<int> shifts;
};

bool canGrow(BandKind kind)
{
    // Page headers and footers keep their drawn height, so their fields never grow.
    return kind == BandKind::ReportHeader || kind == BandKind::Detail || kind == BandKind::ReportFooter;
}

// Expands %p to the page number, %P to the page count, %D to the date and %% to a single percent.
// Any other code, and a percent at the very end, is copied as it stands. For "Página %p de %P" on
// page 2 of 5 the result is "Página 2 de 5".
QString substituteCodes(const QString& caption, int page, int pages, const QString& date)
{
    if (!caption.contains(u'%'))
        return caption;
    QString out;
    out.reserve(caption.size() + 16);
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption[i];
        if (c != u'%' || i + 1 == caption.size()) {
            out += c;
            continue;
        }
        const QChar code = caption[i + 1];
        if (code == u'p')
            out += QString::number(page);
        else if (code == u'P')
            out += QString::number(pages);
        else if (code == u'D')
            out += date;
        else if (code == u'%')
            out += u'%';
        else {
            // Keeps the percent and lets the next pass of the loop copy the following character as
            // plain text.
            out += c;
            continue;
        }
        ++i;
    }
    return out;
}

struct Aggregate {
    // Non-null values seen, whether or not they read as amounts.
    int count = 0;
    qint64 cents = 0;
};

class LaidOutPages final : public ReportPages {
public:
    LaidOutPages(std::shared_ptr<const ReportLayout> layout, Recordset& rows, const QDate& printed);

    int count() const override { return int(m_plan.size()); }
    int rows() const { return m_rows; }
    ReportPage page(int index) const override;

private:
    QString fieldText(const ReportItem& item, int row) const;
    Growth growth(BandKind kind, int row) const;
    void paginate();

    std::shared_ptr<const ReportLayout> m_layout;
    int m_rows = 0;
    QString m_date;
    // The fields' texts, row by row, a slot per field of the layout.
    QHash<const ReportItem*, int> m_slots;
    // Row-major: the text for row r and slot s is at r × fields + s, so with three fields, row 2,
    // slot 1 is index 7.
    std::vector<QString> m_texts;
    QHash<const ReportItem*, QString> m_functions;
    // One list of band placements per page, in the order the bands were placed.
    std::vector<std::vector<Placement>> m_plan;
};

LaidOutPages::LaidOutPages(std::shared_ptr<const ReportLayout> layoutPtr, Recordset& rows, const QDate& printed)
    : m_layout(std::move(layoutPtr)), m_rows(rows.recordCount()), m_date(longPortugueseDate(printed))
{
    const ReportLayout& layout = *m_layout;
    // Every column the layout names, resolved once.
    std::vector<std::pair<const ReportItem*, int>> fields;
    QHash<const ReportItem*, Aggregate> aggregates;
    std::vector<std::pair<const ReportItem*, int>> functions;
    for (const BandKind kind : kBands) {
        for (const ReportItem& item : layout.band(kind).items) {
            if (item.kind != ItemKind::Field && item.kind != ItemKind::Count && item.kind != ItemKind::Sum)
                continue;
            const int index = rows.fieldIndex(item.text);
            // A missing column stops the whole layout before any row is read.
            if (index < 0)
                throw QuotasError(QStringLiteral("O relatório \"%1\" usa o campo \"%2\", que o comando \"%3\" não tem.")
                                      .arg(layout.name, item.text, layout.command));
            if (item.kind == ItemKind::Field) {
                m_slots.insert(&item, int(fields.size()));
                fields.emplace_back(&item, index);
            } else {
                functions.emplace_back(&item, index);
                aggregates.insert(&item, {});
            }
        }
    }

    // One reading of the rows: the fields' texts and the functions, which
    // cover every row wherever they are printed.
    if (m_rows > 0 && (!fields.empty() || !functions.empty())) {
        m_texts.reserve(size_t(m_rows) * fields.size());
        int read = 0;
        // Rows are counted as they are visited, and that count replaces m_rows below, so the bound
        // used by fieldText and the detail loop matches the texts actually stored.
        for (rows.moveFirst(); !rows.eof(); rows.moveNext(), ++read) {
            for (const auto& [item, column] : fields)
                m_texts.push_back(formatReportValue(rows.value(column), item->format));
            for (const auto& [item, column] : functions) {
                const QVariant v = rows.value(column);
                if (v.isNull())
                    continue;
                Aggregate& a = aggregates[item];
                ++a.count;
                // A value that is not an amount (printed as such) adds nothing.
                const StoredNumber amount = readStoredAmount(v);
                if (amount.isNumber())
                    a.cents += std::llround(roundCents(amount.value) * 100.0);
            }
        }
        m_rows = read;
    }
    for (const auto& [item, column] : functions) {
        const Aggregate a = aggregates.value(item);
        m_functions.insert(item, item->kind == ItemKind::Count
                                     ? QString::number(a.count)
                                     : formatReportValue(double(a.cents) / 100.0,
                                                         item->format.isEmpty() ? QStringLiteral("0.00") : item->format));
    }
    paginate();
}

QString LaidOutPages::fieldText(const ReportItem& item, int row) const
{
    // The report footer is placed with row m_rows, so its fields, like any past the last row,
    // print empty.
    if (row >= m_rows)
        return QString();
    return m_texts[size_t(row) * size_t(m_slots.size()) + size_t(m_slots.value(&item))];
}

Growth LaidOutPages::growth(BandKind kind, int row) const
{
    Growth g;
    if (!canGrow(kind) || row >= m_rows)
        return g;
    const std::vector<ReportItem>& items = m_layout->band(kind).items;
    for (size_t i = 0; i < items.size(); ++i) {
        const ReportItem& item = items[i];
        if (item.kind != ItemKind::Field)
            continue;
        const QString text = fieldText(item, row);
        if (text.isEmpty())
            continue;
        const int lines = int(reportLines(item.font, text, item.width).size());
        // A text that fits on one line never grows its field, whatever the height of the box.
        const int needed = lines > 1 ? reportLinesHeight(item.font, lines) : 0;
        if (needed <= item.height)
            continue;
        // heights and shifts are filled only when the first field grows, so an empty Growth means
        // the band prints as drawn.
        if (g.heights.empty()) {
            for (const ReportItem& each : items)
                g.heights.push_back(each.height);
            g.shifts.assign(items.size(), 0);
        }
        g.heights[i] = needed;
        const int more = needed - item.height;
        g.band = std::max(g.band, more);
        // What starts below the field's drawn box moves down as far as it grew.
        for (size_t j = 0; j < items.size(); ++j) {
            // Example: a field at top 0 and height 240 that needs 480 grows by 240. An item at top
            // 300 then moves down 240, while one at top 100 stays where it is.
            if (j != i && items[j].top >= item.top + item.height)
                g.shifts[j] = std::max(g.shifts[j], more);
        }
    }
    return g;
}

void LaidOutPages::paginate()
{
    const ReportLayout& layout = *m_layout;
    // Every page footer starts here, at the same height on every page.
    const int footerTop = PaperSetup::kHeight - PaperSetup::kBottomMargin - layout.pageFooter.height;
    int y = 0;
    int next = 0;  // the next detail's row
    bool bodyOnPage = false;
    bool breakPending = false;

    const auto newPage = [&] {
        m_plan.emplace_back();
        y = PaperSetup::kTopMargin;
        bodyOnPage = false;
        breakPending = false;
        // Only the first page gets the report header, and since next is still 0 it shows the first
        // row's fields. It counts as body, so a first detail that overflows breaks to a new page.
        if (m_plan.size() == 1 && layout.reportHeader.height > 0) {
            const int grown = growth(BandKind::ReportHeader, next).band;
            m_plan.back().push_back({BandKind::ReportHeader, y, next, grown});
            y += layout.reportHeader.height + grown;
            bodyOnPage = true;
        }
        if (layout.pageHeader.height > 0) {
            m_plan.back().push_back({BandKind::PageHeader, y, next, 0});
            y += layout.pageHeader.height;
        }
    };
    const auto place = [&](BandKind kind, int row) {
        const ReportBand& band = layout.band(kind);
        if (band.height <= 0)
            return;
        const int grown = growth(kind, row).band;
        const int height = band.height + grown;
        // A band taller than an empty page still goes somewhere: on a page of
        // its own, cut at the footer, rather than on no page at all.
        if (breakPending || (bodyOnPage && y + height > footerTop))
            newPage();
        m_plan.back().push_back({kind, y, row, grown});
        y += height;
        bodyOnPage = true;
        // The break happens only when the next band is placed, so pageBreakAfter on the last band
        // placed adds no empty page.
        breakPending = band.pageBreakAfter;
    };

    // With no rows the report still has one page, holding its headers and footers.
    newPage();
    for (; next < m_rows; ++next)
        place(BandKind::Detail, next);
    place(BandKind::ReportFooter, m_rows);
    if (layout.pageFooter.height > 0) {
        // Page footers are added last, once every page exists.
        for (auto& page : m_plan)
            page.push_back({BandKind::PageFooter, footerTop, m_rows, 0});
    }
}

ReportPage LaidOutPages::page(int index) const
{
    ReportPage page;
    // An index outside the plan yields an empty page instead of failing.
    if (index < 0 || index >= count())
        return page;
    const int left = PaperSetup::leftMargin(*m_layout);
    for (const Placement& placement : m_plan[size_t(index)]) {
        const std::vector<ReportItem>& items = m_layout->band(placement.band).items;
        // Growth is measured again from the stored texts instead of being kept in the plan, so
        // only placements that grew pay for measuring lines a second time.
        const Growth g = placement.grown > 0 ? growth(placement.band, placement.row) : Growth{};
        page.items.reserve(page.items.size() + items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            const ReportItem& item = items[i];
            PlacedItem placed;
            placed.item = &item;
            placed.band = placement.band;
            const int shift = g.shifts.empty() ? 0 : g.shifts[i];
            const int height = g.heights.empty() ? item.height : g.heights[i];
            placed.rect = QRect(left + item.left, placement.top + item.top + shift, item.width, height);
            switch (item.kind) {
            // Labels get the page number counted from 1 and the final page count.
            case ItemKind::Label: placed.text = substituteCodes(item.text, index + 1, count(), m_date); break;
            case ItemKind::Field: placed.text = fieldText(item, placement.row); break;
            case ItemKind::Count:
            case ItemKind::Sum: placed.text = m_functions.value(&item); break;
            case ItemKind::Line:
            case ItemKind::Box: break;
            }
            page.items.push_back(std::move(placed));
        }
    }
    return page;
}

}  // namespace

ReportDocument layOutReport(const std::shared_ptr<const ReportLayout>& layout, Recordset& rows, const QDate& printed)
{
    ReportDocument doc;
    doc.layout = layout;
    doc.printed = printed;
    auto pages = std::make_shared<LaidOutPages>(layout, rows, printed);
    // The number of rows the layout actually read, not the count the recordset first reported.
    doc.rows = pages->rows();
    doc.pages = std::move(pages);
    return doc;
}

}  // namespace quotas
