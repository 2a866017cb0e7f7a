#include "generation/lancar_quota.h"

#include "common/money.h"
#include "common/stored_value.h"
#include "generation/dues_account.h"
#include "generation/dues_counter.h"
#include "generation/generation_outcome.h"
#include "platform/connection.h"
#include "platform/recordset.h"
#include "schema/schema.h"

namespace quotas {

namespace {

void noteOnce(QStringList& members, const QString& label)
{
    // Both dues of one member fail for the same reason: name him once.
    if (members.isEmpty() || members.constLast() != label)
        members << label;
}

}  // namespace

QString GenerationMember::label() const
{
    const QString number = noTap.toString().trimmed();
    return number.isEmpty() ? QStringLiteral("sem número (associado %1)").arg(socio) : number;
}

bool LancarQuota(PostingContext& ctx, DueType type)
{
    const DueTypeInfo& info = dueTypeInfo(type);
    if (ctx.charged & (1u << info.tipo))
        return false;

    DueInputs in;
    if (type == DueType::Seguro) {
        in.seguro = readStoredNumber(ctx.member.seguro);
        in.insuranceEnd = readStoredDate(ctx.member.end);
    }
    in.rend1 = ctx.account.rend1();
    in.rend2 = ctx.account.rend2();
    in.total = ctx.account.total();
    in.personalRate = ctx.account.personalRate(type);
    ctx.employers.moveFirst();
    in.employerFound = ctx.employers.find(QStringLiteral("code"), ctx.member.empresa);
    in.employerRate = readStoredNumber(in.employerFound ? ctx.employers.value(QStringLiteral("percent_sindicato")) : QVariant());

    const DueDecision due = decideDue(type, in, ctx.ano, ctx.mes);
    switch (due.kind) {
    case DueDecision::Kind::NotCharged: return false;
    case DueDecision::Kind::Unreadable:
        ++ctx.outcome.unreadable;
        noteOnce(ctx.outcome.membersUnreadable,
                 QStringLiteral("%1 (%2: %3)").arg(ctx.member.label(), due.column, due.problem));
        return false;
    case DueDecision::Kind::MissingRemuneration:
        ++ctx.outcome.missingRemuneration;
        noteOnce(ctx.outcome.membersMissingRemuneration, ctx.member.label());
        return false;
    case DueDecision::Kind::MissingRate:
        ++ctx.outcome.missingRate;
        noteOnce(ctx.outcome.membersMissingRate, ctx.member.label());
        return false;
    case DueDecision::Kind::Post: break;
    }
    ctx.dues.append({type, due.rend1, due.rend2, due.amount});
    ctx.charged |= 1u << info.tipo;
    return true;
}

void WriteDues(PostingContext& ctx, bool record)
{
    if (ctx.dues.isEmpty())
        return;
    QString sql = QStringLiteral("INSERT INTO tbQuotas_Movimentos (data, ano, mes, socio_id, ref, rend1, rend2, quota, pago, "
                                 "tipo, quota_no) VALUES ");
    QString recorded = QStringLiteral("INSERT INTO %1 (socio_id, ano, mes, tipo, quota_no, rend1, rend2, quota) VALUES ")
                           .arg(QLatin1String(kGeneratedDues));
    QVariantList params;
    QVariantList recordParams;
    qint64 number = ctx.counter.reserve(int(ctx.dues.size()));
    for (const PostingContext::Due& due : std::as_const(ctx.dues)) {
        const DueTypeInfo& info = dueTypeInfo(due.type);
        if (!params.isEmpty()) {
            sql += QStringLiteral(", ");
            recorded += QStringLiteral(", ");
        }
        sql += QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)");
        recorded += QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?)");
        params << ctx.today << ctx.ano << ctx.mes << ctx.member.socio << info.ref << due.rend1
               << due.rend2 << due.amount << info.tipo << number;
        recordParams << ctx.member.socio << ctx.ano << ctx.mes << info.tipo << number++ << due.rend1 << due.rend2 << due.amount;
    }
    ctx.connection.execute(sql, params);
    if (record)
        ctx.connection.execute(recorded, recordParams);
    ctx.outcome.posted += int(ctx.dues.size());
    ctx.dues.clear();
}

}  // namespace quotas
