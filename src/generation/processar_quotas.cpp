#include "generation/processar_quotas.h"

#include "component/money.h"
#include "component/shared_objects.h"
#include "component/stored_value.h"
#include "generation/dues_account.h"
#include "generation/dues_counter.h"
#include "generation/due_rules.h"
#include "generation/lancar_quota.h"
#include "generation/pipelined_charges.h"
#include "platform/chunked_rows.h"
#include "platform/components.h"
#include "platform/connection.h"
#include "platform/errors.h"
#include "platform/late_binding.h"
#include "platform/pipeline.h"
#include "platform/recordset.h"
#include "platform/transaction.h"

namespace quotas {

namespace {

// A member's row says whether he has an account and which dues of the
// month he already has, so that a month run again skips the members it
// charged without a transaction each. A due missing here is checked again
// under the account's lock before it is posted.
const QString kMembersSql = QStringLiteral(
    "SELECT s.socio_id AS no, s.no_tap, s.fuv, s.empresa, s.seguro_data_rescisao, s.seguro, "
    "(SELECT MIN(a.squota_id) FROM tbquotas_socios a WHERE a.socio_id = s.socio_id) AS squota_id, "
    "(SELECT COUNT(*) FROM tbQuotas_Movimentos m WHERE m.socio_id = s.socio_id AND m.ano = ? AND m.mes = ? "
    "AND m.tipo = 1) AS sindicato, "
    "(SELECT COUNT(*) FROM tbQuotas_Movimentos m WHERE m.socio_id = s.socio_id AND m.ano = ? AND m.mes = ? "
    "AND m.tipo = 2) AS seguro_lancado "
    "FROM tbsocios s WHERE s.socio_id IS NOT NULL%1 ORDER BY s.socio_id");
// On the server the same read brings the account, with its row version, so
// that the member's dues can be decided before his turn and sent ahead.
const QString kMembersWithAccountSql = QStringLiteral(
    "SELECT s.socio_id AS no, s.no_tap, s.fuv, s.empresa, s.seguro_data_rescisao, s.seguro, "
    "a.squota_id, a.ult_rend1, a.ult_rend2, a.ult_perc_sindicato, a.ult_perc_seguro, a.total_quotas, a.versao, "
    "(SELECT COUNT(*) FROM tbQuotas_Movimentos m WHERE m.socio_id = s.socio_id AND m.ano = ? AND m.mes = ? "
    "AND m.tipo = 1) AS sindicato, "
    "(SELECT COUNT(*) FROM tbQuotas_Movimentos m WHERE m.socio_id = s.socio_id AND m.ano = ? AND m.mes = ? "
    "AND m.tipo = 2) AS seguro_lancado "
    "FROM tbsocios s LEFT JOIN LATERAL (SELECT b.squota_id, b.ult_rend1, b.ult_rend2, b.ult_perc_sindicato, "
    "b.ult_perc_seguro, b.total_quotas, b.xmin::text AS versao FROM tbquotas_socios b WHERE b.socio_id = s.socio_id "
    "ORDER BY b.squota_id LIMIT 1) a ON TRUE WHERE s.socio_id IS NOT NULL%1 ORDER BY s.socio_id");

// The members from first (all when invalid) to last, a chunk at a time.
ChunkedRows memberRows(Connection& connection, int ano, int mes, const QVariant& last, const QVariant& first)
{
    const QString& sql = connection.engine() == Engine::PostgreSQL ? kMembersWithAccountSql : kMembersSql;
    return first.isValid() ? ChunkedRows(connection, sql.arg(QStringLiteral(" AND s.socio_id BETWEEN ? AND ?%1")),
                                         QStringLiteral("s.socio_id"), QStringLiteral("no"),
                                         {ano, mes, ano, mes, first, last}, last)
                           : ChunkedRows(connection, sql, QStringLiteral("s.socio_id"), QStringLiteral("no"),
                                         {ano, mes, ano, mes}, last);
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

class Run {
public:
    Run(Connection& connection, int ano, int mes, QDate today)
        : m_connection(connection), m_ano(ano), m_mes(mes), m_today(today), m_counter(connection)
    {
    }

    void openLookups()
    {
        m_categories.open(QStringLiteral("SELECT * from tbfuvs"), m_connection);
        m_employers.open(QStringLiteral("SELECT * from tbEmpresas"), m_connection);
    }

    // From here on, members with an account are sent to the server ahead
    // of their turn (PostgreSQL, outside a transaction).
    void sendAhead()
    {
        if (Pipeline::available(m_connection))
            m_ahead.emplace(m_connection, m_counter, m_categories, m_employers, m_outcome, m_ano, m_mes, m_today);
    }

    void visit(const Recordset& member)
    {
        m_current = memberLabel(member);
        if (fullyCharged(member)) {
            ++m_outcome.members;
            return;
        }
        if (m_ahead && m_ahead->take(member))
            return;
        settle();
        m_current = memberLabel(member);
        visitAlone(member);
    }

    // Every member sent ahead is answered for; those the server handed back
    // are visited now.
    void settle()
    {
        if (!m_ahead)
            return;
        QList<QVariant> handedBack;
        try {
            handedBack = m_ahead->settle();
        } catch (const QuotasError&) {
            m_current = m_ahead->failedMember();
            throw;
        }
        for (const QVariant& socio : std::as_const(handedBack)) {
            ChunkedRows again = memberRows(m_connection, m_ano, m_mes, socio, socio);
            if (again.eof())
                continue;
            m_current = memberLabel(again.row());
            visitAlone(again.row());
        }
    }

    // The member being visited, for the message of a run that stops.
    const QString& current() const { return m_current; }

    GenerationOutcome& outcome() { return m_outcome; }

private:
    // One member, all or nothing.
    void visitAlone(const Recordset& member)
    {
        Transaction tx(m_connection);
        const QVariant no = member.value(QStringLiteral("no"));
        // Whatever indexes the tables have, a second run visiting the member
        // waits here, then finds the account and the dues this one wrote.
        m_connection.lockMember(no);
        if (!m_account.lock(m_connection, no, m_ano, m_mes))
            createAccount(member);
        PostingContext ctx{m_connection, m_ano, m_mes, m_today, member, m_account, m_employers, m_counter, m_outcome, m_account.charged(), {}};
        LancarQuota(ctx, DueType::Sindicato);
        LancarQuota(ctx, DueType::Seguro);
        WriteDues(ctx);
        m_account.save(m_connection);
        tx.commit();
        ++m_outcome.members;
    }

    bool fullyCharged(const Recordset& member) const
    {
        // A value that cannot be read is left to the posting, which reports it.
        const StoredNumber seguro = readStoredNumber(member.value(QStringLiteral("seguro")));
        const StoredDate end = readStoredDate(member.value(QStringLiteral("seguro_data_rescisao")));
        return !member.isNull(QStringLiteral("squota_id")) && member.value(QStringLiteral("sindicato")).toInt() > 0
               && (member.value(QStringLiteral("seguro_lancado")).toInt() > 0
                   || (!seguro.isBad() && end.ok && !insuranceCharged(seguro, end, m_ano, m_mes)));
    }

    void createAccount(const Recordset& member)
    {
        m_account.create(m_connection, member.value(QStringLiteral("no")), m_ano, m_mes,
                         startingRemuneration(m_categories, member.value(QStringLiteral("fuv"))));
        ++m_outcome.accountsCreated;
    }

    Connection& m_connection;
    int m_ano;
    int m_mes;
    QDate m_today;
    DuesCounter m_counter;
    Recordset m_categories;
    Recordset m_employers;
    DuesAccount m_account;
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

    // The members there are now, as one read of the table would see them,
    // read a chunk at a time: a member added meanwhile waits for the next run.
    Recordset extent;
    extent.open(socio == 0 ? QStringLiteral("SELECT COUNT(*), MAX(socio_id) FROM tbsocios")
                           : QStringLiteral("SELECT COUNT(*), MAX(socio_id) FROM tbsocios WHERE socio_id = ?"),
                connection, Cursor::Unspecified, Lock::ReadOnly, socio == 0 ? QVariantList{} : QVariantList{socio});
    const int count = extent.value(0).toInt();
    const QVariant last = count > 0 ? extent.value(1) : QVariant(0);
    extent.close();
    ChunkedRows members = memberRows(connection, ano, mes, last, socio == 0 ? QVariant() : QVariant(socio));
    LazyCommits lazy(connection);
    Run run(connection, ano, mes, today);
    run.openLookups();

    SharedObjects& objects = shared();
    objects.progress = createComponent(QStringLiteral("Velumo.General"));
    QObject* progress = objects.progress.get();
    ProgressGuard closing(progress);
    callByName(progress, "Iniciar",
               {count, QStringLiteral("Criando registos de quotas, aguarde alguns momentos . . ."),
                QStringLiteral("Processamento de Quotas")});

    const auto stopped = [&](const QuotasError& e) {
        return QuotasError(QStringLiteral("O processamento de quotas parou no associado com o Nº Empresa %1: %2\n"
                                          "As quotas dos associados anteriores ficaram gravadas; as deste associado "
                                          "não. Volte a gerar o mesmo mês para completar.")
                               .arg(run.current(), e.message()));
    };
    run.sendAhead();
    for (; !members.eof(); members.moveNext()) {
        try {
            run.visit(members.row());
            // The next chunk is read with ordinary statements: the members
            // sent ahead are answered for first.
            if (members.readsOnNext())
                run.settle();
        } catch (const QuotasError& e) {
            throw stopped(e);
        }
        callByName(progress, "setvalor", {1});
    }
    try {
        run.settle();
    } catch (const QuotasError& e) {
        throw stopped(e);
    }
    lazy.finish();
    return run.outcome();
}

GenerationOutcome ProcessarQuotas(int ano, int mes, int socio)
{
    return ProcessarQuotas(Data().SqlServer, ano, mes, socio);
}

}  // namespace quotas
