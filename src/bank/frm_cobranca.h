#pragma once

#include "bank/sepa_collection.h"

#include <QDate>
#include <QDialog>
#include <functional>
#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace quotas {

class Connection;

// "Cobrança por Débito Direto": the month and the collection date are
// chosen, the collection simulated first (every transaction and every
// member left out, with the totals), and only then is its file for the bank
// written and the collection recorded, its listing previewed. Modal; every
// refusal is told in a box and changes nothing.
class FrmCobranca : public QDialog {
    Q_OBJECT
public:
    explicit FrmCobranca(QWidget* parent = nullptr, const QDate& today = QDate::currentDate());

    // Asks where to save the bank's file, given the name it suggests; an
    // empty answer writes nothing. A file chooser unless replaced.
    std::function<QString(const QString& suggested)> chooseOutput;

    // The last plan shown, simulated or recorded.
    const std::optional<CollectionPlan>& shown() const { return m_plan; }

private:
    Connection& connection();
    void simulate();
    void generate();
    void forget();
    void showPlan();

    QDate m_today;
    QSpinBox* m_year;
    QComboBox* m_month;
    QDateEdit* m_date;
    QTableWidget* m_transactions;
    QTableWidget* m_leftOut;
    QLabel* m_state;
    QLabel* m_totals;
    QPushButton* m_simulate;
    QPushButton* m_generate;

    std::optional<CollectionPlan> m_plan;
    bool m_recorded = false;
};

}  // namespace quotas
