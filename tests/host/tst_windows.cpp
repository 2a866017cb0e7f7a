// The stand-in host's member register and every window a clerk opens from
// it. The register: the order of each column, the search, the open amount
// taken from the movements with stale stored totals marked, the selection
// kept and scrolled to, and one reading of the register per action. Every
// window: no English word in any (Qt's own dialogs and boxes included), every
// caption of ours fits its box and stands clear of its neighbours at the
// desktop's default font, a box's text keeps clear of the box's edges, Tab
// visits every list, field and button in the order of the work and comes
// back, no two entries of a menu share an access key, and Enter on a
// destructive question answers No. The suite runs at 96 DPI and again on a
// screen of 120 DPI (QUOTAS_TEST_DPI says which). With QUOTAS_SCREENSHOTS=DIR
// each window is saved there as a PNG, for the README.

#include "general/general.h"
#include "common/shared_objects.h"
#include "host/main_window.h"
#include "platform/message_boxes.h"
#include "platform/portuguese.h"
#include "support/test_database.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <optional>

using namespace quotas;
using namespace quotas::test;
using namespace Qt::StringLiterals;

namespace {

// Words of Qt's dialogs without a translation ("No" only as a whole caption: "No Empresa:" is Portuguese).
const QRegularExpression kEnglish(u"^No$|\\b(Yes|Cancel|Open|Save|File|Look in|Name|Size|Type|Back|Forward|Directory|Folder|"
                                  "Print|Close|Page|Zoom|Fit|Setup|Options|Help|Detail|View|New|Show|Portrait|Landscape|"
                                  "First|Last|Previous|Next)\\b"_s);

// The English texts of a widget tree, and the captions of ours wider than their box.
QStringList english(QWidget* top)
{
    QStringList texts{top->windowTitle()}, out;
    QList<QWidget*> widgets = top->findChildren<QWidget*>();
    for (QWidget* w : widgets << top) {
        texts << w->toolTip();
        for (const QAction* a : w->actions())
            texts << a->text() << a->toolTip();
        if (auto* l = qobject_cast<QLabel*>(w))
            texts << l->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            texts << b->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            texts << g->title();
        else if (auto* h = qobject_cast<QHeaderView*>(w); h && h->model()) {
            for (int i = 0; i < h->count(); ++i)
                texts << h->model()->headerData(i, h->orientation()).toString();
        }
    }
    for (const QString& t : texts) {
        if (kEnglish.match(QString(t).remove(u'&')).hasMatch())
            out << t;
    }
    return out;
}

// A control by its name, else its kind.
QString named(const QWidget* w)
{
    return !w ? u"(none)"_s : w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                        : w->objectName();
}

// A label's or button's caption as drawn, the size it needs and the rectangle it is drawn in.
struct Caption {
    QString text;
    QSize size;
    QRect room;
};
std::optional<Caption> captionOf(const QWidget* w)
{
    const auto* l = qobject_cast<const QLabel*>(w);
    const auto* b = qobject_cast<const QAbstractButton*>(w);
    const bool button = qobject_cast<const QPushButton*>(b) || qobject_cast<const QCheckBox*>(b);
    const QString text = l ? (l->wordWrap() ? QString() : l->text()) : button ? b->text()
                                                                              : QString();
    if (text.isEmpty())
        return std::nullopt;
    Caption c{l && !l->buddy() ? text : QString(text).replace(QRegularExpression(u"&(.)"_s), u"\\1"_s), {}, {}};
    const QStringList lines = c.text.split(u'\n');
    for (const QString& line : lines)
        c.size.setWidth(std::max(c.size.width(), w->fontMetrics().horizontalAdvance(line)));
    c.size.setHeight(w->fontMetrics().height() + int(lines.size() - 1) * w->fontMetrics().lineSpacing());
    QStyleOptionButton option;
    option.initFrom(w);
    c.room = l ? l->contentsRect().marginsRemoved(QMargins(l->margin(), l->margin(), l->margin(), l->margin()))
               : w->style()->subElementRect(qobject_cast<const QPushButton*>(b) ? QStyle::SE_PushButtonContents : QStyle::SE_CheckBoxContents, &option, w);
    return c;
}

// Our captions that do not fit their control, controls that stick out of
// their window or group, and label texts that a control drawn above covers.
QStringList clipped(QWidget* top)
{
    QStringList out;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        const std::optional<Caption> c = captionOf(w);
        if (!c || !w->isVisibleTo(top))
            continue;
        if (c->size.width() > c->room.width() || c->size.height() > c->room.height())
            out << u"%1 (%2x%3 > %4x%5)"_s.arg(c->text).arg(c->size.width()).arg(c->size.height()).arg(c->room.width()).arg(c->room.height());
        if (!w->parentWidget()->rect().contains(w->geometry()))
            out << c->text + u" sticks out"_s;
        const QObjectList& siblings = w->parentWidget()->children();
        const QRect text = QStyle::alignedRect(Qt::LeftToRight, qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->alignment() : Qt::AlignCenter,
                                               c->size.boundedTo(c->room.size()), c->room)
                               .translated(w->pos());
        for (qsizetype i = siblings.indexOf(w) + 1; qobject_cast<QLabel*>(w) && i < siblings.size(); ++i) {
            const auto* other = qobject_cast<const QWidget*>(siblings[i]);
            if (other && other->isVisibleTo(top) && !other->isWindow() && other->geometry().intersects(text))
                out << c->text + u" is covered by "_s + named(other);
        }
    }
    return out;
}

