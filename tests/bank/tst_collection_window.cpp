// The direct debit collection as a clerk sees it, driven headless on both
// engines and on tables made by hand: the dry run, the bank's file read back
// against the schema, and what the window refuses.

#include "bank/frm_cobranca.h"
#include "bank/frm_mandatos.h"
#include "collection_file.h"
#include "general/general.h"
#include "reports/report_preview.h"
#include "schema/schema.h"
#include "support/database_fixture.h"
#include "support/scripted_boxes.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace quotas;
using namespace quotas::test;
using namespace Qt::StringLiterals;

namespace {

const QDate kToday(2026, 12, 7);  // a Monday: the earliest collection is the 8th

// Collects the text of one column of the named table, top row first. A table with no rows gives an
// empty list, which is how the tests see that a refusal or an empty month leaves nothing shown.
QStringList column(QWidget* window, const char* table, int index)
{
    QStringList out;
    auto* t = window->findChild<QTableWidget*>(QLatin1String(table));
    for (int row = 0; row < t->rowCount(); ++row)
        out << t->item(row, index)->text();
    return out;
}

// Finds the button by its object name and clicks it, so the window's own slot runs just as it does
// for a clerk.
void click(QWidget* window, const char* name)
{
    QTest::mouseClick(window->findChild<QPushButton*>(QLatin1String(name)), Qt::LeftButton);
}

}  // namespace

class CollectionWindowTest : public QObject, DatabaseFixture {
    Q_OBJECT

    // 1234 a first collection (10/2026 9,51 and 2,00); 20 a recurring one
    // (11/2026 4,35); 99 a due whose value cannot be read; the creditor.
    void books(bool bareTables)
    {
        useShape(bareTables);
        createSchema(c());
        c().execute(u"INSERT INTO tbQuotas_Banco_Credor (nome, iban, bic, identificador) VALUES (?, ?, ?, ?)"_s,
                    {u"Sindicato"_s, u"PT50000201231234567890154"_s, u"CGDIPTPL"_s, u"PT73ZZZ123456"_s});
        c().execute(u"INSERT INTO tbSocios (socio_id, no_tap, nome) VALUES (1, '1234', 'João Gonçalves'), (2, '20', 'Ana Sá'), "
                    "(5, '99', 'Valor Estranho')"_s);
        c().execute(u"INSERT INTO tbQuotas_Movimentos (quota_id, socio_id, data, ano, mes, tipo, quota, pago, doc_no) VALUES "
                    "(11, 1, '2026-10-01', 2026, 10, 1, 9.51, 0, ''), (12, 1, '2026-10-01', 2026, 10, 2, 2, 0, ''), "
                    "(21, 2, '2026-11-01', 2026, 11, 1, 4.35, 0, ''), (51, 5, '2026-11-01', 2026, 11, 1, 5, 0, '')"_s);
        // SQLite keeps text in a numeric column, so member 99's due gets an unreadable pago there.
        // The other engine takes a NaN in quota instead. Either way 99 has to end up in tblDeFora
        // and never in the file.
        c().execute(c().engine() == Engine::SQLite ? u"UPDATE tbQuotas_Movimentos SET pago = 'x' WHERE quota_id = 51"_s
                                                   : u"UPDATE tbQuotas_Movimentos SET quota = 'NaN' WHERE quota_id = 51"_s);
        // primeira_feita 0 makes 1234's mandate a first collection (FRST), and 20's 1 makes it a
        // recurring one (RCUR). All three mandates are active, so only its unreadable value keeps
        // 99 out.
        c().execute(u"INSERT INTO tbQuotas_Banco_Mandatos (socio_id, iban, bic, referencia, data_assinatura, primeira_feita, estado) "
                    "VALUES (1, 'PT50000201231234567890154', '', 'MAND-1234', '2025-03-01', 0, 'activo'), "
                    "(2, 'PT40003300004555555555505', 'BPIPPTPL', 'MAND-20', '2025-03-01', 1, 'activo'), "
                    "(5, 'PT57001000001111111111111', '', 'MAND-99', '2025-03-01', 1, 'activo')"_s);
    }

private slots:
    void initTestCase() { openBothShapes(); }

