// The maintenance on both engines, run from its dialog and as "quotas
// manutencao": the state it leaves (Null repair, rebuilt totals, new
// accounts), the dialog after a complete run and after a failure, a second
// run that changes nothing, the busy animation, "&Sair", and a fresh dialog
// after closing.

#include "component/shared_objects.h"
#include "generation/processar_quotas.h"
#include "maintenance/entry.h"
#include "maintenance/frm_manutencao_dados.h"
#include "maintenance_fixture.h"
#include "platform/animation.h"
#include "platform/components.h"
#include "schema/demo_data.h"
#include "support/recording_progress.h"
#include "support/scripted_boxes.h"

#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace quotas;
using namespace quotas::test;

namespace {

// A run from the seed rows to the state, with the bars (value/maximum) as
// the closing box shows; a failing one fails the updates of the table (SA or
// A) where the condition holds, and stops in the stage.
struct Case {
    QStringList seed, state;
    QString bars, table = {}, condition = {}, stage = {};
};

// "quotas manutencao" with the arguments, the account updates failing where
// the condition holds: what it prints (stderr containing err) and leaves.
struct CliCase {
    QStringList args;
    QString condition;
    CliRun expected;
    QStringList state;
};

const QStringList kData = {"SA 1 99 99", "A 1 - 0 12.5 -", "A 2 3.2 3.2", "I 3 4 0"};
const QString kDone = QStringLiteral("Manutenção de Dados Concluída.");
const QString kIdle = QStringLiteral("&Iniciar &Sair still 0/100 0/100 0/100 0/100 0/100");

// A progress display that takes its time, as a slow server would.
class SlowProgress : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void Iniciar(int, const QString&, const QString& = QString()) { QThread::msleep(200); }
    Q_INVOKABLE void setvalor(int) {}
    Q_INVOKABLE void terminar() {}
};

// The dialog as the user sees it: the start button ("-" when hidden), the
// exit button ("*" when it has the focus), the animation, the bars.
QString look(FrmManutencaoDados& d)
{
    QStringList s = {d.Command1->isVisible() ? d.Command1->text() : QStringLiteral("-"),
                     (d.focusWidget() == d.Command2 ? QStringLiteral("*") : QString()) + d.Command2->text(),
                     d.Animation1->isPlaying() ? QStringLiteral("playing") : QStringLiteral("still")};
    for (QProgressBar* bar : {d.ProgressBar1, d.ProgressBar2, d.ProgressBar3, d.ProgressBar4, d.ProgressBar5})
        s << QStringLiteral("%1/%2").arg(bar->value()).arg(bar->maximum());
    return s.join(u' ');
}

// Opens the dialog as the host does and runs f on it from inside its modal
// loop; closes it after a while should f have left it open.
void showAnd(const std::function<void(FrmManutencaoDados*)>& f)
{
    QTimer::singleShot(0, [f] { f(qobject_cast<FrmManutencaoDados*>(shared().frmManutencaoDados.data())); });
    QTimer::singleShot(5000, [] { if (QWidget* w = shared().frmManutencaoDados.data()) w->close(); });
    showMaintenanceDialog();
}

}  // namespace

Q_DECLARE_METATYPE(Case)
Q_DECLARE_METATYPE(CliCase)

class MaintenanceTest : public QObject, DatabaseFixture {
    Q_OBJECT

    // The tables as installations made by hand have them (no key, no index,
    // Null keys on SQLite, money in floating point), beside the schema's.
    std::unique_ptr<TestDatabase> other;
    bool bare = false;

    // The run works on that shape from here on, on empty tables.
    void useShape(bool wanted)
    {
        if (wanted != bare)
            std::swap(db, other);
        bare = wanted;
        db->clear();
        failUpdates(c(), kTable["SA"]);
        failUpdates(c(), kTable["A"]);
        db->login();
        registry = db->useAsSettings();
    }

private slots:
    void initTestCase()
    {
        other = std::make_unique<TestDatabase>(engineUnderTest(), TestDatabase::Shape::Bare);
        openDatabase();
        // The Null repair rewrites only rows that hold a Null: rewriting any
        // other movement, on any run, fails the run.
        for (TestDatabase* t : {db.get(), other.get()})
            for (const QString key : {"A", "I", "H"})
                failUpdates(t->connection(), kTable[key],
                            QStringLiteral("OLD.rend1 IS NOT NULL AND OLD.rend2 IS NOT NULL AND OLD.quota IS NOT NULL "
                                           "AND OLD.pago IS NOT NULL"),
                            QStringLiteral("clean"));
    }
    void cleanupTestCase()
    {
        db.reset();
        other.reset();
    }
    void init()
    {
        useShape(false);
        RecordingProgress::install();
    }
    void cleanup() { qunsetenv("QUOTAS_DATA_DIR"); }

