/*
 * Builds one semicolon-separated text from the rows, quoting only the values that need it, and
 * writes bytes through QSaveFile, so the old file stays in place until the new one is complete.
 */
#include "reports/spreadsheet_csv.h"

#include "platform/errors.h"

#include <QSaveFile>

namespace quotas {

namespace {

QString csvValue(const QString& value)
{
    if (!value.contains(u';') && !value.contains(u'"') && !value.contains(u'\n') && !value.contains(u'\r'))
        return value;
    // Embedded quotes are doubled inside the surrounding quotes, e.g. a"b becomes "a""b".
    return u'"' + QString(value).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

}  // namespace

QByteArray spreadsheetCsv(const QList<QStringList>& rows)
{
    QString text;
    for (const QStringList& row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                text += u';';
            text += csvValue(row[i]);
        }
        text += QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

void writeWholeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // A failed open, a short write or a failed commit each throws; without a commit QSaveFile
    // drops its temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw QuotasError(QStringLiteral("Não foi possível escrever o ficheiro %1: %2").arg(path, file.errorString()));
}

}  // namespace quotas
