/*
 * Provides the host's main window: a search box, a sorted and filtered member list over
 * MemberRegister, and a table of the current member's quota movements. A "Quotas" menu is built
 * from a fixed table plus any other invokable method of General found through its meta-object.
 * Every menu choice goes through call(), which shows a QuotasError in a message box and then reads
 * the register again. The member selection is placed with its signals blocked, so each caller
 * decides when to reread the movements. Opening a movement's record window sets m_inRecord until
 * it returns, and RemoteKey meanwhile only notes which movement to select.
 */
#include "host/main_window.h"

#include "general/general.h"
#include "common/money.h"
#include "common/shared_objects.h"
#include "host/member_register.h"
#include "platform/errors.h"
#include "platform/late_binding.h"
#include "platform/message_boxes.h"
#include "platform/recordset.h"
#include "record/record_text.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMetaMethod>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

namespace host {

namespace {

// The menu: first the steps of a month's work, each with a key of its own,
// then every other method of General. Each caption has an access key that
// no other entry of the menu has.
struct Entry {
    // The name call() dispatches on, and in most cases passes to callByName.
    const char* method;
    const char* caption;
    QKeySequence key;
};
// A null entry stands for a separator. The method names must be General's own, because call() and
// the loop over the meta-object match them by name.
const Entry kEntries[] = {
    {"GerarQuotas", "&Gerar Quotas", Qt::Key_F2},
    {"ImportarQuotas", "&Importar Quotas", Qt::Key_F3},
    {"Registo", "&Registo de Quota", Qt::Key_F4},
    {"CallManutencaoDados", "&Manutenção de Dados", Qt::Key_F5},
    {"ListagemDividas", "&Listagem de Dívidas", Qt::Key_F6},
    {"CartasDividas", "&Cartas de Dívidas", Qt::Key_F7},
    {nullptr, nullptr, {}},
    {"ExtratoQuotas", "&Extrato de Quotas", {}},
    {"ResumoMes", "Res&umo do Mês", {}},
    {"SimularImportacao", "Simular Impor&tação", {}},
    {"AnularGeracao", "&Anular Geração", {}},
    {"ImportarExtratoBancario", "Importar E&xtrato Bancário", {}},
    {"Mandatos", "Man&datos...", {}},
    {"CobrancaDebitoDireto", "Cobrança por Débit&o Direto...", {}},
    {"Login", "Ligar à &Base de Dados", {}},
};

// A read-only cell; a number is right-aligned.
QTableWidgetItem* cell(const QString& text, bool number = false)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// A template, so that the same setup serves both the QTableView and the QTableWidget.
template <typename View>
void setUpList(View* v)
{
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->verticalHeader()->hide();
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every row takes the font's height plus 6 pixels, so rows are never measured one by one.
    v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 6);
    // A row is chosen whole, so Tab goes on to the next list rather than to
    // the next cell of the row (where the list kept the focus for good).
    v->setTabKeyNavigation(false);
    // Fixed widths: sizing a column to its contents reads every row.
    v->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
}

// The text the record window browses: the member's movements with the
// member's staff number and names.
QString movementsOf(const QVariant& socio)
{
    // The key goes in as an integer, so only a number ever enters the statement's text.
    return QStringLiteral("SELECT tbQuotas_Movimentos.*, tbSocios.no_tap, tbSocios.nome, tbSocios.nome_guerra "
                          "FROM tbQuotas_Movimentos INNER JOIN tbSocios ON tbQuotas_Movimentos.socio_id = "
                          "tbSocios.socio_id WHERE tbQuotas_Movimentos.socio_id = %1 ORDER BY ano, mes, tipo")
        .arg(socio.toLongLong());
}

}  // namespace

