/*
 * Runs the collection dialog. The chosen year, month and date feed planCollection as a dry run,
 * whose result is kept in m_plan and shown. generate then asks for a path, records that same plan
 * with recordCollection and previews the listing. m_plan and m_recorded are the dialog's whole
 * state: changing the year, month or date drops the plan through forget, so only what is on screen
 * can be written. A recorded plan blocks generate until a new simulation. showPlan redraws the
 * tables, labels and default button from these two fields.
 */
#include "bank/frm_cobranca.h"

#include "bank/bank_widgets.h"
#include "bank/collection_listing.h"
#include "common/month_names.h"
#include "common/shared_objects.h"
#include "platform/connection.h"
#include "platform/errors.h"
#include "platform/message_boxes.h"
#include "reports/report_preview.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quotas {

namespace {

// Used as the window title and as the caption of every message box.
const QString kTitle = QStringLiteral("Cobrança por Débito Direto");

// Tab leaves the date for the next control, as everywhere else in the
// windows; the day, month and year are reached by typing or by the cursor keys.
class DateField : public QDateEdit {
public:
    using QDateEdit::QDateEdit;

protected:
    // QDateTimeEdit's own override is the one that keeps Tab inside: skipped on purpose.
    bool focusNextPrevChild(bool next) override
    {
        // Calls QWidget's handler directly, going past the date edit's own one that moves Tab
        // between day, month and year.
        return QWidget::focusNextPrevChild(next);  // NOLINT(bugprone-parent-virtual-call)
    }
};

}  // namespace

FrmCobranca::FrmCobranca(QWidget* parent, const QDate& today)
    : QDialog(parent), m_today(today), m_year(new QSpinBox(this)), m_month(new QComboBox(this)), m_date(new DateField(this)),
      m_transactions(listTable(QStringLiteral("tblTransacoes"), collectionHeaders(), this)),
      m_leftOut(listTable(QStringLiteral("tblDeFora"), {QStringLiteral("Nº Empresa"), QStringLiteral("Nome"), QStringLiteral("Motivo")}, this)),
      m_state(new QLabel(this)), m_totals(new QLabel(this)),
      m_simulate(stepButton(QStringLiteral("&Simular"), QStringLiteral("cmdSimular"), this)),
      m_generate(stepButton(QStringLiteral("&Gerar ficheiro..."), QStringLiteral("cmdGerar"), this))
{
    setObjectName(QStringLiteral("frmCobranca"));
    setWindowTitle(kTitle);
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    m_year->setObjectName(QStringLiteral("txtAno"));
    // Years run from 1999 to next year. The month index is 0-based, so today's month minus one.
    m_year->setRange(1999, today.year() + 1);
    m_year->setValue(today.year());
    m_month->setObjectName(QStringLiteral("cboMes"));
    m_month->addItems(monthNames());
    m_month->setCurrentIndex(today.month() - 1);
    m_date->setObjectName(QStringLiteral("txtDataCobranca"));
    m_date->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    // Starts on the earliest allowed collection date for today, the same date the tooltip states.
    m_date->setDate(earliestCollectionDate(today));
    m_date->setToolTip(QStringLiteral("O dia em que o banco debita as contas: um dia útil do calendário TARGET2, a partir de %1")
                           .arg(earliestCollectionDate(today).toString(QStringLiteral("dd-MM-yyyy"))));
    m_state->setObjectName(QStringLiteral("lblEstado"));
    m_totals->setObjectName(QStringLiteral("lblTotais"));
    m_totals->setWordWrap(true);
    m_generate->setToolTip(QStringLiteral("Escreve o ficheiro para o banco e grava a cobrança como a simulação mostra"));
    auto* close = stepButton(QStringLiteral("&Fechar"), QStringLiteral("cmdFechar"), this);

    auto* form = new QFormLayout;
    // Each label is the buddy of its field, so the label's & mnemonic moves focus to the field.
    const auto labelled = [&](const QString& text, QWidget* field) {
        auto* label = new QLabel(text, this);
        label->setBuddy(field);
        form->addRow(label, field);
    };
    labelled(QStringLiteral("&Ano:"), m_year);
    labelled(QStringLiteral("&Mês:"), m_month);
    labelled(QStringLiteral("&Data da cobrança:"), m_date);
    auto* top = new QHBoxLayout;
    top->addLayout(form);
    top->addStretch(1);
    top->addWidget(m_simulate, 0, Qt::AlignBottom);

    auto* transactions = new QGroupBox(QStringLiteral("Transações"), this);
    auto* transactionsLayout = new QVBoxLayout(transactions);
    transactionsLayout->addWidget(m_state);
    transactionsLayout->addWidget(m_transactions);
    transactionsLayout->addWidget(m_totals);
    auto* leftOut = new QGroupBox(QStringLiteral("Associados de fora"), this);
    auto* leftOutLayout = new QVBoxLayout(leftOut);
    leftOutLayout->addWidget(m_leftOut);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(m_generate);
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(transactions, 3);
    layout->addWidget(leftOut, 1);
    layout->addLayout(bottom);
    resize(1000, 640);

    // Consecutive pairs chain the Tab order through the list.
    QWidget* const order[] = {m_year, m_month, m_date, m_simulate, m_transactions, m_leftOut, m_generate, close};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The default chooser keeps its folder in a static inside the lambda, shared by every
    // FrmCobranca in the process.
    chooseOutput = [this](const QString& suggested) {
        // The bank's files are usually kept in one folder, month after month.
        static QString lastFolder = QDir::homePath();
        QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Guardar o ficheiro da cobrança para o banco"),
                                                    QDir(lastFolder).filePath(suggested),
                                                    QStringLiteral("Ficheiros XML (*.xml)"));
        // A cancelled dialog leaves the remembered folder as it was.
        if (!path.isEmpty())
            lastFolder = QFileInfo(path).absolutePath();
        return path;
    };

    connect(m_simulate, &QPushButton::clicked, this, &FrmCobranca::simulate);
    connect(m_generate, &QPushButton::clicked, this, &FrmCobranca::generate);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // A file is written only from the dry run of the choices in sight.
    connect(m_year, &QSpinBox::valueChanged, this, &FrmCobranca::forget);
    connect(m_month, &QComboBox::currentIndexChanged, this, &FrmCobranca::forget);
    connect(m_date, &QDateEdit::dateChanged, this, &FrmCobranca::forget);

    // With no plan yet, this empties both tables, disables Gerar and makes Simular the default.
    showPlan();
    m_year->setFocus();
}

