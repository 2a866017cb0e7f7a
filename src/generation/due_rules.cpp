/*
 * Turns a member's stored values into the decision for one due. decideDue screens every value it
 * uses in a fixed order, so the first bad column is the one named, then takes the rate from
 * dueRate and the amount from dueAmount. dueTypeInfo holds what differs between the two types, and
 * insuranceCharged decides whether the insurance due applies at all.
 */
#include "generation/due_rules.h"

#include "common/money.h"

namespace quotas {

const DueTypeInfo& dueTypeInfo(DueType type)
{
    static const DueTypeInfo sindicato{1, QStringLiteral("Sindicato"), QStringLiteral("ult_perc_sindicato"),
                                       QStringLiteral("ult_quota_sindicato")};
    static const DueTypeInfo seguro{2, QStringLiteral("Seguro"), QStringLiteral("ult_perc_seguro"),
                                    QStringLiteral("ult_quota_seguro")};
    return type == DueType::Sindicato ? sindicato : seguro;
}

bool insuranceCharged(const StoredNumber& seguro, const StoredDate& endDate, int ano, int mes)
{
    // A seguro of 0 counts as no insurance as well.
    if (!seguro.isNumber() || seguro.value == 0)
        return false;
    if (!endDate.date.isValid())
        return true;
    // Year and month become one month count: an end in June 2024 gives 24294, so June 2024 itself
    // is still charged and July is not.
    return endDate.date.year() * 12 + endDate.date.month() >= ano * 12 + mes;
}

std::optional<double> dueRate(const StoredNumber& personalRate, bool employerFound, const StoredNumber& employerRate)
{
    // A personal rate of 0 or below falls through to the employer's.
    if (personalRate.isNumber() && personalRate.value > 0)
        return personalRate.value;
    if (!employerFound)
        return kDefaultRate;
    // A found employer with an empty rate yields no rate, which decideDue reports as MissingRate.
    if (!employerRate.isNumber())
        return std::nullopt;
    return employerRate.value;
}

double dueAmount(double rend1, double rend2, double rate)
{
    // (rend1 + rend2) x rate x 100, rounded, / 100: roundCents does the last two.
    return roundCents((rend1 + rend2) * rate);
}

DueDecision decideDue(DueType type, const DueInputs& in, int ano, int mes)
{
    using Kind = DueDecision::Kind;
    // A value that is not what its column promises leaves the due out,
    // named; it is never taken as 0 or as "no end date".
    const auto decided = [](Kind kind, const QString& column = QString(), const QString& problem = QString()) {
        DueDecision d;
        d.kind = kind;
        d.column = column;
        d.problem = problem;
        return d;
    };
    const auto unreadable = [&](const QString& column, const QString& problem) {
        return decided(Kind::Unreadable, column, problem);
    };
    if (type == DueType::Seguro) {
        if (in.seguro.isBad())
            return unreadable(QStringLiteral("seguro"), in.seguro.problem());
        // The end date matters only for a non-zero seguro; otherwise an unreadable date is
        // ignored.
        if (!in.insuranceEnd.ok && in.seguro.value != 0)
            return unreadable(QStringLiteral("seguro_data_rescisao"), in.insuranceEnd.problem());
        if (!insuranceCharged(in.seguro, in.insuranceEnd, ano, mes))
            return {};
    }
    if (in.rend1.isBad())
        return unreadable(QStringLiteral("ult_rend1"), in.rend1.problem());
    if (in.rend2.isBad())
        return unreadable(QStringLiteral("ult_rend2"), in.rend2.problem());
    if (in.total.isBad())
        return unreadable(QStringLiteral("total_quotas"), in.total.problem());
    // Bad values are named before Null remunerations, so a bad total outranks a missing
    // remuneration.
    if (in.rend1.isNull() || in.rend2.isNull())
        return decided(Kind::MissingRemuneration);
    if (in.personalRate.isBad())
        return unreadable(dueTypeInfo(type).personalRate, in.personalRate.problem());
    // A bad employer rate matters only when the member's own rate would not be used, as in
    // dueRate.
    if (in.employerRate.isBad() && !(in.personalRate.isNumber() && in.personalRate.value > 0))
        return unreadable(QStringLiteral("percent_sindicato"), in.employerRate.problem());
    const std::optional<double> rate = dueRate(in.personalRate, in.employerFound, in.employerRate);
    if (!rate)
        return decided(Kind::MissingRate);
    DueDecision due = decided(Kind::Post);
    // The amount uses the remunerations rounded to cents, as posted with it; e.g. 1000,00 + 200,00
    // at the default 0,015 gives 18,00.
    due.rend1 = roundCents(in.rend1.value);
    due.rend2 = roundCents(in.rend2.value);
    due.amount = dueAmount(due.rend1, due.rend2, *rate);
    if (!amountInRange(due.amount))
        return unreadable(QStringLiteral("quota"), QStringLiteral("valor calculado fora dos limites de ±9.999.999.999,99"));
    return due;
}

}  // namespace quotas
