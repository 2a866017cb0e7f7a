#pragma once

#include <QVariant>

namespace quotas {

// "Importar Extrato Bancário": modal, a fresh window every time.
void showBankStatementWindow();

// "Mandatos de Débito Direto", on member socioId's mandates when given, else
// on all: modal, a fresh window every time.
void showMandatesWindow(const QVariant& socioId);

// "Cobrança por Débito Direto": modal, a fresh window every time.
void showCollectionWindow();

}  // namespace quotas