Connection& FrmCobranca::connection()
{
    return Data().SqlServer;
}

void FrmCobranca::simulate()
{
    CollectionRequest request;
    request.ano = m_year->value();
    // The combo's index is 0-based, and the request wants months 1 to 12.
    request.mes = m_month->currentIndex() + 1;
    request.collectionDate = m_date->date();
    request.today = m_today;
    try {
        const BusyPointer busy;
        // m_plan is replaced only when planCollection returns. The new plan is not yet recorded.
        m_plan = planCollection(connection(), request);
        m_recorded = false;
    } catch (const CollectionRefused& e) {
        // A date or a creditor to mend: nothing was read or written.
        forget();
        msgBox(e.message(), Buttons::Ok, Icon::Exclamation, kTitle);
        m_date->setFocus();
        return;
    } catch (const QuotasError& e) {
        // The old plan is dropped as well, so Gerar cannot write a plan from before the failed
        // attempt.
        forget();
        msgBox(e.message(), Buttons::Ok, Icon::Critical, kTitle);
        return;
    }
    showPlan();
    // An empty plan is still shown, with its members left out, but Gerar stays disabled.
    if (m_plan->transactions.isEmpty())
        msgBox(QStringLiteral("Nada a cobrar: nenhum associado com mandato activo tem quotas por cobrar até %1/%2.")
                   .arg(request.mes, 2, 10, QLatin1Char('0'))
                   .arg(request.ano),
               Buttons::Ok, Icon::Information, kTitle);
}

void FrmCobranca::generate()
{
    // Repeats showPlan's readiness test, so a stale signal cannot write twice or write nothing.
    if (!m_plan || m_recorded || m_plan->transactions.isEmpty())
        return;
    // For example, month 3 suggests "cobranca-<ano>-03.xml".
    const QString path = chooseOutput(QStringLiteral("cobranca-%1-%2.xml").arg(m_plan->ano).arg(m_plan->mes, 2, 10, QLatin1Char('0')));
    if (path.isEmpty())
        return;
    try {
        const BusyPointer busy;
        recordCollection(connection(), *m_plan, path);
    } catch (const ConcurrencyError& e) {
        // Another collection or a changed mandate: this plan is stale.
        forget();
        msgBox(e.message() + QStringLiteral("\nSimule a cobrança outra vez."), Buttons::Ok, Icon::Exclamation, kTitle);
        m_simulate->setFocus();
        return;
    } catch (const QuotasError& e) {
        msgBox(e.message(), Buttons::Ok, Icon::Critical, kTitle);
        return;
    }
    // Marked recorded only after recordCollection has returned.
    m_recorded = true;
    showPlan();
    try {
        // false drops "(simulação)" from the title. A failing preview does not undo the recording.
        showCollection(*m_plan, false, this);
    } catch (const QuotasError& e) {
        msgBox(e.message(), Buttons::Ok, Icon::Critical, kTitle);
    }
}

void FrmCobranca::forget()
{
    // Without a plan there is nothing to clear or redraw.
    if (!m_plan)
        return;
    m_plan.reset();
    m_recorded = false;
    showPlan();
}

void FrmCobranca::showPlan()
{
    QList<QStringList> transactions, leftOut;
    if (m_plan) {
        for (const CollectionTransaction& t : m_plan->transactions)
            transactions << collectionCells(t);
        for (const LeftOutMember& m : m_plan->leftOut)
            leftOut << QStringList{m.noTap, m.nome, m.reason};
    }
    // 7 headers − 2 = column 5, Valor, which is right-aligned.
    fillTable(m_transactions, transactions, {int(collectionHeaders().size()) - 2});
    fillTable(m_leftOut, leftOut, {});
    if (!m_plan) {
        m_state->setText(QStringLiteral("Escolha o mês e a data da cobrança e simule-a antes de gerar o ficheiro."));
        m_totals->clear();
    } else {
        // The title keeps "(simulação)" until the plan is recorded.
        m_state->setText(collectionTitle(*m_plan, !m_recorded)
                         + (m_recorded ? QStringLiteral(": gravada.") : QStringLiteral(": nada foi gravado ainda.")));
        m_totals->setText(collectionTotals(*m_plan));
    }
    // Ready means a plan exists, it is not recorded yet, and it has at least one transaction.
    const bool ready = m_plan && !m_recorded && !m_plan->transactions.isEmpty();
    m_generate->setEnabled(ready);
    // After a dry run Enter generates its file; otherwise it simulates.
    m_generate->setDefault(ready);
    m_simulate->setDefault(!ready);
}

}  // namespace quotas
