#include "bank/entry.h"

#include "bank/frm_extrato_bancario.h"

#include <QApplication>

namespace quotas {

void showBankStatementWindow()
{
    FrmExtratoBancario window(QApplication::activeWindow());
    window.exec();
}

}  // namespace quotas
