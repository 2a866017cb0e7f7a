// A bank statement's credits settling dues, on both engines and on both
// shapes of the tables: who an entry belongs to, what it settles and in
// which order, what a dry run and a second reading change (nothing), and a
// clerk's assignment of an entry no member claimed.

#include "bank/reconciliation.h"
#include "schema/schema.h"
#include "support/database_fixture.h"

#include <QProcess>
#include <QTest>

using namespace quotas;
using namespace quotas::test;

namespace {

// Builds a credit booked on 30 November 2026 from an amount in cents, a remittance text, a bank
// reference and a counterparty account. The static counter gives every entry made in the process a
// distinct, rising place, also across data rows and test functions.
BankEntry credit(qint64 cents, const QString& text, const QString& reference = {}, const QString& iban = {})
{
    static int place = 0;
    BankEntry e;
    e.place = ++place;
    e.booked = QDate(2026, 11, 30);
    e.cents = cents;
    e.remittance = text;
    e.bankReference = reference;
    e.counterpartyIban = iban;
    return e;
}

// Wraps the entries in a statement for the union's own account, tagged camt.053.001.02, whatever
// the test made them from.
Statement statementOf(const QList<BankEntry>& entries)
{
    Statement s;
    s.format = QStringLiteral("camt.053.001.02");
    s.account = QStringLiteral("PT50000201231234567890154");
    s.entries = entries;
    return s;
}

// "verdict|member|settled as month/year:type:cents,...|left|reason"
QStringList outcomes(const Reconciliation& r)
{
    QStringList out;
    for (const EntryOutcome& o : r.outcomes) {
        QStringList settled;
        for (const DueSettled& d : o.settled)
            settled << QStringLiteral("%1/%2:%3:%4%5").arg(d.mes).arg(d.ano).arg(d.tipo).arg(d.cents).arg(d.whole ? "" : "p");
        out << QStringList{verdictText(o.verdict), o.noTap, settled.join(u','), QString::number(o.leftCents), o.reason}.join(u'|');
    }
    return out;
}

}  // namespace

class TestReconciliation : public QObject, DatabaseFixture {
    Q_OBJECT

    void member(const QVariant& id, const QString& noTap)
    {
        // A member's name is "Sócio " plus the staff number, which is why the expected reasons
        // read "Nº 20 (Sócio 20)".
        c().execute(QStringLiteral("INSERT INTO tbSocios (socio_id, no_tap, nome) VALUES (?, ?, ?)"), {id, noTap, "Sócio " + noTap});
    }
    void due(int socio, int ano, int mes, int tipo, const QVariant& quota, const QVariant& pago, int key)
    {
        // Every due is dated 2026-01-01 with an empty doc_no. The quota_id is passed explicitly so
        // the expected rows can name it.
        c().execute(QStringLiteral("INSERT INTO tbQuotas_Movimentos (quota_id, socio_id, data, ano, mes, tipo, quota, pago, doc_no) "
                                   "VALUES (?, ?, '2026-01-01', ?, ?, ?, ?, ?, '')"),
                    {key, socio, ano, mes, tipo, quota, pago});
    }
    void account(int socio, const QVariant& totalPago)
    {
        // squota_id equals socio_id, and total_quotas is left at 0 because the tests only check
        // total_pago.
        c().execute(QStringLiteral("INSERT INTO tbQuotas_Socios (squota_id, socio_id, total_quotas, total_pago) VALUES (?, ?, 0, ?)"),
                    {socio, socio, totalPago});
    }
    // Members 1234 (dues 10/2026 union 9,51 and insurance 2,00, 11/2026 union
    // 9,51), 20 (one due), 5678 twice.
    void books()
    {
        member(1, "1234");
        member(2, "20");
        member(3, "5678");
        member(4, "5678");
        // 1234's dues go in newest first. Settling them in insertion order would therefore give a
        // different result from the oldest-first one expected.
        due(1, 2026, 11, 1, 9.51, 0.0, 13);
        due(1, 2026, 10, 2, 2.0, 0.0, 12);
        due(1, 2026, 10, 1, 9.51, 0.0, 11);
        // 20's due is 5,00 with 1,00 already paid, so 4,00 is open.
        due(2, 2026, 11, 1, 5.0, 1.0, 21);
        due(3, 2026, 11, 1, 5.0, 0.0, 31);
        // 1234 starts at total_pago 10 and 20 at 1. The two members sharing 5678 have no account
        // row.
        account(1, 10.0);
        account(2, 1.0);
    }
    Reconciliation run(const QList<BankEntry>& entries, bool simulate = false)
    {
        // The statement is always read as the file extrato.xml. simulate true makes it a dry run.
        return reconcile(c(), statementOf(entries), QStringLiteral("extrato.xml"), simulate);
    }

private slots:
    void initTestCase() { openBothShapes(); }

