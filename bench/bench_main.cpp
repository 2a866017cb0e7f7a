// quotas-bench [--engine sqlite|postgresql|both] [--members 2000,20000]
//              [--shape schema|bare|bare-init-db] [--history MONTHS] [--json] [NAME...]
// PostgreSQL runs use the server named by QUOTAS_TEST_PG_HOST, _PORT, _USER
// and _PASSWORD (scripts/bench.sh starts one with durable settings). With
// --json every figure is one JSON object on a line of its own, so that runs
// of different commits can be compared by a script.

#include "bench/benchmark.h"
#include "common/shared_objects.h"
#include "platform/errors.h"
#include "schema/demo_data.h"
#include "schema/schema.h"
#include "support/recording_progress.h"
#include "support/scripted_boxes.h"
#include "support/test_database.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <map>

namespace quotas::bench {

namespace {

// A function-local static, so that the registered constants of the other files find the map
// already built, whatever order they are initialized in before main. std::map keeps the names
// sorted, and that is the order used when no name is given.
std::map<QString, Benchmark>& benchmarks()
{
    static std::map<QString, Benchmark> all;
    return all;
}

// Flushes each line so that figures appear as runs finish, also when stdout is a pipe.
void print(const QString& line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QString engineName(Engine e)
{
    return e == Engine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgresql");
}

// Column widths match the header printed in main, and a negative width left-aligns. A bound of
// zero or less, or no peak, prints as a dash. The ratio is run over bound, so 2.5 s against 0.5 s
// gives 5.0. The peak is shown in MiB.
QString asText(const Figure& f, Engine e, int members)
{
    const auto orDash = [](bool known, double value, int decimals) {
        return known ? QString::number(value, 'f', decimals) : QStringLiteral("-");
    };
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
        .arg(f.what, -14)
        .arg(engineName(e), -11)
        .arg(members, 8)
        .arg(f.seconds, 9, 'f', 3)
        .arg(orDash(f.lowerBound > 0, f.lowerBound, 3), 10)
        .arg(orDash(f.lowerBound > 0, f.seconds / f.lowerBound, 1), 7)
        .arg(orDash(f.peakBytes > 0, double(f.peakBytes) / (1024 * 1024), 1), 9);
}

QString asJson(const Figure& f, Engine e, int members)
{
    // The name is trimmed because sub-figures carry a leading space to indent them in the table.
    QJsonObject o{{QStringLiteral("name"), f.what.trimmed()},
                  {QStringLiteral("engine"), engineName(e)},
                  {QStringLiteral("members"), members},
                  {QStringLiteral("seconds"), f.seconds}};
    // Unknown values become JSON null rather than zero, so a script can tell them apart.
    o.insert(QStringLiteral("bound_seconds"), f.lowerBound > 0 ? QJsonValue(f.lowerBound) : QJsonValue());
    o.insert(QStringLiteral("ratio"), f.lowerBound > 0 ? QJsonValue(f.seconds / f.lowerBound) : QJsonValue());
    o.insert(QStringLiteral("peak_rss_bytes"), f.peakBytes > 0 ? QJsonValue(f.peakBytes) : QJsonValue());
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Months of union dues before 2003 for every member, as years of use leave
// them: the runs must not slow down with the size of the history.
void addHistory(Connection& c, int months)
{
    if (months <= 0)
        return;
    // Row n of the recursive series goes back n months from December 2002: n = 0 is 12/2002, n =
    // 11 is 1/2002 and n = 12 is 12/2001. Every row is fully paid and has no quota_no.
    c.execute(QStringLiteral("WITH RECURSIVE h(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM h WHERE n + 1 < ?) "
                             "INSERT INTO tbQuotas_Movimentos (socio_id, ano, mes, tipo, ref, quota_no, rend1, rend2, quota, pago) "
                             "SELECT s.socio_id, 2002 - h.n / 12, 12 - h.n % 12, 1, 'Sindicato', NULL, 1000, 0, 15, 15 "
                             "FROM tbSocios s, h"),
              {months});
}

std::unique_ptr<test::TestDatabase> demoDatabase(Engine engine, int members, Shape shape, int historyMonths)
{
    // Both bare shapes start without keys or indexes; only schema starts indexed.
    auto db = std::make_unique<test::TestDatabase>(
        engine, shape == Shape::Schema ? test::TestDatabase::Shape::Indexed : test::TestDatabase::Shape::Bare);
    addDemoMembers(db->connection(), members);
    db->numberMembers();
    addHistory(db->connection(), historyMonths);
    // Schema and indexes come after members and history, so init-db's work meets a filled
    // database.
    if (shape == Shape::BareThenInitDb) {
        // What init-db does: the module's missing tables, then the indexes.
        createSchema(db->connection());
        addIndexes(db->connection());
    }
    return db;
}

}  // namespace

// A second registration under the same name replaces the first. The true return lets each file
// hold the call in a namespace-scope constant.
bool registerBenchmark(const QString& name, Benchmark benchmark)
{
    benchmarks()[name] = std::move(benchmark);
    return true;
}

}  // namespace quotas::bench

int main(int argc, char** argv)
{
    using namespace quotas;
    // Without a platform already set, Qt uses offscreen, so the runs start on a machine without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("engine"), QStringLiteral("sqlite, postgresql or both."), QStringLiteral("ENGINE"),
                      QStringLiteral("both")});
    parser.addOption({QStringLiteral("members"), QStringLiteral("Comma-separated member counts."), QStringLiteral("N,N"),
                      QStringLiteral("2000,20000")});
    parser.addOption({QStringLiteral("shape"),
                      QStringLiteral("schema (as init-db makes it), bare (no key, no index) or bare-init-db (bare, then "
                                     "init-db's indexes)."),
                      QStringLiteral("SHAPE"), QStringLiteral("schema")});
    parser.addOption({QStringLiteral("history"), QStringLiteral("Months of union dues each member has before 2003."),
                      QStringLiteral("MONTHS"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("json"), QStringLiteral("One JSON object per figure instead of the table.")});
    parser.addPositionalArgument(QStringLiteral("name"), QStringLiteral("Benchmarks to run (all by default)."));
    parser.process(app);

    QList<Engine> engines;
    const QString engine = parser.value(QStringLiteral("engine"));
    // Any value but postgresql adds SQLite and any value but sqlite adds PostgreSQL, so both, and
    // any unknown word, runs both engines.
    if (engine != QStringLiteral("postgresql"))
        engines << Engine::SQLite;
    if (engine != QStringLiteral("sqlite"))
        engines << Engine::PostgreSQL;
    QList<int> counts;
    // Empty parts are skipped, and a part that is not a number counts as 0 members.
    for (const QString& n : parser.value(QStringLiteral("members")).split(u',', Qt::SkipEmptyParts))
        counts << n.toInt();
    const QString shapeName = parser.value(QStringLiteral("shape"));
    // An unknown name falls through to Schema, so the check below tells it apart from a real
    // schema by the text.
    const bench::Shape shape = shapeName == QStringLiteral("bare")           ? bench::Shape::Bare
                               : shapeName == QStringLiteral("bare-init-db") ? bench::Shape::BareThenInitDb
                                                                             : bench::Shape::Schema;
    if (shape == bench::Shape::Schema && shapeName != QStringLiteral("schema")) {
        std::fprintf(stderr, "unknown shape %s\n", qPrintable(shapeName));
        return 2;
    }
    // A non-numeric value reads as 0, which adds no history.
    const int history = parser.value(QStringLiteral("history")).toInt();
    QStringList names = parser.positionalArguments();
    if (names.isEmpty()) {
        for (const auto& [name, unused] : bench::benchmarks())
            names << name;
    }

    test::ScriptedBoxes boxes;  // runs talk to nobody
    test::RecordingProgress::install();
    const bool json = parser.isSet(QStringLiteral("json"));
    if (!json)
        bench::print(QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                         .arg(QStringLiteral("benchmark"), -14)
                         .arg(QStringLiteral("engine"), -11)
                         .arg(QStringLiteral("members"), 8)
                         .arg(QStringLiteral("run (s)"), 9)
                         .arg(QStringLiteral("bound (s)"), 10)
                         .arg(QStringLiteral("ratio"), 7)
                         .arg(QStringLiteral("peak (MB)"), 9));
    // The status is 2 for an unknown name and 1 for a failed run; whichever of these happens last
    // is the exit status.
    int status = 0;
    for (const QString& name : names) {
        const auto found = bench::benchmarks().find(name);
        if (found == bench::benchmarks().end()) {
            std::fprintf(stderr, "unknown benchmark %s\n", qPrintable(name));
            status = 2;
            continue;
        }
        for (const Engine e : engines) {
            for (const int n : counts) {
                // The context holds a factory rather than a database, so one benchmark can make
                // several fresh ones, as generation and maintenance do.
                bench::Context context{e, n, [e, n, shape, history] { return bench::demoDatabase(e, n, shape, history); }};
                try {
                    for (const bench::Figure& f : found->second(context))
                        bench::print(json ? bench::asJson(f, e, n) : bench::asText(f, e, n));
                } catch (const QuotasError& error) {
                    std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(error.message()));
                    status = 1;
                }
                // Runs after each engine and count, failed or not.
                releaseShared();
            }
        }
    }
    return status;
}
