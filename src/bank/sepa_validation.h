#pragma once

#include <QDate>
#include <QString>

namespace quotas {

// A value typed by a clerk or read from a file, as a SEPA file must carry it:
// normalised, or the reason it cannot be used, in Portuguese.
struct SepaValue {
    QString value;    // normalised (see each check); what was given when it is not valid
    QString problem;  // empty when valid
    bool ok() const { return problem.isEmpty(); }
};

// An account number of a country of the SEPA area: upper case, spaces
// dropped; two letters of a SEPA country, two check digits, then letters and
// digits to the country's length, the whole passing ISO 7064 mod 97-10.
// The reason reads "o IBAN PT50 0002 ... não é válido: os dígitos de controlo
// não conferem".
SepaValue checkIban(const QString& typed);

// A bank's identifier (ISO 9362): 4 letters of the bank, 2 of the country, 2
// letters or digits of the place and, optionally, 3 of the branch; upper
// case, spaces dropped. Empty is not valid here: the callers decide whether
// it may be left out.
SepaValue checkBic(const QString& typed);

// The SEPA creditor identifier: the country, 2 check digits, a business code
// of 3 letters or digits and the national identifier; upper case, spaces
// dropped, at most 35 characters. The check digits are mod 97-10 over the
// national identifier followed by the country and "00" (the business code
// left out), letters counting as numbers (A = 10 ... Z = 35). Portugal's is
// "PTnnZZZnnnnnn": 6 digits after the business code.
SepaValue checkCreditorId(const QString& typed);

// A mandate's reference: 1 to 35 characters of the SEPA set (a-z A-Z 0-9
// / - ? : ( ) . , ' + and space), neither starting nor ending with "/", and
// without "//". Spaces around it are dropped; case is kept.
SepaValue checkMandateReference(const QString& typed);

// The creditor's name as a collection carries it: 1 to 70 characters, spaces
// around it dropped.
SepaValue checkCreditorName(const QString& typed);

// A date as files and clerks write it: AAAA-MM-DD or DD/MM/AAAA, a real day.
// Invalid when it is neither.
QDate readSepaDate(const QString& text);

// An IBAN as people read it, in groups of four ("PT50 0002 0123 ...").
QString ibanGroups(const QString& iban);

}  // namespace quotas
