#pragma once

#include <QDate>
#include <QDialog>
#include <functional>
#include <optional>
#include <utility>

class QListWidget;

namespace quotas {

// Chooses the year and month of the month's summary, with the lists of the
// generation dialog; "Mostrar" previews the summary (which prints it, or to a
// PDF file) and "CSV" writes it for a spreadsheet; the dialog stays open for
// another month.
class frmResumoMes : public QDialog {
    Q_OBJECT
public:
    explicit frmResumoMes(QDate today = QDate::currentDate(), QWidget* parent = nullptr);

    QListWidget* List1;  // years
    QListWidget* List2;  // months

    // Asks where to write the CSV file, given the name it suggests; an empty
    // answer writes nothing. A file chooser unless replaced.
    std::function<QString(const QString& suggested)> chooseCsvFile;

private:
    // The chosen month, or nothing (told in a box) while none is chosen.
    std::optional<std::pair<int, int>> chosenMonth();
    void showSummary();
    void writeCsv();
};

}  // namespace quotas
