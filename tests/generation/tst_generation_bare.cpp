// The monthly dues generation on the tables installations made by hand
// have: no key, no index, money in other types, members without a key, a
// counter that is empty, holds text or has two rows; beside the same month
// on the tables as init-db makes them. Then what another user or program
// does while a run is under way.

#include "generation/frm_gerar_quotas.h"
#include "generation/processar_quotas.h"
#include "schema/demo_data.h"
#include "support/database_fixture.h"
#include "support/recording_progress.h"
#include "support/scripted_boxes.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace quotas;
using namespace quotas::test;

Q_DECLARE_METATYPE(TestDatabase::Shape)

class BareGenerationTest : public QObject, DatabaseFixture {
    Q_OBJECT

    bool lite() { return c().engine() == Engine::SQLite; }

    // A fresh database of that shape, with two employers and a category.
    void open(TestDatabase::Shape shape)
    {
        db = std::make_unique<TestDatabase>(engineUnderTest(), shape);
        registry = db->useAsSettings();
        c().execute(QStringLiteral("INSERT INTO tbEmpresas (code, nome, percent_sindicato) VALUES ('TAP', 'TAP', 0.015), "
                                   "('PGA', 'PGA', 0.01)"));
        c().execute(QStringLiteral("INSERT INTO tbfuvs (code, descrit, rend1) VALUES ('A1', 'A1', 2500)"));
    }
    void member(const QVariant& socio, const QString& noTap, const QString& empresa = "TAP", int seguro = 0)
    {
        c().execute(QStringLiteral("INSERT INTO tbSocios (socio_id, no_tap, nome, fuv, empresa, seguro) VALUES (?, ?, ?, 'A1', ?, ?)"),
                    {socio, noTap, "Associado " + noTap, empresa, seguro});
    }
    // A member whose socio_id is Null, as a host's table without a key
    // (here a plain column on the server too) may hold him.
    void keyless(const QString& noTap)
    {
        if (!lite()) {
            c().execute(QStringLiteral("ALTER TABLE tbSocios ALTER COLUMN socio_id DROP IDENTITY IF EXISTS"));
            c().execute(QStringLiteral("ALTER TABLE tbSocios ALTER COLUMN socio_id DROP NOT NULL"));
        }
        member(QVariant(QMetaType::fromType<int>()), noTap, "TAP", 1);
    }
    void account(int socio, const QVariant& rend2, const QVariant& rate, double total)
    {
        c().execute(QStringLiteral("INSERT INTO tbQuotas_Socios (socio_id, ult_ano, ult_mes, ult_rend1, ult_rend2, "
                                   "ult_perc_sindicato, ult_quota_sindicato, ult_quota_seguro, total_quotas, total_pago) "
                                   "VALUES (?, 2002, 12, 1000, ?, ?, 0, 0, ?, 0)"),
                    {socio, rend2, rate, total});
    }
    void due(const QString& table, int socio, int ano, int mes, int tipo, const QVariant& number, Connection* on = nullptr)
    {
        (on ? *on : c()).execute(QStringLiteral("INSERT INTO %1 (socio_id, ano, mes, tipo, ref, rend1, rend2, quota, pago, quota_no) "
                                                "VALUES (?, ?, ?, ?, 'Sindicato', 1000, 0, 15, 0, ?)")
                                     .arg(table),
                                 {socio, ano, mes, tipo, number});
    }
    QStringList month()
    {
        return rows("SELECT socio_id, tipo, quota_no, quota FROM tbQuotas_Movimentos WHERE ano = 2003 ORDER BY quota_no, socio_id")
               + rows("SELECT socio_id, ult_rend1, ult_quota_sindicato, ult_quota_seguro, total_quotas FROM tbQuotas_Socios "
                      "ORDER BY socio_id")
               + rows("SELECT quotas FROM tbcontadores");
    }

private slots:
    void initTestCase() { RecordingProgress::install(); }

