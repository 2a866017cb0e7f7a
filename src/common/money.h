#pragma once

#include <QLocale>
#include <QString>
#include <optional>

namespace quotas {

// Rounds to n decimal places: multiply by 10^n, round to the nearest whole
// number with ties to the even number, divide by 10^n.
double roundHalfEven(double value, int decimals);
inline double roundCents(double amount) { return roundHalfEven(amount, 2); }

// A typed or imported amount, read as a decimal number into a double (never
// single precision), whatever the desktop's language. One grammar serves the
// record window, the import and its dry run:
// - "2800,50", "2800.50", ",5", "-3": one separator, "," or ".", is the
//   decimal one, with at most two decimals;
// - thousands are grouped only in the full form, every group of three
//   digits, by the separator that is not the decimal one or by a space:
//   "2.800,50", "1,234,567.89", "2 800,50", "1.234.567";
// - a lone "." or "," followed by exactly three digits ("1.000", "12,345")
//   may be either: it is Ambiguous, never read one way in silence;
// - anything else (letters, a misplaced separator, more than two decimals,
//   an empty text) is not an amount.
struct AmountReading {
    enum class State {
        Amount,
        Ambiguous,
        TooManyDecimals,
        Unreadable,
    };
    State state = State::Unreadable;
    double value = 0;  // Amount; Ambiguous: read as thousands ("1.000" is 1000)
    // Ambiguous: read as decimals, when that has at most two ("1.000" is 1,
    // "12,345" has none).
    std::optional<double> asDecimals;

    bool isAmount() const { return state == State::Amount; }
    // Why it is not an amount, in Portuguese ("valor ambíguo"); empty for one.
    QString problem() const;
};
AmountReading readAmount(const QString& text);

// The amount, when the text is one without doubt.
std::optional<double> parseDecimal(const QString& text);

// "€ #,##0.00;(€ #,##0.00)" with the locale's separators: negatives in parentheses.
QString formatMoney(double amount, const QLocale& locale = QLocale());

}  // namespace quotas
