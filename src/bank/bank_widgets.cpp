/*
 * Builds the pieces the bank windows share: a read-only table with single-row selection, a filler
 * that replaces its rows and caps its column widths, and a button that does not take Enter merely
 * by having focus. listTable creates the table once. fillTable may then be called on it any number
 * of times, and each call discards the previous cells.
 */
#include "bank/bank_widgets.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>

namespace quotas {

QTableWidget* listTable(const QString& name, const QStringList& headers, QWidget* parent)
{
    auto* t = new QTableWidget(parent);
    t->setObjectName(name);
    t->setColumnCount(int(headers.size()));
    t->setHorizontalHeaderLabels(headers);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setTabKeyNavigation(false);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

void fillTable(QTableWidget* t, const QList<QStringList>& rows, const QList<int>& rightAligned)
{
    // Old items go before the row count changes, so refilling with fewer rows leaves no stale
    // cells behind.
    t->clearContents();
    t->setRowCount(int(rows.size()));
    for (int row = 0; row < int(rows.size()); ++row) {
        for (int column = 0; column < int(rows[row].size()); ++column) {
            auto* item = new QTableWidgetItem(rows[row][column]);
            item->setToolTip(rows[row][column]);
            // Only the listed column indexes are right-aligned; any other column keeps the default
            // alignment.
            if (rightAligned.contains(column))
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            t->setItem(row, column, item);
        }
    }
    t->resizeColumnsToContents();
    // The cap is 36 average characters; for example, a 7-pixel average gives 252 pixels. The last
    // column is skipped because the table stretches it to the edge.
    const int widest = t->fontMetrics().averageCharWidth() * 36;
    for (int column = 0; column + 1 < t->columnCount(); ++column)
        t->setColumnWidth(column, std::min(t->columnWidth(column), widest));
}

QPushButton* stepButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // With autoDefault off, a focused button does not become the default; only an explicit
    // setDefault makes Enter press it.
    b->setAutoDefault(false);
    return b;
}

}  // namespace quotas
