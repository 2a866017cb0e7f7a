/*
 * Reads numbers, amounts, keys and dates as a database returns them into small result structs that
 * say what went wrong instead of yielding 0. readStoredNumber classifies a value, readStoredAmount
 * adds the range check on top, and storedCents converts only a Number. Each problem() builds its
 * Portuguese message from the raw value through shown.
 */
#include "common/stored_value.h"

#include "common/money.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace quotas {

namespace {

bool isTextual(const QVariant& value)
{
    const int id = value.metaType().id();
    return id == QMetaType::QString || id == QMetaType::QByteArray;
}

QString shown(const QVariant& raw)
{
    const double number = raw.metaType().id() == QMetaType::Double ? raw.toDouble() : 0;
    // Only a nonzero finite double below 1e18 is printed with two decimals (1234.5 shows
    // "1234.50"); zero, text and anything else use toString, so "abc" shows as itself, and the
    // text is cut to 30 characters.
    QString text = number != 0 && std::isfinite(number) && std::fabs(number) < 1e18 ? QString::number(number, 'f', 2)
                                                                                    : raw.toString();
    if (text.size() > 30)
        text = text.left(30) + QStringLiteral("...");
    return text;
}

}  // namespace

bool amountInRange(double amount)
{
    // The limit is checked on the value rounded to cents, so a fraction of a cent above kMaxAmount
    // passes when it rounds down to it.
    return std::isfinite(amount) && std::fabs(roundCents(amount)) <= kMaxAmount;
}

QString StoredNumber::problem() const
{
    switch (state) {
    case State::Unreadable: return QStringLiteral("valor ilegível (%1)").arg(shown(raw));
    case State::NotFinite: return QStringLiteral("valor não finito (%1)").arg(shown(raw));
    case State::OutOfRange:
        return QStringLiteral("valor fora dos limites de ±9.999.999.999,99 (%1)").arg(shown(raw));
    case State::Null:
    case State::Number: break;
    }
    return QString();
}

StoredNumber readStoredNumber(const QVariant& value)
{
    StoredNumber n;
    n.raw = value;
    // An invalid or null variant keeps the default state Null, never Unreadable.
    if (!value.isValid() || value.isNull())
        return n;
    if (isTextual(value)) {
        // Accepts "12", "12.", "12,5", ",5" and "-3"; rejects "1.000,50" (two separators), "1e3"
        // and an empty text.
        static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
        QString text = value.toString().trimmed();
        if (!number.match(text).hasMatch()) {
            // With the signs stripped, "-inf" or "+NaN" in any case count as NotFinite; every
            // other rejected text, the empty one included, is Unreadable.
            const QString word = text.toLower().remove(u'+').remove(u'-');
            n.state = word == QLatin1String("inf") || word == QLatin1String("infinity") || word == QLatin1String("nan")
                          ? StoredNumber::State::NotFinite
                          : StoredNumber::State::Unreadable;
            return n;
        }
        text.replace(u',', u'.');
        n.value = text.toDouble();
    } else {
        bool ok = false;
        // A non-text variant goes through QVariant's own conversion; one that fails is Unreadable.
        n.value = value.toDouble(&ok);
        if (!ok) {
            n.state = StoredNumber::State::Unreadable;
            return n;
        }
    }
    // A double column can still hand back infinity or NaN, which lands here as NotFinite.
    n.state = std::isfinite(n.value) ? StoredNumber::State::Number : StoredNumber::State::NotFinite;
    return n;
}

StoredNumber readStoredAmount(const QVariant& value)
{
    StoredNumber n = readStoredNumber(value);
    // Only a Number is range-checked; every other state passes through unchanged.
    if (n.isNumber() && !amountInRange(n.value))
        n.state = StoredNumber::State::OutOfRange;
    return n;
}

qint64 storedCents(const StoredNumber& amount)
{
    // Rounding to cents first leaves llround only the binary error of a two-decimal value to
    // remove.
    return amount.isNumber() ? std::llround(roundCents(amount.value) * 100.0) : 0;
}

std::optional<qint64> storedKey(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 key = value.toLongLong(&ok);
    return ok ? std::optional<qint64>(key) : std::nullopt;
}

QString StoredDate::problem() const
{
    return ok ? QString() : QStringLiteral("data ilegível (%1)").arg(shown(raw));
}

StoredDate readStoredDate(const QVariant& value)
{
    StoredDate d;
    d.raw = value;
    if (!value.isValid() || value.isNull())
        return d;
    const int id = value.metaType().id();
    if (id == QMetaType::QDate)
        d.date = value.toDate();
    else if (id == QMetaType::QDateTime)
        d.date = value.toDateTime().date();
    else if (isTextual(value)) {
        const QString text = value.toString().trimmed();
        static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})([ T].*)?$"));
        static const QRegularExpression written(QStringLiteral("^(\\d{1,2})[/-](\\d{1,2})[/-](\\d{4})$"));
        // A trailing time after the date is ignored; impossible parts such as 2001-02-30 give an
        // invalid QDate, so ok ends up false.
        if (const auto m = iso.match(text); m.hasMatch())
            d.date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        else if (const auto w = written.match(text); w.hasMatch())
            d.date = QDate(w.captured(3).toInt(), w.captured(2).toInt(), w.captured(1).toInt());
    }
    // Any non-null value that yields no valid date is unreadable, including a number such as
    // 20010331, which is not textual and so matches no pattern.
    d.ok = d.date.isValid();
    return d;
}

}  // namespace quotas
