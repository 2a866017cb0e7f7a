#pragma once

namespace quotas {

// "Importar Extrato Bancário": modal, a fresh window every time.
void showBankStatementWindow();

}  // namespace quotas
