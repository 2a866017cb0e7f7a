// The monthly dues generation and its undo on both engines, on the tables as
// init-db makes them and as installations made them by hand (no key, no
// index, money in other types, members without a key, an odd counter, no
// record of what a generation posted): the runs called directly, "quotas" as
// a process (two at once, too), the dialogs, and other users meanwhile.

#include "general/general.h"
#include "common/shared_objects.h"
#include "generation/anular_geracao.h"
#include "generation/frm_anular_geracao.h"
#include "generation/frm_gerar_quotas.h"
#include "generation/processar_quotas.h"
#include "generation/substituir_caracter.h"
#include "platform/errors.h"
#include "schema/demo_data.h"
#include "support/database_fixture.h"
#include "support/recording_progress.h"
#include "support/scripted_boxes.h"
#include "platform/transaction.h"

#include <QApplication>
#include <QProcess>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

using namespace quotas;
using namespace quotas::test;

namespace {

const QString kConfirm = QStringLiteral("Question YesNo [Processar Quotizações] Deseja iniciar o processamento de quotas?");
// The closing message with the members processed, the dues posted and those left out.
const QString kEnd = QStringLiteral("Information Ok [Gerar Quotas] Fim do processamento de quotizações\n\nAssociados "
                                    "processados: %1\nQuotas lançadas: %2\nQuotas não lançadas: %3");
const QString kProgress = QStringLiteral("Criando registos de quotas, aguarde alguns momentos . . ., Processamento de Quotas)");

// The boxes shown, as "icon buttons [title] text".
QStringList told(const ScriptedBoxes& boxes)
{
    static const char* const icons[] = {"None", "Critical", "Question", "Exclamation", "Information"};
    static const char* const buttons[] = {"Ok", "OkCancel", "YesNo", "YesNoCancel"};
    QStringList out;
    for (const ShownBox& b : boxes.shown)
        out << QStringLiteral("%1 %2 [%3] %4").arg(icons[int(b.icon)], buttons[int(b.buttons)], b.title, b.text);
    return out;
}

void pick(QListWidget* list, int row)
{
    list->scrollToItem(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

}  // namespace

// Member 1, insured, on an account holding 10.10 of dues: the dues charged
// for December 2000 ("union|insurance") and total_quotas after them.
struct Due {
    QString empresa = "TAP";
    double rend1 = 1000, rend2 = 0;
    QVariant percSindicato = kNullNumber, percSeguro = kNullNumber, seguro = 1, end = kNullNumber;
    QString dues = "15|15", total = "40.1";
};
Q_DECLARE_METATYPE(Due)

// In the dialog: the year and month picked, the staff numbers typed in turn,
// the answer to the confirmation, the boxes shown and the month's dues.
struct Choices {
    int ano, mes;
    QStringList typed;
    bool yes;
    QStringList shown, dues;
};
Q_DECLARE_METATYPE(Choices)
Q_DECLARE_METATYPE(TestDatabase::Shape)

class GenerationTest : public QObject, DatabaseFixture {
    Q_OBJECT

    std::unique_ptr<frmGerarQuotas> dlg;
    TestDatabase::Shape shape = TestDatabase::Shape::Empty;  // db's

    bool lite() { return c().engine() == Engine::SQLite; }
    // A fresh database of that shape, logged in, with four employers (one
    // rate 0, one Null) and three categories (one without a remuneration).
    void open(TestDatabase::Shape tables)
    {
        db = std::make_unique<TestDatabase>(engineUnderTest(), tables);
        db->login();
        registry = db->useAsSettings();
        shape = tables;
        lookups();
    }
    // The _data rows of a test on either shape (bare only on SQLite if asked).
    static void shapes(bool bareOnSqlite = false)
    {
        QTest::addColumn<TestDatabase::Shape>("shape");
        QTest::newRow("as init-db makes it") << TestDatabase::Shape::Indexed;
        if (!bareOnSqlite || engineUnderTest() == Engine::SQLite)
            QTest::newRow("no key, no index") << TestDatabase::Shape::Bare;
    }
    void lookups()
    {
        c().execute(QStringLiteral("INSERT INTO tbEmpresas (code, nome, percent_sindicato) VALUES ('TAP', 'TAP', 0.015), "
                                   "('PGA', 'PGA', 0.01), ('ZER', 'ZER', 0), ('NUL', 'NUL', NULL)"));
        c().execute(QStringLiteral("INSERT INTO tbfuvs (code, descrit, rend1) VALUES ('A1', 'A1', 2500), ('C2', 'C2', 4100.5), "
                                   "('B9', 'B9', NULL)"));
    }

    // Member socio, staff number 1000 + socio, named "Associado socio".
    void member(int socio, const QVariant& fuv = "A1", const QVariant& empresa = "TAP", const QVariant& seguro = 0,
                const QVariant& end = kNullNumber)
    {
        c().execute(QStringLiteral("INSERT INTO tbSocios (socio_id, no_tap, nome, fuv, empresa, seguro, seguro_data_rescisao) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {socio, QString::number(1000 + socio), QStringLiteral("Associado %1").arg(socio), fuv, empresa, seguro, end});
    }
    void account(int socio, const QVariant& rend1, const QVariant& rend2, const QVariant& percSindicato = kNullNumber,
                 const QVariant& percSeguro = kNullNumber, double total = 0)
    {
        c().execute(QStringLiteral("INSERT INTO tbQuotas_Socios (socio_id, ult_rend1, ult_rend2, ult_perc_sindicato, "
                                   "ult_perc_seguro, total_quotas, total_pago) VALUES (?, ?, ?, ?, ?, ?, 0)"),
                    {socio, rend1, rend2, percSindicato, percSeguro, total});
    }
    // The dues of a month, "socio|tipo|quota" in number order.
    QStringList dues(int ano, int mes)
    {
        return rows("SELECT socio_id, tipo, quota FROM tbQuotas_Movimentos WHERE ano = ? AND mes = ? ORDER BY quota_no",
                    {ano, mes});
    }
    // A member whose socio_id is Null, as a host's table without a key
    // (here a plain column on the server too) may hold him.
    void keyless(const QString& noTap)
    {
        if (!lite()) {
            c().execute(QStringLiteral("ALTER TABLE tbSocios ALTER COLUMN socio_id DROP IDENTITY IF EXISTS"));
            c().execute(QStringLiteral("ALTER TABLE tbSocios ALTER COLUMN socio_id DROP NOT NULL"));
        }
        c().execute(QStringLiteral("INSERT INTO tbSocios (no_tap, nome, fuv, empresa, seguro) VALUES (?, 'Sem chave', 'A1', "
                                   "'TAP', 1)"),
                    {noTap});
    }
    void due(const QString& table, int socio, int ano, int mes, int tipo, const QVariant& number, Connection* on = nullptr)
    {
        (on ? *on : c()).execute(QStringLiteral("INSERT INTO %1 (socio_id, ano, mes, tipo, ref, rend1, rend2, quota, pago, quota_no) "
                                                "VALUES (?, ?, ?, ?, 'Sindicato', 1000, 0, 15, 0, ?)")
                                     .arg(table),
                                 {socio, ano, mes, tipo, number});
    }
    // January 2003's dues in number order, the accounts and the counter.
    QStringList month()
    {
        return rows("SELECT socio_id, tipo, quota_no, quota FROM tbQuotas_Movimentos WHERE ano = 2003 ORDER BY quota_no, socio_id")
               + rows("SELECT socio_id, ult_rend1, ult_quota_sindicato, ult_quota_seguro, total_quotas FROM tbQuotas_Socios "
                      "ORDER BY socio_id")
               + rows("SELECT quotas FROM tbcontadores");
    }
    GenerationOutcome run(int ano, int mes, int socio = 0) { return ProcessarQuotas(c(), ano, mes, socio, QDate(2003, 1, 20)); }
    CliRun gerar(const QStringList& args) { return quotas(QStringList{"gerar"} + args); }

    // The dialog shown and active, dated January 2003.
    frmGerarQuotas& showDialog()
    {
        dlg = std::make_unique<frmGerarQuotas>(QDate(2003, 1, 15));
        dlg->show();
        QApplication::setActiveWindow(dlg.get());
        if (!QTest::qWaitForWindowActive(dlg.get()))
            qWarning("the dialog did not become active");
        return *dlg;
    }
    void typeStaffNumber(const QString& text, Qt::Key leave = Qt::Key_Tab)
    {
        dlg->No_Tap->setFocus();
        dlg->No_Tap->selectAll();
        QTest::keyClick(dlg->No_Tap, Qt::Key_Delete);
        QTest::keyClicks(dlg->No_Tap, text);
        QTest::keyClick(dlg->No_Tap, leave);
    }

    void generate(int mes) { ProcessarQuotas(c(), 2004, mes, 0, QDate(2004, mes, 1)); }

    // Members 1 to 6, insured, charged February and March 2004 (37.50 of
    // each type), then March touched: union dues 2's paid by hand, 3's from
    // the employer's list, 5's pago Null, 6's paid in full by hand; insurance
    // 4's given a document, 1's another remuneration and 5's another amount
    // (his total too), both unpaid, and 6's left without its record.
    void sixMembersWithMarchTouched()
    {
        for (int socio = 1; socio <= 6; ++socio)
            member(socio, "A1", "TAP", 1);
        generate(2);
        generate(3);
        const QString march = QStringLiteral(" WHERE ano = 2004 AND mes = 3 AND socio_id = ? AND tipo = ?");
        c().execute("UPDATE tbQuotas_Movimentos SET pago = 5, doc_no = 'R1'" + march, {2, 1});
        c().execute("UPDATE tbQuotas_Movimentos SET doc_no = 'R2'" + march, {4, 2});
        c().execute("UPDATE tbQuotas_Movimentos SET pago = NULL" + march, {5, 1});
        c().execute("UPDATE tbQuotas_Movimentos SET pago = quota, rend2 = 0, doc_no = 'R3'" + march, {6, 1});
        c().execute("UPDATE tbQuotas_Movimentos SET rend1 = 2600" + march, {1, 2});
        c().execute("UPDATE tbQuotas_Movimentos SET quota = 40" + march, {5, 2});
        c().execute("UPDATE tbQuotas_Socios SET total_quotas = total_quotas + 2.5 WHERE socio_id = 5");
        c().execute("DELETE FROM tbQuotas_Geradas" + march, {6, 2});
        const CliRun imported = quotas({"importar", "--ano", "2004", "--mes", "3", "--tipo", "1", writeFile("marco.csv", "no_tap;quota\n1003;30.00\n")});
        QVERIFY2(imported.status == 0, qPrintable(imported.err));
    }

private slots:
    // A locale whose decimal separator is the comma, as the union's machines use.
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
        RecordingProgress::install();
    }
    // The tables as init-db makes them, emptied; a test on others opens them.
    void init()
    {
        RecordingProgress::log() = {};
        if (shape != TestDatabase::Shape::Indexed)
            return open(TestDatabase::Shape::Indexed);
        db->clear();
        lookups();
    }
    void cleanup() { dlg.reset(); }

    void ratesAmountsAndTheInsuranceEnd_data()
    {
        QTest::addColumn<Due>("d");
        QTest::newRow("employer unknown: 1.5%") << Due{.empresa = "XPT"};
        QTest::newRow("personal rate, employer's for the other") << Due{.percSindicato = 0.02, .dues = "20|15", .total = "45.1"};
        QTest::newRow("personal 0 or below: the employer's") << Due{.empresa = "PGA", .rend2 = 200, .percSindicato = 0.0, .percSeguro = -0.5, .dues = "12|12", .total = "34.1"};
        QTest::newRow("the employer's 0 stands") << Due{.empresa = "ZER", .dues = "0|0", .total = "10.1"};
        QTest::newRow("12.5 and 37.5 cents to even")
            << Due{.rend1 = 1, .percSindicato = 0.125, .percSeguro = 0.375, .dues = "0.12|0.38", .total = "10.6"};
        QTest::newRow("beyond single precision")
            << Due{.empresa = "PGA", .rend1 = 16777217, .dues = "167772.17|167772.17", .total = "335554.44"};
        // Regression: the year and the month of the insurance's end were compared separately.
        QTest::newRow("insurance ends March 2001") << Due{.end = QDate(2001, 3, 31)};
        QTest::newRow("insurance ends December 2000") << Due{.end = QDate(2000, 12, 1)};
        QTest::newRow("insurance ended November 2000") << Due{.end = QDate(2000, 11, 30), .dues = "15", .total = "25.1"};
        QTest::newRow("insurance ended December 1999") << Due{.end = QDate(1999, 12, 31), .dues = "15", .total = "25.1"};
        QTest::newRow("insured as -1") << Due{.seguro = -1, .end = QDate(2000, 12, 31)};
        QTest::newRow("not insured") << Due{.seguro = 0, .dues = "15", .total = "25.1"};
    }
    void ratesAmountsAndTheInsuranceEnd()
    {
        QFETCH(Due, d);
        member(1, "A1", d.empresa, d.seguro, d.end);
        account(1, d.rend1, d.rend2, d.percSindicato, d.percSeguro, 10.10);
        c().execute(QStringLiteral("INSERT INTO tbcontadores (quotas) VALUES (0)"));
        run(2000, 12);
        QStringList movements;
        for (const QString& quota : d.dues.split(u'|'))
            movements << QStringLiteral("%1|2003-01-20|%2|%3|%4|0")
                             .arg(movements.isEmpty() ? "Sindicato" : "Seguro", QString::number(d.rend1, 'f', 0),
                                  QString::number(d.rend2), quota);
        QCOMPARE(rows("SELECT ref, data, rend1, rend2, quota, pago FROM tbQuotas_Movimentos ORDER BY tipo"), movements);
        const QStringList amounts = d.dues.split(u'|');
        QCOMPARE(rows("SELECT total_quotas, ult_ano, ult_mes, ult_quota_sindicato, ult_quota_seguro FROM tbQuotas_Socios"),
                 QStringList{QStringLiteral("%1|2000|12|%2|%3").arg(d.total, amounts[0], amounts.value(1, "-"))});
    }

    // Without members a run shows 0 and creates nothing. New accounts take
    // the category's rend1 (with a point whatever the locale) or 100000; dues
    // are numbered from 1 on an empty counter, union before insurance; a
    // second run posts only what is missing, numbered on from the counter.
    void newAccountsNumbersAndASecondRun()
    {
        run(2003, 1);
        QCOMPARE(RecordingProgress::log().calls + rows("SELECT (SELECT COUNT(*) FROM tbQuotas_Socios) + COUNT(*) FROM tbcontadores"),
                 QStringList({"Iniciar(0, " + kProgress, "terminar()", "0"}));
        RecordingProgress::log() = {};
        member(1, "C2", "TAP", 1);
        member(2, "Z9", "PGA");
        member(3, kNullNumber, "XPT");
        run(2003, 1);
        // The progress display steps once per member.
        QCOMPARE(RecordingProgress::log().calls,
                 QStringList{"Iniciar(3, " + kProgress} << QStringList(3, "setvalor(1)") << "terminar()");
        const auto state = [this] {
            return rows("SELECT socio_id, tipo, quota_no, quota FROM tbQuotas_Movimentos ORDER BY quota_no")
                   + rows("SELECT socio_id, ult_rend1, ult_rend2, ult_perc_sindicato, ult_quota_sindicato, ult_quota_seguro, "
                          "total_quotas, total_pago, ult_ano, ult_mes FROM tbQuotas_Socios ORDER BY socio_id")
                   + rows("SELECT quotas FROM tbcontadores");
        };
        const QStringList once = state();
        QCOMPARE(once, QStringList({"1|1|1|61.51", "1|2|2|61.51", "2|1|3|1000", "3|1|4|1500",
                                    "1|4100.5|0|-|61.51|61.51|123.02|0|2003|1", "2|100000|0|-|1000|0|1000|0|2003|1",
                                    "3|100000|0|-|1500|0|1500|0|2003|1", "4"}));
        QCOMPARE(run(2003, 1).posted, 0);
        QCOMPARE(state(), once);

        c().execute(QStringLiteral("DELETE FROM tbQuotas_Movimentos WHERE socio_id = 1 AND tipo = 1"));
        c().execute(QStringLiteral("UPDATE tbcontadores SET quotas = 41"));
        member(4);
        QCOMPARE(run(2003, 1).posted, 2);
        QCOMPARE(rows("SELECT socio_id, tipo, quota_no FROM tbQuotas_Movimentos WHERE quota_no > 4 ORDER BY quota_no")
                     + rows("SELECT quotas FROM tbcontadores"),
                 QStringList({"1|1|42", "4|1|43", "43"}));
    }

    // A counter that is Null, or missing, goes on after the highest number
    // already given in any of the three movement tables, and the closing
    // counts say so; with no numbered due it starts at 1.
    void anEmptyCounterGoesOnAfterTheHighestNumber_data()
    {
        QTest::addColumn<QString>("counter");  // the rows of tbcontadores
        QTest::addColumn<QString>("table");    // where the highest number is
        QTest::addColumn<QStringList>("after");
        const QString note = "O contador das quotas (tbcontadores) estava vazio: a numeração continuou depois do maior "
                             "número de quota já dado (820).";
        QTest::newRow("Null, highest of the inactive") << "(NULL)"
                                                       << "tbQuotas_Movimentos_Inactivos" << QStringList{"821", "822", "823", "823", note};
        QTest::newRow("no row, highest of the active") << ""
                                                       << "tbQuotas_Movimentos" << QStringList{"821", "822", "823", "823", note};
        QTest::newRow("Null, no numbered due") << "(NULL)"
                                               << "" << QStringList{"1", "2", "3", "3", "O contador das quotas (tbcontadores) estava vazio e não havia quotas numeradas: a numeração começou em 1."};
        QTest::newRow("no row, no numbered due: as always") << ""
                                                            << "" << QStringList{"1", "2", "3", "3"};
    }
    void anEmptyCounterGoesOnAfterTheHighestNumber()
    {
        QFETCH(QString, counter);
        QFETCH(QString, table);
        QFETCH(QStringList, after);
        if (!counter.isEmpty())
            c().execute("INSERT INTO tbcontadores (quotas) VALUES " + counter);
        for (const QString movements : {"tbQuotas_Movimentos", "tbQuotas_Movimentos_Inactivos", "tbQuotas_Movimentos_Historico"})
            c().execute(QStringLiteral("INSERT INTO %1 (socio_id, ano, mes, tipo, quota, quota_no) VALUES (9, 2002, 1, 1, 1, ?)").arg(movements),
                        {movements == table ? 820 : table.isEmpty() ? QVariant(QMetaType::fromType<int>())
                                                                    : QVariant(700)});
        member(1, "A1", "TAP", 1);
        member(2);
        const GenerationOutcome outcome = run(2003, 1);
        QCOMPARE(rows("SELECT quota_no FROM tbQuotas_Movimentos WHERE ano = 2003 ORDER BY quota_no") + rows("SELECT quotas FROM tbcontadores")
                     + outcome.counts().split(u'\n').mid(3),
                 after);
    }

    // Regression: a due was computed from an empty remuneration or rate.
    void emptyValuesAreReportedNotPosted()
    {
        member(1, "A1", "TAP", 1);
        account(1, 1000.0, kNullNumber);
        member(2, "A1", "NUL");
        member(3, "B9", "TAP");  // his account is created without a remuneration
        member(4, "A1", "NUL");
        account(4, 1000.0, 0.0, 0.02);  // his own rate needs no employer's
        member(5);
        const GenerationOutcome outcome = run(2003, 1);
        QCOMPARE(dues(2003, 1), QStringList({"4|1|20", "5|1|37.5"}));
        QCOMPARE(outcome.summary(),
                 QStringLiteral("Não foram geradas 4 quotas:\n- 3 quotas porque a conta do associado não tem a remuneração 1 "
                                "ou a remuneração 2 (Nº Empresa: 1001, 1003);\n- 1 quota porque a empresa do associado não "
                                "tem a percentagem de quotização (Nº Empresa: 1002);\nCorrija estes valores e volte a gerar "
                                "o mesmo mês: as quotas já geradas não se repetem."));
    }

    // An unknown staff number is refused (regression: it went into the SQL
    // text); one member, then every member still to charge, is charged, and
    // the closing counts and the dues left out (3 has no rend1) are printed.
    void commandLine()
    {
        for (int socio = 1; socio <= 3; ++socio)
            member(socio);
        account(3, kNullNumber, 0.0);
        const CliRun refused = gerar({"--ano", "2003", "--mes", "1", "--no-tap", "x' OR '1'='1"});
        QVERIFY2(refused.status == 2 && refused.err.contains("Número de Empresa não existe!"), qPrintable(refused.err));
        QCOMPARE(gerar({"--ano", "2003", "--mes", "13"}).status, 2);
        QCOMPARE(dues(2003, 1), QStringList());
        const CliRun one = gerar({"--ano", "2003", "--mes", "1", "--no-tap", "1002"});
        QCOMPARE(one.out + QString::number(one.status),
                 "Fim do processamento de quotizações\nAssociados processados: 1\nQuotas lançadas: 1\nQuotas não lançadas: 0\n0");
        QCOMPARE(dues(2003, 1), QStringList{"2|1|37.5"});
        const CliRun leftOut = gerar({"--ano", "2003", "--mes", "1"});
        QCOMPARE(leftOut.out,
                 "Fim do processamento de quotizações\nAssociados processados: 3\nQuotas lançadas: 1\nQuotas não lançadas: 1\nNão foi gerada 1 quota: - 1 quota porque a conta do associado não tem a "
                 "remuneração 1 ou a remuneração 2 (Nº Empresa: 1003); Corrija estes valores e volte a gerar o mesmo mês: as "
                 "quotas já geradas não se repetem.\n");
        QCOMPARE(leftOut.status, 3);
        QCOMPARE(dues(2003, 1), QStringList({"2|1|37.5", "1|1|37.5"}));
    }

    // Each member's writes commit together: a failure keeps the members before
    // him whole, exits 1 naming him, and a second run completes the month.
    // Members after him may be whole too (sent ahead to a server), never in part.
    void failureKeepsWhatWasCommitted()
    {
        for (int socio = 1; socio <= 4; ++socio)
            member(socio, "A1", "TAP", 1);
        failWrites(c(), "INSERT", "tbQuotas_Movimentos", "NEW.socio_id = 3 AND NEW.tipo = 2");
        const CliRun failed = gerar({"--ano", "2003", "--mes", "1"});
        failWrites(c(), "INSERT", "tbQuotas_Movimentos");
        QCOMPARE(failed.status, 1);
        QVERIFY2(failed.err.contains(QStringLiteral("O processamento de quotas parou no associado com o Nº Empresa 1003: "))
                     && failed.err.contains(QStringLiteral("falha simulada")) && failed.out.isEmpty(),
                 qPrintable(failed.err));
        // Nothing of member 3, not even his union due, his account or his
        // number; every other member has both dues or none.
        const QString whole = QStringLiteral(
            "SELECT a.socio_id, a.total_quotas, (SELECT COUNT(*) FROM tbQuotas_Movimentos m WHERE m.socio_id = a.socio_id), "
            "(SELECT SUM(quota) FROM tbQuotas_Movimentos m WHERE m.socio_id = a.socio_id) FROM tbQuotas_Socios a ORDER BY 1");
        const QStringList accounts = rows(whole);
        QVERIFY2(accounts.size() >= 2 && accounts[0] == "1|75|2|75" && accounts[1] == "2|75|2|75"
                     && (accounts.size() == 2 || (accounts.size() == 3 && accounts[2] == "4|75|2|75")),
                 qPrintable(accounts.join(u' ')));
        const QString numbering =
            QStringLiteral("SELECT CASE WHEN COUNT(*) = MAX(quota_no) AND MAX(quota_no) = (SELECT quotas FROM tbcontadores) "
                           "AND COUNT(DISTINCT quota_no) = COUNT(*) THEN 'sem falhas' END FROM tbQuotas_Movimentos");
        QCOMPARE(rows(numbering), QStringList{"sem falhas"});
        QCOMPARE(gerar({"--ano", "2003", "--mes", "1"}).status, 0);
        QCOMPARE(rows("SELECT COUNT(*), COUNT(DISTINCT quota_no), MAX(quota_no) FROM tbQuotas_Movimentos"), QStringList{"8|8|8"});
    }

    // Others at work during a run, which decides ahead of a member's turn: a
    // payment on member 2's account is kept, member 3's new remuneration is
    // charged, member 4's union due added by another program is not charged
    // again (where a server has no index on the dues' socio_id it does not
    // look). On SQLite the display counts a member once he is committed,
    // within a tenth of a second or so of the last it counted.
    void othersAtWorkMeanwhile_data() { shapes(true); }
    void othersAtWorkMeanwhile()
    {
        QFETCH(TestDatabase::Shape, shape);
        open(shape);
        for (int socio = 1; socio <= 4; ++socio) {
            member(socio);
            account(socio, 1000, 0.0);
        }
        c().execute(QStringLiteral("INSERT INTO tbcontadores (quotas) VALUES (10)"));
        auto other = db->openAnother();
        QStringList seen;
        RecordingProgress::log().afterStep = [&] {
            seen << other->scalar(QStringLiteral("SELECT COUNT(*) FROM tbQuotas_Movimentos")).toString();
            if (RecordingProgress::log().value == 1) {
                other->execute(QStringLiteral("UPDATE tbQuotas_Socios SET total_pago = 5 WHERE socio_id = 2"));
                other->execute(QStringLiteral("UPDATE tbQuotas_Socios SET ult_rend1 = 2000 WHERE socio_id = 3"));
                due("tbQuotas_Movimentos", 4, 2003, 1, 1, 99, other.get());
                QTest::qSleep(2 * CommitGroups::kEveryMs);
            }
            if (RecordingProgress::log().value == 2)  // so that member 4 is read by himself
                other->execute(QStringLiteral("UPDATE tbQuotas_Socios SET total_pago = 5 WHERE socio_id = 4"));
        };
        run(2003, 1);
        RecordingProgress::log().afterStep = {};
        QCOMPARE(month() + rows("SELECT total_pago FROM tbQuotas_Socios ORDER BY socio_id"),
                 QStringList({"1|1|11|15", "2|1|12|15", "3|1|13|30", "4|1|99|15", "1|1000|15|-|15", "2|1000|15|-|15",
                              "3|2000|30|-|30", "4|1000|-|-|0", "13", "0", "5", "0", "5"}));
        if (lite())
            QCOMPARE(seen, QStringList({"1", "3", "4", "4"}));
    }

    // The same month on both shapes: the same dues, numbers and totals; a Null
    // counter goes on after the history's highest. On the bare shape a member
    // without a key is left out and named, one whose key repeats charged once.
    void aMonthIsTheSameOnEitherShape_data() { shapes(); }
    void aMonthIsTheSameOnEitherShape()
    {
        QFETCH(TestDatabase::Shape, shape);
        open(shape);
        const bool bare = shape == TestDatabase::Shape::Bare;
        if (bare) {
            keyless("999999");
            member(1, "A1", "TAP", 1);
        }
        member(1, "A1", "TAP", 1);  // no account yet
        member(2, "A1", "PGA");
        account(2, 1000, 500.0, kNullNumber, kNullNumber, 10);
        member(3, "A1", "TAP", 1);  // his own rate, and already his union due
        account(3, 1000, 0.0, 0.02, kNullNumber, 20);
        due("tbQuotas_Movimentos", 3, 2003, 1, 1, 40);
        member(4);  // no remuneration 2
        account(4, 1000, kNullNumber);
        due("tbQuotas_Movimentos_Historico", 2, 1999, 1, 1, 41);
        c().execute(QStringLiteral("INSERT INTO tbcontadores (quotas) VALUES (NULL)"));

        const GenerationOutcome outcome = ProcessarQuotas(c(), 2003, 1, 0, QDate(2003, 1, 20));
        QCOMPARE(month(), QStringList({"3|1|40|15", "1|1|42|37.5", "1|2|43|37.5", "2|1|44|15", "3|2|45|15", "1|2500|37.5|37.5|75",
                                       "2|1000|15|-|25", "3|1000|-|15|35", "4|1000|-|-|0", "45"}));
        QCOMPARE(outcome.counts(), QStringLiteral("Associados processados: %1\nQuotas lançadas: 4\nQuotas não lançadas: 1\nO "
                                                  "contador das quotas (tbcontadores) estava vazio: a numeração continuou depois "
                                                  "do maior número de quota já dado (41).")
                                       .arg(bare ? 5 : 4));
        QCOMPARE(outcome.summary().startsWith("1 associado sem número de associado (socio_id vazio na tabela tbSocios) não foi "
                                              "processado (Nº Empresa: 999999)."),
                 bare);
    }

    // What no run can use is refused by name before anything is written, by
    // "quotas gerar" and the dialog: a member without a key (read as 0 once,
    // "every member"), a counter of several rows or no due number (init-db lists it).
    void refusedBeforeAnythingIsWritten_data()
    {
        QTest::addColumn<QString>("counter");  // the rows of tbcontadores
        QTest::addColumn<QString>("told");
        QTest::newRow("member without a key") << ""
                                              << "O associado com o Número de Empresa 999999 não tem número de "
                                                 "associado válido (socio_id vazio na tabela tbSocios)";
        QTest::newRow("two rows") << "(1000), (5)"
                                  << "A tabela tbcontadores tem 2 linhas (quotas: 1000, 5)";
        QTest::newRow("below 0") << "(-5)"
                                 << "tbcontadores (coluna quotas) tem um valor que não é um número de quota: -5.";
        if (engineUnderTest() == Engine::SQLite)
            QTest::newRow("text") << "('abc')"
                                  << "tbcontadores (coluna quotas) tem um valor que não é um número de quota: abc.";
    }
    void refusedBeforeAnythingIsWritten()
    {
        QFETCH(QString, counter);
        QFETCH(QString, told);
        open(TestDatabase::Shape::Bare);
        keyless("999999");
        member(1);
        if (!counter.isEmpty())
            c().execute("INSERT INTO tbcontadores (quotas) VALUES " + counter);
        const QStringList before = everything();
        const QStringList counterRows = rows("SELECT quotas FROM tbcontadores ORDER BY 1");
        const QString noTap = counter.isEmpty() ? "999999" : "1001";
        const CliRun refused = quotas({"gerar", "--ano", "2003", "--mes", "1", "--no-tap", noTap});
        QVERIFY2(refused.status == 1 && refused.err.contains(told), qPrintable(refused.err));
        ScriptedBoxes boxes;
        boxes.answer(Answer::Yes);
        frmGerarQuotas dialog(QDate(2003, 1, 15));
        dialog.No_Tap->setText(noTap);
        QTest::mouseClick(dialog.Command1, Qt::LeftButton);
        QVERIFY2(boxes.texts().join(u'\n').contains(told), qPrintable(boxes.texts().join(u'\n')));
        QCOMPARE(everything(), before);
        const CliRun listed = quotas({"init-db"});
        QCOMPARE(listed.out.contains(told), !counter.isEmpty());
        QCOMPARE(rows("SELECT quotas FROM tbcontadores ORDER BY 1"), counterRows);
    }

    // Two processes charge a month at once, making the accounts in January and
    // finding them in February: one account each, no due or number twice, one
    // counter row at the last number, no total counting a due twice.
    void twoRunsAtOnceChargeEachDueOnce_data()
    {
        QTest::addColumn<TestDatabase::Shape>("shape");
        QTest::addColumn<int>("members");
        QTest::newRow("as init-db makes it") << TestDatabase::Shape::Indexed << 1500;
        QTest::newRow("no key, no index") << TestDatabase::Shape::Bare << 400;
    }
    void twoRunsAtOnceChargeEachDueOnce()
    {
        QFETCH(TestDatabase::Shape, shape);
        QFETCH(int, members);
        open(shape);
        addDemoMembers(c(), members);
        db->numberMembers();
        // The demo's insurances all run past 2003.
        const int insured = c().scalar("SELECT COUNT(*) FROM tbSocios WHERE seguro <> 0").toInt();
        for (int mes = 1; mes <= 2; ++mes) {
            const QStringList args = {"gerar", "--ano", "2003", "--mes", QString::number(mes)};
            QProcess* first = startQuotas(this, registry, args);
            QProcess* second = startQuotas(this, registry, args);
            const CliRun a = finishQuotas(first), b = finishQuotas(second);
            QVERIFY2(QList<int>({0, 3}).contains(a.status) && QList<int>({0, 3}).contains(b.status), qPrintable(a.err + b.err));
            QCOMPARE(rows("SELECT COUNT(*), COUNT(DISTINCT socio_id), (SELECT COUNT(*) FROM tbcontadores) FROM tbQuotas_Socios")
                         + rows("SELECT COUNT(*), (SELECT COUNT(*) FROM (SELECT DISTINCT socio_id, mes, tipo FROM "
                                "tbQuotas_Movimentos) d), COUNT(DISTINCT quota_no), MAX(quota_no), (SELECT MAX(quotas) FROM "
                                "tbcontadores), (SELECT COUNT(*) FROM tbQuotas_Socios a WHERE ABS(a.total_quotas - (SELECT "
                                "SUM(m.quota) FROM tbQuotas_Movimentos m WHERE m.socio_id = a.socio_id)) > 0.005) FROM "
                                "tbQuotas_Movimentos"),
                     QStringList({QStringLiteral("%1|%1|1").arg(members), QStringLiteral("%1|%1|%1|%1|%1|0").arg(mes * (members + insured))}));
        }
    }

    // A member visited the ordinary way (the first numbered due of an
    // empty counter) is read only once his lock is his: a visit of him under
    // way elsewhere, which charges his union due, is waited for and seen.
    void aMemberIsReadOnlyUnderHisLock()
    {
        open(TestDatabase::Shape::Bare);
        member(1);
        auto other = db->openAnother();
        other->begin();
        other->lockMember(1);
        due("tbQuotas_Movimentos", 1, 2003, 1, 1, 7, other.get());
        QProcess* run = startQuotas(this, registry, {"gerar", "--ano", "2003", "--mes", "1"});
        // Until the run waits for him (on SQLite, for the file's writer lock).
        for (int waited = 0; waited < (lite() ? 10 : 100)
                             && (lite() || c().scalar("SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted").toInt() == 0);
             ++waited)
            QTest::qWait(50);
        other->commit();
        const CliRun done = finishQuotas(run);
        QVERIFY2(done.status == 0, qPrintable(done.err));
        QCOMPARE(rows("SELECT socio_id, tipo, quota_no FROM tbQuotas_Movimentos") + rows("SELECT total_quotas FROM tbQuotas_Socios"),
                 QStringList({"1|1|7", "0"}));
    }

    // An undo where the generation keeps no record: the plan says corrected
    // dues cannot be told apart; dues and totals that cannot be read stay.
    // Member 1's second account keeps its total; member 4's would leave the range.
    void undoOfDuesAndTotalsThatCannotBeRead()
    {
        open(TestDatabase::Shape::Bare);
        for (int socio = 1; socio <= 4; ++socio)
            member(socio);
        const QVariantList accounts[] = {{1, 75.0}, {1, 500.0}, {2, 40.0}, {3, lite() ? QStringLiteral("abc") : QStringLiteral("NaN")}, {4, -9999999999.99}};
        for (const QVariantList& a : accounts)
            c().execute(QStringLiteral("INSERT INTO tbQuotas_Socios (socio_id, total_quotas, total_pago) VALUES (?, ?, 0)"), a);
        const QVariantList dues[] = {{1, 1, 15.0}, {1, 2, 1e308}, {2, 1, 99999999999999.0}, {2, 2, 10.0}, {3, 1, 5.0}, {4, 1, 5.0}};
        for (const QVariantList& d : dues)
            c().execute(QStringLiteral("INSERT INTO tbQuotas_Movimentos (socio_id, ano, mes, tipo, quota, pago, rend2) VALUES (?, 2004, 3, ?, ?, 0, 0)"), d);

        const UndoPlan plan = planUndo(c(), {2004, 3, 0, 0});
        const QString range = QStringLiteral("valor fora dos limites de ±9.999.999.999,99");
        QCOMPARE(plan.text(), QStringLiteral("Anular Geração de Março de 2004 (Sindicato e Seguro)\n"
                                             "A eliminar: 2 quotas, € 25,00\n  Sindicato: 1 quota, € 15,00\n  Seguro: 1 quota, € 10,00\n"
                                             "Ficam: 4 quotas, € 10,00\n  Sindicato: 3 quotas, € 10,00\n  Seguro: 1 quota, € 0,00\n\n"
                                             "Atenção: esta base de dados não tem a tabela tbQuotas_Geradas, onde a geração regista o "
                                             "que lançou, e não é possível distinguir as quotas corrigidas depois de geradas (valor "
                                             "ou remunerações alterados na janela Quota): seriam eliminadas como as outras. Execute "
                                             "\"quotas init-db\" para criar a tabela; a partir da geração seguinte, só se eliminam "
                                             "as quotas que continuam como foram geradas.\n\n"
                                             "Quotas a eliminar (Nº Empresa, nome, tipo, valor):\n"
                                             "  1001  Associado 1  Sindicato  € 15,00\n  1002  Associado 2  Seguro  € 10,00\n\n"
                                             "Quotas que ficam, e porquê:\n"
                                             "  1001  Associado 1  Seguro  —: quota com %1 (1e+308)\n"
                                             "  1002  Associado 2  Sindicato  —: quota com %1 (%2)\n"
                                             "  1003  Associado 3  Sindicato  € 5,00: total_quotas da conta com %3\n"
                                             "  1004  Associado 4  Sindicato  € 5,00: o total_quotas da conta ficaria fora dos "
                                             "limites de ±9.999.999.999,99")
                                  .arg(range, lite() ? QStringLiteral("99999999999999") : QStringLiteral("99999999999999.00"),
                                       lite() ? QStringLiteral("valor ilegível (abc)") : QStringLiteral("valor não finito (nan)")));

        const UndoOutcome done = AnularGeracao(c(), plan);
        QCOMPARE(done.summary(plan.choice), QStringLiteral("Anulação concluída: 2 quotas de Março de 2004 eliminadas, no valor de € 25,00."));
        QCOMPARE(rows(QStringLiteral("SELECT socio_id, tipo FROM tbQuotas_Movimentos ORDER BY socio_id, tipo")),
                 QStringList({"1|2", "2|1", "3|1", "4|1"}));
        // Each member's first account, less what went; nothing out of range.
        QCOMPARE(rows(QStringLiteral("SELECT socio_id, total_quotas FROM tbQuotas_Socios ORDER BY socio_id, total_quotas")),
                 QStringList({"1|60", "1|500", "2|30", lite() ? "3|abc" : "3|nan", "4|-9999999999.99"}));
        QVERIFY(planUndo(c(), {2004, 3, 0, 0}).removed.isEmpty());
    }

    // General's dialogs are modal: "Gerar Quotas" opens on today's year and is
    // unloaded once closed; "Anular Geração" on the month of the last generation
    // still there (by its record, or the due numbers), not the latest month.
    void theDialogsOpenOnTheirMonth_data() { shapes(); }
    void theDialogsOpenOnTheirMonth()
    {
        QFETCH(TestDatabase::Shape, shape);
        open(shape);
        member(1);
        for (const int mes : {3, 1})
            ProcessarQuotas(c(), 2004, mes, 0, QDate(2004, mes, 1));
        QStringList opened;
        const auto look = [&] {
            QTimer::singleShot(0, this, [&] {
                auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (auto* undo = qobject_cast<frmAnularGeracao*>(d))
                    opened << QStringLiteral("%1 %2").arg(undo->Mes->currentText()).arg(undo->Ano->value());
                else if (auto* generate = qobject_cast<frmGerarQuotas*>(d))
                    opened << generate->List1->currentItem()->text();
                if (d)
                    d->reject();
            });
        };
        look();
        General().GerarQuotas();
        QVERIFY(shared().frmGerarQuotas.isNull());
        for (const int undone : {1, 3}) {
            look();
            General().AnularGeracao();
            AnularGeracao(c(), planUndo(c(), {2004, undone, 0, 0}));
        }
        QCOMPARE(opened, QStringList({QString::number(QDate::currentDate().year()), "Janeiro 2004", "Março 2004"}));
    }

    // Member 2's account has no remuneration 2: the dues not generated are
    // told after the closing message.
    void dialogRunsTheChoices_data()
    {
        QTest::addColumn<Choices>("c");
        const QStringList missing{kConfirm, kEnd.arg(3).arg(2).arg(1),
                                  "Exclamation Ok [Gerar Quotas] Não foi gerada 1 quota:\n- 1 quota porque a conta do "
                                  "associado não tem a remuneração 1 ou a remuneração 2 (Nº Empresa: 1002);\nCorrija estes "
                                  "valores e volte a gerar o mesmo mês: as quotas já geradas não se repetem."};
        QTest::newRow("March 2001, every member") << Choices{2001, 3, {}, true, missing, {"1|1|37.5", "3|1|37.5"}};
        QTest::newRow("one member by staff number") << Choices{2003, 1, {"1003"}, true, {kConfirm, kEnd.arg(1).arg(1).arg(0)}, {"3|1|37.5"}};
        QTest::newRow("a number typed, then cleared") << Choices{2003, 1, {"1003", ""}, true, missing, {"1|1|37.5", "3|1|37.5"}};
        QTest::newRow("No leaves every choice") << Choices{2001, 3, {"1003"}, false, {kConfirm}, {}};
    }
    void dialogRunsTheChoices()
    {
        QFETCH(Choices, c);
        for (int socio = 1; socio <= 3; ++socio)
            member(socio);
        account(2, 1000.0, kNullNumber);
        ScriptedBoxes boxes;
        boxes.answer(c.yes ? Answer::Yes : Answer::No);
        frmGerarQuotas& d = showDialog();
        pick(d.List1, c.ano - 1999);
        pick(d.List2, c.mes - 1);
        for (const QString& number : c.typed)
            typeStaffNumber(number);
        QTest::mouseClick(d.Command1, Qt::LeftButton);
        QCOMPARE(told(boxes), c.shown);
        QCOMPARE(dues(c.ano, c.mes), c.dues);
        QCOMPARE(d.isVisible(), !c.yes);  // closed after a run
        if (!c.yes)                       // left as it was
            QCOMPARE(QStringList({d.List1->currentItem()->text(), d.List2->currentItem()->text(), d.No_Tap->text(),
                                  d.Text2->text(), QString::number(d.selectedMember())}),
                     QStringList({"2001", "Março", "1003", "Associado 3", "3"}));
    }

    // With Qt's own box, whose showing takes the focus away and gives it
    // back: one message per attempt to leave the field, and the focus stays.
    // Cancelar needs no valid number.
    void dialogUnknownStaffNumberKeepsTheFocus_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("leave");
        QTest::newRow("not a member, Tab") << "999" << int(Qt::Key_Tab);
        QTest::newRow("not a member, Return runs Executar") << "999" << int(Qt::Key_Return);
    }
    void dialogUnknownStaffNumberKeepsTheFocus()
    {
        QFETCH(QString, typed);
        QFETCH(int, leave);
        frmGerarQuotas& d = showDialog();
        QStringList shown;
        QTimer answerer;
        connect(&answerer, &QTimer::timeout, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown << QStringLiteral("%1 %2 [%3] %4")
                             .arg(box->icon())
                             .arg(box->standardButtons().toInt())
                             .arg(box->windowTitle(), box->text());
                QTest::keyClick(box, Qt::Key_Return);
            }
        });
        answerer.start(20);
        typeStaffNumber(typed, Qt::Key(leave));
        const QString unknown = QStringLiteral("%1 %2 [%3] Número de Empresa não existe!")
                                    .arg(QString::number(QMessageBox::Information), QString::number(QMessageBox::Ok), applicationTitle());
        QCOMPARE(shown, QStringList{unknown});
        QApplication::setActiveWindow(&d);  // what the desktop does once the box is gone
        QCOMPARE(QApplication::focusWidget(), d.No_Tap);
        // Executar with the wrong number still there: refused again, no confirmation, no run.
        QTest::mouseClick(d.Command1, Qt::LeftButton);
        QCOMPARE(shown, QStringList({unknown, unknown}));
        QApplication::setActiveWindow(&d);
        QCOMPARE(QApplication::focusWidget(), d.No_Tap);
        QTest::mouseClick(d.Command2, Qt::LeftButton);
        QVERIFY(shown.size() == 2 && d.result() == QDialog::Rejected);
        QCOMPARE(rows("SELECT COUNT(*) FROM tbQuotas_Movimentos"), QStringList{"0"});
    }

