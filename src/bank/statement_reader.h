#pragma once

#include "bank/bank_entry.h"
#include "platform/errors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quotas {

// A file that is none of the statement formats, or one of them that cannot
// be read whole: its message, in Portuguese, names the file and says what
// was expected. Nothing of such a file is applied.
class StatementError : public QuotasError {
public:
    using QuotasError::QuotasError;
};

// Reads a statement, recognising the format from the content: ISO 20022
// camt.053 (.001.02, .001.04) and camt.054, SWIFT MT940, or a bank's CSV
// export described by one of the profiles (*.perfil) in profileFolders.
// Throws StatementError; never returns half a statement.
Statement readStatement(const QString& path, const QStringList& profileFolders);

// The same, on content already in memory; name is used in the messages.
Statement readStatementData(const QByteArray& content, const QString& name, const QStringList& profileFolders);

// The folders where bank CSV profiles are looked for: the installation's
// data folder (bank-profiles) and /etc/quotas/bank-profiles, where an
// administrator puts a copy made for another bank.
QStringList profileFolders();

}  // namespace quotas