    // Each case on the demo shape and on tables made by hand; the bank's
    // own tables are those init-db adds.
    void settlesByTheRules_data()
    {
        QTest::addColumn<bool>("bare");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("dues");  // socio 1's, "quota_id|pago|doc_no", then his total_pago
        // The expected state when nothing is settled: socio 1's three dues unpaid with empty
        // doc_no, and total_pago still 10.
        const QStringList none{"11|0|", "12|0|", "13|0|", "10"};
        for (const bool bare : {false, true}) {
            const char* shape = bare ? "bare: " : "";
            // 15,00 € goes oldest first: 9,51 to October's union, 2,00 to October's insurance, and
            // the remaining 3,49 to part of November. total_pago becomes 10 + 15 = 25, and each
            // settled due carries the bank reference REF1.
            QTest::addRow("%soldest first, union before insurance, the last in part", shape)
                << bare << qint64(1500) << "QUOTA SOCIO 1234 NOV"
                << "liquidado|1234|10/2026:1:951,10/2026:2:200,11/2026:1:349p|0|"
                << QStringList{"11|9.51|REF1", "12|2|REF1", "13|3.49|REF1", "25"};
            // 25,00 covers all three dues, 21,02 in all. The 3,98 over is reported as left and not
            // added to total_pago, which goes from 10 to 31,02.
            QTest::addRow("%swhat is left after every due", shape)
                << bare << qint64(2500) << "1234"
                << "a mais|1234|10/2026:1:951,10/2026:2:200,11/2026:1:951|398|"
                << QStringList{"11|9.51|REF1", "12|2|REF1", "13|9.51|REF1", "31.02"};
            // "001234" still names 1234, and the punctuation around it is ignored.
            QTest::addRow("%sleading zeros and punctuation around the number", shape)
                << bare << qint64(951) << "Quota n.:001234."
                << "liquidado|1234|10/2026:1:951|0|" << QStringList{"11|9.51|REF1", "12|0|", "13|0|", "19.51"};
            // "20,00" is not taken as member 20's number; if it were, two members would match and
            // the entry would stay unidentified.
            QTest::addRow("%san amount is not a staff number", shape)
                << bare << qint64(951) << "QUOTA 1234 VALOR 20,00"
                << "liquidado|1234|10/2026:1:951|0|" << QStringList{"11|9.51|REF1", "12|0|", "13|0|", "19.51"};
            // Digits that are part of a word, as in TAP1234, do not name a member.
            QTest::addRow("%spart of a word is not a staff number", shape)
                << bare << qint64(951) << "TAP1234"
                << "por identificar|||0|não indica o número de um associado nem vem de uma conta ligada a um associado" << none;
            // Two staff numbers in one text leave the entry unidentified, with a reason naming
            // both members.
            QTest::addRow("%stwo members", shape)
                << bare << qint64(951) << "1234 20"
                << "por identificar|||0|corresponde a mais de um associado: Nº 1234 (Sócio 1234), Nº 20 (Sócio 20)" << none;
            // A staff number held by two members is refused the same way, even though the text
            // holds only one number.
            QTest::addRow("%sa staff number two members share", shape)
                << bare << qint64(951) << "5678"
                << "por identificar|||0|corresponde a mais de um associado: Nº 5678 (Sócio 5678), Nº 5678 (Sócio 5678)" << none;
        }
    }
    void settlesByTheRules()
    {
        QFETCH(bool, bare);
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(QStringList, dues);
        useShape(bare);
        createSchema(c());
        books();
        const Reconciliation r = run({credit(cents, text, "REF1")});
        QCOMPARE(outcomes(r).join(u'\n'), expected);
        QCOMPARE(rows("SELECT quota_id, pago, doc_no FROM tbQuotas_Movimentos WHERE socio_id = 1 ORDER BY quota_id")
                     + rows("SELECT total_pago FROM tbQuotas_Socios WHERE socio_id = 1"),
                 dues);
        // Whatever its verdict, the entry is recorded exactly once in tbQuotas_Banco_Lancamentos,
        // under the key its outcome reports.
        QCOMPARE(rows("SELECT COUNT(*) FROM tbQuotas_Banco_Lancamentos WHERE chave = ?", {r.outcomes[0].key}), QStringList{"1"});
    }

