#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace quotas {

class Connection;

// The union as the creditor of its members' direct debits: its name, its
// account and its SEPA creditor identifier, as a collection names them.
struct SepaCreditor {
    QString nome;
    QString iban;           // upper case, without spaces
    QString bic;            // empty when not given
    QString identificador;  // upper case, without spaces
};

// The stored creditor, or nothing when none was stored yet (or the table is
// missing). A stored row is returned as it was written: saveCreditor
// validated it. Throws DbError when the table cannot be read.
std::optional<SepaCreditor> readCreditor(Connection& connection);

// Validates every value (see sepa_validation.h) and, when all are good,
// stores the creditor in place of the one stored before, in one transaction.
// Returns the reasons in Portuguese, one per bad value, and writes nothing
// when there is any. The values are normalised (upper case, spaces dropped,
// the name trimmed) before they are checked and stored. Throws DbError when
// the table is missing or cannot be written.
QStringList saveCreditor(Connection& connection, const SepaCreditor& creditor);

}  // namespace quotas