    // A lookup that fails as the user leaves the staff number (regression: it
    // escaped the event handler, and closing the dialog crashed the host) and
    // a run that fails are told in a box; the dialog stays for another try.
    void dialogToldOfFailuresStays()
    {
        member(1);
        member(2);
        ScriptedBoxes boxes;
        frmGerarQuotas& d = showDialog();
        Data().SqlServer.close();
        typeStaffNumber("1001");
        Data().SqlServer.open();
        QCOMPARE(QApplication::focusWidget(), d.No_Tap);
        failWrites(c(), "INSERT", "tbQuotas_Movimentos", "NEW.socio_id = 1");
        boxes.answer(Answer::Yes);
        QTest::mouseClick(d.Command1, Qt::LeftButton);  // Executar checks the number again and runs for him
        failWrites(c(), "INSERT", "tbQuotas_Movimentos");
        const QStringList shown = told(boxes);
        QVERIFY2(shown.size() == 3 && shown[0].startsWith("Critical Ok [Gerar Quotas] ")
                     && shown[2].startsWith("Critical Ok [Gerar Quotas] O processamento de quotas parou no associado com o "
                                            "Nº Empresa 1001"),
                 qPrintable(shown.join(u'\n')));
        QVERIFY(d.isVisible() && !RecordingProgress::log().showing);
        typeStaffNumber("1002");
        boxes.answer(Answer::Yes);
        QTest::mouseClick(d.Command1, Qt::LeftButton);
        QCOMPARE(dues(2003, 1), QStringList{"2|1|37.5"});
    }