MainWindow::MainWindow(quotas::General& general, QWidget* parent)
    : QMainWindow(parent),
      m_general(general),
      m_register(new MemberRegister(this)),
      m_filter(new MemberFilter(this)),
      m_search(new QLineEdit(this)),
      m_members(new QTableView(this)),
      m_movements(new QTableWidget(this)),
      m_status(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Sindicato - Registo de Associados"));
    // The view shows the filter, and the filter wraps the register, so view rows must be mapped
    // before the register is used.
    m_filter->setSourceModel(m_register);
    m_members->setObjectName(QStringLiteral("members"));
    m_members->setModel(m_filter);
    setUpList(m_members);
    m_members->setSortingEnabled(true);
    // The list starts sorted by name.
    m_members->sortByColumn(MemberRegister::Nome, Qt::AscendingOrder);
    // Widths are counted in widths of the digit 0; column 0, for example, gets room for 12 digits.
    // Column 1 is left out of the table because the name column stretches.
    const int digit = m_members->fontMetrics().horizontalAdvance(u'0');
    const std::pair<int, int> widths[] = {{0, 12}, {2, 16}, {3, 16}, {4, 16}};  // in digits
    for (const auto& [column, digits] : widths)
        m_members->setColumnWidth(column, digit * digits);
    m_members->horizontalHeader()->setSectionResizeMode(MemberRegister::Nome, QHeaderView::Stretch);

    m_movements->setObjectName(QStringLiteral("movements"));
    // Nine columns, matching the labels below and the columns 0 to 8 that refreshMovements fills.
    m_movements->setColumnCount(9);
    m_movements->setHorizontalHeaderLabels({QStringLiteral("Data"), QStringLiteral("Ano"), QStringLiteral("Mês"),
                                            QStringLiteral("Número"), QStringLiteral("Tipo"), QStringLiteral("Remuneração (1)"),
                                            QStringLiteral("Remuneração (2)"), QStringLiteral("Quota"), QStringLiteral("Pago")});
    setUpList(m_movements);
    m_movements->horizontalHeader()->setStretchLastSection(true);

    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(QStringLiteral("Número de empresa ou nome"));
    m_search->setClearButtonEnabled(true);
    auto* searchLabel = new QLabel(QStringLiteral("&Procurar:"), this);
    searchLabel->setBuddy(m_search);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(m_search, 1);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_members);
    split->addWidget(m_movements);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    // The order of a clerk's work: find the member, choose him, choose his movement.
    setTabOrder(m_search, m_members);
    setTabOrder(m_members, m_movements);
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->addLayout(searchRow);
    column->addWidget(split, 1);
    setCentralWidget(central);
    // Permanent, so that the menu's hints do not wipe it.
    statusBar()->addPermanentWidget(m_status, 1);

    // The member chosen before filtering is kept if the filter still shows him, and otherwise the
    // first visible member is chosen. Because placeSelection blocks the selection signals, the
    // movements are reread here, and only when the member actually changed.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QVariant member = currentMember();
        m_filter->setSearch(text);
        selectFirstUnless(member);
        if (currentMember() != member)
            refreshMovements();
        showStatus();
    });
    // This fires only for the user's own moves; the program's own placements are made with the
    // signals blocked.
    connect(m_members->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { refreshMovements(); });
    // A QuotasError from the record window is shown here rather than left to escape the slot.
    auto open = [this](const QVariant& key) {
        try {
            openMovement(key);
        } catch (const quotas::QuotasError& e) {
            quotas::msgBox(e.message(), quotas::Buttons::Ok, quotas::Icon::Critical);
        }
    };
    // The movement's key is stored in column 0 under Qt::UserRole by refreshMovements.
    connect(m_movements, &QTableWidget::cellActivated, this,
            [this, open](int row) { open(m_movements->item(row, 0)->data(Qt::UserRole)); });
    // Enter on a member moves the focus on to his movements.
    connect(m_members, &QTableView::activated, this, [this] { m_movements->setFocus(); });

    QMenu* menu = menuBar()->addMenu(QStringLiteral("&Quotas"));
    // The action's object name is the method name, and triggering the action calls call() with
    // that same name.
    const auto add = [this, menu](const QByteArray& method, const QString& caption, const QKeySequence& key) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(method));
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, [this, method] { call(method); });
    };
    // Keeps the meta-object loop below from adding a method the table already lists, or adding one
    // name twice when a method is overloaded.
    QList<QByteArray> listed;
    for (const Entry& e : kEntries) {
        if (!e.method) {
            menu->addSeparator();
            continue;
        }
        listed << e.method;
        add(e.method, QString::fromUtf8(e.caption), e.key);
    }
    // A method General gained and the list above does not know yet.
    const QMetaObject& meta = quotas::General::staticMetaObject;
    // methodOffset skips QObject's inherited methods, and only plain invokable methods (not
    // signals or slots) are taken. Such a method is captioned with its bare name and has no
    // shortcut.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QByteArray name = meta.method(i).name();
        if (meta.method(i).methodType() == QMetaMethod::Method && !listed.contains(name)) {
            listed << name;
            add(name, QString::fromLatin1(name), {});
        }
    }
    QAction* find = menu->addAction(QStringLiteral("&Procurar Associado"));
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, [this] { m_search->setFocus(); m_search->selectAll(); });
    menu->addSeparator();
    // Closing the window ends app.exec in main.
    menu->addAction(QStringLiteral("&Sair"), QKeySequence(Qt::CTRL | Qt::Key_Q), this, &QWidget::close);
    resize(900, 600);
}

