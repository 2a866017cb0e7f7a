// The bank reconciliation as a clerk sees it: the listing's lines and totals
// (laid-out pages, the PDF and the CSV read back), and the window driven
// headless on both engines.

#include "bank/frm_extrato_bancario.h"
#include "bank/reconciliation_listing.h"
#include "bank/statement_reader.h"
#include "common/shared_objects.h"
#include "general/general.h"
#include "platform/errors.h"
#include "reports/report.h"
#include "reports/report_format.h"
#include "reports/report_preview.h"
#include "schema/schema.h"
#include "support/database_fixture.h"
#include "support/scripted_boxes.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace quotas;
using namespace quotas::test;
using namespace Qt::StringLiterals;

namespace {

// Fills only the fields the tests vary; every other BankEntry field keeps its default, and sample
// sets credit to false itself for its debit.
BankEntry credit(const QDate& booked, qint64 cents, const QString& reference, const QString& remittance = {},
                 const QString& iban = {}, const QString& name = {})
{
    BankEntry e;
    e.booked = booked;
    e.cents = cents;
    e.bankReference = reference;
    e.remittance = remittance;
    e.counterpartyIban = iban;
    e.counterpartyName = name;
    return e;
}

// The first field is left as a null QVariant. Passing whole as false makes the listing mark the
// due as partial, as with "(parcial)" on the second sample line.
DueSettled due(int ano, int mes, int tipo, qint64 cents, bool whole = true)
{
    return DueSettled{QVariant(), ano, mes, tipo, cents, whole};
}

EntryOutcome outcome(BankEntry entry, EntryVerdict verdict, QList<DueSettled> settled = {}, qint64 left = 0,
                     const QString& reason = {})
{
    EntryOutcome o;
    o.entry = std::move(entry);
    o.verdict = verdict;
    o.settled = std::move(settled);
    o.leftCents = left;
    o.reason = reason;
    // Only outcomes that settled at least one due get the fixed staff number and name, which is
    // why the unmatched and debit lines show empty member cells.
    if (!o.settled.isEmpty()) {
        o.noTap = u"100200"_s;
        o.nome = u"Joaquim Gonçalves"_s;
    }
    return o;
}

// A statement's verdicts, one of each kind that matters to the treasurer.
Reconciliation sample(bool simulated)
{
    // The listing totals follow from these amounts. The settled entries sum to 11,51 + 5,11 =
    // 16,62. The dues settled are 9,51 + 2,00 + 5,11 + 10,00 = 26,62, counting the left-over
    // entry's due. The 13,00 entry paid a 10,00 due, which leaves 3,00.
    const QDate d(2026, 12, 3);
    Reconciliation r;
    r.file = u"/tmp/extrato dezembro.xml"_s;
    r.format = u"camt.053.001.02"_s;
    r.account = u"PT50000201231234567890154"_s;
    r.simulated = simulated;
    // This entry has no bank reference, so its line must fall back to the end-to-end id E2E-77.
    BankEntry e2e = credit(d, 511, QString(), u"QUOTA 100201"_s);
    e2e.endToEndId = u"E2E-77"_s;
    // Turned into a debit after being built; the listing then shows its 12,50 as -12,50.
    BankEntry debit = credit(d, 1250, u"DEB-1"_s);
    debit.credit = false;
    r.outcomes = {outcome(credit(d, 1151, u"REF-1"_s, u"QUOTA 100200"_s), EntryVerdict::Settled,
                          {due(2026, 11, 1, 951), due(2026, 11, 2, 200)}),
                  outcome(e2e, EntryVerdict::Settled, {due(2026, 12, 1, 511, false)}),
                  outcome(credit(d, 1300, u"REF-3"_s), EntryVerdict::LeftOver, {due(2026, 12, 1, 1000)}, 300),
                  outcome(credit(d, 2000, u"REF-4"_s, u"donativo; obrigado \"A\""_s, u"PT50003300004567890123454"_s,
                                 u"Maria Ávila"_s),
                          EntryVerdict::Unmatched, {}, 0, u"sem número de associado"_s),
                  outcome(debit, EntryVerdict::Debit)};
    return r;
}

// The debtor account of November's second credit and of December's credit. Once the November entry
// is given to member 20, the December one matches him by account alone.
const QString kIban = u"PT50003300004555555555505"_s;

// A camt.053 statement of credits: amount in cents, remittance text, the
// bank's reference, the debtor's account.
QByteArray camt(const QList<std::tuple<qint64, QString, QString, QString>>& credits)
{
    // Each tuple becomes one booked EUR credit dated 2026-11-30. The amount is whole euros plus
    // two zero-padded cents, so 951 gives 9.51 and 49 gives 0.49. The debtor's name is "Ordenante"
    // followed by the reference, and an empty IBAN falls back to a fixed one.
    QString entries;
    for (const auto& [cents, text, reference, iban] : credits)
        entries += u"<Ntry><Amt Ccy=\"EUR\">%1.%2</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>"
                   "<BookgDt><Dt>2026-11-30</Dt></BookgDt><ValDt><Dt>2026-11-30</Dt></ValDt><AcctSvcrRef>%3</AcctSvcrRef>"
                   "<BkTxCd><Domn><Cd>PMNT</Cd><Fmly><Cd>RCDT</Cd><SubFmlyCd>ESCT</SubFmlyCd></Fmly></Domn></BkTxCd>"
                   "<NtryDtls><TxDtls><Refs><EndToEndId>NOTPROVIDED</EndToEndId></Refs>"
                   "<RltdPties><Dbtr><Nm>Ordenante %3</Nm></Dbtr><DbtrAcct><Id><IBAN>%4</IBAN></Id></DbtrAcct></RltdPties>"
                   "<RmtInf><Ustrd>%5</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry>"_s.arg(cents / 100)
                       .arg(cents % 100, 2, 10, QLatin1Char('0'))
                       .arg(reference, iban.isEmpty() ? u"PT50000700000000000000000"_s : iban, text);
    // Wraps the entries in one statement with a zero opening balance, for the same account sample
    // uses.
    return (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02\">"
            "<BkToCstmrStmt><GrpHdr><MsgId>M1</MsgId><CreDtTm>2026-12-01T08:00:00</CreDtTm></GrpHdr><Stmt><Id>S1</Id>"
            "<CreDtTm>2026-12-01T08:00:00</CreDtTm><Acct><Id><IBAN>PT50000201231234567890154</IBAN></Id></Acct>"
            "<Bal><Tp><CdOrPrtry><Cd>OPBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"EUR\">0.00</Amt><CdtDbtInd>CRDT</CdtDbtInd>"
            "<Dt><Dt>2026-11-01</Dt></Dt></Bal>"_s
            + entries + u"</Stmt></BkToCstmrStmt></Document>\n"_s)
        .toUtf8();
}

// A column of a table as shown, top to bottom; the verdict without its reason.
QStringList column(QWidget* window, const char* table, int index, bool verdictOnly = false)
{
    QStringList out;
    auto* t = window->findChild<QTableWidget*>(QLatin1String(table));
    for (int row = 0; row < t->rowCount(); ++row)
        out << (verdictOnly ? t->item(row, index)->text().section(u':', 0, 0) : t->item(row, index)->text());
    return out;
}

void click(QWidget* window, const char* name)
{
    // Sends a real left-button click to the push button with that object name, so the window
    // reacts through its own connections.
    QTest::mouseClick(window->findChild<QPushButton*>(QLatin1String(name)), Qt::LeftButton);
}

}  // namespace

