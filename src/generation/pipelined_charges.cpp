#include "generation/pipelined_charges.h"

#include "common/money.h"
#include "generation/dues_account.h"
#include "generation/dues_counter.h"
#include "platform/connection.h"
#include "platform/errors.h"
#include "schema/schema.h"

namespace quotas {

namespace {

// Members whose answers may be outstanding: enough that the delay is paid
// once for many, few enough that neither side's buffers fill.
constexpr int kWindow = 128;

// A statement's text with its values named: each name is numbered the first
// time it is used, so that every value sent is one the text uses (the
// server cannot tell the type of a value the text leaves out).
class NamedValues {
public:
    QString operator()(const QString& name, const char* type)
    {
        qsizetype at = m_names.indexOf(name);
        if (at < 0) {
            m_names << name;
            at = m_names.size() - 1;
        }
        return QStringLiteral("$%1::%2").arg(at + 1).arg(QLatin1String(type));
    }
    const QStringList& names() const { return m_names; }

private:
    QStringList m_names;
};

// The member's statement: it changes nothing unless the account is the row
// version read (for a new account: nothing, or that he still has none when
// checks.accounts) and, with checks.dues, his dues of the month are as read;
// then it returns the counter's new value (Null without dues) and whether it
// wrote.
QString chargesStatement(NamedValues& v, int dues, bool newAccount, const PipelinedCharges::Checks& checks, bool record)
{
    QStringList conditions;
    if (newAccount) {
        if (checks.accounts)
            conditions << QStringLiteral("NOT EXISTS (SELECT 1 FROM tbQuotas_Socios o WHERE o.socio_id = %1)").arg(v("socio", "bigint"));
    } else {
        conditions << QStringLiteral("ctid = %1 AND xmin = %2 AND socio_id = %3")
                          .arg(v("address", "tid"), v("version", "xid"), v("socio", "bigint"));
    }
    if (checks.dues)
        conditions << QStringLiteral("(SELECT COALESCE(MAX(CASE WHEN m.tipo = 1 THEN 2 ELSE 0 END) + MAX(CASE WHEN m.tipo = 2 "
                                     "THEN 4 ELSE 0 END), 0) FROM tbQuotas_Movimentos m WHERE m.socio_id = %1 AND m.ano = %2 "
                                     "AND m.mes = %3) = %4")
                          .arg(v("socio", "bigint"), v("ano", "integer"), v("mes", "integer"), v("charged", "integer"));
    const QString where = conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    QString sql = newAccount ? QStringLiteral("WITH acc AS (SELECT 1 AS found%1)").arg(where)
                             : QStringLiteral("WITH acc AS (SELECT 1 AS found FROM tbQuotas_Socios%1 FOR UPDATE)").arg(where);
    if (dues > 0)
        sql += QStringLiteral(", c AS (UPDATE tbcontadores SET quotas = quotas + %1 WHERE %2 AND EXISTS (SELECT 1 FROM acc) "
                              "RETURNING quotas)")
                   .arg(v("count", "integer"), DuesCounter::takeCondition(Engine::PostgreSQL));
    for (int due = 1; due <= dues; ++due) {
        const QString n = QString::number(due);
        sql += QStringLiteral(", d%1 AS (INSERT INTO tbQuotas_Movimentos (data, ano, mes, socio_id, ref, rend1, rend2, quota, "
                              "pago, tipo, quota_no) SELECT %2, %3, %4, %5, %6, %7, %8, %9, 0, %10, c.quotas - %11 + %1 FROM c)")
                   .arg(n, v("data", "date"), v("ano", "integer"), v("mes", "integer"), v("socio", "bigint"),
                        v("ref" + n, "text"), v("rend1_" + n, "numeric"), v("rend2_" + n, "numeric"), v("quota" + n, "numeric"))
                   .arg(v("tipo" + n, "integer"), v("count", "integer"));
        if (record)
            sql += QStringLiteral(", g%1 AS (INSERT INTO %2 (socio_id, ano, mes, tipo, quota_no, rend1, rend2, quota) SELECT "
                                  "%3, %4, %5, %6, c.quotas - %7 + %1, %8, %9, %10 FROM c)")
                       .arg(n, QLatin1String(kGeneratedDues), v("socio", "bigint"), v("ano", "integer"), v("mes", "integer"),
                            v("tipo" + n, "integer"), v("count", "integer"), v("rend1_" + n, "numeric"))
                       .arg(v("rend2_" + n, "numeric"), v("quota" + n, "numeric"));
    }
    if (newAccount)
        sql += QStringLiteral(", u AS (INSERT INTO tbQuotas_Socios (socio_id, ult_ano, ult_mes, ult_rend1, ult_rend2, "
                              "ult_quota_sindicato, ult_quota_seguro, total_quotas, total_pago) SELECT %1, %2, %3, %4, 0, "
                              "COALESCE(%5, 0), COALESCE(%6, 0), %7, 0 FROM %8)")
                   .arg(v("socio", "bigint"), v("ano", "integer"), v("mes", "integer"), v("rend1", "numeric"),
                        v("sindicato", "numeric"), v("seguro", "numeric"), v("added", "numeric"),
                        dues > 0 ? QStringLiteral("c") : QStringLiteral("acc"));
    else
        // Totals are summed as decimals whatever the column's type.
        sql += QStringLiteral(", u AS (UPDATE tbQuotas_Socios SET total_quotas = ROUND(CAST(COALESCE(total_quotas, 0) AS "
                              "NUMERIC) + %1, 2), ult_quota_sindicato = COALESCE(%2, ult_quota_sindicato), ult_quota_seguro = "
                              "COALESCE(%3, ult_quota_seguro), ult_ano = %4, ult_mes = %5 WHERE ctid = %6 AND EXISTS (SELECT 1 "
                              "FROM c))")
                   .arg(v("added", "numeric"), v("sindicato", "numeric"), v("seguro", "numeric"), v("ano", "integer"),
                        v("mes", "integer"), v("address", "tid"));
    return sql + (dues > 0 ? QStringLiteral(" SELECT (SELECT quotas FROM c), EXISTS (SELECT 1 FROM acc)") : QStringLiteral(" SELECT NULL, EXISTS (SELECT 1 FROM acc)"));
}

}  // namespace

PipelinedCharges::PipelinedCharges(Connection& connection, GenerationOutcome& outcome, int ano, int mes, QDate today,
                                   Checks checks, bool record)
    : m_connection(connection), m_outcome(outcome), m_ano(ano), m_mes(mes), m_today(today), m_checks(checks),
      m_record(record), m_pipeline(connection)
{
}

const PipelinedCharges::Prepared& PipelinedCharges::prepared(int dues, bool newAccount)
{
    Prepared& p = m_statements[dues * 2 + (newAccount ? 1 : 0)];
    if (p.statement < 0) {
        NamedValues v;
        const QString sql = chargesStatement(v, dues, newAccount, m_checks, m_record);
        p.statement = m_pipeline.prepare(sql);
        p.names = v.names();
    }
    return p;
}

void PipelinedCharges::pass(const GenerationOutcome& memberOutcome)
{
    if (m_pending.empty())
        m_outcome.add(memberOutcome);
    else
        m_pending.push_back({{}, memberOutcome, false, false});
}

void PipelinedCharges::send(const GenerationMember& member, const DuesAccount& account, const QList<PostingContext::Due>& dues,
                            const GenerationOutcome& memberOutcome)
{
    if (m_lock < 0) {
        // Prepared before the first is sent: preparing waits for every answer.
        m_lock = m_pipeline.prepare(QStringLiteral("SELECT pg_advisory_xact_lock($1::integer, $2::integer)"));
        for (int n = 0; n <= 2; ++n) {
            prepared(n, true);
            if (n > 0)
                prepared(n, false);
        }
    }
    const Prepared& statement = prepared(int(dues.size()), account.isNew());

    QHash<QString, QVariant> values{{QStringLiteral("socio"), member.socio},
                                    {QStringLiteral("ano"), m_ano},
                                    {QStringLiteral("mes"), m_mes},
                                    {QStringLiteral("charged"), account.charged()},
                                    {QStringLiteral("count"), int(dues.size())},
                                    {QStringLiteral("data"), m_today},
                                    {QStringLiteral("rend1"), account.newRend1()},
                                    {QStringLiteral("address"), account.address()},
                                    {QStringLiteral("version"), account.version()}};
    const QVariant unchanged(QMetaType::fromType<double>());
    QVariant sindicato = unchanged;
    QVariant seguro = unchanged;
    double added = 0;
    for (int i = 0; i < dues.size(); ++i) {
        const PostingContext::Due& due = dues[i];
        const DueTypeInfo& info = dueTypeInfo(due.type);
        const QString n = QString::number(i + 1);
        values.insert(QStringLiteral("ref") + n, info.ref);
        values.insert(QStringLiteral("rend1_") + n, due.rend1);
        values.insert(QStringLiteral("rend2_") + n, due.rend2);
        values.insert(QStringLiteral("quota") + n, due.amount);
        values.insert(QStringLiteral("tipo") + n, info.tipo);
        added = roundCents(added + due.amount);
        (due.type == DueType::Sindicato ? sindicato : seguro) = due.amount;
    }
    values.insert(QStringLiteral("added"), added);
    values.insert(QStringLiteral("sindicato"), sindicato);
    values.insert(QStringLiteral("seguro"), seguro);
    QVariantList params;
    for (const QString& name : statement.names)
        params << values.value(name);

    m_pipeline.send(m_lock, Connection::lockNumbers(Connection::LockSpace::Member, member.socio));
    m_pipeline.send(statement.statement, params);
    m_pipeline.endBatch();
    m_pending.push_back({member, memberOutcome, true, !dues.isEmpty()});
    if (m_pipeline.batchesDue() >= kWindow)
        collect(kWindow / 2);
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
        QString failure = answer.error;
        const bool wrote = answer.rows == 1 && answer.values.value(1).toString() == QStringLiteral("t");
        if (failure.isEmpty() && wrote && done.numbered && answer.values.value(0).isNull())
            // The account was as read, but the counter was no longer one row
            // with a number: nothing was written.
            failure = QStringLiteral("o contador das quotas na tabela tbcontadores mudou durante a geração.");
        if (!failure.isEmpty()) {
            if (m_failure.isEmpty()) {
                m_failure = failure;
                m_failedMember = done.member.label();
            }
        } else if (wrote) {
            m_outcome.add(done.outcome);
        } else {
            m_handBack << done.member;
        }
    }
}

QList<GenerationMember> PipelinedCharges::settle()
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
