#include "generation/processar_quotas.h"

#include "common/shared_objects.h"
#include "generation/dues_account.h"
#include "generation/dues_counter.h"
#include "generation/due_rules.h"
#include "generation/lancar_quota.h"
#include "generation/month_sets.h"
#include "generation/pipelined_charges.h"
#include "platform/components.h"
#include "platform/connection.h"
#include "platform/errors.h"
#include "platform/late_binding.h"
#include "platform/pipeline.h"
#include "platform/recordset.h"
#include "platform/sqlite_statement.h"
#include "platform/statement_rows.h"
#include "platform/transaction.h"
#include "schema/schema.h"

namespace quotas {

namespace {

// On SQLite, while another connection writes, at most one full read of the
// sets per this many members; the members in between are read by
// themselves, under the writer lock.
constexpr int kRefreshEvery = 32;

// A read of tbSocios brings at least this many members, and an eighth of
// them when there are more: a table without an index is read whole for each
// chunk, at most eight times per run, while the memory held stays a chunk.
constexpr int kSmallestChunk = 10000;
constexpr int kChunks = 8;

// Whether tbQuotas_Socios gives a new account rates of its own by a
// default: such an account must be read back before its dues are decided.
bool ratesHaveDefaults(Connection& connection)
{
    const QString sql =
        connection.engine() == Engine::SQLite
            ? QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('tbQuotas_Socios') WHERE lower(name) IN "
                             "('ult_perc_sindicato', 'ult_perc_seguro') AND dflt_value IS NOT NULL")
            : QStringLiteral("SELECT COUNT(*) FROM pg_attrdef d JOIN pg_attribute a ON a.attrelid = d.adrelid AND a.attnum = "
                             "d.adnum WHERE d.adrelid = 'tbquotas_socios'::regclass AND a.attname IN ('ult_perc_sindicato', "
                             "'ult_perc_seguro')");
    return connection.scalar(sql).toInt() > 0;
}

// Closes the progress display however the run ends.
class ProgressGuard {
public:
    explicit ProgressGuard(QObject* progress) : m_progress(progress) {}
    ~ProgressGuard()
    {
        try {
            callByName(m_progress, "terminar");
        } catch (...) {
            // The run's own outcome or failure is what the user must see.
        }
    }
    ProgressGuard(const ProgressGuard&) = delete;
    ProgressGuard& operator=(const ProgressGuard&) = delete;

private:
    QObject* m_progress;
};

// A member's dues as decided from the run's sets, before anything is written.
struct Decision {
    bool usable = false;  // false: the sets cannot say; he is read by himself
    DuesAccount account;
    QList<PostingContext::Due> dues;
    GenerationOutcome outcome;  // what he adds to the run's once written

    bool writes() const { return account.isNew() || !dues.isEmpty(); }
};

class Run {
public:
    Run(Connection& connection, int ano, int mes, QDate today, std::optional<qint64> only, DuesCounter& counter,
        CommitGroups& groups)
        : m_connection(connection), m_engine(connection.engine()), m_ano(ano), m_mes(mes), m_today(today), m_only(only),
          m_counter(counter), m_groups(groups)
    {
    }

    void openLookups()
    {
        m_categories.open(QStringLiteral("SELECT * from tbfuvs"), m_connection);
        m_employers.open(QStringLiteral("SELECT * from tbEmpresas"), m_connection);
        m_ratesHaveDefaults = ratesHaveDefaults(m_connection);
        // Where init-db never ran there is no record to keep.
        m_record = m_connection.hasTable(QString::fromLatin1(kGeneratedDues));
    }