    // The plan's text, the undo (a due whose remuneration is changed after
    // the plan was read stays), the totals it leaves (what the maintenance
    // would rebuild), and March again.
    void undoThenMaintenanceThenMarchAgain()
    {
        sixMembersWithMarchTouched();
        const QString accountsKept = "SELECT socio_id, ult_ano, ult_mes, ult_rend1, ult_rend2, ult_quota_sindicato, "
                                     "ult_quota_seguro, total_pago FROM tbQuotas_Socios ORDER BY 1";
        const QStringList lastValues = rows(accountsKept) + rows("SELECT quotas FROM tbcontadores");
        const UndoPlan plan = planUndo(c(), {2004, 3, 0, 0});
        QCOMPARE(plan.text(), QStringLiteral(
                                  "Anular Geração de Março de 2004 (Sindicato e Seguro)\n"
                                  "A eliminar: 4 quotas, € 150,00\n"
                                  "  Sindicato: 2 quotas, € 75,00\n"
                                  "  Seguro: 2 quotas, € 75,00\n"
                                  "Ficam: 8 quotas, € 295,00\n"
                                  "  Sindicato: 4 quotas, € 142,50\n"
                                  "  Seguro: 4 quotas, € 152,50\n"
                                  "\n"
                                  "Quotas a eliminar (Nº Empresa, nome, tipo, valor):\n"
                                  "  1001  Associado 1  Sindicato  € 37,50\n"
                                  "  1002  Associado 2  Seguro  € 37,50\n"
                                  "  1003  Associado 3  Seguro  € 37,50\n"
                                  "  1004  Associado 4  Sindicato  € 37,50\n"
                                  "\n"
                                  "Quotas que ficam, e porquê:\n"
                                  "  1001  Associado 1  Seguro  € 37,50: corrigida depois de gerada\n"
                                  "  1002  Associado 2  Sindicato  € 37,50: já tem pagamentos\n"
                                  "  1003  Associado 3  Sindicato  € 30,00: importado da lista da empresa\n"
                                  "  1004  Associado 4  Seguro  € 37,50: já tem pagamentos\n"
                                  "  1005  Associado 5  Sindicato  € 37,50: valores em branco ou ilegíveis (corra a "
                                  "Manutenção de Dados)\n"
                                  "  1005  Associado 5  Seguro  € 40,00: corrigida depois de gerada\n"
                                  "  1006  Associado 6  Sindicato  € 37,50: já tem pagamentos\n"
                                  "  1006  Associado 6  Seguro  € 37,50: sem registo da geração (gerada antes de existir a "
                                  "tabela tbQuotas_Geradas)"));
        QCOMPARE(plan.confirmation(), QStringLiteral("Eliminar 4 quotas de Março de 2004, no valor de € 150,00? As contas dos "
                                                     "associados descontam este valor; os números das quotas não voltam a "
                                                     "ser usados."));
        c().execute("UPDATE tbQuotas_Movimentos SET rend1 = 2600 WHERE ano = 2004 AND mes = 3 AND socio_id = 4 AND tipo = 1");
        const UndoOutcome done = AnularGeracao(c(), plan);
        QCOMPARE(done.summary(plan.choice), QStringLiteral("Anulação concluída: 3 quotas de Março de 2004 eliminadas, no valor "
                                                           "de € 112,50. 1 quota entretanto paga(s) ou alterada(s): ficaram."));
        const UndoPlan after = planUndo(c(), {2004, 3, 0, 0});
        QCOMPARE(QList<qsizetype>({after.removed.size(), after.kept.size()}), QList<qsizetype>({0, 9}));
        QCOMPARE(rows(accountsKept) + rows("SELECT quotas FROM tbcontadores"), lastValues);
        const QStringList totals = rows("SELECT socio_id, total_quotas FROM tbQuotas_Socios ORDER BY 1");
        QCOMPARE(quotas({"manutencao"}).status, 0);
        QCOMPARE(rows("SELECT socio_id, total_quotas FROM tbQuotas_Socios ORDER BY 1"), totals);

        generate(3);
        QCOMPARE(rows("SELECT COUNT(*), COUNT(DISTINCT quota_no), MIN(quota_no) FROM tbQuotas_Movimentos WHERE ano = 2004 AND "
                      "mes = 3 AND quota_no > 24"),
                 QStringList{"3|3|25"});
        QCOMPARE(rows("SELECT COUNT(*) FROM tbQuotas_Movimentos WHERE ano = 2004 AND mes = 3"), QStringList{"12"});
    }