// A box whose text comes closer than a line's height to the box's right or top edge.
QString cramped(QWidget* top)
{
    const QLabel* text = top->findChild<QLabel*>(u"qt_msgbox_label"_s);
    if (!text && qobject_cast<QInputDialog*>(top))
        text = top->findChild<QLabel*>();  // its prompt
    if (!text)
        return {};
    const int right = top->width() - text->geometry().right() - 1, above = text->y(), room = text->fontMetrics().height();
    return right < room || above < room ? u"%1 px to the right, %2 above, less than %3"_s.arg(right).arg(above).arg(room) : QString();
}

// Where Tab takes the focus, from the control that has it as the window
// opens, until it comes back there or stays put.
QStringList tabChain(QWidget* top)
{
    QApplication::setActiveWindow(top);
    QWidget* const start = top->focusWidget();
    QStringList out{named(start)};
    for (QWidget* at = start; at && out.size() < 20;) {
        QTest::keyClick(at, Qt::Key_Tab);
        QWidget* next = top->focusWidget();
        if (next == start || next == at)
            break;
        out << named(at = next);
    }
    return out;
}

// Captions without an access key, and access keys two captions share.
QStringList accessKeyFaults(const QList<QAction*>& actions, QStringList captions = {})
{
    for (const QAction* a : actions) {
        if (!a->isSeparator())
            captions << a->text();
    }
    QStringList out;
    QHash<QChar, QString> taken;
    for (const QString& caption : captions) {
        const QRegularExpressionMatch key = QRegularExpression(u"&([^&])"_s).match(caption);
        const QChar letter = key.hasMatch() ? key.captured(1).at(0).toLower() : QChar();
        if (letter.isNull() || taken.contains(letter))
            out << caption + (letter.isNull() ? u" has no access key"_s : u" shares its key with "_s + taken[letter]);
        taken.insert(letter, caption);
    }
    return out;
}

}  // namespace

class WindowsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<General> general;
    std::unique_ptr<host::MainWindow> window;
    QStringList foreign, cut, tabs;
    QString enterPresses;  // the default button, else the focused one
    QString crampedBox;

    // The members listed, top to bottom: their staff numbers, or every
    // column with " (hint)" where the stored totals have a tooltip.
    QStringList listed(bool whole = false) const
    {
        QStringList out;
        const QAbstractItemModel* m = window->members()->model();
        for (int row = 0; row < m->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < (whole ? m->columnCount() : 1); ++column)
                cells << m->index(row, column).data().toString();
            out << cells.join(u" | "_s) + (whole && !m->index(row, 2).data(Qt::ToolTipRole).isNull() ? " (hint)"_L1 : ""_L1);
        }
        return out;
    }

    void inspect(const QString& name, QWidget* w)
    {
        QTest::qWait(100);  // laid out and painted
        foreign = english(w);
        cut = clipped(w);
        enterPresses.clear();
        for (const QPushButton* b : w->findChildren<QPushButton*>()) {
            if (b->isDefault() || (b->hasFocus() && b->autoDefault() && enterPresses.isEmpty()))
                enterPresses = b->text();
        }
        if (const QString dir = qEnvironmentVariable("QUOTAS_SCREENSHOTS"); !dir.isEmpty())
            w->grab().save(QDir(dir).filePath(name + u".png"_s));
        crampedBox = cramped(w);
        tabs = tabChain(w);  // last: it moves the focus
    }
    // Runs open; the first window it shows is inspected and closed.
    void look(const QString& name, const std::function<void()>& open)
    {
        bool seen = false;
        QTimer inspector;
        connect(&inspector, &QTimer::timeout, this, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w && shared().frmImportarQuotas && shared().frmImportarQuotas->isVisible())
                w = shared().frmImportarQuotas;
            if (!w || seen || !w->isVisible())
                return;
            seen = true;
            inspect(name, w);
            w->close();
        });
        inspector.start(50);
        open();
        QTRY_VERIFY(seen);
    }

