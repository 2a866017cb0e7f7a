/*
 * Shows a preview of, or writes to PDF, the non-imported rows listing, from one shared report
 * built by rejectsListingLayout; each call holds a ClosesResultSet on Extras meanwhile.
 */
#include "import/rejects_listing.h"

#include "common/shared_objects.h"
#include "import/prt_extra.h"
#include "reports/report.h"

namespace quotas {

namespace {

Report& rejectsListing()
{
    return heldReport(shared().prtExtra, rejectsListingLayout);
}

}  // namespace

void showRejectsListing()
{
    ClosesResultSet closing(Data().Extras);
    rejectsListing().showPreview();
}

void writeRejectsListingPdf(const QString& path)
{
    ClosesResultSet closing(Data().Extras);
    rejectsListing().writePdf(path);
}

}  // namespace quotas