    // Entries after the first see what it settled; a dry run says the same
    // line by line and writes nothing; reading the statement again changes
    // nothing and says "já lido"; a debit is counted and left alone.
    void aStatementIsAppliedOnce()
    {
        useShape(false);
        createSchema(c());
        books();
        // Two 9,51 credits for 1234 with different references, two 4,00 credits for 20 without
        // one, and a credit no member claims.
        const QList<BankEntry> entries{credit(951, "1234", "A1"), credit(951, "1234", "A2"), credit(400, "quota 20"),
                                       credit(400, "quota 20"), credit(1000, "renda")};
        BankEntry debit = credit(5000, "renda");
        debit.credit = false;
        const QStringList before = everything();
        // The dry run gets the same entries plus a debit, and must leave every table as it was.
        const Reconciliation dry = run(entries + QList<BankEntry>{debit}, true);
        QCOMPARE(everything(), before);
        const Reconciliation real = run(entries + QList<BankEntry>{debit});
        QCOMPARE(outcomes(real), outcomes(dry));
        // The second 9,51 sees what the first settled, so it pays the 2,00 insurance and 7,51 of
        // November. The third entry pays 20's open 4,00, so the fourth finds nothing left to
        // settle.
        QCOMPARE(outcomes(real), QStringList({"liquidado|1234|10/2026:1:951|0|", "liquidado|1234|10/2026:2:200,11/2026:1:751p|0|",
                                              "liquidado|20|11/2026:1:400|0|", "por identificar|20||0|o associado Nº 20 (Sócio 20) não tem quotas por liquidar",
                                              "por identificar|||0|não indica o número de um associado nem vem de uma conta ligada a um associado",
                                              "débito|||0|"}));
        // The status is 3 while entries remain for a clerk to deal with. The rerun below, where
        // every credit was already read, gives 0.
        QCOMPARE(real.exitStatus(), 3);
        const QStringList after = everything();
        const Reconciliation again = run(entries + QList<BankEntry>{debit});
        QCOMPARE(everything(), after);
        // Only the five credits count as already read; the debit is not counted among them.
        QCOMPARE(again.count(EntryVerdict::AlreadyRead), 5);
        QCOMPARE(again.exitStatus(), 0);
    }

    // A value that cannot be read stops that member's entry, not the
    // others; so does a member whose key is Null (tables made by hand on
    // SQLite leave it so).
    void unreadableValuesAreNeverSettled()
    {
        // Which unreadable values can be stored depends on the engine. SQLite takes text in
        // numeric columns and a Null socio_id; the other engine takes NaN and Infinity.
        const bool lite = c().engine() == Engine::SQLite;
        useShape(true);
        createSchema(c());
        books();
        if (lite) {
            // A null qint64 stored as socio_id, so an entry naming 77 finds the member but cannot
            // attribute anything to him.
            member(QVariant(QMetaType::fromType<qint64>()), "77");
            QCOMPARE(outcomes(run({credit(100, "77")})), QStringList{"por identificar|||0|o associado com o Nº Empresa 77 não tem número interno (socio_id)"});
            c().execute("UPDATE tbQuotas_Socios SET total_pago = 'abc' WHERE socio_id = 2");
            c().execute("UPDATE tbQuotas_Movimentos SET pago = 'x' WHERE quota_id = 12");
        } else {
            c().execute("UPDATE tbQuotas_Movimentos SET quota = 'NaN' WHERE quota_id = 21");
            c().execute("UPDATE tbQuotas_Movimentos SET pago = 'Infinity' WHERE quota_id = 12");
        }
        const QStringList before = everything();
        // The dry run has one credit for 20 and one for 1234. Each stops on its own member's bad
        // value: 20's total_pago text on SQLite or the NaN in quota, and 1234's pago on due 12.
        const Reconciliation r = run({credit(100, "20"), credit(100, "1234")}, true);
        QVERIFY2(r.outcomes[0].reason.contains(lite ? "\"total_pago\"" : "(quota_id 21) tem no campo \"quota\""), qPrintable(r.outcomes[0].reason));
        QVERIFY2(r.outcomes[1].reason.startsWith("a quota 10/2026 (quota_id 12) tem no campo \"pago\""), qPrintable(r.outcomes[1].reason));
        QCOMPARE(r.count(EntryVerdict::Unmatched), 2);
        run({credit(100, "20"), credit(100, "1234")});
        // The real run then settles nothing at all.
        QCOMPARE(rows("SELECT COUNT(*) FROM tbQuotas_Banco_Liquidacoes"), QStringList{"0"});
        QCOMPARE(everything().filter("|").size() - before.filter("|").size(), 2);  // the two entries, as read
    }

