// The record window driven as a user drives it: what it shows, editing the
// due's inputs with each refusal keeping the focus, and every way the work on
// a movement ends (Sair's save step, the close control, a payment, a
// cancellation), also with a second user on the same rows and a database
// that fails, and the key handed back to the caller, the host among them.

#include "general/general.h"
#include "common/shared_objects.h"
#include "host/main_window.h"
#include "platform/errors.h"
#include "platform/recordset.h"
#include "platform/transaction.h"
#include "record/frm_quota.h"
#include "record/movement_saving.h"
#include "support/rows_text.h"
#include "support/scripted_boxes.h"
#include "support/test_database.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <semaphore>
#include <thread>

using namespace quotas;
using namespace quotas::test;
using namespace Qt::StringLiterals;

namespace {
struct MovementRow {
    QVariant rend1 = 1000.0, rend2 = 0.0, quota = 15.0, pago = 0.0;
    QString ref = u"Sindicato"_s;
    int ano = 2003, mes = 3;
};

class RecordingCaller : public QObject {
    Q_OBJECT
public:
    QVariantList keys;
    bool fail = false;
    Q_INVOKABLE void RemoteKey(const QVariant& key)
    {
        keys << key;
        if (fail)
            throw QuotasError(u"falhou"_s);
    }
};

// Member 1's movements with the member's columns, as the host selects them.
const QString memberMovements = u"SELECT tbQuotas_Movimentos.*, tbSocios.no_tap, tbSocios.nome, tbSocios.nome_guerra FROM tbQuotas_Movimentos INNER JOIN tbSocios ON tbQuotas_Movimentos.socio_id = tbSocios.socio_id WHERE tbQuotas_Movimentos.socio_id = 1 ORDER BY ano, mes, tipo"_s;

const QString invalid = u"Quotas (information) Tem de introduzir um valor válido neste campo."_s;
const QString decimals = u"Quotas (information) Uma importância não pode ter mais de duas casas decimais."_s;
const QString belowPaid = u"Quotas (information) Este valor não é válido porque resultou numa quota inferior à parte já liquidada."_s;
const QString amountBox = u"Pagamento [10] Digite a importância a liquidar."_s;
const QString documentBox = u"Tipo de Documento [] Indique o documento comprovativo de pagamento da quota:"_s;
const QString overBox = u"Pagamento (question, yes/NO) A importância de € %1 é superior ao valor por liquidar (€ 10.00). /  / Quer registar este pagamento?"_s;
const QString question = u"Quotizações (question, yes/NO) Quer eliminar este registo? / Sindicato, Março de 2003, € %1"_s;
const QString lastValues = u"ult_ano=%1; ult_mes=%2; ult_rend1=700; ult_rend2=300.1; ult_quota_sindicato=%3; ult_perc_sindicato=%4; ult_quota_seguro=%5; ult_perc_seguro=%6; total_quotas=%7; total_pago=%8"_s;

struct Edit {
    MovementRow row;
    const char *field, *typed;  // no field: the movement as it opens; nothing typed: Tab through the three fields
    QString message;            // the refusal, if any
    double quota;               // the due then
    QStringList shown;          // rend1, participation, unpaid part
    const char* locale = "C";
    const char* entered = nullptr;  // the field's text on entering, all of it selected
};

struct Ending {
    const char* button;  // or "close", the close control
    MovementRow row;
    bool hasAccount;     // 50 charged, 20 paid
    const char* rend1;   // typed first when given
    QStringList inputs;  // a null text cancels the box
    Answer answer;       // to the one Yes/No question
    QStringList boxes;
    bool closes;
    QString movement, account;  // as read() gives them
    // "another user" pays 6 once the window is up; the "database down" as the last box shows, back for a final Sair.
    const char* disturbance = "";
    const char* caller = "recording";  // "unknown key" (the window opens on the first row), "none", "silent", "failing"
};

// Another user at work on a movement through the same code, on a
// connection of their own: with a reading of member 1's movements there.
void onMovement(Connection& connection, const QVariant& quotaId, const std::function<void(Recordset&)>& work)
{
    Recordset rows;
    rows.open(memberMovements, connection, Cursor::Dynamic, Lock::Optimistic);
    if (!rows.find(u"quota_id"_s, quotaId))
        throw QuotasError(u"no such movement"_s);
    work(rows);
}
// Times payments of amount, on one reading of the rows.
void pay(Connection& connection, const QVariant& quotaId, double amount, int times = 1)
{
    onMovement(connection, quotaId, [&](Recordset& rows) {
        for (int i = 0; i < times; ++i)
            liquidarQuota(rows, amount, u"B"_s);
    });
}
// A correction through the same save step: remuneration 1200, due 18.
void correct(Connection& connection, const QVariant& quotaId)
{
    onMovement(connection, quotaId, [](Recordset& rows) {
        const QVariantList account = accountLastValues(rows);
        rows.setValue(u"rend1"_s, 1200.0);
        rows.setValue(u"quota"_s, 18.0);
        gravarQuota(rows, account);
    });
}

// An amount typed in "Remuneração (1):" (then Tab, then Sair) or in the payment's box, in pt_PT.
struct Typed {
    const char* where;                  // "Text5" or "payment"
    QStringList inputs;                 // typed in the field, or each answer to an input box (a null text cancels)
    QList<std::optional<int>> choices;  // answers to the questions; nothing cancels
    QStringList boxes;
    QString afterLeaving;  // Text5: where the focus is after Tab, and the field's text
    QString movement;      // as read() gives it
    bool enter = false;    // Qt's own boxes, each answered with Enter
};

// Member 1 without an account, with one, or with two (hand-made tables only), and what Sair or a payment makes of them.
struct AccountCase {
    const char* action;  // "Sair", "Sair after 700" (typed in rend1), "pay 4", "cancel"
    int accounts = 0;    // 2: keys 5 and then 3, so that the first by key is not the first stored
    int twin = 0;        // another movement holds the same quota_id (hand-made tables only): 1 with the same amounts, 2 with others
    QStringList boxes;
    QString movement;  // every movement with the shown one's quota_id
    QString account;   // every account of member 1, by key
    // Another connection is making the member's account, as a generation run on the server would, while Sair is pressed.
    bool meanwhile = false;
};

// Presses Enter on each of Qt's own message boxes, as a user in a hurry would; each as "title (Enter) text".
class EnterOnEveryBox : public QObject {
public:
    EnterOnEveryBox()
    {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box == m_answered || !box->isVisible())
                return;
            m_answered = box;
            shown << u"%1 (Enter) %2"_s.arg(box->windowTitle(), QString(box->text()).replace(u'\n', u" / "_s));
            QTest::keyClick(box, Qt::Key_Return);
        });
        m_poll.start(5);
    }
    QStringList shown;