    // Each case on the schema's tables and on bare ones: the same repairs
    // and totals, whatever keys and indexes the tables have.
    void iniciarRuns_data()
    {
        QTest::addColumn<Case>("k");
        QTest::addColumn<bool>("onBare");
        std::vector<std::pair<const char*, Case>> cases;
        cases.emplace_back("empty movement tables: every total 0", Case{{"SA 1 40.5 12.25", "SI 2 8 8"}, {"SA 1 0 0 2003", "SI 2 0 0 2003"}, "1/1 1/1 1/1 1/1 1/1"});
        cases.emplace_back("Null quota with pago 5", Case{{"A 3 - 5", "A 3 12.5 0"}, {"SA 3 12.5 5 -", "A 3 1000 0 0 5", "A 3 1000 0 12.5 0"}, "2/2 1/1 1/1 1/1 1/1"});
        // An account without movements goes to 0; a member with movements and
        // no account gets one holding only the member and the totals.
        cases.emplace_back("new account beside one without movements", Case{{"SA 1 7 3", "SA 9 0 0", "A 5 10.25 4", "A 5 10.25 0"},
                                                                            {"SA 1 0 0 2003", "SA 5 20.5 4 -", "SA 9 0 0 2003", "A 5 1000 0 10.25 4", "A 5 1000 0 10.25 0"},
                                                                            "2/2 1/1 1/1 1/1 1/1"});
        cases.emplace_back("new accounts, account table empty", Case{{"A 5 10.25 4", "A 6 3 3"}, {"SA 5 10.25 4 -", "SA 6 3 3 -", "A 5 1000 0 10.25 4", "A 6 1000 0 3 3"}, "2/2 1/1 1/1 2/2 1/1"});
        // 0.1 + 0.1 + 0.1 is not 0.3 in binary; a stored total must be.
        const QStringList tenths(3, QStringLiteral("A 1 1000 0 0.1 0.1"));
        cases.emplace_back("totals in whole cents", Case{tenths, QStringList{"SA 1 0.3 0.3 -"} + tenths, "3/3 1/1 1/1 1/1 1/1"});
        // Each Null becomes 0 in every movement table; each table totals in
        // its own accounts, the history in none.
        cases.emplace_back("Nulls everywhere, each table its own accounts", Case{{"SA 1 0 0", "A 1 - - - -", "A 1 1000 - 15 0", "I 1 1000 0 - 5", "I 4 20 20", "I 4 0 0 0 0", "H 1 - 0 1000 -",
                                                                                  "H 8 1000 250.5 18.76 18.76"},
                                                                                 {"SA 1 15 0 2003", "SI 1 0 5 -", "SI 4 20 20 -", "A 1 0 0 0 0", "A 1 1000 0 15 0", "I 1 1000 0 0 5", "I 4 1000 0 20 20",
                                                                                  "I 4 0 0 0 0", "H 1 0 0 1000 0", "H 8 1000 250.5 18.76 18.76"},
                                                                                 "2/2 3/3 2/2 1/1 2/2"});
        // Regression: a failure half-way through a rebuild used to leave the
        // accounts at 0, every member paid up, and said nothing.
        cases.emplace_back("failure rebuilding the active totals", Case{{"SA 1 50 20", "SA 2 50 20", "SA 3 50 20", "SI 1 30 30", "A 1 10 1", "A 2 - 0 20 1", "A 3 30 1"},
                                                                        {"SA 1 50 20 2003", "SA 2 50 20 2003", "SA 3 50 20 2003", "SI 1 30 30 2003", "A 1 1000 0 10 1", "A 2 0 0 20 1",
                                                                         "A 3 1000 0 30 1"},
                                                                        "3/3 1/1 1/1 2/3 0/100",
                                                                        "SA",
                                                                        "NEW.socio_id = 3 AND NEW.total_quotas <> 0",
                                                                        "Acumulados Activos"});
        // The Null repair saves row by row: the rows before the failure stay
        // repaired, and the bar stops at the row that failed.
        cases.emplace_back("failure repairing Nulls", Case{{"A 1 - 0 1 0", "A 2 - 0 1 0", "A 3 0 0 1 0"}, {"A 1 0 0 1 0", "A 2 - 0 1 0", "A 3 0 0 1 0"}, "1/3 0/100 0/100 0/100 0/100", "A", "NEW.socio_id = 2", "Movimentos Activos"});
        for (const bool onBare : {false, true}) {
            for (const auto& [name, k] : cases)
                QTest::newRow(qPrintable(QString::fromUtf8(name) + (onBare ? QStringLiteral(", bare tables") : QString()))) << k << onBare;
        }
    }

