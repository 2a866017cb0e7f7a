/*
 * Opens the import dialog as one modeless instance kept in shared().frmImportarQuotas and reused
 * on later calls, and the dry-run dialog as a new modal instance each time.
 */
#include "import/entry.h"

#include "common/shared_objects.h"
#include "import/frm_importar_quotas.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>

namespace quotas {

void showImportDialog()
{
    SharedObjects& s = shared();
    if (!s.frmImportarQuotas) {
        QWidget* owner = QApplication::activeWindow();
        auto* dialog = new FrmImportarQuotas(owner);
        // The first time, the dialog is centred on the active window, or on the screen's free area
        // when no window is active.
        const QRect area = owner ? owner->frameGeometry()
                                 : (dialog->screen() ? dialog->screen()->availableGeometry() : QRect());
        if (area.isValid())
            dialog->move(area.center() - dialog->rect().center());
        s.frmImportarQuotas = dialog;
    }
    QWidget* dialog = s.frmImportarQuotas;
    if (dialog->isVisible())
        dialog->raise();  // open already, perhaps behind the host
    else
        dialog->show();
    dialog->activateWindow();
}

void showDryRunDialog()
{
    QPointer<FrmImportarQuotas> dialog = new FrmImportarQuotas(QApplication::activeWindow(), FrmImportarQuotas::Mode::DryRun);
    dialog->exec();
    // The QPointer makes this delete do nothing if the dialog is already gone.
    delete dialog.data();  // closed, it deletes itself later; once is enough
}

}  // namespace quotas