private:
    QTimer m_poll;
    QPointer<QWidget> m_answered;
};
}  // namespace
Q_DECLARE_METATYPE(MovementRow)
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(Ending)
Q_DECLARE_METATYPE(Typed)
Q_DECLARE_METATYPE(AccountCase)

// Every test function starts on an empty database holding members 1 ("T1", "Maria João Conceição 1", "Mimi") and 2.
class RecordWindowTest : public QObject {
    Q_OBJECT
    // The tables with their keys and indexes, and the same tables as made by
    // hand, without any key or index (where the movements' numbers are
    // given, as the host hands them in).
    std::unique_ptr<TestDatabase> keyed, handMade;
    TestDatabase* db = nullptr;

    bool bare() const { return db == handMade.get(); }
    // The database the window works on, emptied, with members 1 and 2.
    void useDatabase(bool bareShape)
    {
        TestDatabase* wanted = bareShape ? handMade.get() : keyed.get();
        if (db != wanted) {
            releaseShared();
            db = wanted;
            db->login();
        }
        db->clear();
        db->connection().execute(u"INSERT INTO tbSocios (socio_id, no_tap, nome, nome_guerra) VALUES "
                                 "(1, 'T1', 'Maria João Conceição 1', 'Mimi'), (2, 'T2', 'Rui 2', 'Rui')"_s);
    }

    QVariant addMovement(const MovementRow& r)  // member 1's; returns its quota_id
    {
        const QString key = bare() ? u"(SELECT COALESCE(MAX(quota_id), 0) + 1 FROM tbQuotas_Movimentos), "_s : QString();
        db->connection().execute(u"INSERT INTO tbQuotas_Movimentos (%1socio_id, data, ano, mes, tipo, ref, quota_no, rend1, rend2, quota, pago) VALUES (%2 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s.arg(bare() ? u"quota_id, "_s : QString(), key),
                                 {QDate(r.ano, r.mes, 5), r.ano, r.mes, r.ref == "Sindicato"_L1 ? 1 : 2, r.ref, 700 + r.mes, r.rend1, r.rend2, r.quota, r.pago});
        return db->connection().scalar(u"SELECT max(quota_id) FROM tbQuotas_Movimentos"_s);
    }
    // Last values 2001/11, rend 1 and 2, union due 3 (rate 0.5), insurance 4 (0.25). Hand-made tables take the key given.
    void addAccount(double totalQuotas, double totalPago, int key = 1)
    {
        db->connection().execute(u"INSERT INTO tbQuotas_Socios (%1socio_id, ult_ano, ult_mes, ult_rend1, ult_rend2, ult_quota_sindicato, ult_perc_sindicato, ult_quota_seguro, ult_perc_seguro, total_quotas, total_pago) VALUES (%2 1, 2001, 11, 1.0, 2.0, 3.0, 0.5, 4.0, 0.25, ?, ?)"_s.arg(bare() ? u"squota_id, "_s : QString(), bare() ? QString::number(key) + u',' : QString()),
                                 {totalQuotas, totalPago});
    }

