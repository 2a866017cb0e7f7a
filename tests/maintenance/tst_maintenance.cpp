// The maintenance on both engines, from its dialog and as "quotas
// manutencao": what it repairs, rebuilds and makes, what it counts, tells and
// leaves out, and the dialog through a run, a failure, "&Sair" and again.

#include "common/shared_objects.h"
#include "generation/processar_quotas.h"
#include "maintenance/entry.h"
#include "maintenance/frm_manutencao_dados.h"
#include "maintenance/processar_manutencao.h"
#include "platform/animation.h"
#include "schema/demo_data.h"
#include "support/database_fixture.h"
#include "support/recording_progress.h"
#include "support/scripted_boxes.h"

#include <QProcess>
#include <QRegularExpression>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace quotas;
using namespace quotas::test;
using namespace Qt::StringLiterals;

namespace {

// Rows in one short notation: "SA 1 40.5 12.25" is an account (member,
// total_quotas, total_pago; SI an inactive one), "A 3 12.5 -" a movement
// (member, quota, pago; I inactive, H history), "H 3 - 0 12.5 -" one with
// rend1 and rend2 too. "-" is Null (a member too), "?" a value that cannot be
// read (text on SQLite, NaN on a server); a movement given without them has
// rend1 1000, rend2 0.
const QHash<QString, QString> kTable = {
    {"SA", "tbQuotas_Socios"}, {"SI", "tbQuotas_Socios_Inactivos"}, {"A", "tbQuotas_Movimentos"}, {"I", "tbQuotas_Movimentos_Inactivos"}, {"H", "tbQuotas_Movimentos_Historico"}};

// Accounts get ult_ano 2003 and nothing else; every movement a month of its
// own, so the active table's one-due-a-month rule never trips. Movements
// alternate union and insurance dues: the totals count both.
void insertRows(Connection& c, const QStringList& lines)
{
    static int next = 0;
    for (const QString& line : lines) {
        const QStringList f = line.split(u' ');
        QVariantList v = {f[1] == u'-' ? QVariant() : QVariant(f[1].toInt())};
        for (const QString& x : f.mid(2))
            v << (x == u'-' ? kNullNumber : x == u'?' ? QVariant(engineUnderTest() == Engine::SQLite ? "n/d" : "NaN")
                                                      : QVariant(x.toDouble()));
        const int n = next++;
        if (f[0].startsWith(u'S'))
            c.execute(QStringLiteral("INSERT INTO %1 (socio_id, ult_ano, total_quotas, total_pago) VALUES (?, 2003, ?, ?)").arg(kTable[f[0]]), v);
        else
            c.execute(QStringLiteral("INSERT INTO %1 (socio_id, data, ano, mes, quota_no, tipo, ref, rend1, rend2, quota, pago) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(kTable[f[0]]),
                      QVariantList{v[0], QDate(2000 + n / 12, 1 + n % 12, 1), 2000 + n / 12, 1 + n % 12, n, 1 + n % 2,
                                   n % 2 ? QStringLiteral("Seguro") : QStringLiteral("Sindicato")}
                          + (v.size() == 3 ? QVariantList{1000.0, 0.0} : QVariantList()) + v.mid(1));
    }
}

// What the maintenance may change, in the same notation, accounts first (the
// movements in the order insertRows numbered them, which a table without a
// key keeps too): "SA member total_quotas total_pago ult_ano" and "A member
// rend1 rend2 quota pago". Numbers show as stored, so a stray fraction of a
// cent shows too.
QStringList stateOf(Connection& c)
{
    QStringList state;
    for (const QString key : {"SA", "SI", "A", "I", "H"}) {
        const QString sql = key.startsWith(u'S') ? QStringLiteral("SELECT socio_id, total_quotas, total_pago, ult_ano FROM %1 ORDER BY socio_id")
                                                 : QStringLiteral("SELECT socio_id, rend1, rend2, quota, pago FROM %1 ORDER BY quota_no");
        for (const QString& row : rowsText(c, sql.arg(kTable[key])))
            state << key + u' ' + QString(row).replace(u'|', u' ');
    }
    return state;
}

void failUpdates(Connection& c, const QString& table, const QString& condition = {}, const QString& name = QStringLiteral("fail"))
{
    failWrites(c, QStringLiteral("UPDATE"), table, condition, name);
}

// A run from the seed rows to the state, with the bars (value/maximum) and
// the closing box's counts (see done()); a failing one fails the updates of
// the table (SA or A) where the condition holds, and stops in the stage.
struct Case {
    QStringList seed, state;
    QString bars, counts, table = {}, condition = {}, stage = {};
};

// "quotas manutencao" with the arguments on the rows added, the account
// updates failing where the condition holds: its status, what its standard
// output and error hold ("%1" the value that cannot be read) and the
// accounts it leaves.
struct CliCase {
    QStringList rows, args;
    QString condition;
    int status;
    QStringList out, err, accounts;
};

// The closing box, or the command line's lines, with the counts "accounts
// rebuilt, made, Nulls repaired, movements without a member".
QString done(const QString& counts, const QString& between = QStringLiteral("\n\n"))
{
    const QStringList n = counts.split(u' ');
    return QStringLiteral("Manutenção de Dados Concluída.") + between
           + QStringLiteral("Contas refeitas: %1\nContas criadas: %2\nValores Null postos a 0: %3\nMovimentos sem associado (fora dos acumulados): %4")
                 .arg(n[0], n[1], n[2], n[3]);
}

// The dialog as the user sees it: the start button ("-" when hidden), the
// exit button ("*" when it has the focus), the animation, the bars.
QString look(FrmManutencaoDados& d)
{
    QStringList s = {d.Command1->isVisible() ? d.Command1->text() : QStringLiteral("-"), (d.focusWidget() == d.Command2 ? QStringLiteral("*") : QString()) + d.Command2->text(), d.Animation1->isPlaying() ? QStringLiteral("playing") : QStringLiteral("still")};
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

    // The run works on that shape from here on, on empty tables.
    void useShape(bool wanted)
    {
        DatabaseFixture::useShape(wanted);
        failUpdates(c(), kTable["SA"]);
        failUpdates(c(), kTable["A"]);
    }

private slots:
    void initTestCase()
    {
        openBothShapes();
        // The Null repair rewrites only rows that hold a Null: rewriting any
        // other movement, on any run, fails the run.
        for (TestDatabase* t : {db.get(), otherShape.get()})
            for (const QString key : {"A", "I", "H"})
                failUpdates(t->connection(), kTable[key], QStringLiteral("OLD.rend1 IS NOT NULL AND OLD.rend2 IS NOT NULL AND OLD.quota IS NOT NULL AND OLD.pago IS NOT NULL"), QStringLiteral("clean"));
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
        cases.emplace_back("empty movement tables: every total 0", Case{{"SA 1 40.5 12.25", "SI 2 8 8"}, {"SA 1 0 0 2003", "SI 2 0 0 2003"}, "1/1 1/1 1/1 1/1 1/1", "2 0 0 0"});
        cases.emplace_back("Null quota with pago 5", Case{{"A 3 - 5", "A 3 12.5 0"}, {"SA 3 12.5 5 -", "A 3 1000 0 0 5", "A 3 1000 0 12.5 0"}, "2/2 1/1 1/1 1/1 1/1", "1 1 1 0"});
        // An account without movements goes to 0; a member with movements and
        // no account gets one holding only the member and the totals.
        cases.emplace_back("new account beside one without movements", Case{{"SA 1 7 3", "SA 9 0 0", "A 5 10.25 4", "A 5 10.25 0"}, {"SA 1 0 0 2003", "SA 5 20.5 4 -", "SA 9 0 0 2003", "A 5 1000 0 10.25 4", "A 5 1000 0 10.25 0"}, "2/2 1/1 1/1 1/1 1/1", "3 1 0 0"});
        cases.emplace_back("new accounts, account table empty", Case{{"A 5 10.25 4", "A 6 3 3"}, {"SA 5 10.25 4 -", "SA 6 3 3 -", "A 5 1000 0 10.25 4", "A 6 1000 0 3 3"}, "2/2 1/1 1/1 2/2 1/1", "2 2 0 0"});
        // 0.1 + 0.1 + 0.1 is not 0.3 in binary; a stored total must be.
        const QStringList tenths(3, QStringLiteral("A 1 1000 0 0.1 0.1"));
        cases.emplace_back("totals in whole cents", Case{tenths, QStringList{"SA 1 0.3 0.3 -"} + tenths, "3/3 1/1 1/1 1/1 1/1", "1 1 0 0"});
        // Each Null becomes 0 in every movement table; each table totals in
        // its own accounts, the history in none.
        cases.emplace_back("Nulls everywhere, each table its own accounts", Case{{"SA 1 0 0", "A 1 - - - -", "A 1 1000 - 15 0", "I 1 1000 0 - 5", "I 4 20 20", "I 4 0 0 0 0", "H 1 - 0 1000 -", "H 8 1000 250.5 18.76 18.76"}, {"SA 1 15 0 2003", "SI 1 0 5 -", "SI 4 20 20 -", "A 1 0 0 0 0", "A 1 1000 0 15 0", "I 1 1000 0 0 5", "I 4 1000 0 20 20", "I 4 0 0 0 0", "H 1 0 0 1000 0", "H 8 1000 250.5 18.76 18.76"}, "2/2 3/3 2/2 1/1 2/2", "3 2 8 0"});
        // Regression: a failure half-way through a rebuild used to leave the
        // accounts at 0, every member paid up, and said nothing.
        cases.emplace_back("failure rebuilding the active totals", Case{{"SA 1 50 20", "SA 2 50 20", "SA 3 50 20", "SI 1 30 30", "A 1 10 1", "A 2 - 0 20 1", "A 3 30 1"}, {"SA 1 50 20 2003", "SA 2 50 20 2003", "SA 3 50 20 2003", "SI 1 30 30 2003", "A 1 1000 0 10 1", "A 2 0 0 20 1", "A 3 1000 0 30 1"}, "3/3 1/1 1/1 2/3 0/100", "4 0 0 0", "SA", "NEW.socio_id = 3 AND NEW.total_quotas <> 0", "Acumulados Activos"});
        // The Null repair saves row by row: the rows before the failure stay
        // repaired, and the bar stops at the row that failed.
        cases.emplace_back("failure repairing Nulls", Case{{"A 1 - 0 1 0", "A 2 - 0 1 0", "A 3 0 0 1 0"}, {"A 1 0 0 1 0", "A 2 - 0 1 0", "A 3 0 0 1 0"}, "1/3 0/100 0/100 0/100 0/100", "3 3 1 0", "A", "NEW.socio_id = 2", "Movimentos Activos"});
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
            QVERIFY(d.isVisible() && !RecordingProgress::log().showing);
            if (!failing) {
                // A second run repairs nothing and makes no account.
                QCOMPARE(boxes.last().text, done(round == 1 ? k.counts : k.counts.section(u' ', 0, 0) + QStringLiteral(" 0 0 ") + k.counts.section(u' ', 3)));
                QCOMPARE(RecordingProgress::log().calls, pass + pass);
                continue;
            }
            // Regression: it says where and why it stopped, and "&Iniciar" stays for another try.
            QVERIFY2(boxes.last().text.startsWith(QStringLiteral("A manutenção de dados foi interrompida em \"%1\"").arg(k.stage))
                         && boxes.last().text.contains(QStringLiteral("falha simulada")),
                     qPrintable(boxes.last().text));
            failUpdates(c(), kTable[k.table]);
            QTest::mouseClick(d.Command1, Qt::LeftButton);
            QCOMPARE(boxes.last().text, done(k.counts));
            QVERIFY2(end.startsWith(QStringLiteral("- *&Fechar still ")), qPrintable(end));
            return;
        }
    }

    // The dialog as the host shows it: "&Sair" changes nothing; "&Iniciar"
    // plays the animation while the run works (a missing clip leaves it
    // still, and the run goes on) and leaves the keyboard on "&Fechar"; each
    // call shows a fresh dialog.
    void theDialogAsTheHostShowsIt()
    {
        insertRows(c(), {"SA 1 99 99", "A 1 - 0 12.5 -"});
        const QStringList before = stateOf(c());
        RecordingProgress::log().afterStep = [] { QThread::msleep(200); };  // a slow server
        ScriptedBoxes boxes;
        QStringList looks;
        const auto lookAndLeave = [&](FrmManutencaoDados* d) {
            looks << look(*d);
            QTest::mouseClick(d->Command2, Qt::LeftButton);
        };
        showAnd(lookAndLeave);
        QCOMPARE(stateOf(c()), before);
        QVERIFY(boxes.shown.isEmpty());
        QTemporaryDir empty;
        for (const bool clip : {true, false}) {
            if (!clip)
                qputenv("QUOTAS_DATA_DIR", empty.path().toLocal8Bit());
            QStringList seen;
            showAnd([&](FrmManutencaoDados* d) {
                QSignalSpy frames(d->Animation1, &Animation::frameChanged);
                QTest::mouseClick(d->Command1, Qt::LeftButton);
                QTest::keyClick(d->focusWidget(), Qt::Key_Space);
                // The first frame when it starts, then at least one tick while the run works.
                seen << QString::number(std::min<qsizetype>(frames.size(), 2)) << QVariant(d->Animation1->isOpen()).toString() << QVariant(d->isVisible()).toString();
            });
            QCOMPARE(seen, clip ? QStringList({"2", "true", "false"}) : QStringList({"0", "false", "false"}));
        }
        QCOMPARE(boxes.texts(), QStringList({done("1 0 2 0"), done("1 0 0 0")}));
        showAnd(lookAndLeave);
        QCOMPARE(looks, QStringList(2, QStringLiteral("&Iniciar &Sair still 0/100 0/100 0/100 0/100 0/100")));
    }

    // "quotas manutencao": the counts on stdout a line each and a pass a
    // line on stderr; exit 3 when something was left out: a movement without
    // a member, in no account, or a value no total is summed from that cannot
    // be read, told and left as it is; exit 1, the totals as they were, on a
    // failure or such a value a total is summed from; 2 for a stray argument.
    void commandLine_data()
    {
        QTest::addColumn<CliCase>("k");
        const QStringList before = {"SA 1 80 10 2003", "SI 2 7 7 2003"}, after = {"SA 1 12.5 0 2003", "SI 2 4 0 2003"};
        const QString stop = QStringLiteral("quotas: A manutenção de dados foi interrompida em \""), told = QStringLiteral("\nUm valor que não se consegue ler ficou como estava");
        QTest::newRow("complete") << CliCase{{"A - 1000 0 3 0"}, {"manutencao"}, {}, 3, {done("2 0 2 1", "\n") + u'\n'}, {"Acumulados Inactivos: 1/1"}, after};
        QTest::newRow("failure") << CliCase{{}, {"manutencao"}, "NEW.total_quotas <> 0", 1, {}, {stop + "Acumulados Activos\""}, before};
        QTest::newRow("stray argument") << CliCase{{}, {"manutencao", "now"}, {}, 2, {}, {"quotas:"}, before};
        QTest::newRow("history rend2") << CliCase{{"H 3 1000 ? 5 5"}, {"manutencao"}, {}, 3, {told, "Histórico de Movimentos: o movimento com quota_id ", ", rend2 com %1"}, {}, after};
        QTest::newRow("history quota") << CliCase{{"H 3 1000 0 ? 5"}, {"manutencao"}, {}, 3, {told, ", quota com %1"}, {}, after};
        QTest::newRow("active rend1") << CliCase{{"A 4 ? 0 0 0"}, {"manutencao"}, {}, 3, {told, "Movimentos Activos: o movimento com quota_id ", ", rend1 com %1"}, {}, {"SA 1 12.5 0 2003", "SA 4 0 0 -", "SI 2 4 0 2003"}};
        QTest::newRow("inactive rend2") << CliCase{{"I 2 1000 ? 0 0"}, {"manutencao"}, {}, 3, {told, "Movimentos Inactivos: o movimento com quota_id ", ", rend2 com %1"}, {}, after};
        QTest::newRow("active quota") << CliCase{{"A 1 1000 0 ? 0"}, {"manutencao"}, {}, 1, {}, {stop + "Movimentos Activos\"", " tem na coluna quota um %1, associado 1."}, before};
        QTest::newRow("inactive pago") << CliCase{{"I 2 1000 0 4 ?"}, {"manutencao"}, {}, 1, {}, {stop + "Movimentos Inactivos\"", " tem na coluna pago um %1, associado 2."}, before};
    }
    void commandLine()
    {
        QFETCH(CliCase, k);
        insertRows(c(), QStringList{"SA 1 80 10", "SI 2 7 7", "A 1 - 0 12.5 -", "I 2 1000 0 4 0"} + k.rows);
        failUpdates(c(), kTable["SA"], k.condition);
        const CliRun run = quotas(k.args);
        QCOMPARE(run.status, k.status);
        const QString problem = engineUnderTest() == Engine::SQLite ? QStringLiteral("valor ilegível (n/d)") : QStringLiteral("valor não finito (nan)");
        for (const auto& [printed, parts] : {std::pair{run.out, k.out}, std::pair{run.err, k.err}})
            for (const QString& part : parts)
                QVERIFY2(printed.contains(part.contains(u"%1"_s) ? part.arg(problem) : part), qPrintable(part + u"\n--- not in:\n"_s + printed));
        QCOMPARE(stateOf(c()).filter(QRegularExpression(u"^S"_s)), k.accounts);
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
