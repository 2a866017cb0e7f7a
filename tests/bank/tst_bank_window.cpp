// The bank reconciliation as a clerk sees it: the listing's lines and totals
// (laid-out pages, the PDF and the CSV read back), and the window driven
// headless on both engines.

#include "bank/reconciliation_listing.h"
#include "platform/errors.h"
#include "reports/report_format.h"
#include "support/database_fixture.h"
#include "support/scripted_boxes.h"

#include <QTest>

using namespace quotas;
using namespace quotas::test;
using namespace Qt::StringLiterals;

namespace {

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

DueSettled due(int ano, int mes, int tipo, qint64 cents, bool whole = true)
{
    DueSettled d;
    d.ano = ano;
    d.mes = mes;
    d.tipo = tipo;
    d.cents = cents;
    d.whole = whole;
    return d;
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
    if (!o.settled.isEmpty()) {
        o.noTap = u"100200"_s;
        o.nome = u"Joaquim Gonçalves"_s;
    }
    return o;
}

// A statement's verdicts, one of each kind that matters to the treasurer.
Reconciliation sample(bool simulated)
{
    const QDate d(2026, 12, 3);
    Reconciliation r;
    r.file = u"/tmp/extrato dezembro.xml"_s;
    r.format = u"camt.053.001.02"_s;
    r.account = u"PT50000201231234567890154"_s;
    r.simulated = simulated;
    BankEntry e2e = credit(d, 511, QString(), u"QUOTA 100201"_s);
    e2e.endToEndId = u"E2E-77"_s;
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

}  // namespace

class BankWindowTest : public QObject, DatabaseFixture {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        openDatabase();
        qputenv("QUOTAS_DATA_DIR", db->scratch(u"data"_s).toUtf8());
    }

    // Each entry's line: the dues in order with their month and type, a
    // partial one marked, a debit taking money out, the reference falling
    // back to the payer's, the payer and his text where no member took it.
    void eachLineSaysWhatTheEntryDid_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("line");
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
        QCOMPARE(reconciliationCells(sample(false).outcomes[index]).join(u'|'), line);
    }

    // The pages: the title says a dry run, every entry a detail line in the
    // file's order, the totals per verdict and the sums at the end; the PDF
    // keeps the accents and the euro sign; a long statement runs over
    // numbered pages.
    void theListingPrintsEveryLineAndTheTotals()
    {
        const Reconciliation r = sample(true);
        const ReportDocument doc = layOutReconciliation(r, Letterhead{u"Sindicato dos Trabalhadores"_s, u"Rua Augusta, 1"_s}, QDate(2026, 12, 7));
        QCOMPARE(doc.layout->title, u"Reconciliação do Extrato Bancário (simulação)"_s);
        QStringList details, footer;
        for (const PlacedItem& item : doc.page(0).items) {
            if (item.band == BandKind::Detail && item.item->name == "txtdata"_L1)
                details << item.text;
            if (item.band == BandKind::ReportFooter && item.item->kind == ItemKind::Label)
                footer << item.text;
        }
        QCOMPARE(details.size(), r.outcomes.size());
        QCOMPARE(footer.join(u'|'), u"Resultado|Movimentos|Valor|Liquidado nas quotas:|26,62 €|A mais, por decidir:|3,00 €|"
                                    "liquidado|2|16,62 €|a mais|1|13,00 €|por identificar|1|20,00 €|débito|1|-12,50 €|Total|5"_s);

        const QString pdf = db->scratch(u"reconciliacao.pdf"_s);
        writeReconciliationPdf(r, pdf);
        const QString text = pdfText(pdf);
        for (const QString& expected : {u"Reconciliação do Extrato Bancário (simulação)"_s, u"extrato dezembro.xml"_s,
                                        u"12/2026 sindicato 5,11 € (parcial)"_s, u"Maria Ávila"_s, u"Total 5"_s,
                                        u"Página: 1"_s})
            QVERIFY2(text.contains(expected), qPrintable(expected + u" not in\n"_s + text));

        Reconciliation many = r;
        for (int i = 0; i < 150; ++i)
            many.outcomes << r.outcomes[0];
        const ReportDocument pages = layOutReconciliation(many, {}, QDate(2026, 12, 7));
        QVERIFY(pages.pageCount() > 2);
        int lines = 0;
        for (int p = 0; p < pages.pageCount(); ++p)
            for (const PlacedItem& item : pages.page(p).items)
                lines += item.item->name == "txtdata"_L1 ? 1 : 0;
        QCOMPARE(lines, many.outcomes.size());
    }

    // The CSV: a byte order mark, ";" between values, a decimal comma and no
    // euro sign, a remittance holding ";" and quotes kept in its column, and
    // the totals after the lines. A file that cannot be written is told.
    void theCsvReadsBackInASpreadsheet()
    {
        const QString path = db->scratch(u"reconciliacao.csv"_s);
        writeReconciliationCsv(sample(false), path);
        const QByteArray bytes = readBytes(path);
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(u"\r\n"_s);
        QCOMPARE(lines.mid(0, 5), (QStringList{u"Reconciliação do Extrato Bancário;extrato dezembro.xml"_s, u"Formato;camt.053.001.02"_s,
                                               u"Conta;PT50000201231234567890154"_s, QString(),
                                               u"Data;Valor;Referência;Nº Empresa;Nome;Ordenante;Conta do ordenante;Descritivo;"
                                               "Quotas liquidadas;Valor liquidado;Resultado;A mais;Motivo"_s}));
        QCOMPARE(lines[5], u"03/12/2026;11,51;REF-1;100200;Joaquim Gonçalves;;;QUOTA 100200;\"11/2026 sindicato 9,51 €; 11/2026 seguro 2,00 €\";11,51;liquidado;;"_s);
        QCOMPARE(lines[7], u"03/12/2026;13,00;REF-3;100200;Joaquim Gonçalves;;;;12/2026 sindicato 10,00 €;10,00;a mais;3,00;"_s);
        QCOMPARE(lines[8], u"03/12/2026;20,00;REF-4;;;Maria Ávila;PT50003300004567890123454;\"donativo; obrigado \"\"A\"\"\";;;por identificar;;sem número de associado"_s);
        QCOMPARE(lines.mid(10), (QStringList{QString(), u"Resultado;Movimentos;Valor"_s, u"liquidado;2;16,62"_s, u"a mais;1;13,00"_s,
                                             u"por identificar;1;20,00"_s, u"débito;1;-12,50"_s, u"Total;5"_s, QString(),
                                             u"Liquidado nas quotas;26,62"_s, u"A mais, por decidir;3,00"_s, QString()}));

        const QString message = failureOf([&] { writeReconciliationCsv(sample(false), db->scratch(u"nao-existe/r.csv"_s)); });
        QVERIFY2(message.startsWith(u"Não foi possível escrever o ficheiro "_s), qPrintable(message));
    }
};

QTEST_MAIN(BankWindowTest)
#include "tst_bank_window.moc"