    void aDryRunThenItsFile_data()
    {
        // Each test runs once on the schema init-db makes and once on tables made by hand
        // (bareTables true).
        QTest::addColumn<bool>("bareTables");
        QTest::newRow("init-db") << false;
        QTest::newRow("tables made by hand") << true;
    }
    // The dry run shows every line and writes nothing; Gerar writes the file
    // the dry run showed, records it, previews the listing, and the same
    // month then has nothing left to collect.
    void aDryRunThenItsFile()
    {
        QFETCH(bool, bareTables);
        books(bareTables);
        const QString screenshots = qEnvironmentVariable("QUOTAS_SCREENSHOTS");
        ScriptedBoxes boxes;
        int previews = 0;
        QTimer closer;
        // Every 20 ms, looks for a visible modal ReportPreview, counts it and closes it with
        // Escape. Without this, a modal preview would keep the test inside click() until someone
        // closed it.
        connect(&closer, &QTimer::timeout, this, [&] {
            if (auto* preview = qobject_cast<ReportPreview*>(QApplication::activeModalWidget()); preview && preview->isVisible()) {
                ++previews;
                QTest::keyClick(preview, Qt::Key_Escape);
            }
        });
        closer.start(20);
        FrmCobranca w(nullptr, kToday);
        w.show();
        // With today a Monday, 7 December, the window proposes the 8th as the collection date.
        QCOMPARE(w.findChild<QDateEdit*>()->date(), QDate(2026, 12, 8));
        // Gerar stays disabled until a dry run has shown what it would write.
        QVERIFY(!w.findChild<QPushButton*>(u"cmdGerar"_s)->isEnabled());
        w.findChild<QComboBox*>(u"cboMes"_s)->setCurrentIndex(10);  // November
        // The snapshot taken before the dry run, compared after it, shows that simulating writes
        // nothing.
        const QStringList before = everything();
        QTest::keyClick(w.findChild<QSpinBox*>(), Qt::Key_Return);  // Enter simulates
        QCOMPARE(everything(), before);
        QCOMPARE(column(&w, "tblTransacoes", 0), (QStringList{u"20"_s, u"1234"_s}));
        // Accounts appear masked: every character but the last four is a star.
        QCOMPARE(column(&w, "tblTransacoes", 2), (QStringList{u"*********************5505"_s, u"*********************0154"_s}));
        QCOMPARE(column(&w, "tblTransacoes", 4), (QStringList{u"RCUR"_s, u"FRST"_s}));
        // 1234's line adds its two October dues, 9,51 + 2,00 = 11,51. 20's single November due is
        // 4,35.
        QCOMPARE(column(&w, "tblTransacoes", 5), (QStringList{u"4,35 €"_s, u"11,51 €"_s}));
        QCOMPARE(column(&w, "tblDeFora", 0), QStringList{u"99"_s});
        // After a dry run Gerar becomes the default button, so Enter now writes the file.
        QVERIFY(w.findChild<QPushButton*>(u"cmdGerar"_s)->isDefault());
        if (!screenshots.isEmpty() && !bareTables)
            w.grab().save(QDir(screenshots).filePath(u"cobranca.png"_s));

        QString suggested;
        const QString xml = db->scratch(u"banco.xml"_s);
        QFile::remove(xml);
        // chooseOutput stands in for the save dialog. It keeps the name the window suggests and
        // answers with the scratch path, so nothing waits on a dialog.
        w.chooseOutput = [&](const QString& name) {
            suggested = name;
            return xml;
        };
        click(&w, "cmdGerar");
        QCOMPARE(suggested, u"cobranca-2026-11.xml"_s);
        QFile file(xml);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const CollectionFile read(file.readAll());
        QCOMPARE(read.problems, QStringList());
        QCOMPARE(read.at("//p:GrpHdr/p:NbOfTxs"), QStringList{u"2"_s});
        // CtrlSum is the total of the file, 4.35 + 11.51 = 15.86, written with a dot where the
        // screen uses a comma.
        QCOMPARE(read.at("//p:GrpHdr/p:CtrlSum"), QStringList{u"15.86"_s});
        QCOMPARE(rows(u"SELECT end_to_end, estado FROM tbQuotas_Banco_Transacoes ORDER BY end_to_end"_s),
                 (QStringList{u"QUOTAS-C1-1234|pendente"_s, u"QUOTAS-C1-20|pendente"_s}));
        // QTRY_COMPARE waits until the timer has closed exactly one preview of the listing.
        QTRY_COMPARE(previews, 1);
        QVERIFY(!w.findChild<QPushButton*>(u"cmdGerar"_s)->isEnabled());

        click(&w, "cmdSimular");
        // The second dry run of the same month finds every due taken by the recorded collection.
        // It says there is nothing to collect, and Gerar stays off.
        QCOMPARE(boxes.last().text, u"Nada a cobrar: nenhum associado com mandato activo tem quotas por cobrar até 11/2026."_s);
        QCOMPARE(column(&w, "tblTransacoes", 0), QStringList());
        QVERIFY(!w.findChild<QPushButton*>(u"cmdGerar"_s)->isEnabled());

        // The mandates window is grabbed only when QUOTAS_SCREENSHOTS is set, and only on the
        // init-db shape.
        if (!screenshots.isEmpty() && !bareTables) {
            FrmMandatos mandates{QVariant()};
            mandates.show();
            QTest::qWait(100);
            mandates.grab().save(QDir(screenshots).filePath(u"mandatos.png"_s));
        }
    }