// Runs against the database fixture. listed gathers every report laid out, through the observer
// set in initTestCase, so a test can check what was previewed.
class BankWindowTest : public QObject, DatabaseFixture {
    Q_OBJECT

    std::vector<ReportDocument> listed;

    // Members 1234 (dues 10/2026: union 9,51, insurance 2,00), 20 (two dues
    // of 5,00) and 5678 twice; the bank's tables as init-db adds them.
    void books(bool bareTables)
    {
        // useShape must run before createSchema so the tables take the chosen shape. Staff number
        // 5678 is given to two members on purpose, for the refusal test.
        useShape(bareTables);
        createSchema(c());
        c().execute(u"INSERT INTO tbSocios (socio_id, no_tap, nome) VALUES (1, '1234', 'Sócio 1234'), (2, '20', 'Sócio 20'), "
                    "(3, '5678', 'Sócio 5678'), (4, '5678', 'Outro 5678')"_s);
        c().execute(u"INSERT INTO tbQuotas_Socios (squota_id, socio_id, total_quotas, total_pago) VALUES (1, 1, 11.51, 0), (2, 2, 10, 0)"_s);
        c().execute(u"INSERT INTO tbQuotas_Movimentos (quota_id, socio_id, data, ano, mes, tipo, quota, pago, doc_no) VALUES "
                    "(11, 1, '2026-10-01', 2026, 10, 1, 9.51, 0, ''), (12, 1, '2026-10-01', 2026, 10, 2, 2, 0, ''), "
                    "(21, 2, '2026-11-01', 2026, 11, 1, 5, 0, ''), (22, 2, '2026-12-01', 2026, 12, 1, 5, 0, '')"_s);
    }

private slots:
    void initTestCase()
    {
        openBothShapes();
        // Set once before any test runs, pointing at the fixture's scratch space.
        qputenv("QUOTAS_DATA_DIR", db->scratch(u"data"_s).toUtf8());
        // Every report laid out from here on is appended to listed; a test clears it before
        // driving the window.
        Report::setObserver([this](const ReportDocument& doc) { listed.push_back(doc); });
    }

