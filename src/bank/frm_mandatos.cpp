/*
 * Two modal dialogs over direct-debit mandates, both working on Data().SqlServer. FrmMandatos
 * lists the mandates, either all of them or, when it is built with a member id, only that member's
 * while its checkbox is ticked. It revokes the chosen active mandate after a confirmation and a
 * reason, and adds a new one for the single member whose Nº Empresa is typed; each change ends in
 * refresh, which reloads the list and rebuilds the table. FrmCredor, opened from FrmMandatos,
 * reads and saves the creditor record. Database errors arrive as QuotasError and are shown in a
 * box, and validation problems come back as lists of short phrases.
 */
#include "bank/frm_mandatos.h"

#include "bank/bank_widgets.h"
#include "bank/sepa_creditor.h"
#include "bank/sepa_validation.h"
#include "common/shared_objects.h"
#include "platform/connection.h"
#include "platform/errors.h"
#include "platform/message_boxes.h"
#include "platform/statement_rows.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace quotas {

namespace {

const QString kTitle = QStringLiteral("Mandatos de Débito Direto");
const QString kCreditorTitle = QStringLiteral("Credor");

// The width allows up to 60 average characters plus 6: a 42-character IBAN field gets 48 character
// widths, while the 70-character name field is capped at 66.
QLineEdit* field(const QString& name, int length, QWidget* parent)
{
    auto* f = new QLineEdit(parent);
    f->setObjectName(name);
    f->setMaxLength(length);
    // As wide as what it takes, so the eye finds the next field.
    f->setMaximumWidth(f->fontMetrics().averageCharWidth() * (std::min(length, 60) + 6));
    return f;
}

// A field and its caption in a form, the caption's access key taking the
// focus to the field.
void addRow(QFormLayout* form, const QString& caption, QLineEdit* f)
{
    // The label is parented to the field's parent, so it belongs to the same dialog as the field.
    auto* label = new QLabel(caption, f->parentWidget());
    label->setBuddy(f);
    form->addRow(label, f);
}

// Enter in the list chooses nothing: it must not reach the window's default button.
class SwallowEnter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only Return and Enter presses are eaten; every other key and event passes on to the list
        // as usual.
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

struct Member {
    QVariant socio;
    QString noTap;
    QString nome;
};

// The column name is spliced into the SQL text while the value is bound as a parameter, so only
// fixed column names may be passed. Every matching row is returned, possibly more than one or
// none, and the caller decides what a count means. The Nº Empresa is trimmed.
QList<Member> membersWhere(Connection& connection, const QString& column, const QVariant& value)
{
    QList<Member> found;
    readRows(connection,
             connection.dialect().translate(QStringLiteral("SELECT socio_id, no_tap, nome FROM tbSocios WHERE %1 = ?").arg(column)),
             {value}, [&](const auto& row) {
                 found << Member{row.value(0), row.value(1).toString().trimmed(), row.value(2).toString()};
                 return true;
             });
    return found;
}

// The reasons as a clerk reads them: one sentence each, on a line of its own.
QString sentences(const QStringList& problems)
{
    QStringList out;
    for (const QString& p : problems)
        out << p.left(1).toUpper() + p.mid(1) + u'.';
    return out.join(u'\n');
}

}  // namespace

