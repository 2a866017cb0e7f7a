#pragma once

#include "bank/reconciliation.h"
#include "reports/letterhead.h"
#include "reports/report_document.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

class QWidget;

namespace quotas {

// The listing of a reconciliation (prtReconciliacao): one line per entry of
// the statement, in the file's order, then the totals. The window, the
// printed page and the command line show the same words.

// "Reconciliação do Extrato Bancário", with " (simulação)" for a dry run.
QString reconciliationTitle(const Reconciliation& reconciliation);

// The columns: date, amount, reference, member, what it settled, result.
const QStringList& reconciliationHeaders();
QStringList reconciliationCells(const EntryOutcome& outcome);

// The dues an entry settled, oldest first: "11/2026 sindicato 9,51 €;
// 11/2026 seguro 2,00 €", a due settled in part followed by "(parcial)".
QString settledText(const QList<DueSettled>& settled);

// The verdict, with what was left over ("a mais: 3,00 €") or why the entry
// was not settled ("por identificar: ...").
QString resultText(const EntryOutcome& outcome);

// The counts and sums in one sentence, as the window and the command line say them.
QString reconciliationTotals(const Reconciliation& reconciliation);

ReportDocument layOutReconciliation(const Reconciliation& reconciliation, const Letterhead& letterhead,
                                    const QDate& printed = QDate::currentDate());

// The same lines and totals for a spreadsheet (BOM, ";", decimal comma).
QByteArray reconciliationCsv(const Reconciliation& reconciliation);

// The listing as a PDF file, or as a CSV file; a file that cannot be
// written throws QuotasError, the file left as it was.
void writeReconciliationPdf(const Reconciliation& reconciliation, const QString& path);
void writeReconciliationCsv(const Reconciliation& reconciliation, const QString& path);

// The listing in the reports' modal print preview.
void showReconciliation(const Reconciliation& reconciliation, QWidget* parent = nullptr);

}  // namespace quotas
