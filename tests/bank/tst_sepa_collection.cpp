// A direct debit collection, on both engines and on tables made by hand:
// who is collected and for how much, the bank's calendar, the file read
// back against the ISO 20022 schema, a second run and a cancellation, and a
// dry run or a failed run that leave nothing behind.

#include "bank/sepa_collection.h"
#include "collection_file.h"
#include "schema/schema.h"
#include "support/database_fixture.h"

#include <QDir>
#include <QTest>

using namespace quotas;
using namespace quotas::test;

namespace {

const QDate kToday(2026, 12, 7);
// The collection date is Thursday 10 December, three days after kToday.
const QDate kCollection(2026, 12, 10);

// "end-to-end|sequence|cents|months|mandate", then "fora|staff number|reason".
QStringList lines(const CollectionPlan& plan)
{
    QStringList out;
    for (const CollectionTransaction& t : plan.transactions)
        out << QStringList{t.endToEndId, t.sequence, QString::number(t.cents), t.months(), t.mandate}.join(u'|');
    for (const LeftOutMember& m : plan.leftOut)
        out << QStringList{QStringLiteral("fora"), m.noTap, m.reason}.join(u'|');
    return out;
}

}  // namespace

class TestSepaCollection : public QObject, DatabaseFixture {
    Q_OBJECT

    void member(int id, const QString& noTap, const QString& nome)
    {
        c().execute("INSERT INTO tbSocios (socio_id, no_tap, nome) VALUES (?, ?, ?)", {id, noTap, nome});
    }
    void due(int socio, int ano, int mes, int tipo, const QVariant& quota, const QVariant& pago, int key)
    {
        c().execute("INSERT INTO tbQuotas_Movimentos (quota_id, socio_id, data, ano, mes, tipo, quota, pago, doc_no) "
                    "VALUES (?, ?, '2026-01-01', ?, ?, ?, ?, ?, '')",
                    {key, socio, ano, mes, tipo, quota, pago});
    }
    void mandate(int socio, const QString& iban, const QString& bic, const QString& ref, int first, const QString& state)
    {
        // Every mandate is signed on 2025-03-01. first 0 means the next collection on it is a
        // FRST.
        c().execute("INSERT INTO tbQuotas_Banco_Mandatos (socio_id, iban, bic, referencia, data_assinatura, primeira_feita, estado) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?)",
                    {socio, iban, bic, ref, QDate(2025, 3, 1), first, state});
    }
    // 1234 a first collection (10/2026 union 9,51 and insurance 2,00,
    // 11/2026 9,51 of which 0,50 paid, 12/2026 9,51); 20 a recurring one
    // (11/2026 4,35, a figure that doubles turn into 434,999..., and a due
    // paid in full); 5678 revoked; 77 nothing open; 99 a value unreadable.
    void books()
    {
        createSchema(c());
        c().execute("INSERT INTO tbQuotas_Banco_Credor (nome, iban, bic, identificador) VALUES (?, ?, ?, ?)",
                    {"Sindicato da Aviação & Associados", "PT50000201231234567890154", "CGDIPTPL", "PT73ZZZ123456"});
        member(1, "1234", "João Gonçalves");
        member(2, "20", "Ana Sá");
        member(3, "5678", "Rui Revogado");
        member(4, "77", "Pago Em Dia");
        member(5, "99", "Valor Estranho");
        // 1234's November due has 0,50 paid, so 9,01 is open.
        due(1, 2026, 11, 1, 9.51, 0.5, 13);
        due(1, 2026, 10, 2, 2.0, 0.0, 12);
        due(1, 2026, 10, 1, 9.51, 0.0, 11);
        due(1, 2026, 12, 1, 9.51, 0.0, 14);
        due(2, 2026, 11, 1, 4.35, 0.0, 21);
        // 20's October due is paid in full, so only November is collected from 20.
        due(2, 2026, 10, 1, 4.35, 4.35, 22);
        due(3, 2026, 11, 1, 5.0, 0.0, 31);
        due(4, 2026, 11, 1, 5.0, 5.0, 41);
        due(5, 2026, 11, 1, 5.0, 0.0, 51);
        c().execute(c().engine() == Engine::SQLite ? "UPDATE tbQuotas_Movimentos SET pago = 'x' WHERE quota_id = 51"
                                                   : "UPDATE tbQuotas_Movimentos SET quota = 'NaN' WHERE quota_id = 51");
        // 1234's account is stored with spaces. The listing later masks it as 21 stars and 0154,
        // 25 characters in all.
        mandate(1, "PT50 0002 0123 1234 5678 9015 4", "", "MAND-1234", 0, "activo");
        mandate(2, "PT40003300004555555555505", "BPIPPTPL", "MAND-20", 1, "activo");
        mandate(3, "PT63003500001234567890123", "", "MAND-5678", 1, "revogado");
        mandate(4, "PT57001000001111111111111", "", "MAND-77", 1, "activo");
        mandate(5, "PT57001000001111111111111", "", "MAND-99", 1, "activo");
    }
    CollectionPlan plan(int mes, const QDate& date = kCollection, const QDate& today = kToday)
    {
        // The plan is always made at 18:30 on kToday, whatever today is passed.
        return planCollection(c(), {2026, mes, date, today, QDateTime(kToday, QTime(18, 30))});
    }

private slots:
    void initTestCase() { openBothShapes(); }