FrmCredor::FrmCredor(QWidget* parent)
    : QDialog(parent), m_nome(field(QStringLiteral("txtNome"), 70, this)), m_iban(field(QStringLiteral("txtIban"), 42, this)),
      m_bic(field(QStringLiteral("txtBic"), 11, this)), m_identificador(field(QStringLiteral("txtIdentificador"), 35, this))
{
    setObjectName(QStringLiteral("frmCredor"));
    setWindowTitle(kCreditorTitle);
    m_iban->setPlaceholderText(QStringLiteral("PT50 ..."));
    m_bic->setPlaceholderText(QStringLiteral("facultativo"));
    m_identificador->setPlaceholderText(QStringLiteral("PTnnZZZnnnnnn"));
    auto* form = new QFormLayout;
    addRow(form, QStringLiteral("&Nome:"), m_nome);
    addRow(form, QStringLiteral("&IBAN:"), m_iban);
    addRow(form, QStringLiteral("&BIC:"), m_bic);
    addRow(form, QStringLiteral("I&dentificador de credor:"), m_identificador);
    // Both buttons come from stepButton, parented to this dialog.
    auto* save = stepButton(QStringLiteral("&Gravar"), QStringLiteral("cmdGravar"), this);
    auto* cancel = stepButton(QStringLiteral("Cancelar"), QStringLiteral("cmdCancelar"), this);
    // Enter in any field saves.
    save->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(fontMetrics().averageCharWidth() * 70);
    connect(save, &QPushButton::clicked, this, &FrmCredor::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    try {
        // Without a stored creditor the fields stay empty; a read error is shown, yet the dialog
        // still opens so a creditor can be typed in. The IBAN is shown split into groups.
        if (const std::optional<SepaCreditor> stored = readCreditor(Data().SqlServer)) {
            m_nome->setText(stored->nome);
            m_iban->setText(ibanGroups(stored->iban));
            m_bic->setText(stored->bic);
            m_identificador->setText(stored->identificador);
        }
    } catch (const QuotasError& e) {
        msgBox(e.message(), Buttons::Ok, Icon::Critical, kCreditorTitle);
    }
    m_nome->setFocus();
}

// The dialog closes only when saveCreditor reports no problems and throws nothing; otherwise the
// box explains why and the typed values stay for correction. The raw field texts are passed as
// they are.
void FrmCredor::save()
{
    try {
        const QStringList problems =
            saveCreditor(Data().SqlServer, SepaCreditor{m_nome->text(), m_iban->text(), m_bic->text(), m_identificador->text()});
        if (!problems.isEmpty()) {
            msgBox(QStringLiteral("O credor não foi gravado:\n%1").arg(sentences(problems)), Buttons::Ok, Icon::Exclamation,
                   kCreditorTitle);
            return;
        }
    } catch (const QuotasError& e) {
        msgBox(e.message(), Buttons::Ok, Icon::Critical, kCreditorTitle);
        return;
    }
    accept();
}

// An invalid or null socioId opens the list of all mandates with the member checkbox hidden.
FrmMandatos::FrmMandatos(const QVariant& socioId, QWidget* parent)
    : QDialog(parent), m_socioId(socioId), m_onlyMember(new QCheckBox(this)), m_table(new QTableWidget(this)),
      m_revoke(stepButton(QStringLiteral("Re&vogar..."), QStringLiteral("cmdRevogar"), this)),
      m_newNoTap(field(QStringLiteral("txtNoTap"), 20, this)), m_iban(field(QStringLiteral("txtIban"), 42, this)),
      m_bic(field(QStringLiteral("txtBic"), 11, this)), m_reference(field(QStringLiteral("txtReferencia"), 35, this)),
      m_date(field(QStringLiteral("txtData"), 10, this)),
      m_add(stepButton(QStringLiteral("&Acrescentar"), QStringLiteral("cmdAcrescentar"), this))
{
    setObjectName(QStringLiteral("frmMandatos"));
    setWindowTitle(kTitle);
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    m_onlyMember->setObjectName(QStringLiteral("chkSoAssociado"));
    m_table->setObjectName(QStringLiteral("tblMandatos"));
    const QStringList headers = {QStringLiteral("Nº Empresa"), QStringLiteral("Nome"), QStringLiteral("IBAN"),
                                 QStringLiteral("BIC"), QStringLiteral("Referência"), QStringLiteral("Assinado em"),
                                 QStringLiteral("Cobranças"), QStringLiteral("Estado"), QStringLiteral("Motivo")};
    // The column count comes from the headers, so the cells built in refresh must keep this order.
    m_table->setColumnCount(int(headers.size()));
    m_table->setHorizontalHeaderLabels(headers);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setTabKeyNavigation(false);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    // The filter is parented to the dialog, which owns and deletes it.
    m_table->installEventFilter(new SwallowEnter(this));
    m_iban->setPlaceholderText(QStringLiteral("PT50 ..."));
    m_bic->setPlaceholderText(QStringLiteral("facultativo"));
    m_date->setPlaceholderText(QStringLiteral("DD/MM/AAAA"));
    m_reference->setToolTip(QStringLiteral("Até 35 letras sem acentos, algarismos, espaços e / - ? : ( ) . , ' +"));

    try {
        if (m_socioId.isValid() && !m_socioId.isNull()) {
            // When the id matches no member, m_noTap stays empty, but the checkbox caption is
            // still set, with an empty number and name.
            const QList<Member> found = membersWhere(connection(), QStringLiteral("socio_id"), m_socioId);
            if (!found.isEmpty())
                m_noTap = found.front().noTap;
            m_onlyMember->setText(QStringLiteral("&Só os mandatos do associado Nº %1 (%2)")
                                      .arg(m_noTap, found.isEmpty() ? QString() : found.front().nome));
        }
    } catch (const QuotasError& e) {
        msgBox(e.message(), Buttons::Ok, Icon::Critical, kTitle);
    }
    // The checkbox shows, ticked, only when its caption was set: a valid id whose lookup did not
    // throw. Ticked, it makes refresh list only that member's mandates.
    const bool member = !m_onlyMember->text().isEmpty();
    m_onlyMember->setChecked(member);
    m_onlyMember->setVisible(member);
    // The new mandate's Nº Empresa starts as the member's, so a clerk opening this for a member
    // only types the account.
    m_newNoTap->setText(m_noTap);

    auto* list = new QGroupBox(QStringLiteral("Mandatos"), this);
    list->setObjectName(QStringLiteral("grpMandatos"));
    auto* revokeRow = new QHBoxLayout;
    revokeRow->addStretch(1);
    revokeRow->addWidget(m_revoke);
    auto* listLayout = new QVBoxLayout(list);
    listLayout->addWidget(m_onlyMember);
    listLayout->addWidget(m_table, 1);
    listLayout->addLayout(revokeRow);

    auto* adding = new QGroupBox(QStringLiteral("Novo mandato"), this);
    adding->setObjectName(QStringLiteral("grpNovo"));
    auto* form = new QFormLayout;
    addRow(form, QStringLiteral("&Nº Empresa:"), m_newNoTap);
    addRow(form, QStringLiteral("&IBAN:"), m_iban);
    addRow(form, QStringLiteral("&BIC:"), m_bic);
    addRow(form, QStringLiteral("R&eferência:"), m_reference);
    addRow(form, QStringLiteral("&Data de assinatura:"), m_date);
    auto* addRowButtons = new QHBoxLayout;
    addRowButtons->addStretch(1);
    addRowButtons->addWidget(m_add);
    auto* addLayout = new QVBoxLayout(adding);
    addLayout->addLayout(form);
    addLayout->addLayout(addRowButtons);

    auto* creditor = stepButton(QStringLiteral("&Credor..."), QStringLiteral("cmdCredor"), this);
    creditor->setToolTip(QStringLiteral("O nome, a conta e o identificador de credor do sindicato"));
    auto* close = stepButton(QStringLiteral("&Fechar"), QStringLiteral("cmdFechar"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(creditor);
    bottom->addStretch(1);
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list, 3);
    layout->addWidget(adding);
    layout->addLayout(bottom);
    resize(1000, 600);

    // The order of the work: which mandates, the list and what to do with the
    // chosen one, a new one, then the creditor.
    QWidget* const order[] = {m_onlyMember, m_table, m_revoke, m_newNoTap, m_iban, m_bic, m_reference, m_date, m_add, creditor, close};
    // Each widget is chained to the next, pair by pair, giving the order listed.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    // Enter in the fields of a new mandate adds it; Escape closes.
    m_add->setDefault(true);

    connect(m_onlyMember, &QCheckBox::toggled, this, &FrmMandatos::refresh);
    connect(m_revoke, &QPushButton::clicked, this, &FrmMandatos::revoke);
    connect(m_add, &QPushButton::clicked, this, &FrmMandatos::add);
    connect(creditor, &QPushButton::clicked, this, &FrmMandatos::editCreditor);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // refresh must run before the focus choice, which reads m_mandates.
    refresh();
    // A member without mandates came for a new one.
    if (member && m_mandates.isEmpty())
        m_iban->setFocus();
    else
        m_table->setFocus();
}

Connection& FrmMandatos::connection()
{
    return Data().SqlServer;
}

void FrmMandatos::refresh()
{
    // The reference of the selected row is kept so the same mandate is selected again after the
    // reload; an out-of-range row keeps nothing.
    const QString chosen = m_table->currentRow() >= 0 && m_table->currentRow() < int(m_mandates.size())
                               ? m_mandates[m_table->currentRow()].referencia
                               : QString();
    try {
        // An invalid QVariant asks for every member's mandates.
        m_mandates = listMandates(connection(), m_onlyMember->isChecked() ? m_socioId : QVariant());
    } catch (const QuotasError& e) {
        // After a failed read the table ends empty and Revogar is disabled.
        m_mandates.clear();
        msgBox(e.message(), Buttons::Ok, Icon::Critical, kTitle);
    }
    // The old items go before the row count changes, so no stale cell survives a shorter list.
    m_table->clearContents();
    m_table->setRowCount(int(m_mandates.size()));
    int again = -1;
    for (int row = 0; row < int(m_mandates.size()); ++row) {
        const Mandate& m = m_mandates[row];
        const QStringList cells = {m.noTap,
                                   m.nome,
                                   ibanGroups(m.iban),
                                   m.bic,
                                   m.referencia,
                                   m.dataAssinatura.toString(QStringLiteral("dd/MM/yyyy")),
                                   m.primeiraFeita ? QStringLiteral("primeira feita") : QStringLiteral("nenhuma"),
                                   m.estado,
                                   m.motivo};
        for (int column = 0; column < int(cells.size()); ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setToolTip(cells[column]);
            m_table->setItem(row, column, item);
        }
        // If two rows share the remembered reference, the last one is selected.
        if (m.referencia == chosen)
            again = row;
    }
    m_table->resizeColumnsToContents();
    // With no remembered match, the first row is selected, so revoke always has a current row
    // while the list is not empty.
    if (!m_mandates.isEmpty())
        m_table->selectRow(again >= 0 ? again : 0);
    m_revoke->setEnabled(!m_mandates.isEmpty());
}

// The order is: a Nº Empresa is required, it must match exactly one member, then addMandate
// validates the rest. Any refusal puts the focus back on a field and leaves the typed values for
// correction.
void FrmMandatos::add()
{
    const QString noTap = m_newNoTap->text().trimmed();
    if (noTap.isEmpty()) {
        msgBox(QStringLiteral("Escreva o Nº Empresa do associado que assinou o mandato."), Buttons::Ok, Icon::Exclamation, kTitle);
        m_newNoTap->setFocus();
        return;
    }
    try {
        const QList<Member> members = membersWhere(connection(), QStringLiteral("no_tap"), noTap);
        // Two members sharing one Nº Empresa are refused rather than choosing between them.
        if (members.size() != 1) {
            msgBox(members.isEmpty() ? QStringLiteral("Não há nenhum associado com o Nº Empresa %1.").arg(noTap)
                                     : QStringLiteral("Há %1 associados com o Nº Empresa %2: corrija o registo de associados "
                                                      "antes de lhe acrescentar um mandato.")
                                           .arg(members.size())
                                           .arg(noTap),
                   Buttons::Ok, Icon::Exclamation, kTitle);
            m_newNoTap->setFocus();
            m_newNoTap->selectAll();
            return;
        }
        const QStringList problems = addMandate(connection(), NewMandate{members.front().socio, m_iban->text(), m_bic->text(),
                                                                         m_reference->text(), m_date->text(), QString()});
        if (!problems.isEmpty()) {
            msgBox(QStringLiteral("O mandato não foi acrescentado:\n%1").arg(sentences(problems)), Buttons::Ok, Icon::Exclamation,
                   kTitle);
            // The first field at fault takes the focus.
            const QString& first = problems.front();
            // The first problem's wording picks the field: "IBAN" is checked before "BIC", "data"
            // and "referência". A phrase naming none of them sends the focus to Nº Empresa.
            QLineEdit* at = first.contains(QStringLiteral("IBAN"))         ? m_iban
                            : first.contains(QStringLiteral("BIC"))        ? m_bic
                            : first.contains(QStringLiteral("data"))       ? m_date
                            : first.contains(QStringLiteral("referência")) ? m_reference
                                                                           : m_newNoTap;
            at->setFocus();
            at->selectAll();
            return;
        }
    } catch (const QuotasError& e) {
        msgBox(e.message(), Buttons::Ok, Icon::Critical, kTitle);
        return;
    }
    // The reference is read before the fields are cleared, so the new mandate can be found in the
    // reloaded list.
    const QString added = m_reference->text().trimmed();
    // Nº Empresa is kept, so several mandates for the same member can be typed one after another.
    for (QLineEdit* f : {m_iban, m_bic, m_reference, m_date})
        f->clear();
    refresh();
    // Every matching row is selected in turn, so with a repeated reference the last one stays
    // selected.
    for (int row = 0; row < int(m_mandates.size()); ++row) {
        if (m_mandates[row].referencia == added)
            m_table->selectRow(row);
    }
    m_iban->setFocus();
}

void FrmMandatos::revoke()
{
    const int row = m_table->currentRow();
    if (row < 0 || row >= int(m_mandates.size())) {
        msgBox(QStringLiteral("Escolha na lista o mandato que quer revogar."), Buttons::Ok, Icon::Exclamation, kTitle);
        m_table->setFocus();
        return;
    }
    // A copy, since refresh below replaces m_mandates.
    const Mandate m = m_mandates[row];
    // Only a mandate whose state equals kMandateActive can be revoked; any other state is reported
    // as already revoked.
    if (m.estado != QLatin1String(kMandateActive)) {
        msgBox(QStringLiteral("O mandato \"%1\" já está revogado.").arg(m.referencia), Buttons::Ok, Icon::Information, kTitle);
        return;
    }
    if (msgBox(QStringLiteral("Revogar o mandato \"%1\" do associado Nº %2 (%3)?\n\nDeixa de se cobrar quotas por débito direto "
                              "com este mandato.")
                   .arg(m.referencia, m.noTap, m.nome),
               Buttons::YesNoDefaultNo, Icon::Question, kTitle)
        != Answer::Yes)
        return;
    // A cancelled reason box returns no value and revokes nothing; the suggested reason is
    // prefilled.
    const std::optional<QString> reason = inputBox(QStringLiteral("Motivo da revogação:"), kTitle, QStringLiteral("pedido do associado"));
    if (!reason)
        return;
    try {
        revokeMandate(connection(), m.referencia, *reason);
    } catch (const QuotasError& e) {
        // The error is shown as a warning, and the list is reloaded anyway so it shows the state
        // actually stored.
        msgBox(e.message(), Buttons::Ok, Icon::Exclamation, kTitle);
    }
    refresh();
    m_table->setFocus();
}

void FrmMandatos::editCreditor()
{
    // The creditor dialog runs modally and changes nothing in the list, so no refresh follows.
    FrmCredor dialog(this);
    dialog.exec();
}

}  // namespace quotas