void MainWindow::call(const QByteArray& method)
{
    try {
        // The early return skips the refresh at the end of call(), because openMovement refreshes
        // when the record window is done.
        if (method == "Registo") {
            openRecord();
            return;  // the record window's closing refreshes
        }
        if (method == "ExtratoQuotas") {
            if (currentMember().isValid())
                m_general.ExtratoQuotas(currentMember());
            else
                quotas::msgBox(QStringLiteral("Escolha um associado."), quotas::Buttons::Ok, quotas::Icon::Information);
        } else if (method == "Mandatos") {
            // The chosen member's mandates; with none chosen, everyone's.
            m_general.Mandatos(currentMember());
        } else if (method == "Login") {
            // A false result means the configuration is incomplete, not that the connection
            // failed; failures arrive as a QuotasError.
            if (!m_general.Login())
                quotas::msgBox(QStringLiteral("A configuração da base de dados está incompleta."), quotas::Buttons::Ok,
                               quotas::Icon::Exclamation);
        } else
            quotas::callByName(&m_general, method.constData());
    } catch (const quotas::QuotasError& e) {
        // After an error the register is still read again below, unless the method was Registo or
        // ImportarQuotas.
        quotas::msgBox(e.message(), quotas::Buttons::Ok, quotas::Icon::Critical);
    }
    // UniqueConnection keeps the dialog from being connected twice when the menu is used again
    // while it is still open.
    if (method == "ImportarQuotas") {
        // The import dialog stays open beside the register; the register is
        // read again once it has closed, after its run.
        if (QWidget* dialog = quotas::shared().frmImportarQuotas)
            connect(dialog, &QObject::destroyed, this, &MainWindow::importClosed, Qt::UniqueConnection);
        return;
    }
    // A changed register and totals are the likely result of any method, so the list is read after
    // each one.
    refreshMembers();
}

void MainWindow::importClosed()
{
    refreshMembers();
}

QVariant MainWindow::currentMember() const
{
    // KeyRole gives the socio_id whatever the column is; with no current row the result is an
    // invalid QVariant.
    const QModelIndex current = m_members->currentIndex();
    return current.isValid() ? current.data(MemberRegister::KeyRole) : QVariant();
}

QVariant MainWindow::currentMovement() const
{
    const int row = m_movements->currentRow();
    // The key lives in column 0's UserRole, the same as for cellActivated.
    return row < 0 ? QVariant() : m_movements->item(row, 0)->data(Qt::UserRole);
}

void MainWindow::selectMember(const QVariant& socioId)
{
    // placeSelection blocks the selection signals, so the movements are reread explicitly here.
    placeSelection(socioId);
    refreshMovements();
}

void MainWindow::placeSelection(const QVariant& socioId)
{
    // The socio_id is mapped to a register row and then to a filter row; a member who is unknown
    // or hidden by the search gives an invalid index.
    const int row = socioId.isValid() ? m_register->rowOf(socioId.toLongLong()) : -1;
    const QModelIndex index = row < 0 ? QModelIndex() : m_filter->mapFromSource(m_register->index(row, 0));
    // With the signals blocked, currentRowChanged does not fire, so no extra reading of movements
    // happens while the selection is placed.
    const QSignalBlocker blocker(m_members->selectionModel());
    if (!index.isValid()) {
        // clear() drops the current index as well as the selection, so currentMember() becomes
        // invalid, which selectFirstUnless relies on.
        m_members->selectionModel()->clear();
        return;
    }
    m_members->setCurrentIndex(index);
    m_members->selectRow(index.row());
    // The list lays its rows out later; scrolled now, to rows it has not
    // laid out yet (a search just cleared, a register read again), it would
    // stop at the end of the rows it had.
    m_members->doItemsLayout();
    m_members->scrollTo(index);
}

void MainWindow::selectFirstUnless(const QVariant& socioId)
{
    placeSelection(socioId);
    // When the member is not visible (for example, hidden by a new search), the first row of the
    // filter in its sorted order is chosen instead.
    if (!currentMember().isValid() && m_filter->rowCount() > 0)
        placeSelection(m_filter->index(0, 0).data(MemberRegister::KeyRole));
}

void MainWindow::openRecord()
{
    if (!currentMember().isValid()) {
        quotas::msgBox(QStringLiteral("Escolha primeiro um associado."), quotas::Buttons::Ok, quotas::Icon::Information);
        return;
    }
    // The selected movement, else the member's latest.
    QVariant key = currentMovement();
    // Row 0 is the latest movement, because refreshMovements orders them by year and month, newest
    // first.
    if (!key.isValid() && m_movements->rowCount() > 0)
        key = m_movements->item(0, 0)->data(Qt::UserRole);
    if (!key.isValid()) {
        quotas::msgBox(QStringLiteral("Este associado não tem movimentos de quotas."), quotas::Buttons::Ok,
                       quotas::Icon::Information);
        return;
    }
    openMovement(key);
}

