// What SQLite itself costs for the writes of a run that gives each member or
// line a savepoint of its own, in groups committed every tenth of a second:
// the same statements as generation and the import, written straight against
// SQLite's interface on the demo database, with no reads to decide, no
// decisions and no Qt. A run cannot be cheaper than its floor.

#include "bench/benchmark.h"
#include "support/test_database.h"

#include "platform/errors.h"
#include "platform/transaction.h"

#include <QElapsedTimer>
#include <sqlite3.h>

namespace quotas::bench {

namespace {

// Owns one SQLite handle opened straight on the file and every statement prepared on it; the
// commit group's state is shared by inGroup and endGroup, so a run's writes must end with endGroup
// or the last group stays uncommitted.
class RawFile {
public:
    explicit RawFile(const QString& path)
    {
        if (sqlite3_open(path.toUtf8().constData(), &m_db) != SQLITE_OK)
            throw QuotasError(QStringLiteral("floor: cannot open %1").arg(path));
        // A statement meeting a lock held by another connection on the same file waits up to five
        // seconds before it fails as busy.
        sqlite3_busy_timeout(m_db, 5000);
        // In WAL mode with synchronous=NORMAL a commit does not sync the disk each time, so the
        // floor measures SQLite's work rather than the disk's flushes.
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=NORMAL");
        // The savepoint pair is prepared once and stepped for every member; it always runs inside
        // the group's BEGIN IMMEDIATE, so RELEASE folds the member's writes into the group instead
        // of committing them.
        m_savepoint = prepare("SAVEPOINT one");
        m_release = prepare("RELEASE one");
    }
    ~RawFile()
    {
        // Every prepared statement is finalized before closing, since sqlite3_close refuses to
        // close a handle that still has unfinalized statements.
        for (sqlite3_stmt* s : m_statements)
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    // sqlite3_exec runs every statement in the text in turn, which the counter reset relies on to
    // run its DELETE and INSERT in one call.
    void exec(const char* sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail();
    }
    // Each statement goes into m_statements, so the destructor finalizes it; callers never
    // finalize their own.
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr) != SQLITE_OK)
            fail();
        m_statements.push_back(s);
        return s;
    }
    // Runs a statement to its end; the first column of its first row.
    sqlite3_int64 step(sqlite3_stmt* s)
    {
        // Returns 0 when the statement yields no row; later rows are stepped through but ignored.
        sqlite3_int64 first = 0;
        bool row = false;
        for (int rc; (rc = sqlite3_step(s)) != SQLITE_DONE;) {
            if (rc != SQLITE_ROW)
                fail();
            if (!row)
                first = sqlite3_column_int64(s, 0);
            row = true;
        }
        // Reset lets the same statement be stepped again; its bindings survive the reset, so a
        // caller rebinds only what changes.
        sqlite3_reset(s);
        return first;
    }

