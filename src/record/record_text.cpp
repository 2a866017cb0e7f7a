/*
 * Converts values between what the record window stores and what it shows or reads back. It
 * formats dates and numbers, works out the participation share, reads stored amounts strictly, and
 * builds the question asked when a typed amount can be read two ways. Reading a stored value
 * always goes through readStoredAmount or readStoredNumber, so every function here judges a value
 * the same way.
 */
#include "record/record_text.h"

#include "common/money.h"
#include "common/stored_value.h"
#include "platform/errors.h"

#include <algorithm>
#include <cmath>

namespace quotas {

QString formatDataQuota(const QVariant& date)
{
    // The table is indexed by d.month() - 1; the validity check below keeps that index within 0 to
    // 11.
    static const char* const months[] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                         "jul", "ago", "set", "out", "nov", "dez"};
    if (date.isNull())
        return QString();
    const QDate d = date.toDate();
    if (!d.isValid())
        return QString();
    return QStringLiteral("%1-%2-%3")
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(months[d.month() - 1]))
        .arg(d.year(), 4, 10, QLatin1Char('0'));
}

QString plainNumber(double value, const QLocale& locale)
{
    if (!std::isfinite(value) || value == 0.0)
        return QStringLiteral("0");
    const int magnitude = int(std::floor(std::log10(std::fabs(value))));
    // The decimals count keeps about 15 significant digits in all: 10.10 - 4.05 gives magnitude 0
    // and 14 decimals, which print "6.05000000000000" before the zeros are cut. Large values clamp
    // to 0 decimals and tiny ones to 15.
    const int decimals = std::clamp(14 - magnitude, 0, 15);
    QLocale plain = locale;
    // Without group separators the text can be typed back into the same field.
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = plain.toString(value, 'f', decimals);
    const QString point = plain.decimalPoint();
    // Zeros are cut only after a decimal point, so "100" is never turned into "1".
    if (decimals > 0 && text.contains(point)) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    // A tiny negative such as -1e-20 prints as "-0.000000000000000", which the trimming above
    // reduces to "-0".
    if (text == QStringLiteral("-0"))
        return QStringLiteral("0");
    return text;
}

QString participationText(double quota, double remunerations, const QLocale& locale)
{
    // This guard stops a division by zero, which would give an infinity or NaN.
    if (remunerations == 0.0)
        return QStringLiteral("0");
    // For example, a quota of 15 on remunerations of 1000 gives 0.015, shown with the locale's
    // decimal point.
    return plainNumber(roundHalfEven(quota / remunerations, 5), locale);
}

double amountOf(const QVariant& value, const QString& column)
{
    const StoredNumber amount = readStoredAmount(value);
    if (amount.isBad())
        throw QuotasError(QStringLiteral("O campo \"%1\" desta quota tem um %2: não é possível fazer contas com ele. "
                                         "Corrija-o primeiro.")
                              .arg(column, amount.problem()));
    // A bad value has already thrown above, so only Null reaches the 0.
    return amount.isNull() ? 0.0 : amount.value;
}

QString amountText(const QVariant& value, const QLocale& locale)
{
    const StoredNumber amount = readStoredAmount(value);
    if (amount.isNull())
        return QString();
    // A stored value that is neither Null nor a number is shown raw, so the user sees what needs
    // correcting.
    return amount.isNumber() ? formatMoney(amount.value, locale) : value.toString();
}

std::optional<double> readParticipation(const QString& text)
{
    const StoredNumber rate = readStoredNumber(text);
    return rate.isNumber() ? std::optional<double>(rate.value) : std::nullopt;
}

AmountQuestion ambiguousAmountQuestion(const QString& typed, const AmountReading& reading, const QLocale& locale)
{
    AmountQuestion question;
    const QString shown = typed.trimmed();
    if (reading.asDecimals) {
        question.readings = {*reading.asDecimals, reading.value};
        question.text = QStringLiteral("O valor \"%1\" tanto pode ser %2 como %3.")
                            .arg(shown, formatMoney(*reading.asDecimals, locale), formatMoney(reading.value, locale));
    } else {
        // The other reading has three decimals, which no amount has.
        question.readings = {reading.value};
        question.text = QStringLiteral("O valor \"%1\" pode ser %2, ou um valor com três casas decimais, que uma "
                                       "importância não pode ter.")
                            .arg(shown, formatMoney(reading.value, locale));
    }
    question.text += QStringLiteral("\nQual é a importância que quer registar?");
    // The choices follow the readings index for index, so the button picked gives the reading at
    // the same position.
    for (const double value : std::as_const(question.readings))
        question.choices << formatMoney(value, locale);
    return question;
}

QString tooManyDecimals()
{
    return QStringLiteral("Uma importância não pode ter mais de duas casas decimais.");
}

}  // namespace quotas