    // "quotas anular-geracao" prints the plan and changes nothing without
    // --confirmar, nor with a wrong option; the dialog asks with No as the
    // default (the unscripted answer removes nothing), and Yes removes.
    void undoCommandLineAndDialog()
    {
        sixMembersWithMarchTouched();
        const QStringList before = everything();
        const CliRun plan = quotas({"anular-geracao", "--ano", "2004", "--mes", "3", "--tipo", "1", "--no-tap", "1001"});
        QCOMPARE(plan.status, 0);
        QCOMPARE(plan.out, "Anular Geração de Março de 2004 (Sindicato, um associado)\nA eliminar: 1 quota, € 37,50\n  "
                           "Sindicato: 1 quota, € 37,50\nFicam: 0 quotas, € 0,00\n\nQuotas a eliminar (Nº Empresa, nome, "
                           "tipo, valor):\n  1001  Associado 1  Sindicato  € 37,50\nNada foi alterado: para eliminar estas "
                           "quotas repita o comando com --confirmar.\n");
        QCOMPARE(quotas({"anular-geracao", "--ano", "2004", "--mes", "3", "--no-tap", "9999", "--confirmar"}).status, 2);
        QCOMPARE(quotas({"anular-geracao", "--ano", "2004", "--mes", "3", "--tipo", "3", "--confirmar"}).status, 2);
        ScriptedBoxes boxes;
        frmAnularGeracao dialog(QDate(2004, 3, 10));
        dialog.Tipo->setCurrentIndex(2);
        const QString ask = planUndo(c(), {2004, 3, 2, 0}).confirmation();
        dialog.undo();
        QCOMPARE(boxes.last().buttons, Buttons::YesNoDefaultNo);
        QCOMPARE(boxes.last().text, ask);
        QCOMPARE(everything(), before);
        QVERIFY(dialog.Plano->toPlainText().startsWith("Anular Geração de Março de 2004 (Seguro)\nA eliminar: 2 quotas"));
        boxes.answer(Answer::Yes);
        dialog.undo();
        QCOMPARE(boxes.texts().mid(1), QStringList({ask, "Anulação concluída: 2 quotas de Março de 2004 eliminadas, no valor "
                                                         "de € 75,00."}));
        const CliRun done = quotas({"anular-geracao", "--ano", "2004", "--mes", "3", "--confirmar"});
        QVERIFY2(done.status == 0 && done.out.endsWith("Anulação concluída: 2 quotas de Março de 2004 eliminadas, no valor de "
                                                       "€ 75,00.\n"),
                 qPrintable(done.out + done.err));
        QCOMPARE(rows("SELECT COUNT(*) FROM tbQuotas_Movimentos WHERE mes = 3"), QStringList{"8"});
    }

