#pragma once

#include <QVariant>

namespace quotas {

// "Importar Extrato Bancário": modal, a fresh window every time.
void showBankStatementWindow();

// "Mandatos de Débito Direto", on member socioId's mandates when given, else
// on all: modal, a fresh window every time.
void showMandatesWindow(const QVariant& socioId);

}  // namespace quotas
