#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace quotas {

// One entry of a bank statement, as the statement gives it, whatever its
// format. Amounts are in whole cents and never negative: the direction is in
// credit.
struct BankEntry {
    int place = 0;  // where it stands in the file: the line (MT940, CSV) or the entry's order (camt), from 1
    QDate booked;   // the booking date
    qint64 cents = 0;
    bool credit = true;
    QString bankReference;     // the bank's own reference (AcctSvcrRef, else NtryRef; MT940's bank reference); may be empty
    QString endToEndId;        // the payer's end-to-end identification; empty when none or NOTPROVIDED
    QString remittance;        // the remittance text (Ustrd joined by spaces, MT940's :86:, the CSV's description)
    QString counterpartyIban;  // the other account (the debtor's on a credit), upper case without spaces; may be empty
    QString counterpartyName;
    QString returnReason;  // the reason code of a returned direct debit (AC04, MD01 ...); empty otherwise
};

// A statement file as read: its format and account, and its entries in the
// file's order.
struct Statement {
    QString format;   // "camt.053.001.02", "camt.053.001.04", "camt.054.001.02", "MT940" or "CSV (name of the profile)"
    QString account;  // the statement's own account (IBAN) when it gives it
    QList<BankEntry> entries;
};

}  // namespace quotas