private slots:
    void initTestCase()
    {
        // Debian's default desktop font, on a screen of the DPI the run is for.
        QApplication::setFont(QFont(u"DejaVu Sans"_s, 9));
        QCOMPARE(QFontInfo(QApplication::font()).family(), u"DejaVu Sans"_s);
        const QScreen* screen = QGuiApplication::primaryScreen();
        const int dpi = qEnvironmentVariableIsSet("QUOTAS_TEST_DPI") ? qEnvironmentVariableIntValue("QUOTAS_TEST_DPI") : 96;
        QCOMPARE(qRound(screen->logicalDotsPerInch() * screen->devicePixelRatio()), dpi);
        installPortugueseTranslation(*qApp);
        db = std::make_unique<TestDatabase>();
        db->login();
        Connection& c = db->connection();
        c.execute(u"INSERT INTO tbSocios (socio_id, no_tap, nome) VALUES (1, '10', 'Zé Álvaro'), (2, '9', 'álvaro Costa'), "
                  "(3, '100', 'Maria João Conceição'), (4, 'X1', 'Luís')"_s);
        // 1's totals agree with its movements; 2's were not rebuilt after a cancellation; 4 has no account yet.
        c.execute(u"INSERT INTO tbQuotas_Socios (socio_id, total_quotas, total_pago) VALUES (1, 30, 10), (2, 50, 0)"_s);
        c.execute(u"INSERT INTO tbQuotas_Movimentos (socio_id, ano, mes, tipo, ref, quota, pago) VALUES "
                  "(1, 2003, 1, 1, 'Sindicato', 15, 10), (1, 2003, 2, 1, 'Sindicato', 15, 0), "
                  "(2, 2003, 1, 1, 'Sindicato', 15, 0), (4, 2003, 1, 1, 'Sindicato', 12, 0)"_s);
        general = std::make_unique<General>();
        window = std::make_unique<host::MainWindow>(*general);
        window->refreshMembers();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanupTestCase()
    {
        window.reset();
        general.reset();
        releaseShared();
    }

    void init() { window->search()->clear(); }

    // Sorted by any column, narrowed by the search.
    void listsInOrder_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("numbers");
        const auto row = [](const char* tag, int column, Qt::SortOrder order, const char* search, const QStringList& numbers) {
            QTest::newRow(tag) << column << int(order) << QString::fromUtf8(search) << numbers;
        };
        row("name, accents and case aside", 1, Qt::AscendingOrder, "", {"9", "X1", "100", "10"});
        row("staff number, numbers first", 0, Qt::AscendingOrder, "", {"9", "10", "100", "X1"});
        row("stored total", 2, Qt::DescendingOrder, "", {"9", "10", "100", "X1"});
        row("open amount", 4, Qt::DescendingOrder, "", {"10", "9", "X1", "100"});
        row("search, accents and case aside", 0, Qt::AscendingOrder, "ALVARO", {"9", "10"});
        row("accented search text", 0, Qt::AscendingOrder, "joão", {"100"});
        row("part of a staff number", 0, Qt::AscendingOrder, "10", {"10", "100"});
        row("nobody", 0, Qt::AscendingOrder, "zzz", {});
    }
    void listsInOrder()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QString, search);
        QFETCH(QStringList, numbers);
        window->members()->sortByColumn(column, Qt::SortOrder(order));
        window->search()->setText(search);
        QCOMPARE(listed(), numbers);
    }

    // Stored totals that disagree with the movements are marked; the open amount is the movements'.
    void showsTheOpenAmountOfTheMovements()
    {
        window->members()->sortByColumn(0, Qt::AscendingOrder);
        QCOMPARE(listed(true), (QStringList{"9 | álvaro Costa | € 50.00 * | € 0.00 * | € 15.00 (hint)",
                                            "10 | Zé Álvaro | € 30.00 | € 10.00 | € 20.00", "100 | Maria João Conceição |  |  | ",
                                            "X1 | Luís | * | * | € 12.00 (hint)"}));
    }

    // The chosen member, out of sight in a short list, is scrolled into
    // view when the search that found him is cleared, and when the register
    // is read again (after the record window, say).
    void scrollsToTheChosenMember_data()
    {
        QTest::addColumn<QString>("after");
        QTest::newRow("search cleared") << u"clear"_s;
        QTest::newRow("register read again") << u"refresh"_s;
    }
    void scrollsToTheChosenMember()
    {
        QFETCH(QString, after);
        QTableView* members = window->members();
        const QSize size = window->size();
        const auto restore = qScopeGuard([&] { window->resize(size); });
        members->sortByColumn(0, Qt::AscendingOrder);  // 9, 10, 100, X1
        window->resize(size.width(), members->verticalHeader()->defaultSectionSize() * 6);
        QTest::qWait(50);
        const int rows = members->viewport()->height() / members->verticalHeader()->defaultSectionSize();
        QVERIFY2(rows >= 1 && rows < 3, qPrintable(u"%1 rows in sight"_s.arg(rows)));
        if (after == "clear"_L1) {
            window->search()->setText(u"Luís"_s);
            QCOMPARE(window->currentMember().toInt(), 4);
            window->search()->clear();
        } else {
            window->selectMember(4);
            members->scrollToTop();
            window->refreshMembers();
        }
        QCOMPARE(window->currentMember().toInt(), 4);
        QTest::qWait(50);
        const QRect row = members->visualRect(members->currentIndex());
        QVERIFY2(members->viewport()->rect().contains(row), qPrintable(u"row at %1, %2 in a list %3 high"_s.arg(row.top()).arg(row.bottom()).arg(members->viewport()->height())));
    }

    // Each menu's entries, and the menus of the bar with the register's own
    // captions (Alt and the key, either way), have an access key each, never one twice.
    void everyMenuHasItsOwnAccessKeys()
    {
        QStringList faults, labels;
        for (const QAction* menu : window->menuBar()->actions())
            faults << accessKeyFaults(menu->menu()->actions());
        for (const QLabel* l : window->findChildren<QLabel*>()) {
            if (l->buddy())
                labels << l->text();
        }
        QCOMPARE(faults + accessKeyFaults(window->menuBar()->actions(), labels), QStringList());
    }

    // Each window as the register opens it, each kind of box, and the file
    // chooser; "" is the register itself. Each window the menu opens reads the
    // register once, after it closes.
    void everyWindowSpeaksPortugueseAndFits_data()
    {
        QTest::addColumn<QString>("opens");
        QTest::addColumn<int>("buttons");  // of a message box
        QTest::addColumn<QString>("enter");
        QTest::addColumn<QString>("text");      // of a box
        QTest::addColumn<QStringList>("tabs");  // the Tab chain, where it is ours
        const auto window = [](const char* name, const char* action, const QStringList& tabs) { QTest::newRow(name) << QString::fromLatin1(action) << -1 << QString() << QString() << tabs; };
        window("registo", "", {"search", "members", "movements"});
        window("gerar-quotas", "GerarQuotas", {"List1", "List2", "No_Tap", "Text2", "Command1", "Command2"});
        window("importar-quotas", "ImportarQuotas", {"List2", "List1", "List3", "Check1", "Command1", "Command2"});
        window("quota", "Registo", {"Text5", "Text6", "Text8", "Command1", "Command2", "Command3"});
        window("manutencao", "CallManutencaoDados", {"Command1", "Command2"});
        window("pre-visualizacao", "ListagemDividas", {});
        window("cartas-dividas", "CartasDividas", {});
        window("anular-geracao", "AnularGeracao", {"QSpinBox", "QComboBox", "QComboBox", "QLineEdit", "QPlainTextEdit", "QPushButton", "QPushButton", "QPushButton"});
        window("resumo-mes", "ResumoMes", {"List1", "List2", "Command1", "Command3", "Command2"});
        window("extrato-quotas", "ExtratoQuotas", {});
        window("importar-extrato-bancario", "ImportarExtratoBancario", {"cmdEscolher", "tblExtrato", "tblPendentes", "txtNoTap", "cmdFechar"});
        window("mandatos", "Mandatos", {"txtIban", "txtBic", "txtReferencia", "txtData", "cmdAcrescentar", "cmdCredor", "cmdFechar", "chkSoAssociado", "tblMandatos", "txtNoTap"});
        window("cobranca", "CobrancaDebitoDireto", {"txtAno", "cboMes", "txtDataCobranca", "cmdSimular", "tblTransacoes", "tblDeFora", "cmdFechar"});
        const QString question = u"Quer eliminar este registo?\nSindicato, Março de 2003, € 15.00"_s;
        QTest::newRow("eliminar") << "box" << int(Buttons::YesNoDefaultNo) << "&Não" << question << QStringList();
        QTest::newRow("pergunta") << "box" << int(Buttons::YesNo) << "&Sim" << question << QStringList();
        QTest::newRow("aviso") << "box" << int(Buttons::OkCancel) << "OK" << question << QStringList();
        // The end of a run, with a line too long for one box's width.
        QTest::newRow("fim-processamento") << "box" << int(Buttons::Ok) << "OK" << u"Fim do processamento de quotizações\n\nNão foram geradas 2 quotas porque a conta do associado não tem a remuneração 1 ou a remuneração 2 (Nº Empresa: 100017, 100452)."_s << QStringList();
        QTest::newRow("escolha") << "choice" << -1 << "Cancelar" << u"O valor \"1.500\" tanto pode ser € 1,50 como € 1 500,00.\nQual é a importância que quer registar?"_s << QStringList();
        QTest::newRow("pagamento") << "input" << -1 << "OK" << QString() << QStringList();
        QTest::newRow("escolher-ficheiro") << "chooser" << -1 << QString() << QString() << QStringList();
    }
    void everyWindowSpeaksPortugueseAndFits()
    {
        QFETCH(QString, opens);
        QFETCH(int, buttons);
        QFETCH(QString, enter);
        QFETCH(QString, text);
        QFETCH(QStringList, tabs);
        window->members()->selectRow(0);
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        const int before = window->refreshes();
        if (opens.isEmpty())
            inspect(name, window.get());
        else
            look(name, [&] {
                if (opens == "box"_L1)
                    msgBox(text, Buttons(buttons), Icon::Question);
                else if (opens == "choice"_L1)
                    choiceBox(text, {u"€ 1,50"_s, u"€ 1 500,00"_s}, -1, Icon::Question, u"Quotas"_s);
                else if (opens == "input"_L1)
                    inputBox(u"Digite a importância a liquidar."_s, u"Pagamento"_s, u"15"_s);
                else if (opens == "chooser"_L1) {
                    QFileDialog chooser(window.get(), u"Lista de quotas a importar"_s);
                    chooser.setOption(QFileDialog::DontUseNativeDialog);
                    chooser.exec();
                } else
                    window->findChild<QAction*>(opens)->trigger();
            });
        QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(u" | "_s)));
        QVERIFY2(cut.isEmpty() || opens == "chooser"_L1 || opens.endsWith("Dividas"_L1), qPrintable(cut.join(u" | "_s)));
        if (!opens.isEmpty() && opens.at(0).isUpper())
            QTRY_COMPARE(window->refreshes() - before, 1);
        if (!enter.isNull())
            QCOMPARE(enterPresses, enter);
        QCOMPARE(crampedBox, QString());
        if (!tabs.isEmpty())
            QCOMPARE(this->tabs, tabs);
    }
};

QTEST_MAIN(WindowsTest)
#include "tst_windows.moc"
