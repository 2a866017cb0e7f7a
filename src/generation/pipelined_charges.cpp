#include "generation/pipelined_charges.h"

#include "component/money.h"
#include "generation/dues_account.h"
#include "generation/dues_counter.h"
#include "generation/lancar_quota.h"
#include "platform/connection.h"
#include "platform/recordset.h"

namespace quotas {

namespace {

// Members whose answers may be outstanding: enough that the delay is paid
// once for many, few enough that neither side's buffers fill.
constexpr int kWindow = 128;

// The member's statement: $1 member, $2 year, $3 month, $4 the month's dues
// he had (bit tipo set), $5 how many dues, $6 date, then per due ref, rend1,
// rend2, quota, tipo; then the total they add to the account and the last
// amount of each type (Null: unchanged); then the account key and its row
// version as read, or, for an account still to be made, its remuneration.
// It changes nothing unless the account (or its absence) and his dues of
// the month are as read, and then returns the counter's new value.
QString chargesStatement(const QString& counterRow, int dues, bool newAccount)
{
    const QString chargedTypes = QStringLiteral(
        "(SELECT COALESCE(MAX(CASE WHEN m.tipo = 1 THEN 2 ELSE 0 END) + MAX(CASE WHEN m.tipo = 2 THEN 4 ELSE 0 END), 0) "
        "FROM tbQuotas_Movimentos m WHERE m.socio_id = $1::bigint AND m.ano = $2::integer AND m.mes = $3::integer) "
        "= $4::integer");
    const int p = 7 + 5 * dues;  // the account's values
    QString sql = newAccount
                      ? QStringLiteral("WITH acc AS (SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM tbQuotas_Socios o WHERE "
                                       "o.socio_id = $1::bigint) AND %1), ")
                            .arg(chargedTypes)
                      : QStringLiteral("WITH acc AS (SELECT squota_id FROM tbQuotas_Socios WHERE squota_id = $%1::bigint "
                                       "AND xmin = $%2::xid AND socio_id = $1::bigint AND NOT EXISTS (SELECT 1 FROM "
                                       "tbQuotas_Socios o WHERE o.socio_id = $1::bigint AND o.squota_id < $%1::bigint) "
                                       "AND %3 FOR UPDATE), ")
                            .arg(p + 3)
                            .arg(p + 4)
                            .arg(chargedTypes);
    sql += QStringLiteral("c AS (UPDATE tbcontadores SET quotas = COALESCE(quotas, 0) + $5::integer WHERE ctid = (%1) "
                          "AND EXISTS (SELECT 1 FROM acc) RETURNING quotas)")
               .arg(counterRow);
    for (int due = 1; due <= dues; ++due) {
        const int d = 7 + 5 * (due - 1);
        sql += QStringLiteral(
                   ", d%1 AS (INSERT INTO tbQuotas_Movimentos (data, ano, mes, socio_id, ref, rend1, rend2, quota, pago, tipo, "
                   "quota_no) SELECT $6::date, $2::integer, $3::integer, $1::bigint, $%2::text, $%3::numeric, $%4::numeric, "
                   "$%5::numeric, 0, $%6::integer, c.quotas - $5::integer + %1 FROM c)")
                   .arg(due)
                   .arg(d)
                   .arg(d + 1)
                   .arg(d + 2)
                   .arg(d + 3)
                   .arg(d + 4);
    }
    sql += newAccount
               ? QStringLiteral(", u AS (INSERT INTO tbQuotas_Socios (socio_id, ult_ano, ult_mes, ult_rend1, ult_rend2, "
                                "ult_quota_sindicato, ult_quota_seguro, total_quotas, total_pago) SELECT $1::bigint, "
                                "$2::integer, $3::integer, $%4::numeric, 0, COALESCE($%2::numeric, 0), "
                                "COALESCE($%3::numeric, 0), $%1::numeric, 0 FROM c)")
                     .arg(p)
                     .arg(p + 1)
                     .arg(p + 2)
                     .arg(p + 3)
               : QStringLiteral(", u AS (UPDATE tbQuotas_Socios SET total_quotas = COALESCE(total_quotas, 0) + $%1::numeric, "
                                "ult_quota_sindicato = COALESCE($%2::numeric, ult_quota_sindicato), "
                                "ult_quota_seguro = COALESCE($%3::numeric, ult_quota_seguro), ult_ano = $2::integer, "
                                "ult_mes = $3::integer WHERE squota_id = $%4::bigint AND EXISTS (SELECT 1 FROM c))")
                     .arg(p)
                     .arg(p + 1)
                     .arg(p + 2)
                     .arg(p + 3);
    return sql + QStringLiteral(" SELECT quotas FROM c");
}

}  // namespace

PipelinedCharges::PipelinedCharges(Connection& connection, DuesCounter& counter, Recordset& categories,
                                   Recordset& employers, GenerationOutcome& outcome, int ano, int mes, QDate today)
    : m_connection(connection), m_counter(counter), m_categories(categories), m_employers(employers), m_outcome(outcome),
      m_ano(ano), m_mes(mes), m_today(today), m_pipeline(connection)
{
    // A new account is decided here as it would read back: with no rates of
    // its own. A table that gives them a default is left to the ordinary way.
    m_ratesHaveDefaults =
        connection
            .scalar(QStringLiteral("SELECT COUNT(*) FROM pg_attrdef d JOIN pg_attribute a ON a.attrelid = d.adrelid AND "
                                   "a.attnum = d.adnum WHERE d.adrelid = 'tbquotas_socios'::regclass AND a.attname IN "
                                   "('ult_perc_sindicato', 'ult_perc_seguro')"))
            .toInt()
        > 0;
}

bool PipelinedCharges::take(const Recordset& member)
{
    if (!m_failure.isEmpty())
        return false;
    DuesAccount account;
    const bool existing = account.take(member);
    if (!existing) {
        if (m_ratesHaveDefaults)
            return false;
        account.startNew(startingRemuneration(m_categories, member.value(QStringLiteral("fuv"))), account.charged());
    }
    if (m_lock < 0) {
        m_lock = m_pipeline.prepare(QStringLiteral("SELECT pg_advisory_xact_lock($1::integer, $2::integer)"));
        for (int dues = 1; dues <= 2; ++dues) {
            m_write[0][dues - 1] = m_pipeline.prepare(chargesStatement(m_counter.firstRow(), dues, false));
            m_write[1][dues - 1] = m_pipeline.prepare(chargesStatement(m_counter.firstRow(), dues, true));
        }
    }

    Pending pending{member.value(QStringLiteral("no")), memberLabel(member), {}, false};
    PostingContext ctx{m_connection, m_ano, m_mes, m_today, member, account, m_employers, m_counter, pending.outcome, account.charged(), {}};
    LancarQuota(ctx, DueType::Sindicato);
    LancarQuota(ctx, DueType::Seguro);
    // An account with nothing to charge is made the ordinary way, and so is
    // the counter's first row.
    if (!existing && ctx.dues.isEmpty())
        return false;
    if (!ctx.dues.isEmpty() && !m_counterReady) {
        m_pipeline.leave();
        m_counterReady = m_connection.scalar(QStringLiteral("SELECT 1 FROM tbcontadores LIMIT 1")).isValid();
        if (!m_counterReady)
            return false;
    }
    pending.outcome.members = 1;
    if (!ctx.dues.isEmpty()) {
        const QVariant keep(QMetaType::fromType<double>());
        QVariant sindicato = keep;
        QVariant seguro = keep;
        double added = 0;
        QVariantList params{pending.socio, m_ano, m_mes, account.charged(), int(ctx.dues.size()), m_today};
        for (const PostingContext::Due& due : std::as_const(ctx.dues)) {
            const DueTypeInfo& info = dueTypeInfo(due.type);
            params << info.ref << due.rend1 << due.rend2 << due.amount << info.tipo;
            added = roundCents(added + due.amount);
            (due.type == DueType::Sindicato ? sindicato : seguro) = due.amount;
        }
        params << added << sindicato << seguro;
        if (existing)
            params << account.key() << member.value(QStringLiteral("versao"));
        else
            params << account.rend1();
        m_pipeline.send(m_lock, Connection::lockNumbers(Connection::LockSpace::Member, pending.socio.toLongLong()));
        m_pipeline.send(m_write[existing ? 0 : 1][ctx.dues.size() - 1], params);
        m_pipeline.endBatch();
        if (qEnvironmentVariableIsSet("QUOTAS_DEBUG_AHEAD"))
            qWarning("sent %s", qPrintable(pending.socio.toString()));
        pending.outcome.posted = int(ctx.dues.size());
        pending.outcome.accountsCreated = existing ? 0 : 1;
        pending.sent = true;
    }
    m_pending.push_back(std::move(pending));
    if (m_pipeline.batchesDue() >= kWindow)
        collect(kWindow / 2);
    return true;
}

void PipelinedCharges::collect(int keep)
{
    while (!m_pending.empty() && (!m_pending.front().sent || m_pipeline.batchesDue() > keep)) {
        Pending done = std::move(m_pending.front());
        m_pending.pop_front();
        if (!done.sent) {
            m_outcome.add(done.outcome);
            continue;
        }
        const Pipeline::Answer answer = m_pipeline.next();
        if (!answer.error.isEmpty()) {
            if (m_failure.isEmpty()) {
                m_failure = answer.error;
                m_failedMember = done.label;
            }
        } else if (answer.rows == 1) {
            m_outcome.add(done.outcome);
        } else {
            m_handBack << done.socio;
        }
    }
}

QList<QVariant> PipelinedCharges::settle()
{
    collect(0);
    m_pipeline.leave();
    if (!m_failure.isEmpty()) {
        m_handBack.clear();
        m_connection.failStatement(QStringLiteral("gravar as quotas"), QString(), m_failure);
    }
    return std::exchange(m_handBack, {});
}

}  // namespace quotas
