/*
 * A dialog that picks a year and a month, then either previews that month's summary or writes it
 * as CSV; it stays open for another month until Sair accepts it. Both buttons first go through
 * chosenMonth, which shows a box and refuses while either list has no current item. A QuotasError
 * from the report is shown in a box and not passed on. The CSV file name comes from chooseCsvFile,
 * which is a file chooser by default and can be replaced with another function.
 */
#include "reports/frm_resumo_mes.h"

#include "common/year_month_lists.h"
#include "platform/dialog_layout.h"
#include "platform/errors.h"
#include "platform/message_boxes.h"
#include "reports/entry.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace quotas {

namespace {

const QString kCaption = QStringLiteral("Resumo do Mês");

}  // namespace

frmResumoMes::frmResumoMes(QDate today, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmResumoMes"));
    setWindowTitle(kCaption);
    setModal(true);
    setFixedSize(twips(0, 0, 6705, 3100).size());
    useDialogFont(this);

    (new QLabel(QStringLiteral("Ano:"), this))->setGeometry(twips(300, 180, 1755, 255));
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(twips(300, 480, 1815, 2400));
    (new QLabel(QStringLiteral("Mês:"), this))->setGeometry(twips(2700, 180, 1755, 255));
    List2 = new QListWidget(this);
    List2->setObjectName(QStringLiteral("List2"));
    List2->setGeometry(twips(2700, 480, 1815, 2400));
    auto* mostrar = new QPushButton(QStringLiteral("&Mostrar"), this);
    mostrar->setObjectName(QStringLiteral("Command1"));
    mostrar->setGeometry(twips(4920, 495, 1695, 375));
    mostrar->setDefault(true);
    auto* csv = new QPushButton(QStringLiteral("&CSV..."), this);
    csv->setObjectName(QStringLiteral("Command3"));
    csv->setToolTip(QStringLiteral("Grava o resumo num ficheiro CSV, para uma folha de cálculo"));
    csv->setGeometry(twips(4920, 900, 1695, 375));
    auto* sair = new QPushButton(QStringLiteral("&Sair"), this);
    sair->setObjectName(QStringLiteral("Command2"));
    sair->setGeometry(twips(4920, 1305, 1695, 375));

    fillYearAndMonthLists(List1, List2, today);
    // lastFolder is static, so the folder last written to is offered again by every later dialog
    // in the run. A cancelled chooser leaves it unchanged.
    chooseCsvFile = [this](const QString& suggested) {
        // The treasurer keeps the month's files together, usually in one folder.
        static QString lastFolder = QDir::homePath();
        QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Gravar o resumo do mês"),
                                                    QDir(lastFolder).filePath(suggested),
                                                    QStringLiteral("Ficheiros CSV (*.csv)"));
        if (!path.isEmpty())
            lastFolder = QFileInfo(path).absolutePath();
        return path;
    };
    connect(mostrar, &QPushButton::clicked, this, &frmResumoMes::showSummary);
    connect(csv, &QPushButton::clicked, this, &frmResumoMes::writeCsv);
    // Only Sair closes the dialog; Mostrar and CSV leave it open.
    connect(sair, &QPushButton::clicked, this, &QDialog::accept);
}

std::optional<std::pair<int, int>> frmResumoMes::chosenMonth()
{
    if (!List1->currentItem() || !List2->currentItem()) {
        msgBox(QStringLiteral("Escolha o ano e o mês."), Buttons::Ok, Icon::Exclamation, kCaption);
        return std::nullopt;
    }
    // The year is the item's text read as a number, or 0 if the text is not a number. The month is
    // the row plus one, so row 0 is month 1 and row 11 is month 12.
    return std::pair{List1->currentItem()->text().toInt(), List2->currentRow() + 1};
}

void frmResumoMes::showSummary()
{
    const auto month = chosenMonth();
    if (!month)
        return;
    try {
        showMonthSummary(month->first, month->second);
    } catch (const QuotasError& e) {
        msgBox(e.message(), Buttons::Ok, Icon::Critical, kCaption);
    }
}

void frmResumoMes::writeCsv()
{
    const auto month = chosenMonth();
    if (!month)
        return;
    // The suggested name pads the month to two digits, so month 3 gives resumo-<year>-03.csv.
    const QString path = chooseCsvFile(QStringLiteral("resumo-%1-%2.csv").arg(month->first).arg(month->second, 2, 10, QLatin1Char('0')));
    // An empty path means the chooser was cancelled, and nothing is written.
    if (path.isEmpty())
        return;
    try {
        writeMonthSummaryCsv(month->first, month->second, path);
    } catch (const QuotasError& e) {
        msgBox(e.message(), Buttons::Ok, Icon::Critical, kCaption);
    }
}

}  // namespace quotas
