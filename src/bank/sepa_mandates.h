#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace quotas {

class Connection;

inline constexpr char kMandateActive[] = "activo";
inline constexpr char kMandateRevoked[] = "revogado";

// A member's authorisation to collect his dues from his account.
struct Mandate {
    QVariant mandatoId;
    QVariant socioId;
    QString noTap;  // the member's, empty when he is no longer in tbSocios
    QString nome;
    QString iban;
    QString bic;  // empty when not given
    QString referencia;
    QDate dataAssinatura;
    bool primeiraFeita = false;  // a first collection was made on it
    QString estado;              // kMandateActive or kMandateRevoked
    QString motivo;              // why it was revoked
};

// The mandates, by the member's staff number and then by reference: all of
// them, or only member socioId's when it is given. Throws DbError when the
// table is missing.
QList<Mandate> listMandates(Connection& connection, const QVariant& socioId = QVariant());

// A mandate as typed or read from a file, before it is checked.
struct NewMandate {
    QVariant socioId;
    QString iban;
    QString bic;  // may be empty
    QString referencia;
    QString dataAssinatura;  // AAAA-MM-DD or DD/MM/AAAA
    QString estado;          // empty means kMandateActive
};

// Checks a mandate against the SEPA rules (see sepa_validation.h) and the
// table: a reference no other mandate has, a date signed not after today, and
// no second active mandate for the same member. Adds it when all hold
// (primeira_feita 0) and returns nothing; otherwise returns the reasons in
// Portuguese and writes nothing. Throws DbError when the table is missing or
// cannot be written.
QStringList addMandate(Connection& connection, const NewMandate& mandate);

// Revokes the active mandate with that reference, keeping the reason.
// Throws DbError, and changes nothing, when the reason is empty or the
// mandate is not active any more (revoked by another user meanwhile).
void revokeMandate(Connection& connection, const QString& referencia, const QString& motivo);

// A line of a file of mandates that was not imported.
struct RejectedMandate {
    int line = 0;  // of the file, the header being line 1
    QString reason;
};
struct MandateImport {
    int added = 0;
    QList<RejectedMandate> rejected;
};

// The columns of a file of mandates, in their order.
QStringList mandateFileColumns();

// Reads a file of mandates (columns no_tap;iban;bic;referencia;
// data_assinatura;estado with their names on the first line, UTF-8 with or
// without a byte order mark; bic may be empty and estado missing, meaning
// activo) and adds every good line, all in one transaction. A line with an
// invalid value, an unknown staff number or one two members share, or a
// reference repeated in the file or already in the table is rejected with
// its reasons. The staff numbers and references are read once, as sets.
// Throws QuotasError, adding nothing, for a file that cannot be read or
// lacks a column, and DbError when the writes fail.
MandateImport importMandates(Connection& connection, const QString& path);

// Writes every mandate to path in the columns of mandateFileColumns(), for a
// spreadsheet (see spreadsheet_csv.h), dates as AAAA-MM-DD. Returns how many.
int exportMandates(Connection& connection, const QString& path);

}  // namespace quotas