    void whatItRefusesIsTold_data()
    {
        QTest::addColumn<bool>("creditor");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("told");
        // Each row gives whether the creditor stays, the date set before the second dry run, and
        // part of the text its box must show. Today itself is too early. A weekend or holiday
        // names the first possible date after it.
        QTest::newRow("today") << true << kToday << u"A data de cobrança 2026-12-07 é cedo demais"_s;
        QTest::newRow("a Saturday") << true << QDate(2026, 12, 12) << u"A primeira data possível a partir dela é 2026-12-14."_s;
        QTest::newRow("Christmas") << true << QDate(2026, 12, 25) << u"A primeira data possível a partir dela é 2026-12-28."_s;
        QTest::newRow("no creditor") << false << QDate(2026, 12, 8) << u"O credor (o sindicato) ainda não foi gravado"_s;
    }
    // A refusal is told in a box, writes nothing, and a dry run shown before
    // it can no longer be turned into a file.
    void whatItRefusesIsTold()
    {
        QFETCH(bool, creditor);
        QFETCH(QDate, date);
        QFETCH(QString, told);
        books(false);
        ScriptedBoxes boxes;
        FrmCobranca w(nullptr, kToday);
        w.show();
        // The first dry run, with the window's defaults, succeeds and enables Gerar.
        click(&w, "cmdSimular");
        QVERIFY(w.findChild<QPushButton*>(u"cmdGerar"_s)->isEnabled());
        // The creditor removed since, the same choices simulated again.
        if (!creditor)
            c().execute(u"DELETE FROM tbQuotas_Banco_Credor"_s);
        const QStringList before = everything();
        // A new date voids the earlier dry run and disables Gerar. The no-creditor row sets the
        // date already shown, 8 December, so no change is signalled and Gerar stays enabled until
        // the next dry run fails.
        w.findChild<QDateEdit*>()->setDate(date);
        QCOMPARE(w.findChild<QPushButton*>(u"cmdGerar"_s)->isEnabled(), !creditor);
        click(&w, "cmdSimular");
        // Only the refusal shows a box; the successful first dry run showed none.
        QCOMPARE(boxes.shown.size(), 1);
        QVERIFY2(boxes.last().text.contains(told), qPrintable(boxes.last().text));
        QCOMPARE(column(&w, "tblTransacoes", 0), QStringList());
        QVERIFY(!w.findChild<QPushButton*>(u"cmdGerar"_s)->isEnabled());
        // The snapshot was taken after the creditor was deleted, so this checks only that the
        // refused dry run wrote nothing.
        QCOMPARE(everything(), before);
    }
};

QTEST_MAIN(CollectionWindowTest)
#include "tst_collection_window.moc"
