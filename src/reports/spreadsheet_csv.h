#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace quotas {

// A table for a spreadsheet on a Portuguese desktop: UTF-8 with a byte order
// mark (so that accents survive), ";" between values, CRLF line ends. A value
// holding ";", a quote or a line break is quoted, its quotes doubled, so text
// read from outside (names, a bank's remittance text) keeps its column.
QByteArray spreadsheetCsv(const QList<QStringList>& rows);

// Writes bytes to path whole, replacing the file only once all of it is
// written; throws QuotasError naming the file when it cannot.
void writeWholeFile(const QString& path, const QByteArray& bytes);

}  // namespace quotas