    // Around one member's or line's writes: his savepoint, in a group begun
    // when none is open and committed once it is a tenth of a second old.
    template <typename F>
    void inGroup(F&& writes)
    {
        // BEGIN IMMEDIATE takes the write lock as the group opens instead of at its first write.
        if (!m_group) {
            exec("BEGIN IMMEDIATE");
            m_group = true;
            m_since.start();
        }
        step(m_savepoint);
        writes();
        step(m_release);
        // The age is checked only after a whole member's writes, so a group never ends in the
        // middle of one member.
        if (m_since.elapsed() >= CommitGroups::kEveryMs)
            endGroup();
    }
    // Does nothing when no group is open; called after each loop to commit the last, partial group
    // inside the timing.
    void endGroup()
    {
        if (m_group)
            exec("COMMIT");
        m_group = false;
    }

private:
    [[noreturn]] void fail() { throw QuotasError(QStringLiteral("floor: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_db)))); }

    sqlite3* m_db = nullptr;
    std::vector<sqlite3_stmt*> m_statements;
    sqlite3_stmt* m_savepoint = nullptr;
    sqlite3_stmt* m_release = nullptr;
    bool m_group = false;
    QElapsedTimer m_since;
};

[[maybe_unused]] const bool registered = registerBenchmark(QStringLiteral("sqlite-floor"), [](Context& c) {
    // The raw interface only reaches a SQLite file, so other engines contribute no figures.
    if (c.engine != Engine::SQLite)
        return QList<Figure>{};
    auto db = c.freshDatabase();
    // A second connection on the same file as the test database.
    RawFile file(db->dataSource());
    // The counter table is reduced to one row holding 0, so the first member's numbers are 1 and
    // 2.
    file.exec("DELETE FROM tbcontadores; INSERT INTO tbcontadores (quotas) VALUES (0)");
    std::vector<sqlite3_int64> members;
    // The member list is read before any timing starts.
    for (sqlite3_stmt* s = file.prepare("SELECT socio_id FROM tbSocios ORDER BY socio_id"); sqlite3_step(s) == SQLITE_ROW;)
        members.push_back(sqlite3_column_int64(s, 0));

    // Generation: the counter, both dues and their record, a new account.
    sqlite3_stmt* counter = file.prepare("UPDATE tbcontadores SET quotas = COALESCE(quotas, 0) + 2 WHERE rowid = "
                                         "(SELECT rowid FROM tbcontadores ORDER BY rowid LIMIT 1) RETURNING quotas");
    sqlite3_stmt* dues = file.prepare(
        "INSERT INTO tbQuotas_Movimentos (data, ano, mes, socio_id, ref, rend1, rend2, quota, pago, tipo, quota_no) "
        "VALUES ('2004-03-01', 2004, 3, ?1, 'Sindicato', 1000.0, 0.0, 15.0, 0, 1, ?2), "
        "('2004-03-01', 2004, 3, ?1, 'Seguro', 1000.0, 0.0, 15.0, 0, 2, ?3)");
    sqlite3_stmt* recorded = file.prepare(
        "INSERT INTO tbQuotas_Geradas (socio_id, ano, mes, tipo, quota_no, rend1, rend2, quota) VALUES "
        "(?1, 2004, 3, 1, ?2, 1000.0, 0.0, 15.0), (?1, 2004, 3, 2, ?3, 1000.0, 0.0, 15.0)");
    sqlite3_stmt* account = file.prepare(
        "INSERT INTO tbQuotas_Socios (socio_id, ult_ano, ult_mes, ult_rend1, ult_rend2, ult_quota_sindicato, "
        "ult_quota_seguro, total_quotas, total_pago) VALUES (?1, 2004, 3, 1000.0, 0, 15, 15, 30, 0)");
    const Figure generation = measured(QStringLiteral("gen-floor"), [&] {
        for (const sqlite3_int64 member : members) {
            file.inGroup([&] {
                // The counter rises by 2 per member and returns its new value: the first member
                // gets 2, the second 4.
                const sqlite3_int64 number = file.step(counter);
                for (sqlite3_stmt* s : {dues, recorded}) {
                    sqlite3_bind_int64(s, 1, member);
                    // The union due takes number - 1 and the insurance due takes number: the first
                    // member gets 1 and 2, the second 3 and 4.
                    sqlite3_bind_int64(s, 2, number - 1);
                    sqlite3_bind_int64(s, 3, number);
                    file.step(s);
                }
                // Only ?1 varies; the account's other values are written into the statement.
                sqlite3_bind_int64(account, 1, member);
                file.step(account);
            });
        }
        file.endGroup();
    });

    // Import: the due and the account, each checked against what was read
    // and read back by its key.
    std::vector<std::pair<sqlite3_int64, sqlite3_int64>> lines;  // quota_id, squota_id
    // One line per union due with its account's key; a member with two account rows gives two
    // lines.
    for (sqlite3_stmt* s = file.prepare("SELECT m.quota_id, a.squota_id FROM tbQuotas_Movimentos m JOIN tbQuotas_Socios a "
                                        "ON a.socio_id = m.socio_id WHERE m.tipo = 1 ORDER BY m.quota_id");
         sqlite3_step(s) == SQLITE_ROW;)
        lines.emplace_back(sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1));
    // The due changes only while it still holds the values generation wrote; step does not look at
    // how many rows changed.
    sqlite3_stmt* due = file.prepare("UPDATE tbQuotas_Movimentos SET rend1 = 1000.0, rend2 = 0.0, pago = 14.5, quota = 14.5 "
                                     "WHERE quota_id = ?1 AND rend1 IS 1000.0 AND rend2 IS 0.0 AND pago IS 0 AND quota IS 15.0");
    // The read-backs' rows are stepped and discarded, so only their cost is counted.
    sqlite3_stmt* dueBack = file.prepare("SELECT rend1, rend2, pago, quota FROM tbQuotas_Movimentos WHERE quota_id = ?1");
    // Totals stored as text with a decimal comma are read as numbers ("180,5" becomes 180.5);
    // total_quotas falls by 0.5 and total_pago rises by 14.5, each rounded to cents: 30 and 0
    // become 29.5 and 14.5.
    sqlite3_stmt* totals = file.prepare(
        "UPDATE tbQuotas_Socios SET ult_rend1 = 1000.0, ult_rend2 = 0.0, ult_quota_sindicato = 14.5, "
        "ult_perc_sindicato = 0.0145, ult_ano = 2004, ult_mes = 3, total_quotas = ROUND(COALESCE(CASE WHEN "
        "typeof(total_quotas) = 'text' THEN CAST(REPLACE(TRIM(total_quotas), ',', '.') AS REAL) ELSE total_quotas END, "
        "0) - 0.5, 2), total_pago = ROUND(COALESCE(CASE WHEN typeof(total_pago) = 'text' THEN "
        "CAST(REPLACE(TRIM(total_pago), ',', '.') AS REAL) ELSE total_pago END, 0) + 14.5, 2) WHERE squota_id = ?1 "
        "AND ult_rend1 IS 1000.0 AND ult_rend2 IS 0 AND ult_quota_sindicato IS 15 AND ult_ano IS 2004 AND ult_mes IS 3");
    sqlite3_stmt* totalsBack = file.prepare(
        "SELECT squota_id, ult_rend1, ult_rend2, ult_quota_sindicato, ult_perc_sindicato, ult_ano, ult_mes, "
        "total_quotas, total_pago FROM tbQuotas_Socios WHERE squota_id = ?1");
    const Figure import = measured(QStringLiteral("import-floor"), [&] {
        for (const auto& [quotaId, squotaId] : lines) {
            file.inGroup([&] {
                // Both keys are bound before the four steps, each statement keeping its binding
                // across the reset inside step.
                for (sqlite3_stmt* s : {due, dueBack})
                    sqlite3_bind_int64(s, 1, quotaId);
                for (sqlite3_stmt* s : {totals, totalsBack})
                    sqlite3_bind_int64(s, 1, squotaId);
                file.step(due);
                file.step(dueBack);
                file.step(totals);
                file.step(totalsBack);
            });
        }
        file.endGroup();
    });
    return QList<Figure>{generation, import};
});

}  // namespace

}  // namespace quotas::bench