    void iniciarRuns()
    {
        QFETCH(Case, k);
        QFETCH(bool, onBare);
        useShape(onBare);
        insertRows(c(), k.seed);
        const bool failing = !k.table.isEmpty();
        if (failing)
            failUpdates(c(), kTable[k.table], k.condition);
        const QStringList pass = {"Iniciar(2, Recebendo informação do servidor, aguarde alguns momentos . . ., "
                                  "Manutenção da Base de Dados)",
                                  "setvalor(2)", "terminar()"};
        for (int round = 1; round <= 2; ++round) {  // the second finds the same totals and no Null
            RecordingProgress::install();
            FrmManutencaoDados d;
            d.show();
            ScriptedBoxes boxes;
            QString end;
            boxes.onShow = [&](const ShownBox&) { end = look(d); };
            QTest::mouseClick(d.Command1, Qt::LeftButton);
            QCOMPARE(end, (failing ? QStringLiteral("&Iniciar &Sair still ") : QStringLiteral("- *&Fechar still ")) + k.bars);
            QCOMPARE(stateOf(c()), k.state);
            QCOMPARE(boxes.shown.size(), 1);
            QCOMPARE(boxes.last().title, QStringLiteral("Manutenção"));
            QVERIFY(d.isVisible() && !RecordingProgress::log().showing);
            if (!failing) {
                QCOMPARE(boxes.last().text, kDone);
                QCOMPARE(boxes.last().icon, Icon::Information);
                QCOMPARE(RecordingProgress::log().calls, pass + pass);
                continue;
            }
            // Regression: it says where and why it stopped, and "&Iniciar" stays for another try.
            QVERIFY2(boxes.last().text.startsWith(QStringLiteral("A manutenção de dados foi interrompida em \"%1\"").arg(k.stage))
                         && boxes.last().text.contains(QStringLiteral("falha simulada")),
                     qPrintable(boxes.last().text));
            QCOMPARE(boxes.last().icon, Icon::Critical);
            failUpdates(c(), kTable[k.table]);
            QTest::mouseClick(d.Command1, Qt::LeftButton);
            QCOMPARE(boxes.last().text, kDone);
            QVERIFY2(end.startsWith(QStringLiteral("- *&Fechar still ")), qPrintable(end));
            return;
        }
    }

    void animationMovesWhileTheRunWorks()
    {
        insertRows(c(), kData);
        registerComponent(QStringLiteral("Velumo.General"), [] { return std::make_unique<SlowProgress>(); });
        QTemporaryDir empty;
        for (const bool clip : {true, false}) {  // a missing clip leaves the animation still, and the run goes on
            if (!clip)
                qputenv("QUOTAS_DATA_DIR", empty.path().toLocal8Bit());
            FrmManutencaoDados d;
            d.show();
            QSignalSpy frames(d.Animation1, &Animation::frameChanged);
            ScriptedBoxes boxes;
            QTest::mouseClick(d.Command1, Qt::LeftButton);
            QCOMPARE(boxes.texts(), QStringList{kDone});
            QCOMPARE(d.Animation1->isOpen(), clip);
            // The first frame when it starts, then at least one tick while the run works.
            QVERIFY2(clip ? frames.size() >= 2 : frames.isEmpty(), qPrintable(QString::number(frames.size())));
        }
    }

