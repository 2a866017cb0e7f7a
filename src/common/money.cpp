#include "common/money.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace quotas {

double roundHalfEven(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    // A value this large has no digits left at that place: scaling it would
    // only overflow to infinity.
    if (!std::isfinite(scaled))
        return value;
    // nearbyint follows the default rounding mode: to nearest, ties to even.
    return std::nearbyint(scaled) / scale;
}

namespace {

bool isGroupSpace(QChar c)
{
    return c == u' ' || c == QChar::Nbsp || c == u'\u202f';
}

bool asciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// The number of a text of ASCII digits with an optional sign and decimal
// point, in C notation.
std::optional<double> fromPlain(const std::string& plain)
{
    double value = 0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (error != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The whole part's digits when it is plain ("1234") or grouped in full by
// group ("1.234.567", "1 234"); nothing otherwise. grouped tells which.
std::optional<std::string> wholeDigits(QStringView whole, QChar group, bool* grouped)
{
    std::string digits;
    qsizetype sinceGroup = 0;
    *grouped = false;
    for (const QChar c : whole) {
        if (asciiDigit(c)) {
            digits += char(c.unicode());
            ++sinceGroup;
        } else if ((c == group || isGroupSpace(c)) && sinceGroup >= 1 && (*grouped ? sinceGroup == 3 : sinceGroup <= 3)) {
            *grouped = true;
            sinceGroup = 0;
        } else {
            return std::nullopt;
        }
    }
    if (*grouped && sinceGroup != 3)
        return std::nullopt;
    return digits;
}

}  // namespace

QString AmountReading::problem() const
{
    switch (state) {
    case State::Amount: return QString();
    case State::Ambiguous: return QStringLiteral("valor ambíguo");
    case State::TooManyDecimals: return QStringLiteral("valor com mais de duas casas decimais");
    case State::Unreadable: return QStringLiteral("valor ilegível");
    }
    return QString();
}

AmountReading readAmount(const QString& text)
{
    AmountReading reading;
    QStringView t = QStringView(text).trimmed();
    std::string sign;
    if (!t.isEmpty() && (t.front() == u'-' || t.front() == u'+')) {
        if (t.front() == u'-')
            sign = "-";
        t = t.mid(1);
    }
    const qsizetype lastPoint = t.lastIndexOf(u'.');
    const qsizetype lastComma = t.lastIndexOf(u',');
    const qsizetype at = std::max(lastPoint, lastComma);
    const QChar separator = at < 0 ? QChar() : t[at];
    const bool lone = at >= 0 && t.count(separator) == 1 && (separator == u'.' ? lastComma : lastPoint) < 0;
    // Several of one separator and none of the other: they group thousands.
    if (at >= 0 && t.count(separator) > 1 && (separator == u'.' ? lastComma : lastPoint) < 0) {
        bool grouped = false;
        const auto digits = wholeDigits(t, separator, &grouped);
        if (!digits || digits->empty())
            return reading;
        if (const auto value = fromPlain(sign + *digits)) {
            reading.state = AmountReading::State::Amount;
            reading.value = *value;
        }
        return reading;
    }
    const QStringView whole = at < 0 ? t : t.left(at);
    const QStringView fraction = at < 0 ? QStringView() : t.mid(at + 1);
    for (const QChar c : fraction) {
        if (!asciiDigit(c))
            return reading;
    }
    bool grouped = false;
    const QChar group = separator == u'.' ? u',' : u'.';
    const auto digits = wholeDigits(whole, group, &grouped);
    if (!digits || (digits->empty() && fraction.isEmpty()))
        return reading;
    const std::string decimals = fraction.toString().toStdString();
    // "1.000": thousands or decimals, and nothing in the text to tell which.
    if (lone && !grouped && fraction.size() == 3 && !digits->empty() && digits->size() <= 3 && digits->front() != '0') {
        const auto thousands = fromPlain(sign + *digits + decimals);
        if (!thousands)
            return reading;
        reading.state = AmountReading::State::Ambiguous;
        reading.value = *thousands;
        if (decimals.back() == '0')
            reading.asDecimals = fromPlain(sign + *digits + '.' + decimals.substr(0, 2));
        return reading;
    }
    if (fraction.size() > 2) {
        reading.state = AmountReading::State::TooManyDecimals;
        return reading;
    }
    if (const auto value = fromPlain(sign + (digits->empty() ? std::string("0") : *digits) + '.' + decimals)) {
        reading.state = AmountReading::State::Amount;
        reading.value = *value;
    }
    return reading;
}

std::optional<double> parseDecimal(const QString& text)
{
    const AmountReading reading = readAmount(text);
    return reading.isAmount() ? std::optional<double>(reading.value) : std::nullopt;
}

namespace {

QString grouped(double amount, QChar decimal, QChar group)
{
    // The digits come from the decimal text, not from a whole number of
    // cents: an amount beyond 64 bits of cents must still show.
    const QString fixed = QString::number(std::fabs(roundHalfEven(amount, 2)), 'f', 2);
    const QString digits = fixed.left(fixed.size() - 3);
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += group;
        out += digits[i];
    }
    return out + decimal + fixed.right(2);
}

}  // namespace

QString formatMoney(double amount, const QLocale& locale)
{
    const QString body = QStringLiteral("€ ") + grouped(amount, locale.decimalPoint().front(), locale.groupSeparator().front());
    return roundHalfEven(amount, 2) < 0 ? u'(' + body + u')' : body;
}

}  // namespace quotas
