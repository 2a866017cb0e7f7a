/*
 * Opens each bank window modally over the application's active window. Each window is a local
 * object, so it is destroyed when it closes and the next call builds a fresh one.
 */
#include "bank/entry.h"

#include "bank/frm_cobranca.h"
#include "bank/frm_extrato_bancario.h"
#include "bank/frm_mandatos.h"

#include <QApplication>

namespace quotas {

void showBankStatementWindow()
{
    FrmExtratoBancario window(QApplication::activeWindow());
    window.exec();
}

void showMandatesWindow(const QVariant& socioId)
{
    FrmMandatos window(socioId, QApplication::activeWindow());
    window.exec();
}

void showCollectionWindow()
{
    FrmCobranca window(QApplication::activeWindow());
    window.exec();
}

}  // namespace quotas
