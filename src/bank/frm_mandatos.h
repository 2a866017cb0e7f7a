#pragma once

#include "bank/sepa_mandates.h"

#include <QDialog>
#include <QVariant>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace quotas {

class Connection;

// "Credor": the union's name, account and SEPA creditor identifier, as the
// collections name them. "Gravar" checks every value and stores them only
// when all are good; each fault is told in a box. Modal.
class FrmCredor : public QDialog {
    Q_OBJECT
public:
    explicit FrmCredor(QWidget* parent = nullptr);

private:
    void save();

    QLineEdit* m_nome;
    QLineEdit* m_iban;
    QLineEdit* m_bic;
    QLineEdit* m_identificador;
};

// "Mandatos de Débito Direto": the mandates, all of them or only the
// member's the register had chosen; a new one added for a member by his
// staff number (the chosen member's to begin with), the chosen one revoked
// after a question whose default is No, and the creditor edited in its own
// small dialog. Every fault is told in a box and changes nothing. Modal.
class FrmMandatos : public QDialog {
    Q_OBJECT
public:
    // socioId: the member chosen in the register, or nothing for all.
    explicit FrmMandatos(const QVariant& socioId = QVariant(), QWidget* parent = nullptr);

    const QList<Mandate>& listed() const { return m_mandates; }

private:
    Connection& connection();
    void refresh();
    void add();
    void revoke();
    void editCreditor();

    QVariant m_socioId;
    QString m_noTap;
    QCheckBox* m_onlyMember;
    QTableWidget* m_table;
    QPushButton* m_revoke;
    QLineEdit* m_newNoTap;
    QLineEdit* m_iban;
    QLineEdit* m_bic;
    QLineEdit* m_reference;
    QLineEdit* m_date;
    QPushButton* m_add;
    QList<Mandate> m_mandates;
};

}  // namespace quotas
