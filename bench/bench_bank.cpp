// A bank statement of one credit per member read and applied: a camt.053
// file of N entries (every 30th names nobody), each settling its member's
// union due of March 2004, on the tables' shape the run was asked for (the
// bank's own tables are there, as init-db adds them).

#include "bank/reconciliation.h"
#include "bank/statement_reader.h"
#include "bench/benchmark.h"
#include "platform/errors.h"
#include "platform/statement_rows.h"
#include "schema/schema.h"
#include "support/test_database.h"

#include <QFile>

namespace quotas::bench {

namespace {

// Builds a camt.053 statement with one 15.00 EUR credit per member, in no_tap order, writes it to
// path and returns that path. The amount is the 15 that chargeMarch2004 charges, so each matched
// entry can settle its movement exactly.
QString writeStatement(Connection& c, const QString& path)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02\"><BkToCstmrStmt>"
                     "<GrpHdr><MsgId>BENCH</MsgId><CreDtTm>2004-03-31T18:00:00</CreDtTm></GrpHdr>"
                     "<Stmt><Id>BENCH-1</Id><CreDtTm>2004-03-31T18:00:00</CreDtTm>"
                     "<Acct><Id><IBAN>PT50000201231234567890154</IBAN></Id></Acct>\n";
    // n counts from 1, so entries 30, 60 and so on get an X before the staff number and match
    // nobody. With 2000 members that is 66 entries, the floor of N/30 that the benchmark checks
    // after the run.
    int n = 0;
    readRows(c, c.dialect().translate(QStringLiteral("SELECT no_tap FROM tbSocios ORDER BY no_tap")), {}, [&](const auto& row) {
        const QByteArray staff = row.value(0).toString().toUtf8();
        ++n;
        // Each entry carries its own AcctSvcrRef, BENCH followed by n, and the member's staff
        // number in the unstructured remittance text.
        xml += "<Ntry><Amt Ccy=\"EUR\">15.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>"
               "<BookgDt><Dt>2004-03-31</Dt></BookgDt><ValDt><Dt>2004-03-31</Dt></ValDt><AcctSvcrRef>BENCH"
               + QByteArray::number(n) + "</AcctSvcrRef><BkTxCd/><NtryDtls><TxDtls><RmtInf><Ustrd>QUOTA MARCO "
               + (n % 30 == 0 ? "X" + staff : staff) + "</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry>\n";
        return true;
    });
    xml += "</Stmt></BkToCstmrStmt></Document>\n";
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(xml);
    return path;
}

[[maybe_unused]] const bool registered = registerBenchmark(QStringLiteral("banco"), [](Context& c) {
    auto db = c.freshDatabase();
    createSchema(db->connection());
    chargeMarch2004(db->connection());
    const QString path = writeStatement(db->connection(), db->scratch(QStringLiteral("extrato.xml")));
    Reconciliation result;
    // Only reading and reconciling the file are timed. The schema, the charges and the file are
    // all made before.
    Figure run = measured(QStringLiteral("banco"), [&] {
        result = reconcile(db->connection(), readStatement(path, {}), path, false);
    });
    // This is integer division, as in writeStatement: 2000 members give 66 unmatched and 1934
    // settled entries, and any other split throws.
    const int unmatched = c.members / 30;
    if (result.count(EntryVerdict::Settled) != c.members - unmatched || result.count(EntryVerdict::Unmatched) != unmatched)
        throw QuotasError(QStringLiteral("the statement settled %1 and left %2 of %3 entries")
                              .arg(result.count(EntryVerdict::Settled))
                              .arg(result.count(EntryVerdict::Unmatched))
                              .arg(c.members));
    // The figure has no lower bound, so its bound and ratio print as a dash.
    return QList<Figure>{run};
});

}  // namespace

}  // namespace quotas::bench
