#pragma once

// The readers behind readStatement, one per format, and what they share.
// Each reader either declines a content that is not its format (nullopt),
// or reads it whole, or throws StatementError naming the file and the entry.

#include "bank/bank_entry.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace quotas::bank {

// The amount text of a bank file as whole cents, read digit by digit so
// that no cent is lost to a binary fraction: digits with an optional
// decimal separator and at most two decimals (more only when they are
// zeros); thousands separators, when one is given, only between groups of
// three digits. A sign, when allowed, leads or trails ("-3,12", "3,12-").
// nullopt for anything else, or beyond what a qint64 holds.
struct CentsGrammar {
    QChar decimal = QLatin1Char('.');
    QChar thousands;  // none when null
    bool signedAmount = false;
};
std::optional<qint64> readCents(QStringView text, const CentsGrammar& grammar);

// An account as entries compare it: upper case, without spaces.
QString normalisedAccount(QStringView text);

// "O ficheiro X não pode ser lido: WHERE WHAT." for a recognised file with
// a bad part.
QString unreadable(const QString& name, const QString& what);

std::optional<Statement> readCamt(const QByteArray& content, const QString& name);

// MT940 is recognised by its fields: :20:, then :25: and an opening balance
// (:60F: or :60M:), inside a SWIFT envelope or not.
bool looksLikeMt940(const QString& text);
Statement readMt940(const QString& text, const QString& name);

// A bank CSV export as a profile describes it (see data/bank-profiles/).
struct CsvProfile {
    QString file;  // where it was read, for the messages
    QString name;
    QString encoding = QStringLiteral("UTF-8");
    QChar separator = QLatin1Char(';');
    int linesBefore = 0;  // at most so many lines before the header
    QStringList header;   // the exact header, when given
    QString dateColumn;
    QString dateFormat = QStringLiteral("dd-MM-yyyy");
    QString descriptionColumn;
    QString creditColumn;
    QString debitColumn;
    QString amountColumn;  // one signed amount instead of credit and debit
    QString referenceColumn;
    QString ibanColumn;
    QString nameColumn;
    CentsGrammar amounts{QLatin1Char(','), QLatin1Char('.'), true};
};

// A profile file's text; throws StatementError naming the file and line.
CsvProfile parseCsvProfile(const QString& text, const QString& file);
// Every *.perfil of the folders, by file name; a later folder's file
// replaces an earlier one of the same name.
QList<CsvProfile> loadCsvProfiles(const QStringList& folders);
std::optional<Statement> readCsv(const QByteArray& content, const QString& name, const CsvProfile& profile);

}  // namespace quotas::bank
