/*
 * Runs the statement import dialog in two stages. readAndSimulate reads a file and reconciles it
 * as a dry run, keeping the statement, path and result only when both steps succeed. apply then
 * reconciles that same statement for real and compares its outcomes with the dry run's. The lower
 * list holds the entries the database keeps as unidentified, and assign gives the chosen one to
 * the member with the typed staff number. showVerdicts sets the texts, the enabled buttons and the
 * default button from m_shown, and an event filter sends Enter from the pending list or the staff
 * number field to assign.
 */
#include "bank/frm_extrato_bancario.h"

#include "bank/bank_widgets.h"
#include "bank/reconciliation_listing.h"
#include "bank/statement_reader.h"
#include "common/shared_objects.h"
#include "platform/connection.h"
#include "platform/errors.h"
#include "platform/message_boxes.h"
#include "platform/statement_rows.h"
#include "reports/report_format.h"
#include "reports/report_preview.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quotas {

namespace {

const QString kTitle = QStringLiteral("Importar Extrato Bancário");

// One row of tbSocios. socio keeps socio_id as read and is what assignEntry receives.
struct Member {
    QVariant socio;
    QString noTap;
    QString nome;
};

// The members with that staff number, as the register holds it: one is
// the member, none or several leave the entry where it is.
QList<Member> membersNumbered(Connection& connection, const QString& noTap)
{
    QList<Member> found;
    // The statement passes through the connection's dialect before it runs, and the staff number
    // is bound as a parameter.
    readRows(connection, connection.dialect().translate(QStringLiteral("SELECT socio_id, no_tap, nome FROM tbSocios WHERE no_tap = ?")),
             {noTap}, [&](const auto& row) {
                 found << Member{row.value(0), row.value(1).toString(), row.value(2).toString()};
                 return true;
             });
    return found;
}

QString euros(qint64 cents)
{
    // Amounts with the euro format used by the listings.
    return formatCents(cents, kMoneyEuro);
}

}  // namespace

