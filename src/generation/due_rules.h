#pragma once

#include "common/stored_value.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

namespace quotas {

// The two dues a member is charged every month.
enum class DueType {
    Sindicato = 1,
    Seguro = 2
};

// What differs between the two dues when they are posted.
struct DueTypeInfo {
    int tipo;
    QString ref;           // written to the movement
    QString personalRate;  // account column holding the member's own rate
    QString amountColumn;  // account column receiving the last amount
};
const DueTypeInfo& dueTypeInfo(DueType type);

// The rate applied when neither the member nor his employer gives one.
inline constexpr double kDefaultRate = 15.0 / 1000.0;

// Whether a member is charged the insurance due for month mes of year ano:
// he holds the insurance (seguro non-zero) and it has not ended before that
// month. The end date's year and month are compared together, so an
// insurance ending in March 2001 is still charged for December 2000.
// A Null seguro means no insurance; a Null end date, one that runs on. The
// caller has turned unreadable values away.
bool insuranceCharged(const StoredNumber& seguro, const StoredDate& endDate, int ano, int mes);

// The rate of one due: the member's own rate when it is above 0; else the
// employer's rate when the employer was found; else the default rate.
// Nothing when the employer was found but its rate is empty: no amount can
// be computed from it. The caller has turned unreadable rates away.
std::optional<double> dueRate(const StoredNumber& personalRate, bool employerFound, const StoredNumber& employerRate);

// The rate applied to the sum of both remunerations, in whole cents with
// halves going to the even cent.
double dueAmount(double rend1, double rend2, double rate);

// The stored values one due of a member is computed from.
struct DueInputs {
    StoredNumber seguro;  // tbSocios; read for the insurance due only
    StoredDate insuranceEnd;
    StoredNumber rend1;  // the account's, read as amounts
    StoredNumber rend2;
    StoredNumber total;         // total_quotas, which the due is added to
    StoredNumber personalRate;  // the account's rate for the type
    bool employerFound = false;
    StoredNumber employerRate;  // tbEmpresas.percent_sindicato
};

// What the generation does with one due that the member is not yet charged
// with. Decided from the stored values alone, so that what a report counts
// as "cannot be computed" is what the generation leaves out.
struct DueDecision {
    enum class Kind {
        NotCharged,  // the insurance of a member not insured that month
        Post,
        MissingRemuneration,
        MissingRate,
        Unreadable
    };
    Kind kind = Kind::NotCharged;
    QString column;  // Unreadable: which column, and why
    QString problem;
    double rend1 = 0;  // Post: the remunerations in whole cents and the amount
    double rend2 = 0;
    double amount = 0;

    bool leftOut() const { return kind != Kind::NotCharged && kind != Kind::Post; }
};
DueDecision decideDue(DueType type, const DueInputs& in, int ano, int mes);

}  // namespace quotas