    void sairChangesNothingAndEachCallIsFresh()
    {
        insertRows(c(), kData);
        const QStringList before = stateOf(c());
        ScriptedBoxes boxes;
        QStringList looks;
        const auto lookAndLeave = [&](FrmManutencaoDados* d) {
            looks << look(*d);
            QTest::mouseClick(d->Command2, Qt::LeftButton);
        };
        showAnd(lookAndLeave);
        QCOMPARE(stateOf(c()), before);
        QVERIFY(boxes.shown.isEmpty());
        showAnd([](FrmManutencaoDados* d) {
            QTest::mouseClick(d->Command1, Qt::LeftButton);
            QTest::keyClick(d->focusWidget(), Qt::Key_Space);  // the focus is on "&Fechar"
        });
        QCOMPARE(boxes.texts(), QStringList{kDone});
        showAnd(lookAndLeave);
        QCOMPARE(looks, QStringList({kIdle, kIdle}));
    }

    void commandLine_data()
    {
        QTest::addColumn<CliCase>("k");
        QTest::newRow("complete") << CliCase{{"manutencao"}, {}, {0, kDone + u'\n', "Acumulados Inactivos: 1/1"}, {"SA 1 12.5 0 2003", "SI 2 4 4 -", "A 1 0 0 12.5 0", "I 2 1000 0 4 4"}};
        QTest::newRow("failure") << CliCase{{"manutencao"}, "NEW.total_quotas <> 0", {1, "", "quotas: A manutenção de dados foi interrompida em \"Acumulados Activos\""}, {"SA 1 80 10 2003", "A 1 0 0 12.5 0", "I 2 1000 0 4 4"}};
        QTest::newRow("stray argument") << CliCase{{"manutencao", "now"}, {}, {2, "", "quotas:"}, {"SA 1 80 10 2003", "A 1 - 0 12.5 -", "I 2 1000 0 4 4"}};
    }

    void commandLine()
    {
        QFETCH(CliCase, k);
        insertRows(c(), {"SA 1 80 10", "A 1 - 0 12.5 -", "I 2 4 4"});
        failUpdates(c(), kTable["SA"], k.condition);
        const CliRun run = quotas(k.args);
        QCOMPARE(run.status, k.expected.status);
        QCOMPARE(run.out, k.expected.out);
        QVERIFY2(run.err.contains(k.expected.err), qPrintable(run.err));
        QCOMPARE(stateOf(c()), k.state);
    }