    // Two undos of one month at once while the test pays its dues: each due
    // paid stays, nothing else does, and no account is decreased twice.
    void twoUndosBesidePayments()
    {
        constexpr int kMembers = 600;
        addDemoMembers(c(), kMembers);
        generate(3);
        const QStringList args = {"anular-geracao", "--ano", "2004", "--mes", "3", "--confirmar"};
        QProcess* first = startQuotas(this, registry, args);
        QProcess* second = startQuotas(this, registry, args);
        // From the last member down, against the undos' order.
        const QStringList due = rows("SELECT quota_id FROM tbQuotas_Movimentos ORDER BY socio_id DESC, tipo");
        auto payer = db->openAnother(QStringLiteral("payer"));
        // As the import posts a deduction: no document.
        const QString pay = QStringLiteral("UPDATE tbQuotas_Movimentos SET pago = quota, rend2 = 0 WHERE quota_id = ?");
        QStringList paid;
        for (const QString& id : due) {
            if (first->state() == QProcess::NotRunning && second->state() == QProcess::NotRunning)
                break;
            payer->begin();
            const bool done = payer->execute(pay, {id.toInt()}) == 1;
            payer->commit();
            if (done)
                paid << id;
        }
        const CliRun a = finishQuotas(first), b = finishQuotas(second);
        QVERIFY2((a.status == 0 || a.status == 3) && (b.status == 0 || b.status == 3), qPrintable(a.err + b.err));
        QVERIFY2(!paid.isEmpty(), "no payment overlapped the undos");
        QCOMPARE(rows("SELECT quota_id FROM tbQuotas_Movimentos ORDER BY socio_id DESC, tipo"), paid);
        QCOMPARE(rows("SELECT COUNT(*) FROM tbQuotas_Socios a WHERE ABS(COALESCE(a.total_quotas, 0) - COALESCE((SELECT "
                      "SUM(m.quota) FROM tbQuotas_Movimentos m WHERE m.socio_id = a.socio_id), 0)) > 0.005"),
                 QStringList{"0"});
    }