    // A clerk gives an unclaimed entry to a member: it settles his dues and
    // his account's next transfer is his by itself.
    void anAssignedEntryTeachesItsAccount()
    {
        useShape(true);
        createSchema(c());
        books();
        const QString iban = "PT50003300004555555555505";
        // The text names no one and the account is unknown, so the entry is unmatched and left
        // pending.
        const Reconciliation first = run({credit(951, "transferencia", "T1", iban)});
        QCOMPARE(first.count(EntryVerdict::Unmatched), 1);
        const QList<PendingEntry> pending = pendingEntries(c());
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending[0].entry.counterpartyIban, iban);
        // Giving it to socio 1 settles 9,51 against his oldest due, October's union.
        const EntryOutcome given = assignEntry(c(), pending[0].key, 1);
        QCOMPARE(given.verdict, EntryVerdict::Settled);
        QVERIFY(pendingEntries(c()).isEmpty());
        // Once settled, the same entry can no longer be assigned.
        QVERIFY(!failureOf([&] { assignEntry(c(), pending[0].key, 1); }).isEmpty());
        // A later transfer from the same account, whose text names no one, is matched to 1234
        // through that account and pays the 2,00 insurance.
        const Reconciliation next = run({credit(200, "mensalidade", "T2", iban)});
        QCOMPARE(outcomes(next), QStringList{"liquidado|1234|10/2026:2:200|0|"});
        QCOMPARE(rows("SELECT pago, doc_no FROM tbQuotas_Movimentos WHERE socio_id = 1 ORDER BY ano, mes, tipo"),
                 QStringList({"9.51|T1", "2|T2", "0|"}));
        // 10 + 9,51 + 2,00 = 21,51.
        QCOMPARE(rows("SELECT total_pago FROM tbQuotas_Socios WHERE socio_id = 1"), QStringList{"21.51"});
    }

    // A direct debit's credit settles the dues of the member its
    // transaction names, whatever its text; its return takes the payment
    // back, says why, and for a closed account revokes the mandate.
    void aCollectionIsSettledAndReturned()
    {
        useShape(true);
        createSchema(c());
        books();
        // A pending FRST transaction of 21,02 from a collection, with its active mandate.
        c().execute("INSERT INTO tbQuotas_Banco_Transacoes (cobranca_id, end_to_end, socio_id, referencia, iban, sequencia, valor, "
                    "estado) VALUES (1, 'QUOTAS-C1-1234', 1, 'MAND-1', 'PT50003300004555555555505', 'FRST', 21.02, 'pendente')");
        c().execute("INSERT INTO tbQuotas_Banco_Mandatos (socio_id, iban, referencia, estado) VALUES (1, 'PT50003300004555555555505', 'MAND-1', 'activo')");
        // The text "Quotas" names no member; the end-to-end id alone tells whose dues it settles.
        BankEntry collected = credit(2102, "Quotas", "C1");
        collected.endToEndId = "QUOTAS-C1-1234";
        // 21,02 is exactly 9,51 + 2,00 + 9,51, so every open due is paid in full.
        QCOMPARE(outcomes(run({collected})), QStringList{"liquidado|1234|10/2026:1:951,10/2026:2:200,11/2026:1:951|0|"});
        // One transaction and one mandate, so the cross join yields a single row of their states
        // and socio 1's sums.
        const QString state = "SELECT t.estado, m.estado, (SELECT SUM(pago) FROM tbQuotas_Movimentos WHERE socio_id = 1), "
                              "(SELECT total_pago FROM tbQuotas_Socios WHERE socio_id = 1) FROM tbQuotas_Banco_Transacoes t, tbQuotas_Banco_Mandatos m";
        QCOMPARE(rows(state) + rows("SELECT DISTINCT doc_no FROM tbQuotas_Movimentos WHERE socio_id = 1"),
                 QStringList({"liquidada|activo|21.02|31.02", "QUOTAS-C1-1234"}));
        BankEntry returned = credit(2102, "", "R1");
        returned.credit = false;
        returned.endToEndId = "QUOTAS-C1-1234";
        // A debit with the same end-to-end id and reason AC04 is the bank's return of that
        // collection.
        returned.returnReason = "AC04";
        const Reconciliation back = run({returned});
        QCOMPARE(outcomes(back), QStringList{"devolução|1234||0|devolução do débito direto QUOTAS-C1-1234 (AC04, conta encerrada): "
                                             "anulado o pagamento de 21,02 €; mandato MAND-1 revogado"});
        QCOMPARE(back.exitStatus(), 3);
        // The return undoes the payment in full: dues back to 0, total_pago to 10, doc_no emptied,
        // transaction devolvida and mandate revogado.
        QCOMPARE(rows(state) + rows("SELECT DISTINCT doc_no FROM tbQuotas_Movimentos WHERE socio_id = 1"),
                 QStringList({"devolvida|revogado|0|10", ""}));
        // Reading the return again counts as already read and reverses nothing a second time.
        QCOMPARE(run({returned}).count(EntryVerdict::AlreadyRead), 1);
        QCOMPARE(rows(state), QStringList{"devolvida|revogado|0|10"});
    }

    // The command line: the dry run prints what the real run then does,
    // line by line, and writes nothing; a file that is no statement is
    // refused as a usage error, nothing read.
    void theCommandLine()
    {
        useShape(false);
        createSchema(c());
        books();
        // A text statement with two credits: 12,00 with reference B1 for "QUOTA 1234", and 5,00
        // with B2 as a donation no member claims.
        const QString file = writeFile("extrato.sta", ":20:STMT\r\n:25:PT50000201231234567890154\r\n:28C:1/1\r\n"
                                                      ":60F:C261130EUR0,00\r\n:61:2611301130C12,00NTRFNONREF//B1\r\n"
                                                      ":86:QUOTA 1234\r\n:61:2611301130C5,00NTRFNONREF//B2\r\n:86:DONATIVO\r\n"
                                                      ":62F:C261130EUR17,00\r\n-\r\n");
        const QStringList before = everything();
        const CliRun dry = quotas({"banco", "--simular", file});
        QCOMPARE(everything(), before);
        const CliRun real = quotas({"banco", file});
        // Both runs exit 3 because the donation stays unidentified.
        QCOMPARE(QList<int>({dry.status, real.status}), QList<int>({3, 3}));
        QCOMPARE(real.out, dry.out);
        // 12,00 pays 9,51 and 2,00 in full and 0,49 of November, marked parcial.
        QCOMPARE(real.out.split('\n').mid(0, 1), QStringList{"5\t30-11-2026\t12,00 €\tB1\t1234 Sócio 1234\t10/2026 sindicato 9,51 €; "
                                                             "10/2026 seguro 2,00 €; 11/2026 sindicato 0,49 € (parcial)\tliquidado"});
        QVERIFY2(real.out.contains("2 movimento(s): liquidado 1, por identificar 1. "), qPrintable(real.out));
        // Run after the real one, every entry is already read, so the status is 0 and the PDF
        // shows "já lido". The CSV starts with the UTF-8 byte order mark.
        const CliRun listed = quotas({"banco", "--simular", "--pdf", db->scratch("r.pdf"), "--csv", db->scratch("r.csv"), file});
        QVERIFY2(listed.status == 0 && pdfText(db->scratch("r.pdf")).contains("já lido") && readBytes(db->scratch("r.csv")).startsWith("\xEF\xBB\xBF"),
                 qPrintable(listed.err));
        // A CSV that is not a statement is refused with status 2.
        const CliRun refused = quotas({"banco", writeFile("lista.csv", "no_tap;quota\n1234;9.51\n")});
        QCOMPARE(refused.status, 2);
        QVERIFY2(refused.err.contains("não é um extrato bancário reconhecido"), qPrintable(refused.err));
    }

    // Two clerks read the same statement at once: each entry is applied
    // once, whichever of them applies it, and nothing is lost in between
    // (on a server both write at the same time; SQLite takes them in turn).
    void twoClerksApplyEachEntryOnce()
    {
        useShape(true);
        createSchema(c());
        QByteArray xml = "<?xml version=\"1.0\"?><Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02\">"
                         "<BkToCstmrStmt><Stmt><Acct><Id><IBAN>PT50000201231234567890154</IBAN></Id></Acct>";
        constexpr int kMembers = 150;
        for (int socio = 1; socio <= kMembers; ++socio) {
            member(socio, QString::number(1000 + socio));
            // Keys 2*socio and 2*socio+1 never collide between members.
            due(socio, 2026, 10, 1, 9.51, 0.0, 2 * socio);
            due(socio, 2026, 11, 1, 9.51, 0.0, 2 * socio + 1);
            account(socio, 0.0);
            // Two transfers a member: the second settles what the first left.
            for (const int part : {1, 2})
                xml += QStringLiteral("<Ntry><Amt Ccy=\"EUR\">%1</Amt><CdtDbtInd>CRDT</CdtDbtInd><BookgDt><Dt>2026-11-30</Dt></BookgDt>"
                                      "<AcctSvcrRef>R%2-%3</AcctSvcrRef><NtryDtls><TxDtls><RmtInf><Ustrd>QUOTA %4</Ustrd></RmtInf>"
                                      "</TxDtls></NtryDtls></Ntry>")
                           .arg(part == 1 ? "12.00" : "7.02")
                           .arg(socio)
                           .arg(part)
                           .arg(1000 + socio)
                           .toUtf8();
        }
        xml += "</Stmt></BkToCstmrStmt></Document>";
        const QString file = writeFile("extrato.xml", xml);
        // Both processes start before either has finished, so they read the same file over the
        // same books.
        QProcess* first = startQuotas(this, registry, {"banco", file});
        QProcess* second = startQuotas(this, registry, {"banco", file});
        const CliRun a = finishQuotas(first), b = finishQuotas(second);
        // Both exit 0: each entry is either settled by one process or seen as already read by the
        // other.
        QVERIFY2(a.status == 0 && b.status == 0, qPrintable(a.err + b.err));
        const auto settled = [](const CliRun& run) { return QString(run.out).count("\tliquidado\n"); };
        // Between them the two outputs show 300 settled lines, two per member.
        QCOMPARE(settled(a) + settled(b), 2 * kMembers);
        const QString countAndCents = "SELECT COUNT(*), CAST(ROUND(SUM(valor) * 100) AS INTEGER) FROM ";
        // 300 entries worth 150 × 19,02 in all. 450 settlements, three per member (9,51, 2,49 and
        // 7,02), make up the same total.
        QCOMPARE(rows(countAndCents + "tbQuotas_Banco_Lancamentos") + rows(countAndCents + "tbQuotas_Banco_Liquidacoes"),
                 QStringList({QStringLiteral("%1|%2").arg(2 * kMembers).arg(1902 * kMembers), QStringLiteral("%1|%2").arg(3 * kMembers).arg(1902 * kMembers)}));
        // Every due ends at exactly 9,51 and every total_pago at 19,02, so no settlement was lost
        // or made twice.
        QCOMPARE(rows("SELECT COUNT(*) FROM tbQuotas_Movimentos WHERE pago <> 9.51")
                     + rows("SELECT COUNT(*) FROM tbQuotas_Socios WHERE total_pago <> 19.02"),
                 QStringList({"0", "0"}));
    }
};

QTEST_MAIN(TestReconciliation)
#include "tst_reconciliation.moc"