    // A value that cannot be read (text on SQLite, NaN on a server): one no
    // total is summed from is told and left as it is, and every account is
    // rebuilt; one a total is summed from stops the run before any total is.
    void unreadableValues_data()
    {
        QTest::addColumn<QString>("where");  // the table and the column given the value
        QTest::addColumn<bool>("stops");
        QTest::newRow("history rend2") << "H rend2" << false;
        QTest::newRow("history quota") << "H quota" << false;
        QTest::newRow("active rend1") << "A rend1" << false;
        QTest::newRow("inactive rend2") << "I rend2" << false;
        QTest::newRow("active quota") << "A quota" << true;
        QTest::newRow("inactive pago") << "I pago" << true;
    }
    void unreadableValues()
    {
        QFETCH(QString, where);
        QFETCH(bool, stops);
        const QHash<QString, QString> stage = {{"A", "Movimentos Activos"}, {"I", "Movimentos Inactivos"}, {"H", "Histórico de Movimentos"}};
        const QString key = where.section(u' ', 0, 0), column = where.section(u' ', 1);
        const bool lite = engineUnderTest() == Engine::SQLite;
        insertRows(c(), {"SA 1 80 10", "SI 2 7 7"});
        // Member, rend1, rend2, quota, pago; a repair rewrites only a row with a Null.
        const QHash<QString, QVariantList> movements = {{"A", {1, kNullNumber, 0.0, 12.5, kNullNumber}}, {"I", {2, 1000.0, 0.0, 4.0, 0.0}}, {"H", {3, 1000.0, 0.0, 5.0, 5.0}}};
        const QStringList columns = {"socio_id", "rend1", "rend2", "quota", "pago"};
        for (const QString table : {"A", "I", "H"}) {
            QVariantList values = movements[table];
            if (table == key)
                values[columns.indexOf(column)] = lite ? QStringLiteral("n/d") : QStringLiteral("NaN");
            c().execute(QStringLiteral("INSERT INTO %1 (socio_id, rend1, rend2, quota, pago) VALUES (?, ?, ?, ?, ?)").arg(kTable[table]), values);
        }
        const QString problem = lite ? QStringLiteral("valor ilegível (n/d)") : QStringLiteral("valor não finito (nan)");
        const CliRun run = quotas({"manutencao"});
        const QStringList accounts = rows("SELECT socio_id, total_quotas, total_pago FROM tbQuotas_Socios")
                                     + rows("SELECT socio_id, total_quotas, total_pago FROM tbQuotas_Socios_Inactivos");
        if (stops) {
            QCOMPARE(run.status, 1);
            QVERIFY2(run.err.contains(QStringLiteral("interrompida em \"%1\"").arg(stage[key]))
                         && run.err.contains(QStringLiteral(" tem na coluna %2 um %3, associado %1.").arg(key == "A" ? 1 : 2).arg(column, problem)),
                     qPrintable(run.err));
            QCOMPARE(accounts, QStringList({"1|80|10", "2|7|7"}));
            return;
        }
        QCOMPARE(run.status, 3);
        QVERIFY2(run.out.startsWith(kDone + QStringLiteral("\nUm valor que não se consegue ler ficou como estava"))
                     && run.out.contains(QStringLiteral("%1: o movimento com quota_id ").arg(stage[key]))
                     && run.out.contains(QStringLiteral(", %1 com %2").arg(column, problem)),
                 qPrintable(run.out));
        QCOMPARE(accounts, QStringList({"1|12.5|0", "2|4|0"}));
    }

    // Regression (PostgreSQL): a maintenance started while an import posts
    // its lines stopped with the concurrency refusal in 3 of 5 trials. The
    // two processes overlap as they happen to; each trial either passes or
    // shows the fault.
    void besideAnImportTotalsMatchTheMovements()
    {
        TestDatabase busy;
        const QString settings = busy.useAsSettings();
        db->useAsSettings();  // the in-process runs stay on the test's own database
        Connection& b = busy.connection();
        addDemoMembers(b, 1500);
        ProcessarQuotas(b, 2003, 1, 0, QDate(2003, 1, 20));
        QByteArray lines = "no_tap;quota\n";
        for (const QString& noTap : rowsText(b, QStringLiteral("SELECT DISTINCT s.no_tap FROM tbSocios s JOIN tbQuotas_Movimentos m "
                                                               "ON m.socio_id = s.socio_id WHERE s.no_tap IS NOT NULL")))
            lines += noTap.toUtf8() + ";1.00\n";
        QProcess* import = startQuotas(this, settings, {"importar", "--ano", "2003", "--mes", "1", "--tipo", "1", writeFile("lista.csv", lines)});
        QTRY_VERIFY_WITH_TIMEOUT(b.scalar(QStringLiteral("SELECT COUNT(*) FROM tbQuotas_Movimentos WHERE pago > 0")).toInt() > 0, 20000);
        const CliRun maintenance = runQuotas(settings, {"manutencao"});
        const CliRun imported = finishQuotas(import);
        QVERIFY2(maintenance.status == 0 && imported.status == 0, qPrintable(maintenance.err + imported.err));
        QCOMPARE(rowsText(b, QStringLiteral("SELECT COUNT(*) FROM tbQuotas_Socios a WHERE ABS(a.total_quotas - (SELECT SUM(m.quota) FROM "
                                            "tbQuotas_Movimentos m WHERE m.socio_id = a.socio_id)) > 0.005 OR ABS(a.total_pago - "
                                            "(SELECT SUM(m.pago) FROM tbQuotas_Movimentos m WHERE m.socio_id = a.socio_id)) > 0.005")),
                 QStringList{"0"});
    }
};

QTEST_MAIN(MaintenanceTest)
#include "tst_maintenance.moc"