    // Moving numbers between the local text form and SQL text.
    void substituirCaracter_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("result");
        const auto row = [](const char* tag, const QVariant& value, const char* find, const char* replacement, const char* result) {
            QTest::newRow(tag) << value << find << replacement << result;
        };
        row("number to SQL", 12.5, ",", ".", "12.5");
        row("no grouping in numbers", 1234567.25, ",", ".", "1234567.25");
        row("whole number", 100000, ",", ".", "100000");
        // Regression: doubles of 100000 and above came out as "1E+05".
        row("large double", 100000.0, ",", ".", "100000");
        row("large double, local text", 1234567.5, ".", ",", "1234567,5");
        row("small double", 0.000001, ",", ".", "0.000001");
        row("text with points", QStringLiteral("1.234.5"), ".", ",", "1,234,5");
        row("case matters", QStringLiteral("aAa"), "A", "x", "axa");
        row("empty find", QStringLiteral("a.b"), "", ",", "");
        row("two-character replacement", QStringLiteral("zzz"), ".", ",,", "");
        row("Null has no text form", QVariant(QMetaType::fromType<double>()), ",", ".", "QuotasError");
        // The length rule comes first, as the helper checks its characters before the value.
        row("Null, empty find", QVariant(QMetaType::fromType<double>()), "", ".", "");
    }
    void substituirCaracter()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, find);
        QFETCH(QString, replacement);
        QFETCH(QString, result);
        QString replaced;
        try {
            replaced = SubstituirCaracter(value, find, replacement);
        } catch (const QuotasError&) {
            replaced = QStringLiteral("QuotasError");
        }
        QCOMPARE(replaced, result);
    }
};

QTEST_MAIN(GenerationTest)
#include "tst_generation.moc"
