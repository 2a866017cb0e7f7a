#include "generation/entry.h"

#include "common/shared_objects.h"
#include "generation/anular_geracao.h"
#include "generation/frm_anular_geracao.h"
#include "generation/frm_gerar_quotas.h"
#include "platform/errors.h"

namespace quotas {

void showGenerationDialog()
{
    SharedObjects& objects = shared();
    if (!objects.frmGerarQuotas)
        objects.frmGerarQuotas = new frmGerarQuotas();
    auto* dialog = static_cast<frmGerarQuotas*>(objects.frmGerarQuotas.data());
    dialog->load(QDate::currentDate());
    dialog->exec();
    // Closed by either button: unloaded, so the next showing starts afresh.
    delete dialog;
}

void showUndoDialog()
{
    frmAnularGeracao dialog;
    // What is taken back is mostly the month just generated, and the month
    // being worked on is the one whose dues must not go by mistake.
    try {
        dialog.chooseMonth(lastGeneratedMonth(Data().SqlServer));
    } catch (const QuotasError&) {
        // The plan will tell what the database refuses.
    }
    dialog.exec();
}

}  // namespace quotas
