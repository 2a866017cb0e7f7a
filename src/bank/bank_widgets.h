#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QPushButton;
class QTableWidget;
class QWidget;

namespace quotas {

// The pieces the bank's windows are made of, alike in each.

// A read-only list of rows under its column captions, one row chosen at a
// time; Tab leaves it for the next control.
QTableWidget* listTable(const QString& name, const QStringList& headers, QWidget* parent);

// Puts rows in a list, the columns rightAligned (amounts) to the right,
// each cell's whole text in its tooltip. A column but the last is at most
// about 36 characters wide, so that a long text keeps the columns after it
// in sight.
void fillTable(QTableWidget* table, const QList<QStringList>& rows, const QList<int>& rightAligned);

// A button that Enter presses only when the window makes it the default
// for the step at hand.
QPushButton* stepButton(const QString& text, const QString& name, QWidget* parent);

}  // namespace quotas
