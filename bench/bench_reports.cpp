// The debt listing and the debt letters for N accounts, about half of them in
// debt: the wait from the menu's call until the preview's first page is
// painted, and the pages written to PDF, beside the bound of merely reading
// their rows.

#include "bench/benchmark.h"
#include "common/shared_objects.h"
#include "reports/entry.h"
#include "support/test_database.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>

namespace quotas::bench {

namespace {

// One account per demo member, built in one statement: every even member has
// paid everything, every odd one owes between 2.50 and 125.00.
void addAccounts(Connection& c)
{
    c.execute(QStringLiteral("INSERT INTO tbQuotas_Socios (socio_id, total_quotas, total_pago) "
                             "SELECT socio_id, 150 + (socio_id % 50) * 2.5, "
                             "CASE WHEN socio_id % 2 = 0 THEN 150 + (socio_id % 50) * 2.5 ELSE 150 - 2.5 END "
                             "FROM tbSocios"));
}

// Seconds from the call until the preview is up with its first page painted;
// the preview is closed then.
double untilFirstPage(const std::function<void()>& show)
{
    QElapsedTimer clock;
    double seconds = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* preview = QApplication::activeModalWidget();
        if (!preview || !preview->isVisible() || seconds > 0)
            return;
        preview->repaint();
        seconds = double(clock.nsecsElapsed()) / 1e9;
        preview->close();
    });
    watch.start(1);
    clock.start();
    show();
    return seconds;
}

[[maybe_unused]] const bool registered = registerBenchmark(QStringLiteral("reports"), [](Context& c) {
    auto db = c.freshDatabase();
    addAccounts(db->connection());
    db->login();
    const QString pdf = db->scratch(QStringLiteral("report.pdf"));

    // The bound: the rows of Dividas read once, with nothing laid out.
    const double read = timed([&] {
        Data().Dividas.execute();
        Data().Dividas.recordset().close();
    });
    const double listingPreview = untilFirstPage(showDebtListing);
    const double lettersPreview = untilFirstPage(showDebtLetters);
    const double listing = timed([&] { writeDebtListingPdf(pdf); });
    const double letters = timed([&] { writeDebtLettersPdf(pdf); });
    QFile::remove(pdf);
    return QList<Figure>{{QStringLiteral("listing-preview"), listingPreview, read},
                         {QStringLiteral("letters-preview"), lettersPreview, read},
                         {QStringLiteral("listing-pdf"), listing, read},
                         {QStringLiteral("letters-pdf"), letters, read}};
});

}  // namespace

}  // namespace quotas::bench