    void collectsByTheRules_data()
    {
        QTest::addColumn<bool>("bare");
        QTest::addColumn<int>("mes");
        QTest::addColumn<QStringList>("expected");
        // Only the start of 99's reason is compared, because the rest depends on which engine
        // rejected the value.
        const QString stranger = "fora|99|a quota 11/2026 (quota_id 51) tem no campo";
        for (const bool bare : {false, true}) {
            const char* shape = bare ? "bare: " : "";
            // Up to November, 1234 owes 9,51 + 2,00 + 9,01 = 20,52 and 20 owes 4,35. 5678,
            // revoked, and 77, with nothing open, appear in neither list.
            QTest::addRow("%sup to November: FRST and RCUR, each the sum of its open dues", shape)
                << bare << 11 << QStringList{"QUOTAS-C1-20|RCUR|435|11/2026|MAND-20", "QUOTAS-C1-1234|FRST|2052|10/2026 a 11/2026|MAND-1234", stranger};
            // Up to October, 9,51 + 2,00 = 11,51, and 20 has nothing open yet.
            QTest::addRow("%sup to October: the later months wait", shape)
                << bare << 10 << QStringList{"QUOTAS-C1-1234|FRST|1151|10/2026|MAND-1234", stranger};
            // Up to December, 1234 adds 9,51, so 20,52 + 9,51 = 30,03.
            QTest::addRow("%sup to December", shape)
                << bare << 12 << QStringList{"QUOTAS-C1-20|RCUR|435|11/2026|MAND-20", "QUOTAS-C1-1234|FRST|3003|10/2026 a 12/2026|MAND-1234", stranger};
        }
    }
    // What the plan decides is what is recorded, and the FRST mandate is
    // first-time no more.
    void collectsByTheRules()
    {
        QFETCH(bool, bare);
        QFETCH(int, mes);
        QFETCH(QStringList, expected);
        useShape(bare);
        books();
        const CollectionPlan p = plan(mes);
        QStringList got = lines(p);
        // The last line is cut to the length of the expected prefix before the lists are compared.
        got.last() = got.last().left(expected.last().size());
        QCOMPARE(got, expected);
        const QString xml = db->scratch("cobranca.xml");
        recordCollection(c(), p, xml);
        QCOMPARE(CollectionFile(readBytes(xml)).problems, QStringList());
        QStringList recorded;
        // The expected rows put every transaction in collection 1 as pendente. cents/100 prints as
        // 4.35 or 20.52, and ordering by socio_id DESC matches the plan's order, 20 then 1234.
        for (const CollectionTransaction& t : p.transactions)
            recorded << QStringLiteral("1|%1|%2|%3|%4|pendente").arg(t.endToEndId, t.mandate, t.sequence).arg(double(t.cents) / 100);
        QCOMPARE(rows("SELECT cobranca_id, end_to_end, referencia, sequencia, valor, estado FROM tbQuotas_Banco_Transacoes ORDER BY socio_id DESC"),
                 recorded);
        // Each due taken is linked once: October links 11 and 12, November adds 13 and 21,
        // December adds 14. Their sum in cents equals the plan's total.
        QCOMPARE(rows("SELECT COUNT(*), ROUND(SUM(valor) * 100) FROM tbQuotas_Banco_Transacao_Quotas"),
                 QStringList{QStringLiteral("%1|%2").arg(mes == 10 ? 2 : mes == 11 ? 4
                                                                                   : 5)
                                 .arg(p.totalCents())});
        // 1234's mandate now has its first collection done, the same as 20's.
        QCOMPARE(rows("SELECT referencia, primeira_feita FROM tbQuotas_Banco_Mandatos WHERE socio_id IN (1, 2) ORDER BY socio_id"),
                 QStringList({"MAND-1234|1", "MAND-20|1"}));
    }