    // The same month on both shapes: the same dues, numbers and totals.
    // The counter is Null: the numbers go on after the history's highest.
    // On the bare shape a member without a key is left out and named, and
    // a member whose key tbSocios repeats is visited twice, charged once.
    void aMonthIsTheSameOnEitherShape_data()
    {
        QTest::addColumn<TestDatabase::Shape>("shape");
        QTest::newRow("as init-db makes it") << TestDatabase::Shape::Indexed;
        QTest::newRow("no key, no index") << TestDatabase::Shape::Bare;
    }
    void aMonthIsTheSameOnEitherShape()
    {
        QFETCH(TestDatabase::Shape, shape);
        open(shape);
        const bool bare = shape == TestDatabase::Shape::Bare;
        if (bare) {
            keyless("999999");
            member(1, "1001", "TAP", 1);
        }
        member(1, "1001", "TAP", 1);  // no account yet
        member(2, "1002", "PGA");
        account(2, 500.0, kNullNumber, 10);
        member(3, "1003", "TAP", 1);  // his own rate, and already his union due
        account(3, 0.0, 0.02, 20);
        due("tbQuotas_Movimentos", 3, 2003, 1, 1, 40);
        member(4, "1004");  // no remuneration 2
        account(4, kNullNumber, kNullNumber, 0);
        due("tbQuotas_Movimentos_Historico", 2, 1999, 1, 1, 41);
        c().execute(QStringLiteral("INSERT INTO tbcontadores (quotas) VALUES (NULL)"));

        const GenerationOutcome outcome = ProcessarQuotas(c(), 2003, 1, 0, QDate(2003, 1, 20));
        QCOMPARE(month(), QStringList({"3|1|40|15", "1|1|42|37.5", "1|2|43|37.5", "2|1|44|15", "3|2|45|15", "1|2500|37.5|37.5|75",
                                       "2|1000|15|0|25", "3|1000|0|15|35", "4|1000|0|0|0", "45"}));
        QCOMPARE(outcome.counts(), QStringLiteral("Associados processados: %1\nQuotas lançadas: 4\nQuotas não lançadas: 1\nO "
                                                  "contador das quotas (tbcontadores) estava vazio: a numeração continuou depois "
                                                  "do maior número de quota já dado (41).")
                                       .arg(bare ? 5 : 4));
        QCOMPARE(outcome.summary().startsWith("1 associado sem número de associado (socio_id vazio na tabela tbSocios) não foi "
                                              "processado (Nº Empresa: 999999)."),
                 bare);
    }

