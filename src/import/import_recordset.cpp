/*
 * Forwards each call to the owned CsvLines, so the import reads names, count and lines through one
 * QObject whose parent is the source.
 */
#include "import/import_recordset.h"

#include "import/csv_reader.h"

namespace quotas {

ImportRecordset::ImportRecordset(std::unique_ptr<CsvLines> lines, QObject* parent)
    : QObject(parent), m_lines(std::move(lines))
{
}

// Defined here, where csv_reader.h makes CsvLines a complete type, because unique_ptr's deleter
// needs it.
ImportRecordset::~ImportRecordset() = default;

const QStringList& ImportRecordset::columns() const
{
    return m_lines->header();
}

qsizetype ImportRecordset::lineCount() const
{
    return m_lines->lineCount();
}

bool ImportRecordset::next(QStringList& line, int* fileLine)
{
    return m_lines->next(line, fileLine);
}

void ImportRecordset::rewind()
{
    m_lines->rewind();
}

}  // namespace quotas
