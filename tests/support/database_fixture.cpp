/*
 * Builds each test's database state. db holds a logged-in TestDatabase, and registry holds its
 * settings file. openBothShapes keeps a bare copy in otherShape, and useShape swaps it in. Around
 * these sit scratch-file helpers, a table dump for before-and-after checks, a pdftotext reader and
 * a trigger-based write failer.
 */
#include "support/database_fixture.h"

#include "import/csv_import_source.h"
#include "platform/components.h"
#include "schema/schema.h"

#include <QProcess>
#include <QRegularExpression>

namespace quotas::test {

void DatabaseFixture::openDatabase()
{
    db = std::make_unique<TestDatabase>();
    db->login();
    registry = db->useAsSettings();
}

void DatabaseFixture::openBothShapes()
{
    // Made before openDatabase, so db gets the default shape and otherShape the bare one, which
    // matches bare = false.
    otherShape = std::make_unique<TestDatabase>(engineUnderTest(), TestDatabase::Shape::Bare);
    openDatabase();
}

void DatabaseFixture::useShape(bool wanted)
{
    // bare records which shape db holds, so a swap happens only on a change; calling
    // useShape(true) twice swaps once.
    if (wanted != bare)
        std::swap(db, otherShape);
    bare = wanted;
    // Emptied and logged in again on every call, because the swapped-in database may hold earlier
    // rows and the settings file must point at it.
    db->clear();
    db->login();
    registry = db->useAsSettings();
}

QStringList DatabaseFixture::everything()
{
    QStringList all;
    for (const QString& table : schemaTables()) {
        // Tables absent from this shape are skipped; each present one adds a "== name" header,
        // then its rows in first-column order.
        if (c().hasTable(table))
            all << QStringLiteral("== ") + table << rows(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table));
    }
    return all;
}

QString DatabaseFixture::writeFile(const QString& name, const QByteArray& bytes)
{
    return writeBytes(db->scratch(name), bytes);
}

QString DatabaseFixture::useImportFile(const QByteArray& bytes)
{
    const QString path = writeFile(QStringLiteral("lista.csv"), bytes);
    registerComponent(QStringLiteral("Dorvanta.General"), [path] { return std::make_unique<CsvImportSource>(CsvImportSource::fixedFile(path)); });
    return path;
}

QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished();
    // Only spaces and tabs are squeezed, so line breaks and form feeds survive.
    return QString::fromUtf8(p.readAllStandardOutput()).replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
}

void failWrites(Connection& c, const QString& event, const QString& table, const QString& condition, const QString& name)
{
    const bool lite = c.engine() == Engine::SQLite;
    const QString trigger = name + u'_' + table;
    // PostgreSQL's DROP TRIGGER needs ON table. Dropping first lets a second call replace the
    // trigger, and an empty condition stops right after, leaving none.
    c.execute(QStringLiteral("DROP TRIGGER IF EXISTS ") + trigger + (lite ? QString() : QStringLiteral(" ON ") + table));
    if (condition.isEmpty())
        return;
    if (lite) {
        c.execute(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 WHEN %4 BEGIN SELECT RAISE(ABORT, 'falha simulada'); END").arg(trigger, event, table, condition));
        return;
    }
    c.execute(QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger AS $$ BEGIN IF %2 THEN RAISE EXCEPTION 'falha simulada'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql").arg(trigger, condition));
    c.execute(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %1()").arg(trigger, event, table));
}

}  // namespace quotas::test
