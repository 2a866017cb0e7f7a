#pragma once

#include "import/import_verdict.h"

#include <QString>
#include <functional>

namespace quotas {

// What a run did, for the command line and the tests; the user learns it
// from the run's own messages.
struct ImportSummary {
    int lines = 0;            // source lines visited
    int posted = 0;           // lines whose deduction was posted
    int rejected = 0;         // lines listed in extras (conflicts included)
    int failed = 0;           // lines whose rows another user had changed: nothing written, rejected
    bool extrasSaved = true;  // false when extras could not be rewritten
    // Why no line was gone through (no lines, no no_tap or quota column, no
    // dues charged, the dues unreadable), as the run told it; empty otherwise.
    QString refusal;

    // Lines posted, left alone (posted before) and rejected, one per line,
    // for the dialog's closing message.
    QString counts() const;
};

// Posts the employer's list of deductions, obtained from the import source
// "Dorvanta.General", against the dues charged for month, year and tipo
// (1 the union due, anything else the insurance due), on Data().SqlServer.
//
// - Lines are matched by their first value to the members' no_tap, exactly,
//   in memory: the month's dues, the accounts and the staff numbers are read
//   once, a statement each, so no table needs an index; no value from the
//   file reaches SQL text. A line is posted when the movement is unpaid and
//   the deduction is not 0, or when the deduction exceeds the charge; the
//   movement's and the account's writes of a line commit together, each row
//   written where it was read and only while it holds what was read.
// - Lines without a movement or an account, with an amount that cannot be
//   read or is ambiguous, or whose rows another user changed meanwhile are
//   rejected: counted in the final message, written to extras (rewritten in
//   one transaction) and listed.
// - Amounts are read with readAmount(): one separator is the decimal one,
//   thousands only in full groups, "1.000" refused as ambiguous. With
//   shared().SemSeparadorDecimal they are whole cents, divided by 100: a
//   value with a separator is rejected, and a list whose values mostly have
//   one is refused whole, before anything is written.
// - The source's failures (no file readable, say) pass to the caller as
//   QuotasError before anything is changed.
// - A write that fails (other than by another user's change), or a server
//   lost, stops the run at that line with QuotasError naming the file's
//   line: what was posted stays, and the lines rejected until then are
//   written to extras, listed and counted in the message.
// - With verdicts, what was done with each line is added to it.
ImportSummary ProcessarImportacao(int month, int year, int tipo, ImportVerdicts* verdicts = nullptr);

// The import's dry run: reads the list and decides every line exactly as
// ProcessarImportacao does (the same code decides), adding the verdicts to
// verdicts, and writes nothing at all: not the movements, not the accounts,
// not extras; no rejects listing. Its messages are the import's for a list
// it cannot go through. rejected counts the lines it would reject.
ImportSummary SimularImportacao(int month, int year, int tipo, ImportVerdicts& verdicts);

// What the run does to show the rejects listing, after extras has been
// rewritten, with SqlServer_Prints open: showRejectsListing() unless
// replaced (the command line writes a PDF instead; the tests record the
// call). Returns the one it replaces; an empty function restores the preview.
using RejectsListing = std::function<void()>;
RejectsListing setRejectsListing(RejectsListing listing);

}  // namespace quotas