void MainWindow::openMovement(const QVariant& quotaId)
{
    const QVariant socio = currentMember();
    if (!socio.isValid())
        return;
    // While this is set, RemoteKey only notes the key instead of rereading the register under the
    // open record window.
    m_inRecord = true;
    m_returnedKey = quotaId;
    // The null shared_ptr works as a scope guard: its deleter runs when openMovement returns or
    // Registo throws. It clears the flag and rereads the register, selecting the last movement
    // reported.
    const std::shared_ptr<void> refresh(nullptr, [this](void*) {
        m_inRecord = false;
        refreshMembers(m_returnedKey);
    });
    m_general.Registo(nullptr, quotaId, QString(), movementsOf(socio), this);
}

// Outside a record window the register is reread at once, with the given movement selected.
void MainWindow::RemoteKey(const QVariant& quotaId)
{
    if (m_inRecord)
        m_returnedKey = quotaId;
    else
        refreshMembers(quotaId);
}

void MainWindow::refreshMovements(const QVariant& select)
{
    // The table's signals stay quiet while it is rebuilt, so cellActivated cannot see a
    // half-filled row.
    const QSignalBlocker blocker(m_movements);
    // The table is emptied first, so that with no member or a closed connection it stays empty.
    m_movements->setRowCount(0);
    const QVariant socio = currentMember();
    quotas::Connection& connection = quotas::Data().SqlServer;
    if (!socio.isValid() || !connection.isOpen())
        return;
    quotas::Recordset rs;
    try {
        rs.open(QStringLiteral("SELECT quota_id, data, ano, mes, quota_no, ref, rend1, rend2, quota, pago "
                               "FROM tbQuotas_Movimentos WHERE socio_id = ? ORDER BY ano DESC, mes DESC, tipo"),
                connection, quotas::Cursor::ForwardOnly, quotas::Lock::ReadOnly, {socio});
    } catch (const quotas::QuotasError& e) {
        m_status->setText(e.message());
        return;
    }
    // The recordset's columns go to the table as follows: 1 to Data, 2 to 4 (year, month, number)
    // to columns 1 to 3, ref to Tipo, and 6 to 9 to the money columns 5 to 8.
    m_movements->setRowCount(rs.recordCount());
    const QLocale locale;
    auto money = [&](int column) {
        const QVariant v = rs.value(column);
        // A null amount shows as an empty cell rather than as zero.
        return cell(v.isNull() ? QString() : quotas::formatMoney(v.toDouble(), locale), true);
    };
    int selected = -1;
    for (int row = 0; !rs.eof(); rs.moveNext(), ++row) {
        auto* date = cell(quotas::formatDataQuota(rs.value(1)));
        date->setData(Qt::UserRole, rs.value(0));
        // The row whose quota_id equals select becomes current once the table is filled.
        if (select.isValid() && rs.value(0).toLongLong() == select.toLongLong())
            selected = row;
        m_movements->setItem(row, 0, date);
        for (int column = 2; column <= 4; ++column)
            m_movements->setItem(row, column - 1, cell(rs.value(column).toString(), true));
        m_movements->setItem(row, 4, cell(rs.value(5).toString()));
        for (int column = 6; column <= 9; ++column)
            m_movements->setItem(row, column - 1, money(column));
    }
    m_movements->resizeColumnsToContents();  // a member's movements are few
    if (selected >= 0)
        m_movements->setCurrentCell(selected, 0);
}

void MainWindow::refreshMembers(const QVariant& movement)
{
    quotas::Connection& connection = quotas::Data().SqlServer;
    if (!connection.isOpen())
        return;
    // The member and the movement are captured before the reload, because resetting the model
    // loses the selection.
    ++m_refreshes;
    const QVariant member = currentMember();
    const QVariant keep = movement.isValid() ? movement : currentMovement();
    try {
        // reload reads everything before it resets the model, so when this throws, the old list
        // stays shown and only the status line changes.
        m_register->reload(connection);
    } catch (const quotas::QuotasError& e) {
        m_status->setText(e.message());
        return;
    }
    // The member chosen before stays chosen; at the start, the first one.
    selectFirstUnless(member);
    refreshMovements(keep);
    showStatus();
}

void MainWindow::showStatus()
{
    QStringList parts;
    const int shown = m_filter->rowCount(), all = m_register->rowCount();
    // This reads, for example, "12 de 340 associados" while a search hides the rest.
    parts << (shown == all ? QStringLiteral("%1 associados").arg(all)
                           : QStringLiteral("%1 de %2 associados").arg(shown).arg(all));
    // The hint about missing dues appears only when no totals are out of date.
    if (m_register->staleCount() > 0)
        parts << QStringLiteral("%1 com totais guardados desactualizados (*): a \"Manutenção de Dados\" reconstrói-os")
                     .arg(m_register->staleCount());
    else if (all > 0 && !m_register->hasDues())
        parts << QStringLiteral("Ainda não há quotas: comece por \"Gerar Quotas\" (F2)");
    m_status->setText(parts.join(QStringLiteral(" · ")));
}

}  // namespace host