    void theBankCalendar_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("asked");
        QTest::addColumn<QString>("earliest");  // empty: accepted
        QTest::newRow("the next business day") << QDate(2026, 12, 7) << QDate(2026, 12, 8) << "";
        // An empty expected date means the date is accepted. Otherwise the refusal must name the
        // first date that would be.
        QTest::newRow("today itself") << QDate(2026, 12, 7) << QDate(2026, 12, 7) << "2026-12-08";
        QTest::newRow("a Saturday") << QDate(2026, 12, 7) << QDate(2026, 12, 12) << "2026-12-14";
        QTest::newRow("Good Friday 2026") << QDate(2026, 3, 30) << QDate(2026, 4, 3) << "2026-04-07";
        QTest::newRow("Easter Monday 2024") << QDate(2024, 3, 25) << QDate(2024, 4, 1) << "2024-04-02";
        QTest::newRow("the Thursday before Good Friday 2025") << QDate(2025, 4, 14) << QDate(2025, 4, 17) << "";
        QTest::newRow("Christmas to the Monday after") << QDate(2026, 12, 24) << QDate(2026, 12, 25) << "2026-12-28";
        QTest::newRow("over New Year") << QDate(2026, 12, 31) << QDate(2026, 12, 31) << "2027-01-04";
        QTest::newRow("1 May") << QDate(2026, 4, 27) << QDate(2026, 5, 1) << "2026-05-04";
    }
    void theBankCalendar()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, asked);
        QFETCH(QString, earliest);
        useShape(false);
        books();
        const QStringList before = everything();
        // contains("") is always true, so for accepted rows only the emptiness comparison has any
        // effect.
        const QString refusal = failureOf<CollectionRefused>([&] { plan(11, asked, today); });
        QCOMPARE(refusal.isEmpty(), earliest.isEmpty());
        QVERIFY2(refusal.contains(earliest), qPrintable(refusal));
        QCOMPARE(everything(), before);
    }

    // The file read back: the counts and sums per sequence type and in all,
    // each transaction where its sequence says, and names as the bank's
    // character set has them.
    void theFileAddsUp()
    {
        useShape(false);
        books();
        // Member 6 has an accented name, dues in September and November (33,34 + 33,33 = 66,67)
        // and a FRST mandate.
        member(6, "30", "Zé Ñoño");
        due(6, 2026, 11, 1, 33.33, 0.0, 61);
        due(6, 2026, 9, 1, 33.34, 0.0, 62);
        mandate(6, "PT63003500001234567890123", "", "MAND-30", 0, "activo");
        const CollectionFile f(collectionXml(plan(11)));
        QCOMPARE(f.problems, QStringList());
        // 66,67 + 20,52 + 4,35 = 91,54.
        QCOMPARE(f.at("//p:GrpHdr/p:NbOfTxs") + f.at("//p:GrpHdr/p:CtrlSum"), QStringList({"3", "91.54"}));
        QCOMPARE(f.at("//p:PmtInf/p:PmtTpInf/p:SeqTp"), QStringList({"FRST", "RCUR"}));
        // FRST holds two transactions worth 66,67 + 20,52 = 87,19; RCUR holds one of 4,35.
        QCOMPARE(f.at("//p:PmtInf/p:NbOfTxs") + f.at("//p:PmtInf/p:CtrlSum"), QStringList({"2", "1", "87.19", "4.35"}));
        QCOMPARE(f.at("//p:PmtInf[p:PmtTpInf/p:SeqTp='FRST']//p:EndToEndId"), QStringList({"QUOTAS-C1-30", "QUOTAS-C1-1234"}));
        QCOMPARE(f.at("//p:InstdAmt"), QStringList({"66.67", "20.52", "4.35"}));
        // Names reach the file with accents and tildes turned into plain letters.
        QCOMPARE(f.at("//p:Dbtr/p:Nm"), QStringList({"Ze Nono", "Joao Goncalves", "Ana Sa"}));
        // Months that are not consecutive are listed with a comma; a consecutive run is written as
        // a range with "a".
        QCOMPARE(f.at("//p:Ustrd"), QStringList({"Quotas 09/2026, 11/2026 No 30", "Quotas 10/2026 a 11/2026 No 1234", "Quotas 11/2026 No 20"}));
        // The two FRST debtors have no BIC and get NOTPROVIDED; 20's BIC is written as it stands.
        QCOMPARE(f.at("//p:DbtrAgt//p:Id") + f.at("//p:DbtrAgt//p:BIC"), QStringList({"NOTPROVIDED", "NOTPROVIDED", "BPIPPTPL"}));
        QCOMPARE(f.at("//p:DbtrAcct//p:IBAN").first(), QString("PT63003500001234567890123"));
        // The ampersand in the creditor's name becomes a plus sign.
        QCOMPARE(f.at("(//p:Cdtr/p:Nm)[1]") + f.at("(//p:CdtrSchmeId//p:Othr/p:Id)[1]"), QStringList({"Sindicato da Aviacao + Associados", "PT73ZZZ123456"}));
    }

    // A second run finds the dues taken; cancelling frees them and makes the
    // first-time mandate first-time again; a collection the bank has
    // settled in part is not cancelled.
    void aCollectionIsCollectedOnceUntilCancelled()
    {
        useShape(true);
        books();
        const QString xml = db->scratch(QStringLiteral("cli-%1.xml").arg(bare));
        // The command line plans against the real clock, so the date comes from today's date and
        // not kToday.
        const QString date = earliestCollectionDate(QDate::currentDate()).toString(Qt::ISODate);
        const QStringList args{"cobrar", "--ano", "2026", "--mes", "11", "--data-cobranca", date, "--xml", xml};
        const QStringList before = everything();
        const CliRun dry = quotas(args + QStringList{"--simular"});
        QCOMPARE(everything(), before);
        QVERIFY(!QFile::exists(xml));
        const QString csv = db->scratch(QStringLiteral("cobranca-%1.csv").arg(bare));
        const CliRun first = quotas(args + QStringList{"--csv", csv});
        QCOMPARE(QList<int>({dry.status, first.status}), QList<int>({3, 3}));  // 99 is left out
        QCOMPARE(first.out.split(u'\n').mid(0, 4), dry.out.split(u'\n').mid(0, 4));
        // 24,87 = 20,52 for 1234 + 4,35 for 20.
        QVERIFY2(first.out.contains("2 transações (1 FRST 20,52 €, 1 RCUR 4,35 €). Total: 24,87 €; 1 associado(s) de fora."), qPrintable(first.out));
        QCOMPARE(CollectionFile(readBytes(xml)).problems, QStringList());
        // The listing hides all but the last four characters of an account.
        const QString listing = QString::fromUtf8(readBytes(csv));
        QVERIFY2(listing.contains("QUOTAS-C1-1234;1234;João Gonçalves;*********************0154;MAND-1234;FRST;20,52;10/2026 a 11/2026\r\n")
                     && !listing.contains("PT50000201231234567890154") && listing.contains("Total;2;24,87"),
                 qPrintable(listing));
        // A second run of the same month finds every due taken and exits 3 with nothing to
        // collect.
        const CliRun second = quotas(args);
        QCOMPARE(second.status, 3);
        QVERIFY2(second.out.contains("nada a cobrar"), qPrintable(second.out));
        const auto state = [&] {
            return rows("SELECT estado FROM tbQuotas_Banco_Cobrancas") + rows("SELECT end_to_end, estado FROM tbQuotas_Banco_Transacoes ORDER BY end_to_end")
                   + rows("SELECT referencia, primeira_feita FROM tbQuotas_Banco_Mandatos ORDER BY referencia");
        };
        const QStringList recorded = state();

        // With one transaction marked liquidada, the cancellation must be refused.
        c().execute("UPDATE tbQuotas_Banco_Transacoes SET estado = 'liquidada' WHERE end_to_end = 'QUOTAS-C1-20'");
        const CliRun refused = quotas({"cobrar", "--anular", "1"});
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.contains("QUOTAS-C1-20 liquidada"), qPrintable(refused.err));
        c().execute("UPDATE tbQuotas_Banco_Transacoes SET estado = 'pendente' WHERE end_to_end = 'QUOTAS-C1-20'");
        // After the state is put back, nothing differs from what was recorded, so the refused
        // cancellation wrote nothing.
        QCOMPARE(state(), recorded);

        QCOMPARE(quotas({"cobrar", "--anular", "1"}).status, 0);
        // Cancelling marks the collection and its transactions anulada, and sets MAND-1234 back to
        // first-time.
        QCOMPARE(rows("SELECT estado FROM tbQuotas_Banco_Cobrancas") + rows("SELECT DISTINCT estado FROM tbQuotas_Banco_Transacoes")
                     + rows("SELECT referencia, primeira_feita FROM tbQuotas_Banco_Mandatos WHERE socio_id IN (1, 2) ORDER BY socio_id"),
                 QStringList({"anulada", "anulada", "MAND-1234|0", "MAND-20|1"}));
        // Cancelling an already cancelled collection fails.
        QCOMPARE(quotas({"cobrar", "--anular", "1"}).status, 1);
        // The dues are free again, and a new plan collects the same amounts under C2.
        QCOMPARE(lines(plan(11)).mid(0, 2), QStringList({"QUOTAS-C2-20|RCUR|435|11/2026|MAND-20", "QUOTAS-C2-1234|FRST|2052|10/2026 a 11/2026|MAND-1234"}));
    }

    // Two clerks prepare the same month; the second to record is refused,
    // with nothing recorded and no file left, not even a temporary one.
    void aLateCollectionLeavesNothing()
    {
        useShape(false);
        books();
        // Both plans are made from the same state, before either is recorded.
        const CollectionPlan a = plan(11), b = plan(11);
        const QString folder = db->scratch("saida");
        QDir().mkpath(folder);
        recordCollection(c(), a, folder + "/a.xml");
        const QStringList recorded = everything();
        QVERIFY(!failureOf<ConcurrencyError>([&] { recordCollection(c(), b, folder + "/b.xml"); }).isEmpty());
        QCOMPARE(everything(), recorded);
        // Hidden files are listed too, so a leftover temporary file would show up here.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"a.xml"});
        // A mandate revoked meanwhile also stops the run.
        c().execute("UPDATE tbQuotas_Banco_Transacoes SET estado = 'anulada'");
        const CollectionPlan c3 = plan(11);
        // 20's mandate is revoked after the plan was made, so recording that plan must fail.
        c().execute("UPDATE tbQuotas_Banco_Mandatos SET estado = 'revogado' WHERE socio_id = 2");
        QVERIFY(!failureOf<ConcurrencyError>([&] { recordCollection(c(), c3, folder + "/c.xml"); }).isEmpty());
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"a.xml"});
    }
};

QTEST_MAIN(TestSepaCollection)
#include "tst_sepa_collection.moc"
