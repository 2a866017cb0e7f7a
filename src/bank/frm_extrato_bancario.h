#pragma once

#include "bank/reconciliation.h"

#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace quotas {

class Connection;

// "Importar Extrato Bancário": a statement is chosen, read and simulated
// first, its verdicts shown line by line; "Aplicar" settles it for real and
// previews the listing, which can also be saved as PDF or CSV. Below, the
// credits no member claimed, from every statement read: a clerk gives one to
// a member by his staff number, which settles his dues and links the account
// it came from to him. Modal; every failure is told in a box and changes
// nothing.
class FrmExtratoBancario : public QDialog {
    Q_OBJECT
public:
    explicit FrmExtratoBancario(QWidget* parent = nullptr);

    // Asks for the statement to read; an empty answer reads nothing. A file
    // chooser unless replaced.
    std::function<QString()> chooseStatement;
    // Asks where to save the listing, given the name it suggests and the
    // kind of file ("PDF" or "CSV"); an empty answer saves nothing.
    std::function<QString(const QString& suggested, const QString& kind)> chooseOutput;

    // The last reconciliation shown: the dry run, then the real one.
    const std::optional<Reconciliation>& shown() const { return m_shown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Connection& connection();
    void readAndSimulate();
    void apply();
    void preview();
    void save(const QString& kind);
    void showVerdicts();
    void refreshPending();
    void assign();

    QLineEdit* m_file;
    QLabel* m_source;
    QTableWidget* m_verdicts;
    QLabel* m_totals;
    QPushButton* m_choose;
    QPushButton* m_apply;
    QPushButton* m_preview;
    QPushButton* m_pdf;
    QPushButton* m_csv;
    QTableWidget* m_pending;
    QLineEdit* m_noTap;
    QPushButton* m_assign;

    Statement m_statement;
    QString m_path;
    std::optional<Reconciliation> m_shown;
    QList<PendingEntry> m_pendingEntries;
};

}  // namespace quotas