    // A member without a key, chosen by his staff number, is refused on the
    // command line and in the dialog, naming him; nothing is written (a Null
    // key used to be read as 0, "every member").
    void aMemberWithoutAKeyIsNeverEveryMember()
    {
        open(TestDatabase::Shape::Bare);
        keyless("999999");
        member(1, "1001");
        const QStringList before = everything();
        const CliRun refused = quotas({"gerar", "--ano", "2003", "--mes", "1", "--no-tap", "999999"});
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.contains("O associado com o Número de Empresa 999999 não tem número de associado válido (socio_id "
                                      "vazio na tabela tbSocios)"),
                 qPrintable(refused.err));
        db->login();
        ScriptedBoxes boxes;
        boxes.answer(Answer::Yes);
        frmGerarQuotas dialog(QDate(2003, 1, 15));
        dialog.No_Tap->setText("999999");
        QTest::mouseClick(dialog.Command1, Qt::LeftButton);
        QVERIFY2(boxes.shown.size() == 1 && boxes.last().text.contains("Número de Empresa 999999 não tem número de associado"),
                 qPrintable(boxes.texts().join(u'\n')));
        QCOMPARE(everything(), before);
    }

    // A counter no run can use refuses the run before anything is written,
    // naming tbcontadores and what it holds; init-db lists it and keeps it.
    void aCounterNoRunCanUseIsRefused_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("told");
        QTest::newRow("two rows") << "(1000), (5)"
                                  << "A tabela tbcontadores tem 2 linhas (quotas: 1000, 5)";
        QTest::newRow("below 0") << "(-5)"
                                 << "tbcontadores (coluna quotas) tem um valor que não é um número de quota: -5.";
        if (engineUnderTest() == Engine::SQLite)
            QTest::newRow("text") << "('abc')"
                                  << "tbcontadores (coluna quotas) tem um valor que não é um número de quota: abc.";
    }
    void aCounterNoRunCanUseIsRefused()
    {
        QFETCH(QString, rows);
        QFETCH(QString, told);
        open(TestDatabase::Shape::Bare);
        member(1, "1001");
        c().execute("INSERT INTO tbcontadores (quotas) VALUES " + rows);
        const QStringList before = everything();
        const QStringList counter = this->rows("SELECT quotas FROM tbcontadores ORDER BY 1");
        const CliRun refused = quotas({"gerar", "--ano", "2003", "--mes", "1"});
        QVERIFY2(refused.status == 1 && refused.err.contains(told) && refused.err.contains("nada foi gravado"), qPrintable(refused.err));
        QCOMPARE(everything(), before);
        const CliRun listed = quotas({"init-db"});
        QVERIFY2(listed.status == 0 && listed.out.contains(told), qPrintable(listed.out));
        QCOMPARE(this->rows("SELECT quotas FROM tbcontadores ORDER BY 1"), counter);
    }

    // Two runs at once for members without accounts on tables without any
    // index: one account each, each due once, every number once.
    void twoRunsAtOnceOnTablesWithoutIndexes()
    {
        open(TestDatabase::Shape::Bare);
        addDemoMembers(c(), 400);
        db->numberMembers();
        const QStringList args = {"gerar", "--ano", "2003", "--mes", "1"};
        QProcess* first = startQuotas(this, registry, args);
        QProcess* second = startQuotas(this, registry, args);
        const CliRun a = finishQuotas(first), b = finishQuotas(second);
        QVERIFY2(QList<int>({0, 3}).contains(a.status) && QList<int>({0, 3}).contains(b.status), qPrintable(a.err + b.err));
        const int insured = c().scalar("SELECT COUNT(*) FROM tbSocios WHERE seguro <> 0").toInt();
        QCOMPARE(rows("SELECT COUNT(*), COUNT(DISTINCT socio_id) FROM tbQuotas_Socios")
                     + rows("SELECT COUNT(*), COUNT(DISTINCT quota_no), MAX(quota_no), (SELECT COUNT(*) FROM (SELECT DISTINCT "
                            "socio_id, tipo FROM tbQuotas_Movimentos) d), (SELECT quotas FROM tbcontadores) FROM tbQuotas_Movimentos"),
                 QStringList({"400|400", QStringLiteral("%1|%1|%1|%1|%1").arg(400 + insured)}));
    }

    // Another program adds member 3's union due after the run read the
    // month and before it reaches him: he is not charged twice. (On a server
    // without an index on the movements' socio_id the run does not look.)
    void aDueAddedMeanwhileIsNotChargedAgain_data()
    {
        QTest::addColumn<TestDatabase::Shape>("shape");
        QTest::newRow("as init-db makes it") << TestDatabase::Shape::Indexed;
        if (engineUnderTest() == Engine::SQLite)
            QTest::newRow("no key, no index") << TestDatabase::Shape::Bare;
    }
    void aDueAddedMeanwhileIsNotChargedAgain()
    {
        QFETCH(TestDatabase::Shape, shape);
        open(shape);
        for (int socio = 1; socio <= 3; ++socio) {
            member(socio, QString::number(1000 + socio));
            account(socio, 0.0, kNullNumber, 0);
        }
        c().execute(QStringLiteral("INSERT INTO tbcontadores (quotas) VALUES (10)"));
        auto other = db->openAnother();
        // Then a payment on his account, so that he is read by himself.
        RecordingProgress::log().afterStep = [&] {
            if (RecordingProgress::log().value == 1)
                due("tbQuotas_Movimentos", 3, 2003, 1, 1, 99, other.get());
            if (RecordingProgress::log().value == 2)
                other->execute(QStringLiteral("UPDATE tbQuotas_Socios SET total_pago = 5 WHERE socio_id = 3"));
        };
        ProcessarQuotas(c(), 2003, 1, 0, QDate(2003, 1, 20));
        RecordingProgress::log().afterStep = {};
        QCOMPARE(month(), QStringList({"1|1|11|15", "2|1|12|15", "3|1|99|15", "1|1000|15|0|15", "2|1000|15|0|15",
                                       "3|1000|0|0|0", "12"}));
    }

    // A member visited the ordinary way (the first numbered due of an
    // empty counter) is read only once his lock is his: a visit of him under
    // way elsewhere, which charges his union due, is waited for and seen.
    void aMemberIsReadOnlyUnderHisLock()
    {
        open(TestDatabase::Shape::Bare);
        member(1, "1001");
        auto other = db->openAnother();
        other->begin();
        other->lockMember(1);
        due("tbQuotas_Movimentos", 1, 2003, 1, 1, 7, other.get());
        QProcess* run = startQuotas(this, registry, {"gerar", "--ano", "2003", "--mes", "1"});
        // Until the run waits for him (on SQLite, for the file's writer lock).
        for (int waited = 0; waited < 100; ++waited) {
            QTest::qWait(50);
            if (!lite() && c().scalar("SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted").toInt() > 0)
                break;
            if (lite() && waited == 10)
                break;
        }
        other->commit();
        const CliRun done = finishQuotas(run);
        QVERIFY2(done.status == 0, qPrintable(done.err));
        QCOMPARE(rows("SELECT socio_id, tipo, quota_no FROM tbQuotas_Movimentos") + rows("SELECT total_quotas FROM tbQuotas_Socios"),
                 QStringList({"1|1|7", "0"}));
    }
};

QTEST_MAIN(BareGenerationTest)
#include "tst_generation_bare.moc"
