#pragma once

#include "bank/sepa_collection.h"
#include "reports/letterhead.h"
#include "reports/report_document.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

class QWidget;

namespace quotas {

// The listing of a direct debit collection (prtCobranca): one line per
// transaction, by staff number, then the totals per sequence type; the
// window, the printed page and the command line show the same words.

// "Cobrança por Débito Direto Nº 12", with " (simulação)" for a dry run.
QString collectionTitle(const CollectionPlan& plan, bool simulated);

// An account as the listing shows it: every character but the last four
// hidden ("*********************1234"), so that a printed page does not
// give away the members' accounts.
QString maskedIban(const QString& iban);

// The columns: staff number, name, account, mandate, sequence, amount, months.
const QStringList& collectionHeaders();
QStringList collectionCells(const CollectionTransaction& transaction);

// "3 transações (1 FRST 20,00 €, 2 RCUR 30,51 €). Total: 50,51 €; 1 associado(s) de fora."
QString collectionTotals(const CollectionPlan& plan);

ReportDocument layOutCollection(const CollectionPlan& plan, bool simulated, const Letterhead& letterhead,
                                const QDate& printed = QDate::currentDate());

// The same lines, totals and the members left out, for a spreadsheet (BOM,
// ";", decimal comma).
QByteArray collectionCsv(const CollectionPlan& plan, bool simulated);

// The listing as a PDF or a CSV file; a file that cannot be written throws
// QuotasError, the file left as it was.
void writeCollectionPdf(const CollectionPlan& plan, bool simulated, const QString& path);
void writeCollectionCsv(const CollectionPlan& plan, bool simulated, const QString& path);

// The listing in the reports' modal print preview.
void showCollection(const CollectionPlan& plan, bool simulated, QWidget* parent = nullptr);

}  // namespace quotas