FrmExtratoBancario::FrmExtratoBancario(QWidget* parent)
    : QDialog(parent), m_file(new QLineEdit(this)), m_source(new QLabel(this)),
      m_verdicts(listTable(QStringLiteral("tblExtrato"), reconciliationHeaders(), this)), m_totals(new QLabel(this)),
      m_choose(stepButton(QStringLiteral("&Escolher..."), QStringLiteral("cmdEscolher"), this)),
      m_apply(stepButton(QStringLiteral("&Aplicar"), QStringLiteral("cmdAplicar"), this)),
      m_preview(stepButton(QStringLiteral("Pré-&visualizar"), QStringLiteral("cmdPrevisualizar"), this)),
      m_pdf(stepButton(QStringLiteral("Guardar &PDF..."), QStringLiteral("cmdPdf"), this)),
      m_csv(stepButton(QStringLiteral("Guardar &CSV..."), QStringLiteral("cmdCsv"), this)),
      m_pending(listTable(QStringLiteral("tblPendentes"),
                          {QStringLiteral("Data"), QStringLiteral("Valor"), QStringLiteral("Referência"), QStringLiteral("Ordenante"),
                           QStringLiteral("Descritivo"), QStringLiteral("Motivo")},
                          this)),
      m_noTap(new QLineEdit(this)), m_assign(stepButton(QStringLiteral("A&tribuir"), QStringLiteral("cmdAtribuir"), this))
{
    setObjectName(QStringLiteral("frmExtratoBancario"));
    setWindowTitle(kTitle);
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    m_file->setObjectName(QStringLiteral("txtFicheiro"));
    // Read-only and out of the focus chain, because only a chosen statement sets its text.
    m_file->setReadOnly(true);
    m_file->setFocusPolicy(Qt::NoFocus);
    m_file->setPlaceholderText(QStringLiteral("Escolha o ficheiro do extrato que o banco enviou"));
    m_source->setObjectName(QStringLiteral("lblOrigem"));
    m_totals->setObjectName(QStringLiteral("lblTotais"));
    m_totals->setWordWrap(true);
    m_noTap->setObjectName(QStringLiteral("txtNoTap"));
    // At most 20 characters can be typed.
    m_noTap->setMaxLength(20);
    m_noTap->setToolTip(QStringLiteral("O Nº Empresa do associado a quem pertence o movimento escolhido"));
    m_apply->setToolTip(QStringLiteral("Liquida as quotas como a simulação mostra e regista o extrato como lido"));
    auto* close = stepButton(QStringLiteral("&Fechar"), QStringLiteral("cmdFechar"), this);

    auto* statement = new QGroupBox(QStringLiteral("Extrato"), this);
    statement->setObjectName(QStringLiteral("grpExtrato"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Ficheiro:"), this));
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(m_choose);
    auto* actions = new QHBoxLayout;
    actions->addWidget(m_totals, 1);
    for (QPushButton* b : {m_apply, m_preview, m_pdf, m_csv})
        actions->addWidget(b);
    auto* statementLayout = new QVBoxLayout(statement);
    statementLayout->addLayout(fileRow);
    statementLayout->addWidget(m_source);
    statementLayout->addWidget(m_verdicts, 3);
    statementLayout->addLayout(actions);

    auto* pending = new QGroupBox(QStringLiteral("Movimentos por identificar"), this);
    pending->setObjectName(QStringLiteral("grpPendentes"));
    auto* noTapLabel = new QLabel(QStringLiteral("&Nº Empresa:"), this);
    noTapLabel->setBuddy(m_noTap);
    auto* assignRow = new QHBoxLayout;
    assignRow->addWidget(noTapLabel);
    assignRow->addWidget(m_noTap);
    assignRow->addWidget(m_assign);
    assignRow->addStretch(1);
    auto* pendingLayout = new QVBoxLayout(pending);
    pendingLayout->addWidget(m_pending, 1);
    pendingLayout->addLayout(assignRow);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(statement, 3);
    layout->addWidget(pending, 2);
    layout->addLayout(bottom);
    resize(1000, 680);

    // The order of the work: the statement, its verdicts and what to do with
    // them, then the entries left for a clerk.
    QWidget* const order[] = {m_choose, m_verdicts, m_apply, m_preview, m_pdf, m_csv, m_pending, m_noTap, m_assign, close};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    // eventFilter watches these two widgets for Enter.
    for (QWidget* w : {static_cast<QWidget*>(m_pending), static_cast<QWidget*>(m_noTap)})
        w->installEventFilter(this);

    // Replaceable. The default chooser remembers its last folder in a static shared by every
    // window of this class.
    chooseStatement = [this] {
        // The bank's statements usually arrive in one folder, month after month.
        static QString lastFolder = QDir::homePath();
        QString path = QFileDialog::getOpenFileName(
            this, QStringLiteral("Extrato bancário a importar"), lastFolder,
            QStringLiteral("Extratos bancários (*.xml *.sta *.940 *.mt940 *.txt *.csv);;Todos os ficheiros (*)"));
        if (!path.isEmpty())
            lastFolder = QFileInfo(path).absolutePath();
        return path;
    };
    chooseOutput = [this](const QString& suggested, const QString& kind) {
        static QString lastFolder = QDir::homePath();
        // kind is "PDF" or "CSV". It names the dialog and builds the filter, e.g. "Ficheiros PDF
        // (*.pdf)".
        QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Guardar a listagem em %1").arg(kind),
                                                    QDir(lastFolder).filePath(suggested),
                                                    QStringLiteral("Ficheiros %1 (*.%2)").arg(kind, kind.toLower()));
        if (!path.isEmpty())
            lastFolder = QFileInfo(path).absolutePath();
        return path;
    };

    connect(m_choose, &QPushButton::clicked, this, &FrmExtratoBancario::readAndSimulate);
    connect(m_apply, &QPushButton::clicked, this, &FrmExtratoBancario::apply);
    connect(m_preview, &QPushButton::clicked, this, &FrmExtratoBancario::preview);
    connect(m_pdf, &QPushButton::clicked, this, [this] { save(QStringLiteral("PDF")); });
    connect(m_csv, &QPushButton::clicked, this, [this] { save(QStringLiteral("CSV")); });
    connect(m_assign, &QPushButton::clicked, this, &FrmExtratoBancario::assign);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // Before any statement: empty list, empty labels, and the output buttons disabled.
    showVerdicts();
    m_choose->setDefault(true);
    m_choose->setFocus();
    // The pending list is read from the database here. If that fails, the clerk is told and the
    // window still opens.
    try {
        refreshPending();
    } catch (const QuotasError& e) {
        msgBox(e.message(), Buttons::Ok, Icon::Critical, kTitle);
    }
}

Connection& FrmExtratoBancario::connection()
{
    return Data().SqlServer;
}

void FrmExtratoBancario::readAndSimulate()
{
    const QString path = chooseStatement();
    if (path.isEmpty())
        return;
    try {
        const BusyPointer busy;
        Statement statement = readStatement(path, profileFolders());
        Reconciliation dry = reconcile(connection(), statement, path, true);
        // Set only after both calls have returned, so m_statement, m_path and m_shown always
        // describe the same statement.
        m_statement = std::move(statement);
        m_path = path;
        m_shown = std::move(dry);
    } catch (const QuotasError& e) {
        // Whatever was shown before stays as it was, and so does the database.
        msgBox(e.message(), Buttons::Ok, Icon::Critical, kTitle);
        return;
    }
    showVerdicts();
}

void FrmExtratoBancario::apply()
{
    // Only a dry run that is on screen can be applied.
    if (!m_shown || !m_shown->simulated)
        return;
    // The dry run is copied because m_shown is about to be overwritten by the applied result.
    const Reconciliation dry = *m_shown;
    try {
        const BusyPointer busy;
        // Applies the statement read for the dry run, without reading the file again.
        m_shown = reconcile(connection(), m_statement, m_path, false);
    } catch (const QuotasError& e) {
        msgBox(e.message(), Buttons::Ok, Icon::Critical, kTitle);
        return;
    }
    showVerdicts();
    try {
        // Applying may settle or add unidentified entries, so the lower list is read again.
        refreshPending();
    } catch (const QuotasError& e) {
        msgBox(e.message(), Buttons::Ok, Icon::Critical, kTitle);
    }
    // Another clerk may have read the same statement, or paid the same dues,
    // since the dry run: the clerk is told that the listing is what was done.
    int differ = 0;
    for (qsizetype i = 0; i < m_shown->outcomes.size(); ++i)
        differ += i < dry.outcomes.size() && reconciliationCells(dry.outcomes[i]) == reconciliationCells(m_shown->outcomes[i]) ? 0 : 1;
    if (differ > 0)
        msgBox(QStringLiteral("%1 movimento(s) tiveram um resultado diferente do da simulação: outro utilizador leu o mesmo "
                              "extrato ou alterou as quotas entretanto. A listagem mostra o que foi feito.")
                   .arg(differ),
               Buttons::Ok, Icon::Information, kTitle);
    // The applied listing opens in the preview straight away.
    preview();
}

void FrmExtratoBancario::preview()
{
    if (!m_shown)
        return;
    try {
        showReconciliation(*m_shown, this);
    } catch (const QuotasError& e) {
        msgBox(e.message(), Buttons::Ok, Icon::Critical, kTitle);
    }
}

void FrmExtratoBancario::save(const QString& kind)
{
    if (!m_shown)
        return;
    // completeBaseName drops only the last suffix. For example, "extrato.xml" as a simulated CSV
    // suggests "reconciliacao-extrato-simulacao.csv".
    const QString suggested = QStringLiteral("reconciliacao-%1%2.%3")
                                  .arg(QFileInfo(m_shown->file).completeBaseName(),
                                       m_shown->simulated ? QStringLiteral("-simulacao") : QString(), kind.toLower());
    const QString path = chooseOutput(suggested, kind);
    if (path.isEmpty())
        return;
    try {
        // Any kind other than "PDF" writes the CSV.
        if (kind == QLatin1String("PDF"))
            writeReconciliationPdf(*m_shown, path);
        else
            writeReconciliationCsv(*m_shown, path);
    } catch (const QuotasError& e) {
        msgBox(e.message(), Buttons::Ok, Icon::Critical, kTitle);
    }
}

void FrmExtratoBancario::showVerdicts()
{
    QList<QStringList> rows;
    if (m_shown) {
        for (const EntryOutcome& o : m_shown->outcomes)
            rows << reconciliationCells(o);
    }
    // Column 1 is right-aligned.
    fillTable(m_verdicts, rows, {1});
    const bool simulated = m_shown && m_shown->simulated;
    bool writes = false;
    // writes is true when the dry run has at least one entry that is not AlreadyRead. A statement
    // that was read entirely before leaves Aplicar disabled.
    if (simulated) {
        for (const EntryOutcome& o : m_shown->outcomes)
            writes = writes || o.verdict != EntryVerdict::AlreadyRead;
    }
    // Without a result the file field keeps its text; only the source and totals labels are
    // cleared.
    if (!m_shown) {
        m_source->setText(QString());
        m_totals->setText(QString());
    } else {
        m_file->setText(QDir::toNativeSeparators(m_shown->file));
        m_source->setText(QStringLiteral("Formato: %1    Conta: %2    %3")
                              .arg(m_shown->format, m_shown->account.isEmpty() ? QStringLiteral("-") : m_shown->account,
                                   simulated ? QStringLiteral("Simulação: nada foi gravado ainda.")
                                             : QStringLiteral("Aplicado: o extrato ficou registado como lido.")));
        m_totals->setText(reconciliationTotals(*m_shown));
    }
    m_apply->setEnabled(writes);
    for (QPushButton* b : {m_preview, m_pdf, m_csv})
        b->setEnabled(m_shown.has_value());
    // After a dry run Enter applies it; after that it starts on the next statement.
    QPushButton* next = writes ? m_apply : m_choose;
    m_apply->setDefault(next == m_apply);
    m_choose->setDefault(next == m_choose);
    // Focus moves only when a result exists, so the constructor's call leaves focus on Escolher.
    if (m_shown)
        next->setFocus();
}

void FrmExtratoBancario::refreshPending()
{
    // Replaced as a whole, so row i of m_pending is always m_pendingEntries[i], which assign
    // relies on.
    m_pendingEntries = pendingEntries(connection());
    QList<QStringList> rows;
    for (const PendingEntry& p : m_pendingEntries) {
        const BankEntry& e = p.entry;
        rows << QStringList{e.booked.toString(QStringLiteral("dd-MM-yyyy")),
                            euros(e.cents),
                            e.bankReference.isEmpty() ? e.endToEndId : e.bankReference,
                            QStringList{e.counterpartyName, e.counterpartyIban}.join(u' ').trimmed(),
                            e.remittance.simplified(),
                            p.reason};
    }
    fillTable(m_pending, rows, {1});
    // Atribuir is enabled only when something is pending.
    m_assign->setEnabled(!m_pendingEntries.isEmpty());
}

void FrmExtratoBancario::assign()
{
    const int row = m_pending->currentRow();
    // currentRow is -1 when no row is chosen.
    if (row < 0 || row >= int(m_pendingEntries.size())) {
        msgBox(QStringLiteral("Escolha na lista o movimento por identificar que quer atribuir."), Buttons::Ok,
               Icon::Exclamation, kTitle);
        m_pending->setFocus();
        return;
    }
    const QString noTap = m_noTap->text().trimmed();
    if (noTap.isEmpty()) {
        msgBox(QStringLiteral("Escreva o Nº Empresa do associado a quem pertence o movimento."), Buttons::Ok, Icon::Exclamation,
               kTitle);
        m_noTap->setFocus();
        return;
    }
    // Copied because refreshPending replaces the list this entry comes from.
    const PendingEntry entry = m_pendingEntries[row];
    try {
        const QList<Member> members = membersNumbered(connection(), noTap);
        // Exactly one member is required. None, or a staff number held twice in the register,
        // stops here before anything is written.
        if (members.size() != 1) {
            msgBox(members.isEmpty()
                       ? QStringLiteral("Não há nenhum associado com o Nº Empresa %1.").arg(noTap)
                       : QStringLiteral("Há %1 associados com o Nº Empresa %2: corrija o registo de associados antes de "
                                        "atribuir o movimento.")
                             .arg(members.size())
                             .arg(noTap),
                   Buttons::Ok, Icon::Exclamation, kTitle);
            m_noTap->setFocus();
            m_noTap->selectAll();
            return;
        }
        const Member& m = members.front();
        // The sentence about linking the account appears only when the entry has a counterparty
        // IBAN.
        const QString account = entry.entry.counterpartyIban.isEmpty()
                                    ? QString()
                                    : QStringLiteral("\nA conta %1 fica ligada a este associado: as próximas transferências "
                                                     "dela serão reconhecidas sozinhas.")
                                          .arg(entry.entry.counterpartyIban);
        const QString question = QStringLiteral("Atribuir o movimento de %1 de %2 ao associado Nº %3 (%4)?\n\nLiquida as "
                                                "quotas dele em aberto, da mais antiga para a mais recente.%5")
                                     .arg(euros(entry.entry.cents), entry.entry.booked.toString(QStringLiteral("dd-MM-yyyy")),
                                          m.noTap, m.nome, account);
        // Declining returns at once: no refresh and no change of focus.
        if (msgBox(question, Buttons::YesNo, Icon::Question, kTitle) != Answer::Yes)
            return;
        const EntryOutcome outcome = assignEntry(connection(), entry.key, m.socio);
        QString done = QStringLiteral("Movimento atribuído ao associado Nº %1 (%2).\nLiquidou: %3.").arg(m.noTap, m.nome, settledText(outcome.settled));
        // A LeftOver verdict also reports the amount that was left unsettled.
        if (outcome.verdict == EntryVerdict::LeftOver)
            done += QStringLiteral("\nA mais, por decidir: %1.").arg(euros(outcome.leftCents));
        msgBox(done, Buttons::Ok, Icon::Information, kTitle);
        // Cleared only after a success, so after an error the typed number stays to be corrected.
        m_noTap->clear();
    } catch (const QuotasError& e) {
        msgBox(e.message(), Buttons::Ok, Icon::Critical, kTitle);
    }
    // The list is read again whether or not the assignment succeeded.
    try {
        refreshPending();
    } catch (const QuotasError& e) {
        msgBox(e.message(), Buttons::Ok, Icon::Critical, kTitle);
    }
    m_pending->setFocus();
}

bool FrmExtratoBancario::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on the list of entries or in the staff number gives the entry;
    // it never reaches the window's default button.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (watched == m_pending || watched == m_noTap)) {
            // Enter on the list with no staff number typed moves focus to the field; otherwise it
            // assigns.
            if (watched == m_pending && m_noTap->text().trimmed().isEmpty())
                m_noTap->setFocus();  // the entry is chosen: now whose it is
            else
                assign();
            // Returning true consumes the key, so the dialog's default button never sees it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace quotas
