/*
 * Fills a dialog's year and month lists and selects today's entries.
 */
#include "common/year_month_lists.h"

#include "common/month_names.h"

#include <QListWidget>

namespace quotas {

void fillYearAndMonthLists(QListWidget* years, QListWidget* months, QDate today)
{
    years->clear();
    for (int year = 1999; year <= today.year() + 1; ++year)
        years->addItem(QString::number(year));
    // Row 0 holds 1999, so the row is the year's distance from 1999.
    years->setCurrentRow(today.year() - 1999);
    months->clear();
    months->addItems(monthNames());
    months->setCurrentRow(today.month() - 1);
}

}  // namespace quotas