    // Each entry's line: the dues in order with their month and type, a
    // partial one marked, a debit taking money out, the reference falling
    // back to the payer's, the payer and his text where no member took it.
    void eachLineSaysWhatTheEntryDid_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("line");
        // Each row pairs an outcome's index in sample with its cells joined by "|". Empty cells
        // show as adjacent bars, as with the debit's missing member and dues.
        QTest::newRow("two dues") << 0 << u"03-12-2026|11,51 €|REF-1|100200 Joaquim Gonçalves|11/2026 sindicato 9,51 €; 11/2026 seguro 2,00 €|liquidado"_s;
        QTest::newRow("partial, no bank reference") << 1 << u"03-12-2026|5,11 €|E2E-77|100200 Joaquim Gonçalves|12/2026 sindicato 5,11 € (parcial)|liquidado"_s;
        QTest::newRow("left over") << 2 << u"03-12-2026|13,00 €|REF-3|100200 Joaquim Gonçalves|12/2026 sindicato 10,00 €|a mais: 3,00 €"_s;
        QTest::newRow("unmatched") << 3 << u"03-12-2026|20,00 €|REF-4|ordenante: Maria Ávila PT50003300004567890123454; «donativo; obrigado \"A\"»||por identificar: sem número de associado"_s;
        QTest::newRow("debit") << 4 << u"03-12-2026|-12,50 €|DEB-1|||débito"_s;
    }
    void eachLineSaysWhatTheEntryDid()
    {
        QFETCH(int, index);
        QFETCH(QString, line);
        // Each outcome is rendered on its own, so a wrong line fails only its own row.
        QCOMPARE(reconciliationCells(sample(false).outcomes[index]).join(u'|'), line);
    }

    // The pages: the title says a dry run, every entry a detail line in the
    // file's order, the totals per verdict and the sums at the end; the PDF
    // keeps the accents and the euro sign.
    void theListingPrintsEveryLineAndTheTotals()
    {
        const Reconciliation r = sample(true);
        // A dry run, so the title must end with "(simulação)"; the letterhead and print date are
        // fixed values.
        const ReportDocument doc = layOutReconciliation(r, Letterhead{u"Sindicato dos Trabalhadores"_s, u"Rua Augusta, 1"_s}, QDate(2026, 12, 7));
        QCOMPARE(doc.layout->title, u"Reconciliação do Extrato Bancário (simulação)"_s);
        QStringList details, footer;
        // Only page 0 is read, so the test expects all five detail lines and the whole footer on
        // the first page.
        for (const PlacedItem& item : doc.page(0).items) {
            // The detail band's txtdata item appears once per entry, so counting it gives the
            // number of outcomes.
            if (item.band == BandKind::Detail && item.item->name == "txtdata"_L1)
                details << item.text;
            if (item.band == BandKind::ReportFooter && item.item->kind == ItemKind::Label)
                footer << item.text;
        }
        QCOMPARE(details.size(), r.outcomes.size());
        // "Liquidado nas quotas" 26,62 sums every settled due, including the left-over entry's
        // 10,00. The "liquidado" row's 16,62 sums only the two settled entries' amounts.
        QCOMPARE(footer.join(u'|'), u"Resultado|Movimentos|Valor|Liquidado nas quotas:|26,62 €|A mais, por decidir:|3,00 €|"
                                    "liquidado|2|16,62 €|a mais|1|13,00 €|por identificar|1|20,00 €|débito|1|-12,50 €|Total|5"_s);

        const QString pdf = db->scratch(u"reconciliacao.pdf"_s);
        writeReconciliationPdf(r, pdf);
        // The PDF is read back as text, so accents and the euro sign are checked as they were
        // written.
        const QString text = pdfText(pdf);
        for (const QString& expected : {u"Reconciliação do Extrato Bancário (simulação)"_s, u"extrato dezembro.xml"_s,
                                        u"12/2026 sindicato 5,11 € (parcial)"_s, u"Maria Ávila"_s, u"Total 5"_s,
                                        u"Página: 1"_s})
            QVERIFY2(text.contains(expected), qPrintable(expected + u" not in\n"_s + text));
    }

    // The CSV: a byte order mark, ";" between values, a decimal comma and no
    // euro sign, a remittance holding ";" and quotes kept in its column, and
    // the totals after the lines. A file that cannot be written is told.
    void theCsvReadsBackInASpreadsheet()
    {
        const QString path = db->scratch(u"reconciliacao.csv"_s);
        writeReconciliationCsv(sample(false), path);
        const QByteArray bytes = readBytes(path);
        // The UTF-8 byte order mark must come first. It is dropped before the text is split on
        // CRLF.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(u"\r\n"_s);
        QCOMPARE(lines.mid(0, 5), (QStringList{u"Reconciliação do Extrato Bancário;extrato dezembro.xml"_s, u"Formato;camt.053.001.02"_s,
                                               u"Conta;PT50000201231234567890154"_s, QString(),
                                               u"Data;Valor;Referência;Nº Empresa;Nome;Ordenante;Conta do ordenante;Descritivo;"
                                               "Quotas liquidadas;Valor liquidado;Resultado;A mais;Motivo"_s}));
        // The dues cell contains ";" and so is quoted. The two empty fields at the end are "A
        // mais" and "Motivo".
        QCOMPARE(lines[5], u"03/12/2026;11,51;REF-1;100200;Joaquim Gonçalves;;;QUOTA 100200;\"11/2026 sindicato 9,51 €; 11/2026 seguro 2,00 €\";11,51;liquidado;;"_s);
        // The partial E2E line, lines[6], is not compared. Here the left-over 3,00 fills the "A
        // mais" column.
        QCOMPARE(lines[7], u"03/12/2026;13,00;REF-3;100200;Joaquim Gonçalves;;;;12/2026 sindicato 10,00 €;10,00;a mais;3,00;"_s);
        // Quotes inside a quoted field are doubled, and the ";" in the remittance stays within its
        // column.
        QCOMPARE(lines[8], u"03/12/2026;20,00;REF-4;;;Maria Ávila;PT50003300004567890123454;\"donativo; obrigado \"\"A\"\"\";;;por identificar;;sem número de associado"_s);
        // lines[9], the debit, is skipped. The final empty string comes from the CRLF after the
        // last line.
        QCOMPARE(lines.mid(10), (QStringList{QString(), u"Resultado;Movimentos;Valor"_s, u"liquidado;2;16,62"_s, u"a mais;1;13,00"_s,
                                             u"por identificar;1;20,00"_s, u"débito;1;-12,50"_s, u"Total;5"_s, QString(),
                                             u"Liquidado nas quotas;26,62"_s, u"A mais, por decidir;3,00"_s, QString()}));

        // A folder that does not exist makes the write fail, and the message must start with the
        // cannot-write text.
        const QString message = failureOf([&] { writeReconciliationCsv(sample(false), db->scratch(u"nao-existe/r.csv"_s)); });
        QVERIFY2(message.startsWith(u"Não foi possível escrever o ficheiro "_s), qPrintable(message));
    }

    // The clerk's month, from the host's menu, on both shapes of the tables:
    // the dry run writes nothing; Enter applies it, settling as it said line
    // by line, and previews the listing; the unclaimed entry given to member
    // 20 by his staff number settles his dues, and the next transfer from
    // its account is his by itself; applied meanwhile by another clerk, it
    // is told to differ from its dry run.
    void aStatementIsSimulatedAppliedAndItsUnclaimedEntryGiven_data()
    {
        QTest::addColumn<bool>("bareTables");
        QTest::newRow("init-db") << false;
        QTest::newRow("tables made by hand") << true;
    }
    void aStatementIsSimulatedAppliedAndItsUnclaimedEntryGiven()
    {
        QFETCH(bool, bareTables);
        books(bareTables);
        // In November, A1 names member 1234 in its text and settles both his October dues. A2
        // carries only kIban and no number, so it stays unclaimed.
        const QString november = writeFile(u"novembro.xml"_s, camt({{1151, u"QUOTA 1234"_s, u"A1"_s, {}}, {951, u"transferencia"_s, u"A2"_s, kIban}}));
        // December's 0,49 from kIban is exactly what member 20 still owes on 12/2026 once A2 has
        // paid 4,51 of its 5,00, so it shows as settled.
        const QString december = writeFile(u"dezembro.xml"_s, camt({{49, u"mensalidade"_s, u"B1"_s, kIban}}));
        // When QUOTAS_SCREENSHOTS is set, the preview and the window are saved there, on the
        // init-db shape only.
        const QString screenshots = qEnvironmentVariable("QUOTAS_SCREENSHOTS");
        ScriptedBoxes boxes;
        boxes.answer(Answer::Yes);  // give the entry to member 20
        listed.clear();
        // Polls every 20 ms for a visible modal report preview and closes it with Escape. Without
        // this, the preview opened on applying would block the scripted steps.
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            if (auto* preview = qobject_cast<ReportPreview*>(QApplication::activeModalWidget()); preview && preview->isVisible()) {
                if (!screenshots.isEmpty() && !bareTables)
                    preview->grab().save(QDir(screenshots).filePath(u"reconciliacao.png"_s));
                QTest::keyClick(preview, Qt::Key_Escape);
            }
        });
        closer.start(20);
        bool driven = false;
        // Runs once the event loop starts inside ImportarExtratoBancario, which must by then show
        // FrmExtratoBancario modally; driven proves the lambda ran.
        QTimer::singleShot(0, this, [&] {
            auto* w = qobject_cast<FrmExtratoBancario*>(QApplication::activeModalWidget());
            QVERIFY(w);
            // A failing QCOMPARE returns from the lambda early, and the guard still closes the
            // window so ImportarExtratoBancario can return.
            const auto closing = qScopeGuard([&] { w->close(); });
            w->chooseStatement = [&] { return november; };
            // The database is snapshotted before the dry run, to show that choosing a file writes
            // nothing.
            const QStringList before = everything();
            click(w, "cmdEscolher");
            QCOMPARE(everything(), before);
            const QStringList dry = column(w, "tblExtrato", 5, true);
            QCOMPARE(dry, (QStringList{u"liquidado"_s, u"por identificar"_s}));
            // Return on the focused widget applies the statement, and the verdicts must match the
            // dry run's.
            QTest::keyClick(w->focusWidget(), Qt::Key_Return);
            QCOMPARE(column(w, "tblExtrato", 5, true), dry);
            QCOMPARE(column(w, "tblExtrato", 4), (QStringList{u"10/2026 sindicato 9,51 €; 10/2026 seguro 2,00 €"_s, QString()}));
            // A1's 11,51 settles quota 11 (9,51) and quota 12 (2,00), with A1 as the document
            // number. Member 20's dues stay at 0 until A2 is given.
            QCOMPARE(rows(u"SELECT quota_id, pago, doc_no FROM tbQuotas_Movimentos ORDER BY quota_id"_s),
                     (QStringList{u"11|9.51|A1"_s, u"12|2|A1"_s, u"21|0|"_s, u"22|0|"_s}));
            QCOMPARE(listed.size(), size_t(1));
            QCOMPARE(listed[0].layout->title, u"Reconciliação do Extrato Bancário"_s);

            // The pending entry shows the payer's name from the camt template, a space, then the
            // account.
            QCOMPARE(column(w, "tblPendentes", 3), QStringList{u"Ordenante A2 "_s + kIban});
            if (!screenshots.isEmpty() && !bareTables)
                w->grab().save(QDir(screenshots).filePath(u"extrato-bancario.png"_s));
            w->findChild<QTableWidget*>(u"tblPendentes"_s)->selectRow(0);
            auto* noTap = w->findChild<QLineEdit*>(u"txtNoTap"_s);
            QTest::keyClicks(noTap, u"20"_s);
            QTest::keyClick(noTap, Qt::Key_Return);
            // The Yes answer goes to the question; the second box reports what was settled.
            QCOMPARE(boxes.texts().size(), 2);  // the question, then what it settled
            // A2's 9,51 pays 11/2026 in full (5,00) and 4,51 of 12/2026, the older due first.
            QCOMPARE(boxes.last().text, u"Movimento atribuído ao associado Nº 20 (Sócio 20).\nLiquidou: 11/2026 sindicato 5,00 €; 12/2026 sindicato 4,51 € (parcial)."_s);
            QCOMPARE(column(w, "tblPendentes", 0), QStringList());
            // Giving the entry also records kIban against member 2, which is what lets December's
            // transfer match him by itself.
            QCOMPARE(rows(u"SELECT socio_id FROM tbQuotas_Banco_Contas WHERE iban = ?"_s, {kIban}), QStringList{u"2"_s});

            w->chooseStatement = [&] { return december; };
            click(w, "cmdEscolher");
            QCOMPARE(column(w, "tblExtrato", 3), QStringList{u"20 Sócio 20"_s});
            QCOMPARE(column(w, "tblExtrato", 5), QStringList{u"liquidado"_s});
            // Another clerk applies it between the dry run and Aplicar.
            reconcile(c(), readStatement(december, profileFolders()), december, false);
            click(w, "cmdAplicar");
            QCOMPARE(column(w, "tblExtrato", 5), QStringList{u"já lido"_s});
            // The window counts the entries whose result differed from the dry run.
            QVERIFY2(boxes.last().text.startsWith(u"1 movimento(s) tiveram um resultado diferente do da simulação"_s), qPrintable(boxes.last().text));
            driven = true;
        });
        // Opens the window modally, as from the host's menu; the single-shot above drives it and
        // then closes it.
        General().ImportarExtratoBancario();
        QVERIFY(driven);
    }

    // What the window refuses is told in a box and changes nothing: a file
    // that is no statement, and an entry given to anyone but exactly one
    // member, or not given after all.
    void whatItRefusesChangesNothing_data()
    {
        QTest::addColumn<QString>("file");  // the statement chosen, else the staff number typed
        QTest::addColumn<QString>("noTap");
        QTest::addColumn<QString>("told");
        // The two file rows use a file that is not XML and one that does not exist. Each must name
        // the file in a critical box and leave Aplicar disabled.
        QTest::newRow("not a statement") << u"nao-extrato.csv"_s << QString() << u"nao-extrato.csv"_s;
        QTest::newRow("no such file") << u"nao-existe.xml"_s << QString() << u"nao-existe.xml"_s;
        QTest::newRow("no staff number") << QString() << QString() << u"Escreva o Nº Empresa do associado a quem pertence o movimento."_s;
        QTest::newRow("nobody's number") << QString() << u"999"_s << u"Não há nenhum associado com o Nº Empresa 999."_s;
        QTest::newRow("two members'") << QString() << u"5678"_s << u"Há 2 associados com o Nº Empresa 5678: corrija o registo de associados antes de atribuir o movimento."_s;
        // Here the last box is the confirmation itself, naming the unclaimed entry's 9,51 and
        // 30-11-2026. The unchanged database shows the entry was not given.
        QTest::newRow("answered No") << QString() << u"20"_s << u"Atribuir o movimento de 9,51 € de 30-11-2026 ao associado Nº 20 (Sócio 20)?"_s;
    }
    void whatItRefusesChangesNothing()
    {
        QFETCH(QString, file);
        QFETCH(QString, noTap);
        QFETCH(QString, told);
        books(false);
        // Written for the "not a statement" row; the other rows ignore it.
        writeFile(u"nao-extrato.csv"_s, "Data;Valor\n30/11/2026;9,51\n");
        Statement unclaimed;
        unclaimed.format = u"camt.053.001.02"_s;
        unclaimed.entries = {credit(QDate(2026, 11, 30), 951, u"P1"_s, u"transferencia"_s, kIban)};
        // One unclaimed entry is recorded before the snapshot, so tblPendentes has a row to select
        // and this setup is not counted as a change.
        reconcile(c(), unclaimed, u"antes.xml"_s, false);
        const QStringList before = everything();
        ScriptedBoxes boxes;
        FrmExtratoBancario w;
        w.show();
        if (!file.isEmpty()) {
            w.chooseStatement = [&] { return db->scratch(file); };
            click(&w, "cmdEscolher");
            QCOMPARE(boxes.last().icon, Icon::Critical);
            QVERIFY(!w.findChild<QPushButton*>(u"cmdAplicar"_s)->isEnabled());
        } else {
            w.findChild<QTableWidget*>(u"tblPendentes"_s)->selectRow(0);
            // The staff number is set directly and cmdAtribuir is clicked, unlike the Return key
            // used in the full run.
            w.findChild<QLineEdit*>(u"txtNoTap"_s)->setText(noTap);
            click(&w, "cmdAtribuir");
        }
        QVERIFY(!boxes.shown.isEmpty());
        QVERIFY2(boxes.last().text.contains(told), qPrintable(boxes.last().text));
        // Every refusal must leave the database exactly as it was after setup.
        QCOMPARE(everything(), before);
        // The unclaimed entry is still pending, with its remittance in column 4.
        QCOMPARE(column(&w, "tblPendentes", 4), QStringList{u"transferencia"_s});
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs each private slot, once per row
// for the data-driven ones.
QTEST_MAIN(BankWindowTest)
#include "tst_bank_window.moc"