    // The columns named in expected ("pago=4; doc_no=R", the first row's), from every movement of that quota_id (by
    // year) or else every account of member 1 (by key), in the same form: numbers as plain decimals, rows joined by
    // " + ", "none" when there is no row.
    QString read(const QString& expected, const QVariant& movement = {})
    {
        QStringList columns;
        for (const QString& part : expected.section(u" + "_s, 0, 0).split(u"; "_s))
            columns << part.section(u'=', 0, 0);
        const QString from = movement.isValid() ? u"tbQuotas_Movimentos WHERE quota_id = ? ORDER BY ano"_s : u"tbQuotas_Socios WHERE socio_id = ? ORDER BY squota_id"_s;
        QStringList rows = rowsText(db->connection(), u"SELECT %1 FROM %2"_s.arg(expected == "none"_L1 ? u"1 AS none"_s : columns.join(u','), from), {movement.isValid() ? movement : 1});
        for (QString& row : rows) {
            QStringList values = row.split(u'|');
            for (int i = 0; i < columns.size(); ++i) {
                bool number = false;
                const double d = values[i].toDouble(&number);
                values[i] = columns[i] + u'=' + (values[i] == "-"_L1 ? u"null"_s : number ? QString::number(d, 'g', 12)
                                                                                          : values[i]);
            }
            row = values.join(u"; "_s);
        }
        return rows.isEmpty() ? u"none"_s : rows.join(u" + "_s);
    }
    // Runs script on the record window that opener brings up, once it is
    // refreshed, and closes it with the close control if still open. False
    // when no window showed.
    static bool drive(const std::function<void()>& opener, const std::function<void(FrmQuota&)>& script)
    {
        bool ran = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QPointer<FrmQuota> frm = qobject_cast<FrmQuota*>(shared().frmQuota.data());
            if (ran || !frm || !frm->isVisible() || frm->Timer1->isActive())
                return;
            ran = true;
            QApplication::setActiveWindow(frm);
            QVERIFY(QTest::qWaitForWindowActive(frm));
            script(*frm);
            if (frm && frm->isVisible())
                frm->done(QDialog::Rejected);  // as the close control, without its question
        });
        poll.start(2);
        opener();
        return ran;
    }
    // Registo on member 1's movements, positioned on pkey.
    static bool open(const QVariant& pkey, const std::function<void(FrmQuota&)>& script, QObject* caller = nullptr)
    {
        General general;
        return drive([&] { general.Registo(nullptr, pkey, QString(), memberMovements, caller); }, script);
    }

    // Focus into a field and type over what entering selected.
    static void type(QLineEdit* field, const QString& text)
    {
        field->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
    static void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Each box as "title (icon, yes/no) text" or "title [proposed text] text", to the text's first line,
    // with "(another user)" when the rest names another user.
    static QStringList described(const ScriptedBoxes& boxes)
    {
        const char* icons[] = {"", "critical", "question", "exclamation", "information"};
        QStringList out;
        for (const ShownBox& b : boxes.shown) {
            if (!b.choices.isEmpty()) {  // "title (choices, the default in brackets) text / second line"
                QStringList choices = b.choices + QStringList{u"Cancelar"_s};
                const qsizetype enter = b.defaultChoice < 0 ? choices.size() - 1 : b.defaultChoice;
                choices[enter] = u'[' + choices[enter] + u']';
                out << u"%1 (%2) %3"_s.arg(b.title, choices.join(u" | "_s), QString(b.text).replace(u'\n', u" / "_s));
                continue;
            }
            const bool noFirst = b.buttons == Buttons::YesNoDefaultNo;  // such a question is shown whole
            const QString mark = b.isInput ? u'[' + b.defaultText + u']'
                                           : u"(%1%2)"_s.arg(QLatin1String(icons[int(b.icon)]), b.buttons == Buttons::YesNo ? ", yes/no"_L1
                                                                                                : noFirst                   ? ", yes/NO"_L1
                                                                                                                            : ""_L1);
            const QString text = noFirst ? QString(b.text).replace(u'\n', u" / "_s) : b.text.section(u'\n', 0, 0);
            const QString why = b.text.contains(u"outro utilizador"_s)       ? u" (another user)"_s
                                : b.text.contains(u"com o número interno"_s) ? u" (number twice)"_s
                                                                             : QString();
            out << u"%1 %2 %3%4"_s.arg(b.title, mark, text, why);
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        keyed = std::make_unique<TestDatabase>();
        handMade = std::make_unique<TestDatabase>(engineUnderTest(), TestDatabase::Shape::Bare);
        db = keyed.get();
        db->login();
    }
    void cleanupTestCase() { releaseShared(); }
    void init() { useDatabase(false); }

    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void showsAndEditsTheDue_data()
    {
        QTest::addColumn<Edit>("edit");
        const MovementRow base{100.0, 200.0, 3.0, 0.0};  // participation 0.01
        const MovementRow paid15{100.0, 200.0, 3.0, 15.0}, quarter{40.0, 0.0, 10.0, 12.0}, one{1.0, 0.0, 0.25, 0.0};
        const MovementRow portuguese{1234.5, 0.0, 18.52, 30.0, u"Seguro"_s, 2004, 12};
        const auto row = [](const char* tag, const Edit& e) { QTest::newRow(tag) << e; };
        // The window opens in "Remuneração (1):", its number ready for typing.
        row("part paid", {{600.0, 200.0, 10.0, 4.0}, "", "", {}, 10.0, {"600", "0.0125", "€ 6.00"}});
        row("no remunerations", {{0.0, 0.0, 10.0, 0.0}, "", "", {}, 10.0, {"0", "0", "€ 10.00"}});
        row("5 places, tie down", {{400.0, 0.0, 0.05, 0.0}, "", "", {}, 0.05, {"400", "0.00012", "€ 0.05"}});
        row("5 places, tie up", {{400.0, 0.0, 0.15, 0.0}, "", "", {}, 0.15, {"400", "0.00038", "€ 0.15"}});
        row("grouped", {{1234567.0, 0.0, 1234567.0, 0.01}, "", "", {}, 1234567.0, {"1234567", "1", "€ 1,234,566.99"}});
        row("in the user's notation", {portuguese, "", "", {}, 18.52, {"1234,5", "0,015", "(€ 11,48)"}, "pt_PT"});
        // Either notation, whatever the desktop's language.
        row("comma on an English desktop", {portuguese, "Text5", "2.000,5", {}, 30.01, {"€ 2,000.50", "0.015", "€ 0.01"}, "en_US"});
        row("point on a Portuguese desktop", {portuguese, "Text5", "2000.5", {}, 30.01, {"€ 2\u00a0000,50", "0,015", "€ 0,01"}, "pt_PT"});
        // An empty field is no 0: refused as any text that reads as no amount.
        row("empty", {base, "Text5", "", invalid, 3.0, {"", "0.01", "€ 3.00"}});
        row("not a number", {base, "Text5", "12x", invalid, 3.0, {"12x", "0.01", "€ 3.00"}});
        row("beyond what a column of money holds", {base, "Text5", "10000000000", invalid, 3.0, {"10000000000", "0.01", "€ 3.00"}});
        row("below the paid part", {paid15, "Text5", "1000", belowPaid, 3.0, {"1000", "0.01", "(€ 12.00)"}});
        row("second remuneration", {base, "Text6", "900", {}, 10.0, {"€ 100.00", "0.01", "€ 10.00"}});
        row("equal to the paid part", {quarter, "Text5", "48", {}, 12.0, {"€ 48.00", "0.25", "€ 0.00"}});
        row("unrounded product compared", {quarter, "Text5", "47.99", belowPaid, 10.0, {"47.99", "0.25", "(€ 2.00)"}});
        // The due follows, in whole cents, half to even; the participation stays.
        row("tie to even cent, down", {one, "Text5", "0.50", {}, 0.12, {"€ 0.50", "0.25", "€ 0.12"}});
        row("tie to even cent, up", {one, "Text5", "1.50", {}, 0.38, {"€ 1.50", "0.25", "€ 0.38"}});
        row("three decimals", {base, "Text5", "1000.004", decimals, 3.0, {"1000.004", "0.01", "€ 3.00"}});
        // Single precision would make this 1234567.88.
        row("large amount keeps its cents", {{1.0, 0.0, 1.0, 0.0}, "Text5", "1234567.89", {}, 1234567.89, {"€ 1,234,567.89", "1", "€ 1,234,567.89"}});
        // A share, not an amount: it has as many decimals as it needs.
        row("participation of five decimals", {base, "Text8", "0.01237", {}, 3.71, {"€ 100.00", "0.01237", "€ 3.71"}});
        row("participation in the user's notation", {portuguese, "Text8", "0,02", {}, 24.69, {"€ 1\u00a0234,50", "0,02", "(€ 5,31)"}, "pt_PT"});
        row("participation below paid", {paid15, "Text8", "0.02", {}, 6.0, {"€ 100.00", "0.02", "(€ 9.00)"}});
        row("participation not a number", {base, "Text8", "1%", invalid, 3.0, {"€ 100.00", "1%", "€ 3.00"}});
        row("participation empty", {base, "Text8", "", invalid, 3.0, {"€ 100.00", "", "€ 3.00"}});
        // An imported due that the shown participation (0.01235) does not give back.
        row("passing through changes nothing", {{100000.5, 0.0, 1234.57, 0.0}, "Text5", nullptr, {}, 1234.57, {"€ 100,000.50", "0.01235", "€ 1,234.57"}, "C", "100000.5"});
    }
    void showsAndEditsTheDue()
    {
        QFETCH(Edit, edit);
        QLocale::setDefault(QLocale(QString::fromLatin1(edit.locale)));
        const QVariant id = addMovement(edit.row);
        ScriptedBoxes boxes;
        QWidget* focusAtMessage = nullptr;
        boxes.onShow = [&](const ShownBox&) { focusAtMessage = QApplication::focusWidget(); };
        QVERIFY(open(id, [&](FrmQuota& frm) {
            const MovementRow& r = edit.row;
            QCOMPARE((QStringList{frm.windowTitle(), frm.Text1->text(), frm.Text2->text(), frm.Text3->text(), frm.Text4->text(),
                                  frm.Text7->text(), frm.Text10->text(), frm.Text11->text(), frm.Text12->text()}),
                     (QStringList{"Quota", r.ano == 2004 ? "05-dez-2004" : "05-mar-2003", QString::number(r.ano), QString::number(r.mes),
                                  QString::number(700 + r.mes), r.ref, "T1", "Maria João Conceição 1", "Mimi"}));
            if (auto* field = frm.findChild<QLineEdit*>(QString::fromLatin1(edit.field))) {
                field->setFocus(Qt::TabFocusReason);
                if (edit.entered)
                    QCOMPARE(field->selectedText(), QString::fromLatin1(edit.entered));
                if (edit.typed)
                    type(field, QString::fromUtf8(edit.typed));
                for (QLineEdit* left : edit.typed ? QList{field} : QList{frm.Text5, frm.Text6, frm.Text8})
                    QTest::keyClick(left, Qt::Key_Tab);
                // A refusal keeps the focus, before and after its message.
                QCOMPARE(QApplication::focusWidget() == field, !edit.message.isEmpty());
                QCOMPARE(focusAtMessage, edit.message.isEmpty() ? nullptr : field);
            }
            QCOMPARE(frm.Adodc1->value(u"quota"_s).toDouble(), edit.quota);
            QCOMPARE((QStringList{frm.Text5->text(), frm.Text8->text(), frm.Text13->text()}), edit.shown);
        }));
        QCOMPARE(described(boxes), edit.message.isEmpty() ? QStringList() : QStringList{edit.message});
        QCOMPARE(read(u"quota"_s, id), u"quota="_s + QString::number(edit.row.quota.toDouble(), 'g', 12));  // nothing saved
    }

    void endsTheWorkOnAMovement_data()
    {
        QTest::addColumn<Ending>("e");
        const auto row = [](const char* tag, const Ending& e) { QTest::newRow(tag) << e; };
        // An older movement than the member's last: Sair carries its values all the same, here to the insurance's (any ref
        // but "Sindicato" itself), with the participation unrounded: 15 / 1000.1, from (700 + 300.1) x 0.015.
        const MovementRow otherCase{500.0, 300.1, 12.0, 0.1, u"sindicato"_s, 2002, 7};
        row("Sair, another letter case is insurance", {"Command3", otherCase, true, "700", {}, {}, {}, true, u"rend1=700; quota=15"_s, lastValues.arg(2001).arg(11).arg(3).arg(0.5).arg(15).arg(u"0.01499850015"_s).arg(50).arg(20)});
        row("Sair without remunerations writes rate 0", {"Command3", {0.0, 0.0, 7.5, 0.0}, false, "0", {}, {}, {}, true, u"quota=0"_s, u"ult_quota_sindicato=0; ult_perc_sindicato=0"_s});
        row("Sair first validates the field", {"Command3", {}, false, "abc", {}, {}, {invalid}, false, u"rend1=1000"_s, u"none"_s});
        // Typed values unsaved: the close control asks first, and saves nothing either way.
        const QStringList unsaved = {u"Quota (question, yes/NO) As alterações a esta quota não foram gravadas. / Quer fechar a janela sem as gravar?"_s};
        row("the close control saves nothing", {"close", {100.0, 200.0, 3.0, 0.0}, false, "1000", {}, Answer::Yes, unsaved, true, u"rend1=100; quota=3"_s, u"none"_s});
        row("the close control, not confirmed", {"close", {100.0, 200.0, 3.0, 0.0}, false, "1000", {}, Answer::No, unsaved, false, u"rend1=100; quota=3"_s, u"none"_s});

        const MovementRow due{1000.0, 0.0, 10.0, 0.0};
        const QStringList asked = {amountBox, documentBox};
        row("a settled due takes no payment", {"Command2", {1000.0, 0.0, 10.0, 10.0}, true, "", {}, {}, {}, false, u"pago=10"_s, u"total_pago=20"_s});
        row("4 of 10", {"Command2", due, true, "", {"4", "Recibo 17/2003"}, {}, asked, true, u"quota=10; pago=4; doc_no=Recibo 17/2003"_s, u"ult_rend1=1; total_quotas=50; total_pago=24"_s});
        row("document box cancelled", {"Command2", due, true, "", {"4", QString()}, {}, asked, true, u"pago=4; doc_no="_s, u"total_pago=24"_s});
        // The save step makes the account, and the payment adds to it.
        row("0.10 above, as typed", {"Command2", due, true, "", {"10.10", "R"}, {}, asked, true, u"pago=10.1"_s, u"total_pago=30.1"_s});
        row("more above, confirmed", {"Command2", due, true, "", {"10.11", "R"}, Answer::Yes, {amountBox, overBox.arg(u"10.11"_s), documentBox}, true, u"pago=10.11"_s, u"total_pago=30.11"_s});
        row("large amount keeps its cents", {"Command2", due, true, "", {"1234567.89", "R"}, Answer::Yes, {amountBox, overBox.arg(u"1,234,567.89"_s), documentBox}, true, u"pago=1234567.89"_s, u"total_pago=1234587.89"_s});
        // The save step runs once the amount is a number, before a refusal.
        row("amount box cancelled", {"Command2", due, false, "", {QString()}, {}, {amountBox}, false, u"pago=0"_s, u"none"_s});
        row("empty amount", {"Command2", due, false, "", {""}, {}, {amountBox}, false, u"pago=0"_s, u"none"_s});
        row("not a number", {"Command2", due, false, "", {"quatro"}, {}, {amountBox}, false, u"pago=0"_s, u"none"_s});
        // Regression: an amount of no cents ran the save step and recorded nothing, without a word.
        row("zero", {"Command2", due, false, "", {"0"}, {}, {amountBox, invalid}, false, u"pago=0"_s, u"none"_s});
        row("negative", {"Command2", due, false, "", {"-4"}, {}, {amountBox, invalid}, false, u"pago=0"_s, u"none"_s});
        row("beyond what a column of money holds", {"Command2", due, false, "", {"10000000000"}, {}, {amountBox, invalid}, false, u"pago=0"_s, u"none"_s});
        row("three decimals after a correction", {"Command2", due, false, "2000", {"0.004"}, {}, {QString(amountBox).replace(u"[10]"_s, u"[20]"_s), decimals}, false, u"rend1=1000; pago=0"_s, u"none"_s});
        row("more above, not confirmed", {"Command2", due, false, "", {"10.11"}, Answer::No, {amountBox, overBox.arg(u"10.11"_s)}, false, u"pago=0"_s, u"total_pago=0"_s});

        // Regression: the question named the due as corrected on the screen (20.00), not the one deleted.
        const MovementRow paid4{1000.0, 0.0, 10.0, 4.0};
        const QString untouched = u"ult_rend1=1; total_quotas=50; total_pago=20"_s;
        row("cancellation, yes", {"Command1", paid4, true, "2000", {}, Answer::Yes, {question.arg(u"10.00"_s)}, true, u"none"_s, untouched});
        row("cancellation, no", {"Command1", paid4, true, "2000", {}, Answer::No, {question.arg(u"10.00"_s)}, false, u"rend1=1000; pago=4"_s, untouched});

        // Another user's work is never overwritten: a refused save step leaves the account as it was; the payment's own save
        // step, before its refusal, is final. Once the database is back, the window saves.
        const QString paidByB = u"rend1=1000; pago=6; doc_no=B"_s, notSaved = u"Quotas (critical) Não foi possível gravar a quota."_s;
        const QString notPaid = u"Quotas (critical) O pagamento não foi registado."_s, notDeleted = u"Quotas (critical) Não foi possível eliminar o registo."_s;
        const QString another = u" (another user)"_s;
        const QStringList payA = {u"4"_s, u"A"_s};
        row("Sair after another user's payment", {"Command3", due, true, "1200", {}, {}, {notSaved + another}, false, paidByB, u"ult_rend1=1; total_pago=26"_s, "another user"});
        row("payment after another user's", {"Command2", due, true, "", payA, {}, {amountBox, documentBox, notPaid + another}, false, paidByB, u"ult_rend1=1; total_pago=26"_s, "another user"});
        row("cancellation after another user's", {"Command1", due, true, "", {}, Answer::Yes, {question.arg(u"10.00"_s), notDeleted + another}, false, paidByB, u"ult_rend1=1; total_pago=26"_s, "another user"});
        row("Sair, database down", {"Command3", due, true, "1200", {}, {}, {notSaved}, false, u"rend1=1200; pago=0"_s, u"ult_rend1=1200; total_pago=20"_s, "database down"});
        const QString cantCompute = u"Quotas (critical) O campo \"quota\" desta quota tem um valor não finito (%1): não é possível fazer contas com ele. Corrija-o primeiro."_s.arg(engineUnderTest() == Engine::SQLite ? u"NaN"_s : u"nan"_s);
        row("payment on a due that cannot be read", {"Command2", {1000.0, 0.0, u"NaN"_s, 0.0}, true, "", {}, {}, {cantCompute, cantCompute}, false, u"quota=nan; pago=0"_s, u"total_pago=20"_s});
        // A total the payment would be added to in SQL, where a text counts as 0.
        row("payment on an unreadable total", {"Command2", due, true, "", payA, {}, {amountBox, documentBox, notPaid}, false, u"pago=0; doc_no=null"_s, u"total_pago=nan"_s, "unreadable total"});
        row("payment, database down", {"Command2", due, true, "", payA, {}, {amountBox, documentBox, notPaid}, false, u"rend1=1000; pago=0; doc_no=null"_s, u"ult_rend1=1; total_pago=20"_s, "database down"});
        row("cancellation, database down", {"Command1", due, true, "", {}, Answer::Yes, {question.arg(u"10.00"_s), notDeleted}, false, u"rend1=1000; pago=0"_s, u"ult_rend1=1; total_pago=20"_s, "database down"});
        // Paid from elsewhere, a member without an account gets none.
        row("another user pays, no account", {"close", due, false, "", {}, {}, {}, true, u"pago=6; doc_no=B"_s, u"none"_s, "another user"});
        // Regression: a window that changed nothing put its stale values back into the account.
        row("Sair untouched after another user's correction", {"Command3", due, true, "", {}, {}, {}, true, u"rend1=1200; quota=18"_s, u"ult_rend1=1200; ult_quota_sindicato=18"_s, "another user corrects"});
        // Regression: the account's last values were overwritten with those of an older reading.
        row("Sair after another user's correction of another movement", {"Command3", due, true, "700", {}, {}, {notSaved + another}, false, u"rend1=1000; quota=10"_s, u"ult_rend1=1200; ult_quota_sindicato=18"_s, "another user corrects the first"});
        row("unknown key: the first row", {"Command3", due, false, "800", {}, {}, {}, true, u"rend1=800; quota=12"_s, u"ult_quota_sindicato=12"_s, "", "unknown key"});
        for (const char* caller : {"none", "silent", "failing"})
            row(caller, {"Command3", due, false, "", {}, {}, {}, true, u"quota=10"_s, u"ult_quota_sindicato=10"_s, "", caller});
    }
    void endsTheWorkOnAMovement()
    {
        QFETCH(Ending, e);
        const QVariant id = addMovement(e.row), first = addMovement({900.0, 0.0, 13.5, 0.0, u"Sindicato"_s, 2003, 1});
        if (e.hasAccount)
            addAccount(50.0, 20.0);
        if (e.disturbance == "unreadable total"_L1)
            db->connection().execute(u"UPDATE tbQuotas_Socios SET total_pago = 'NaN'"_s);
        const std::unique_ptr<Connection> other = db->openAnother();
        Connection& connection = Data().SqlServer;
        const bool down = e.disturbance == "database down"_L1;
        ScriptedBoxes boxes;
        for (const QString& text : e.inputs)
            boxes.answerInput(text.isNull() ? std::nullopt : std::optional(text));
        boxes.answer(e.answer);
        boxes.onShow = [&](const ShownBox& box) {
            if (down && (box.title == "Tipo de Documento"_L1 || box.buttons == Buttons::YesNo || box.buttons == Buttons::YesNoDefaultNo))
                connection.close();
        };
        RecordingCaller recording;
        recording.fail = e.caller == "failing"_L1;
        QObject silent;
        QObject* caller = e.caller == "none"_L1 ? nullptr : e.caller == "silent"_L1 ? &silent
                                                                                    : &recording;
        const bool unknownKey = e.caller == "unknown key"_L1;
        QVERIFY(open(
            unknownKey ? QVariant(id.toLongLong() + 100) : id, [&](FrmQuota& frm) {
                if (e.disturbance == "another user"_L1)
                    pay(*other, id, 6.0);
                else if (e.disturbance == "another user corrects"_L1)
                    correct(*other, id);
                else if (e.disturbance == "another user corrects the first"_L1)
                    correct(*other, first);
                if (*e.rend1)
                    type(frm.Text5, QString::fromLatin1(e.rend1));
                if (down && e.button == "Command3"_L1)
                    connection.close();
                if (e.button == "close"_L1)
                    frm.close();
                else
                    click(frm.findChild<QPushButton*>(QString::fromLatin1(e.button)));
                QCOMPARE(frm.isVisible(), !e.closes);
                if (down) {
                    connection.open();
                    click(frm.Command3);
                }
            },
            caller));
        QCOMPARE(described(boxes), e.boxes);
        QCOMPARE(read(e.movement, unknownKey ? first : id) + u" | "_s + read(e.account), e.movement + u" | "_s + e.account);
        QCOMPARE(recording.keys, caller == &recording ? QVariantList{unknownKey ? first : id} : QVariantList());  // however it closed
        QTRY_VERIFY(shared().frmQuota.isNull());                                                                  // unloaded: the next Registo builds a fresh one
    }

    // "1.000" may be one euro or a thousand: the window asks, with Cancelar as the default, and records what the user chose.
    void typedAmountsAreReadOneWay_data()
    {
        QTest::addColumn<Typed>("t");
        const auto row = [](const char* tag, const Typed& t) { QTest::newRow(tag) << t; };
        const QString asked = u"Quotas (€ 1,50 | € 1\u00a0500,00 | [Cancelar]) O valor \"1.500\" tanto pode ser € 1,50 como € 1\u00a0500,00. / Qual é a importância que quer registar?"_s;
        const QString paid = u"Quotas (€ 1,00 | € 1\u00a0000,00 | [Cancelar]) O valor \"1.000\" tanto pode ser € 1,00 como € 1\u00a0000,00. / Qual é a importância que quer registar?"_s;
        const QString amount = u"Pagamento [%1] Digite a importância a liquidar."_s, document = documentBox;
        // A remuneration, on a due of 15,00 at 0,015.
        row("1.500 meant as thousands", {"Text5", {"1.500"}, {1}, {asked}, u"left: € 1\u00a0500,00"_s, u"rend1=1500; quota=22.5"_s});
        row("1.500 meant as decimals", {"Text5", {"1.500"}, {0}, {asked}, u"left: € 1,50"_s, u"rend1=1.5; quota=0.02"_s});
        row("1.500 cancelled, and asked again by Sair", {"Text5", {"1.500"}, {}, {asked, asked}, u"in the field: 1.500"_s, u"rend1=1000; quota=15"_s});
        row("12,345: one reading", {"Text5", {"12,345"}, {0}, {u"Quotas (€ 12\u00a0345,00 | [Cancelar]) O valor \"12,345\" pode ser € 12\u00a0345,00, ou um valor com três casas decimais, que uma importância não pode ter. / Qual é a importância que quer registar?"_s}, u"left: € 12\u00a0345,00"_s, u"rend1=12345; quota=185.18"_s});
        row("Enter on the question about a remuneration", {"Text5", {"1.500"}, {}, {u"Quotas (Enter) O valor \"1.500\" tanto pode ser € 1,50 como € 1\u00a0500,00. / Qual é a importância que quer registar?"_s, u"Quotas (Enter) O valor \"1.500\" tanto pode ser € 1,50 como € 1\u00a0500,00. / Qual é a importância que quer registar?"_s}, u"in the field: 1.500"_s, u"rend1=1000; quota=15"_s, true});
        row("Enter on a refusal", {"Text5", {"abc"}, {}, {u"Quotas (Enter) Tem de introduzir um valor válido neste campo."_s, u"Quotas (Enter) Tem de introduzir um valor válido neste campo."_s}, u"in the field: abc"_s, u"rend1=1000; quota=15"_s, true});
        // A payment, on a due of 2.000,00.
        row("1.000 paid, meant as thousands", {"payment", {"1.000", "R"}, {1}, {amount.arg(2000), paid, document}, {}, u"pago=1000; doc_no=R"_s});
        row("1.000 paid, meant as decimals", {"payment", {"1.000", "R"}, {0}, {amount.arg(2000), paid, document}, {}, u"pago=1; doc_no=R"_s});
        row("1.000 paid, cancelled: the box again, as typed", {"payment", {"1.000", QString()}, {}, {amount.arg(2000), paid, amount.arg(u"1.000"_s)}, {}, u"pago=0; doc_no=null"_s});
    }
    void typedAmountsAreReadOneWay()
    {
        QFETCH(Typed, t);
        QLocale::setDefault(QLocale(u"pt_PT"_s));
        const bool payment = t.where == "payment"_L1;
        const QVariant id = addMovement(payment ? MovementRow{1000.0, 0.0, 2000.0, 0.0} : MovementRow{1000.0, 0.0, 15.0, 0.0});
        std::optional<ScriptedBoxes> scripted;
        std::optional<EnterOnEveryBox> enter;
        if (t.enter) {
            enter.emplace();
        } else {
            scripted.emplace();
            if (payment) {
                for (const QString& text : t.inputs)
                    scripted->answerInput(text.isNull() ? std::nullopt : std::optional(text));
            }
            for (const std::optional<int>& choice : t.choices)
                scripted->answerChoice(choice);
        }
        QString after;
        QVERIFY(open(id, [&](FrmQuota& frm) {
            if (payment) {
                click(frm.Command2);
                return;
            }
            type(frm.Text5, t.inputs.value(0));
            QTest::keyClick(frm.Text5, Qt::Key_Tab);
            // The window's own focus: offscreen, a window does not become active again when a box closes.
            after = (frm.focusWidget() == frm.Text5 ? u"in the field: "_s : u"left: "_s) + frm.Text5->text();
            click(frm.Command3);
        }));
        QCOMPARE(enter ? enter->shown : described(*scripted), t.boxes);
        QCOMPARE(after, t.afterLeaving);
        QCOMPARE(read(t.movement, id), t.movement);
    }

    void makesTheAccountOfAMemberWithoutOne_data()
    {
        QTest::addColumn<bool>("bareShape");
        QTest::addColumn<AccountCase>("c");
        const QString made = u"ult_ano=2002; ult_mes=7; ult_rend1=800; ult_rend2=200; ult_quota_sindicato=15; ult_perc_sindicato=0.015; total_quotas=0; total_pago=%1"_s;
        const QString kept = u"ult_ano=2001; ult_mes=11; ult_rend1=%1; ult_rend2=%2; ult_quota_sindicato=%3; ult_perc_sindicato=%4; ult_quota_seguro=4; ult_perc_seguro=0.25; total_quotas=50; total_pago=%5"_s;
        const QString untouched = kept.arg(1).arg(2).arg(3).arg(0.5).arg(20), corrected = kept.arg(700).arg(200).arg(13.5).arg(0.015);
        const QString movement = u"rend1=%1; quota=%2; pago=%3"_s;
        const QStringList asked = {QString(amountBox).replace(u"[10]"_s, u"[15]"_s), documentBox};
        const QString twice = movement.arg(800).arg(15).arg(0) + u" + "_s + movement.arg(800).arg(15).arg(0);
        const QString meanwhile = u"ult_ano=2003; ult_rend1=1234"_s, notSaved = u"Quotas (critical) Não foi possível gravar a quota. (another user)"_s;
        const QString deleting = QString(question).replace(u"Março de 2003"_s, u"Julho de 2002"_s).arg(u"15.00"_s);
        struct Case {
            const char* tag;
            AccountCase c;
            bool bareOnly = false;
        };
        const Case cases[] = {
            {"Sair untouched makes the account", {"Sair", 0, 0, {}, movement.arg(800).arg(15).arg(0), made.arg(0)}},
            {"a payment makes it and adds to it", {"pay 4", 0, 0, asked, movement.arg(800).arg(15).arg(4), made.arg(4)}},
            {"a correction makes it", {"Sair after 700", 0, 0, {}, movement.arg(700).arg(13.5).arg(0), u"ult_ano=2002; ult_mes=7; ult_rend1=700; ult_rend2=200; ult_quota_sindicato=13.5; ult_perc_sindicato=0.015; ult_quota_seguro=null; ult_perc_seguro=null; total_quotas=0; total_pago=0"_s}},
            // Regression: an older movement looked at put its values back as the account's last ones.
            {"Sair untouched on an older movement leaves the last values", {"Sair", 1, 0, {}, movement.arg(800).arg(15).arg(0), untouched}},
            {"a payment on an older movement leaves them too", {"pay 4", 1, 0, asked, movement.arg(800).arg(15).arg(4), kept.arg(1).arg(2).arg(3).arg(0.5).arg(24)}},
            {"a correction of an older movement", {"Sair after 700", 1, 0, {}, movement.arg(700).arg(13.5).arg(0), corrected.arg(20)}},
            // Tables made by hand: two accounts of one member, or a movement's number twice.
            {"two accounts: the first by key is paid", {"pay 4", 2, 0, asked, movement.arg(800).arg(15).arg(4), u"squota_id=3; total_pago=24 + squota_id=5; total_pago=20"_s}, true},
            {"two accounts: the first by key is corrected", {"Sair after 700", 2, 0, {}, movement.arg(700).arg(13.5).arg(0), u"squota_id=3; ult_rend1=700 + squota_id=5; ult_rend1=1"_s}, true},
            // Whoever makes an account waits for whoever else is making accounts, then finds the one made meanwhile.
            {"an account made meanwhile is not made twice", {"Sair", 0, 0, {}, movement.arg(800).arg(15).arg(0), meanwhile, true}},
            {"nor overwritten by a correction", {"Sair after 700", 0, 0, {notSaved}, movement.arg(800).arg(15).arg(0), meanwhile, true}},
            {"a number twice: no payment", {"pay 4", 1, 1, {asked.value(0), asked.value(1), u"Quotas (critical) O pagamento não foi registado. (number twice)"_s}, twice, untouched}, true},
            {"a number twice: no correction", {"Sair after 700", 1, 1, {u"Quotas (critical) Não foi possível gravar a quota. (number twice)"_s}, twice, untouched}, true},
            {"a number twice: no cancellation", {"cancel", 1, 1, {deleting, u"Quotas (critical) Não foi possível eliminar o registo. (number twice)"_s}, twice, untouched}, true},
            {"a number twice, other amounts: the one shown is paid", {"pay 4", 1, 2, asked, movement.arg(800).arg(15).arg(4) + u" + "_s + movement.arg(801).arg(15).arg(0), kept.arg(1).arg(2).arg(3).arg(0.5).arg(24)}, true},
            {"a number twice, other amounts: the one shown is cancelled", {"cancel", 1, 2, {deleting}, movement.arg(801).arg(15).arg(0), untouched}, true},
        };
        for (const Case& c : cases) {
            for (const bool bareShape : {false, true}) {
                if (!c.bareOnly || bareShape)
                    QTest::addRow("%s%s", c.tag, bareShape ? ", hand-made tables" : "") << bareShape << c.c;
            }
        }
    }
    void makesTheAccountOfAMemberWithoutOne()
    {
        QFETCH(bool, bareShape);
        QFETCH(AccountCase, c);
        useDatabase(bareShape);
        const QVariant id = addMovement({800.0, 200.0, 15.0, 0.0, u"Sindicato"_s, 2002, 7});
        addMovement({900.0, 0.0, 13.5, 0.0, u"Sindicato"_s, 2003, 1});  // the member's latest
        if (c.accounts == 2)
            addAccount(50.0, 20.0, 5);
        if (c.accounts > 0)
            addAccount(50.0, 20.0, 3);
        if (c.twin > 0)
            db->connection().execute(u"INSERT INTO tbQuotas_Movimentos (quota_id, socio_id, ano, mes, tipo, ref, rend1, rend2, quota, pago) VALUES (?, 1, 2003, 2, 1, 'Sindicato', ?, 200, 15, 0)"_s,
                                     {id, c.twin == 1 ? 800.0 : 801.0});
        ScriptedBoxes boxes;
        boxes.answerInput(u"4"_s);
        boxes.answerInput(u"R"_s);
        boxes.answer(Answer::Yes);
        const QString action = QString::fromLatin1(c.action);
        std::binary_semaphore making(0);
        QString failure;
        std::thread maker;
        qint64 waited = 0;
        QVERIFY(open(id, [&](FrmQuota& frm) {
            if (action == "Sair after 700"_L1)
                type(frm.Text5, u"700"_s);
            if (c.meanwhile) {
                maker = std::thread([&] {
                    try {
                        const std::unique_ptr<Connection> own = db->openAnother(u"maker"_s);
                        Transaction tx(*own);
                        own->lock(Connection::LockSpace::Accounts);
                        own->execute(u"INSERT INTO tbQuotas_Socios (socio_id, ult_ano, ult_mes, ult_rend1, total_quotas, total_pago) VALUES (1, 2003, 4, 1234, 0, 0)"_s);
                        making.release();
                        std::this_thread::sleep_for(std::chrono::milliseconds(400));
                        tx.commit();
                    } catch (const QuotasError& e) {
                        failure = e.message();
                        making.release();
                    }
                });
                making.acquire();
            }
            QElapsedTimer clock;
            clock.start();
            click(action == "pay 4"_L1 ? frm.Command2 : action == "cancel"_L1 ? frm.Command1
                                                                              : frm.Command3);
            waited = clock.elapsed();
        }));
        if (maker.joinable())
            maker.join();
        QCOMPARE(failure, QString());
        QVERIFY2(!c.meanwhile || waited >= 300, qPrintable(u"Sair took %1 ms"_s.arg(waited)));
        QCOMPARE(described(boxes), c.boxes);
        QCOMPARE(read(c.movement, id) + u" | "_s + read(c.account), c.movement + u" | "_s + c.account);
    }

    // Only the PostgreSQL run can catch a lost payment: SQLite serialises
    // the two writers (BEGIN IMMEDIATE), so there the race never happens.
    // The test is registered on both engines and CI runs both.
    void paymentsRecordedAtTheSameMomentAreAllKept()
    {
        // Two users, each paying a due of their own of one account, at once.
        const QVariant dues[] = {addMovement({1000.0, 0.0, 50.0, 0.0, u"Sindicato"_s, 2003, 1}), addMovement({1000.0, 0.0, 50.0, 0.0})};
        addAccount(100.0, 0.0);
        QStringList failures[2];
        auto user = [&](int n) {
            try {
                pay(*db->openAnother(u"user%1"_s.arg(n)), dues[n], 1.0, 30);
            } catch (const QuotasError& e) {
                failures[n] << e.message();
            }
        };
        std::thread first(user, 0), second(user, 1);
        first.join();
        second.join();
        QCOMPARE(failures[0] + failures[1], QStringList());
        QCOMPARE(read(u"pago"_s, dues[0]) + read(u"pago"_s, dues[1]) + read(u"total_pago"_s), u"pago=30pago=30total_pago=60"_s);
    }

    // The stand-in host: a member's movements, one opened by a double click, and the key handed back.
    void theHostOpensAMovementAndTakesItsKeyBack()
    {
        const QVariant january = addMovement({1000.0, 0.0, 10.0, 0.0, u"Sindicato"_s, 2003, 1});
        const QVariant february = addMovement({1000.0, 250.0, 12.5, 0.0, u"Sindicato"_s, 2003, 2});
        db->connection().execute(u"UPDATE tbQuotas_Movimentos SET socio_id = 2 WHERE quota_id = ?"_s, {addMovement({})});
        addAccount(10.0, 0.0);
        General general;
        host::MainWindow window(general);
        window.refreshMembers();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTableWidget* movements = window.movements();
        window.selectMember(2);
        QCOMPARE(movements->rowCount(), 1);
        window.selectMember(1);  // its latest movement first
        QStringList latest;
        for (int column = 0; column < movements->columnCount(); ++column)
            latest << movements->item(0, column)->text();
        QCOMPARE(latest, (QStringList{"05-fev-2003", "2003", "2", "702", "Sindicato", "€ 1,000.00", "€ 250.00", "€ 12.50", "€ 0.00"}));

        // The older one double-clicked (a click, then the double-click event), paid 4 and closed.
        ScriptedBoxes boxes;
        boxes.answerInput(u"4"_s);
        boxes.answerInput(u"R1"_s);
        const QPoint older = movements->visualItemRect(movements->item(1, 0)).center();
        QVERIFY(drive([&] {
            QTest::mouseClick(movements->viewport(), Qt::LeftButton, {}, older);
            QTest::mouseDClick(movements->viewport(), Qt::LeftButton, {}, older); }, [&](FrmQuota& frm) { click(frm.Command2); }));
        QCOMPARE(read(u"pago"_s, january), u"pago=4"_s);
        QCOMPARE(window.currentMovement(), january);  // selected again, both lists refreshed
        QCOMPARE(movements->item(movements->currentRow(), 8)->text() + window.members()->currentIndex().siblingAtColumn(4).data().toString(),
                 u"€ 4.00€ 18.50"_s);  // paid, and the open amount of the movements

        // A key handed back is selected; a cancelled movement is gone from the list, with nothing selected.
        window.RemoteKey(february);
        QCOMPARE(window.currentMovement(), february);
        db->connection().execute(u"DELETE FROM tbQuotas_Movimentos WHERE quota_id = ?"_s, {february});
        window.RemoteKey(february);
        QCOMPARE(movements->rowCount(), 1);
        QVERIFY(!window.currentMovement().isValid());
    }
};

QTEST_MAIN(RecordWindowTest)
#include "tst_record_window.moc"
