/*
 * Each public method of General forwards to one entry function of a window or report module, and
 * any shared state comes through Data(), which creates the data environment on first use. Registo
 * opens a recordset on StrWhere and hands it to the record window on its first row. Destroying a
 * General drops only the shared progress display.
 */
#include "general/general.h"

#include "bank/entry.h"
#include "common/shared_objects.h"
#include "generation/entry.h"
#include "import/entry.h"
#include "maintenance/entry.h"
#include "platform/recordset.h"
#include "record/entry.h"
#include "reports/entry.h"
#include "settings/login.h"

#include <memory>

namespace quotas {

General::General(QObject* parent) : QObject(parent) {}

General::~General()
{
    // Windows, connections and the data environment stay in this thread's shared objects for the
    // next General.
    shared().progress.reset();
}

void General::CallManutencaoDados()
{
    showMaintenanceDialog();
}

void General::ListagemDividas()
{
    showDebtListing();
}

void General::CartasDividas()
{
    showDebtLetters();
}

void General::ImportarQuotas()
{
    showImportDialog();
}

void General::GerarQuotas()
{
    showGenerationDialog();
}

bool General::Login(const QVariant&, const QVariant&, const QVariant&)
{
    DataEnvironment& data = Data();
    // The arguments are ignored; only the result's ok flag is returned, for both connections of
    // the data environment.
    return login(data.SqlServer, data.SqlServer_Prints).ok;
}

void General::Registo(QObject*, const QVariant& Pkey, const QString&, const QString& StrWhere, QObject* Caller)
{
    // An empty Pkey returns before any query runs.
    if (!Pkey.isValid() || Pkey.isNull())
        return;
    auto rs = std::make_shared<Recordset>();
    rs->open(StrWhere, Data().SqlServer, Cursor::Dynamic, Lock::Optimistic);
    // With no rows the method returns without showing a window.
    if (rs->eof())
        return;
    // The record window receives the recordset on its first row.
    rs->moveFirst();
    showRecordWindow(*this, rs, Pkey, Caller);
}

void General::ExtratoQuotas(const QVariant& socio)
{
    if (!socio.isValid() || socio.isNull())
        return;
    StatementRequest request;
    request.socioId = socio;
    showMemberStatement(request);
}

void General::ResumoMes()
{
    showMonthSummaryDialog();
}

void General::SimularImportacao()
{
    showDryRunDialog();
}

void General::AnularGeracao()
{
    showUndoDialog();
}

void General::ImportarExtratoBancario()
{
    showBankStatementWindow();
}

void General::Mandatos(const QVariant& socio)
{
    showMandatesWindow(socio);
}

void General::CobrancaDebitoDireto()
{
    showCollectionWindow();
}

}  // namespace quotas