    // The accounts and the month's dues, as one moment of the database saw
    // them; about `members` of them.
    void readSets(qsizetype members)
    {
        m_members = members;
        Transaction tx(m_connection);
        if (m_engine == Engine::PostgreSQL)
            m_connection.execute(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
        m_sets.read(m_connection, m_ano, m_mes, m_only, m_members);
        if (m_engine == Engine::SQLite)
            m_setsVersion = dataVersion();
        tx.commit();
        m_sinceRefresh = kRefreshEvery;
    }

    // From here on, on a server, members are sent ahead of their turn.
    void sendAhead()
    {
        if (m_engine != Engine::PostgreSQL || !Pipeline::available(m_connection))
            return;
        // Without an index on socio_id, checking a member's dues of the month
        // or his having no account costs a scan of the table per member.
        // The run then relies on what keeps the module's own writers out:
        // the accounts' lock it holds (no one in the module makes an account
        // meanwhile, and a second run waits for this one), each member's
        // lock and each account's row version. A program outside the module
        // that adds a member's due meanwhile, on such tables, is not seen:
        // the month's dues are charged as this run read them.
        PipelinedCharges::Checks checks;
        const QString socio = QStringLiteral("socio_id");
        checks.dues = m_connection.indexedColumns(QStringLiteral("tbQuotas_Movimentos")).contains(socio);
        checks.accounts = m_connection.indexedColumns(QStringLiteral("tbQuotas_Socios")).contains(socio);
        m_ahead.emplace(m_connection, m_outcome, m_ano, m_mes, m_today, checks, m_record);
    }

    void visit(const GenerationMember& member)
    {
        m_current = member.label();
        if (m_engine == Engine::SQLite)
            visitFile(member);
        else
            visitServer(member);
    }

    // Every member sent ahead is answered for; those the server handed back
    // are visited now, the ordinary way.
    void settle()
    {
        if (!m_ahead)
            return;
        QList<GenerationMember> handedBack;
        try {
            handedBack = m_ahead->settle();
        } catch (const QuotasError&) {
            m_current = m_ahead->failedMember();
            throw;
        }
        for (const GenerationMember& member : std::as_const(handedBack)) {
            m_current = member.label();
            visitAlone(member);
        }
    }

    // The member being visited, for the message of a run that stops, and
    // the first of the group of members not yet committed.
    const QString& current() const { return m_current; }
    const QString& groupFirst() const { return m_groupFirst; }

    GenerationOutcome& outcome() { return m_outcome; }

private:
    Decision decide(const GenerationMember& member)
    {
        Decision d;
        const AccountEntry* entry = m_sets.account(member.socio);
        // An account this run wrote, or one whose table gives new accounts
        // rates, is read again rather than guessed.
        if (m_sets.written(member.socio) || (!entry && m_ratesHaveDefaults))
            return d;
        const unsigned charged = m_sets.charged(member.socio);
        if (entry)
            d.account.take(*entry, m_sets.badValues(member.socio), charged, m_engine);
        else
            d.account.startNew(startingRemuneration(m_categories, member.fuv), charged, m_ano, m_mes);
        PostingContext ctx{m_connection, m_ano, m_mes, m_today, member, d.account, m_employers, m_counter, d.outcome, charged, {}};
        LancarQuota(ctx, DueType::Sindicato);
        LancarQuota(ctx, DueType::Seguro);
        d.dues = ctx.dues;
        ++d.outcome.members;
        if (d.account.isNew())
            ++d.outcome.accountsCreated;
        d.usable = true;
        return d;
    }

    // SQLite: each member is a savepoint of his own in a group of them
    // (CommitGroups) that holds the writer lock. The sets are exact as long
    // as no other connection committed since they were read, which the
    // file's data version tells; others commit only between groups.
    void visitFile(const GenerationMember& member)
    {
        ++m_sinceRefresh;
        // A member with nothing to write is left as the sets show him, even
        // when another connection wrote since: at worst a due another user
        // just took back, or a value just mended, waits for the next run.
        std::optional<Decision> d = decide(member);
        if (d->usable && !d->writes()) {
            m_outcome.add(d->outcome);
            return;
        }
        if (m_groups.enter()) {
            m_groupVersion = dataVersion();
            m_groupFirst = member.label();
        }
        Transaction tx(m_connection);
        const qint64 now = m_groupVersion;
        if (now != m_setsVersion) {
            d.reset();
            if (m_sinceRefresh >= kRefreshEvery) {
                m_sets.read(m_connection, m_ano, m_mes, m_only, m_members);
                m_setsVersion = now;
                m_sinceRefresh = 0;
                d = decide(member);
            }
        }
        if (d && d->usable) {
            if (d->writes())
                write(member, *d);
            tx.commit();
            if (d->writes())
                m_sets.noteWritten(member.socio);
            m_outcome.add(d->outcome);
            return;
        }
        chargeAlone(member);
        tx.commit();
    }

    // PostgreSQL: members decided from the sets are sent ahead; the others
    // are visited the ordinary way once those sent are answered for.
    void visitServer(const GenerationMember& member)
    {
        if (m_ahead && m_ahead->failed())
            settle();
        Decision d = decide(member);
        if (d.usable && !d.writes()) {
            if (m_ahead)
                m_ahead->pass(d.outcome);
            else
                m_outcome.add(d.outcome);
            return;
        }
        // The first numbered due of a Null or missing counter starts it
        // after the highest number given: that needs reads of its own.
        if (m_ahead && d.usable && (d.dues.isEmpty() || m_counter.ready())) {
            GenerationOutcome sent = d.outcome;
            sent.posted += int(d.dues.size());
            m_ahead->send(member, d.account, d.dues, sent);
            m_sets.noteWritten(member.socio);
            return;
        }
        settle();
        m_current = member.label();
        visitAlone(member);
    }

    // Writes what was decided from the sets, inside the member's
    // transaction. The numbers are taken first: SQLite then keeps no
    // journal of its own for the statement that returns them. His account
    // not being the row the sets read (which the file's data version rules
    // out) is a conflict that stops the run, never a write elsewhere.
    void write(const GenerationMember& member, Decision& d)
    {
        PostingContext ctx{m_connection, m_ano, m_mes, m_today, member, d.account, m_employers, m_counter, d.outcome, d.account.charged(), d.dues};
        WriteDues(ctx, m_record);
        for (const PostingContext::Due& due : std::as_const(d.dues))
            d.account.charge(due.type, due.amount, m_ano, m_mes);
        if (!d.account.save(m_connection, member.socio))
            throw ConcurrencyError(QStringLiteral("A conta de quotas do associado mudou durante o processamento."));
    }

    // The ordinary way: one member, all or nothing, in his own transaction.
    void visitAlone(const GenerationMember& member)
    {
        Transaction tx(m_connection);
        chargeAlone(member);
        tx.commit();
    }

    // One member read by himself, inside the caller's transaction.
    void chargeAlone(const GenerationMember& member)
    {
        // Taken before anything about him is read: a second visit of him
        // waits here, then reads the account and the dues the first wrote.
        m_connection.lockMember(member.socio);
        DuesAccount account;
        if (!account.lock(m_connection, member.socio, m_ano, m_mes)) {
            account.create(m_connection, member.socio, m_ano, m_mes, startingRemuneration(m_categories, member.fuv));
            ++m_outcome.accountsCreated;
        }
        PostingContext ctx{m_connection, m_ano, m_mes, m_today, member, account, m_employers, m_counter, m_outcome, account.charged(), {}};
        LancarQuota(ctx, DueType::Sindicato);
        LancarQuota(ctx, DueType::Seguro);
        for (const PostingContext::Due& due : std::as_const(ctx.dues))
            account.charge(due.type, due.amount, m_ano, m_mes);
        WriteDues(ctx, m_record);
        // The row was read under his lock in this transaction.
        if (!account.save(m_connection, member.socio))
            throw ConcurrencyError(QStringLiteral("A conta de quotas do associado mudou durante o processamento."));
        m_sets.noteWritten(member.socio);
        ++m_outcome.members;
    }

    // SQLite's count of the commits other connections made to the file.
    qint64 dataVersion()
    {
        SqliteStatement* statement = m_connection.direct(QStringLiteral("PRAGMA data_version"));
        const qint64 version = statement->exec() ? statement->value(0).toLongLong() : -1;
        statement->finish();
        return version;
    }

    Connection& m_connection;
    Engine m_engine;
    int m_ano;
    int m_mes;
    QDate m_today;
    std::optional<qint64> m_only;
    DuesCounter& m_counter;
    CommitGroups& m_groups;
    qint64 m_groupVersion = -1;
    QString m_groupFirst;
    bool m_record = false;
    Recordset m_categories;
    Recordset m_employers;
    bool m_ratesHaveDefaults = false;
    MonthSets m_sets;
    qsizetype m_members = 0;
    qint64 m_setsVersion = -1;
    // Members visited since the sets were last read whole; the first change
    // by another connection has them read again at once.
    int m_sinceRefresh = kRefreshEvery;
    GenerationOutcome m_outcome;
    std::optional<PipelinedCharges> m_ahead;
    QString m_current;
};

}  // namespace

GenerationOutcome ProcessarQuotas(Connection& connection, int ano, int mes, int socio, QDate today)
{
    if (mes < 1 || mes > 12)
        throw QuotasError(QStringLiteral("O mês de processamento (%1) não é válido: deve estar entre 1 e 12.").arg(mes));
    if (ano < 1900 || ano > 9999)
        throw QuotasError(QStringLiteral("O ano de processamento (%1) não é válido.").arg(ano));
    const std::optional<qint64> only = socio == 0 ? std::nullopt : std::optional<qint64>(socio);

    // A counter no run can use stops the run before it writes anything.
    DuesCounter counter(connection);
    counter.check();

    SharedObjects& objects = shared();
    objects.progress = createComponent(QStringLiteral("Velumo.General"));
    QObject* progress = objects.progress.get();
    ProgressGuard closing(progress);
    const QString title = QStringLiteral("Processamento de Quotas");
    LazyCommits lazy(connection);
    // On a server no one in the module makes a dues account while the run
    // lasts (whoever does asks for the same lock), so the accounts it reads
    // stay all there are; a second run waits here for the first to end.
    const SessionLock accounts(connection, Connection::LockSpace::Accounts, [&] {
        callByName(progress, "Iniciar",
                   {0, QStringLiteral("Outro processamento de quotas está a decorrer: aguarde que termine . . ."), title});
    });

    // The members there are now: one added meanwhile waits for the next run.
    // Those without a key are never visited, only counted.
    Recordset extent;
    extent.open(only ? QStringLiteral("SELECT COUNT(socio_id), MAX(socio_id), 0 FROM tbsocios WHERE socio_id = ?")
                     : QStringLiteral("SELECT COUNT(socio_id), MAX(socio_id), COUNT(*) - COUNT(socio_id) FROM tbsocios"),
                connection, Cursor::Unspecified, Lock::ReadOnly, only ? QVariantList{*only} : QVariantList{});
    const int count = extent.value(0).toInt();
    const qint64 last = count > 0 ? extent.value(1).toLongLong() : 0;
    const int withoutKey = extent.value(2).toInt();
    extent.close();

    CommitGroups groups(connection);
    Run run(connection, ano, mes, today, only, counter, groups);
    run.openLookups();
    if (withoutKey > 0) {
        run.outcome().membersWithoutKey = withoutKey;
        readRows(connection,
                 QStringLiteral("SELECT no_tap FROM tbSocios WHERE socio_id IS NULL ORDER BY no_tap LIMIT %1")
                     .arg(GenerationOutcome::listedLimit()),
                 {}, [&](const auto& row) {
                     const QString noTap = row.value(0).toString().trimmed();
                     run.outcome().staffNumbersWithoutKey << (noTap.isEmpty() ? QStringLiteral("sem número") : noTap);
                     return true;
                 });
    }
    callByName(progress, "Iniciar", {count, QStringLiteral("Criando registos de quotas, aguarde alguns momentos . . ."), title});

    run.readSets(count);
    MembersInOrder members(connection, only, last, std::max(kSmallestChunk, (count + kChunks - 1) / kChunks));
    const auto stopped = [&](const QuotasError& e) {
        // The members of the group before him were done: they stay.
        try {
            groups.commit();
        } catch (const QuotasError&) {
        }
        const QString kept = groups.lost()
                                 ? QStringLiteral("As quotas dos associados anteriores ao Nº Empresa %1 ficaram gravadas; as "
                                                  "desse associado em diante não.")
                                       .arg(run.groupFirst())
                                 : QStringLiteral("As quotas dos associados anteriores ficaram gravadas; as deste associado "
                                                  "não.");
        return QuotasError(QStringLiteral("O processamento de quotas parou no associado com o Nº Empresa %1: %2\n%3 Volte a "
                                          "gerar o mesmo mês para completar.")
                               .arg(run.current(), e.message(), kept));
    };
    // The display counts a member once his writes are committed.
    int untold = 0;
    const auto tell = [&] {
        for (; untold > 0; --untold)
            callByName(progress, "setvalor", {1});
    };
    run.sendAhead();
    for (;;) {
        try {
            // The next chunk is read with ordinary statements: the members
            // sent ahead are answered for first.
            if (members.readsOnNext())
                run.settle();
            if (members.atEnd())
                break;
            run.visit(members.next());
            ++untold;
            if (groups.tell())
                tell();
        } catch (const QuotasError& e) {
            throw stopped(e);
        }
    }
    try {
        run.settle();
        groups.commit();
    } catch (const QuotasError& e) {
        throw stopped(e);
    }
    tell();
    lazy.finish();
    run.outcome().counterStartedAfter = counter.startedAfter();
    return run.outcome();
}

GenerationOutcome ProcessarQuotas(int ano, int mes, int socio)
{
    return ProcessarQuotas(Data().SqlServer, ano, mes, socio);
}

}  // namespace quotas
