// Rounding, reading typed and stored amounts, and the dialogs' money format.

#include "common/money.h"
#include "common/stored_value.h"

#include <limits>

#include <QTest>

using namespace quotas;

// Qt Test fixture whose data-driven slots pair each `_data` table with a slot of the same name
// that fetches one row at a time.
class MoneyTest : public QObject {
    Q_OBJECT
private slots:
    // Ties round to the even last digit. For 0.125 at 2 decimals, 12.5 cents is a tie and 12 is
    // even, so 0.12; 0.375 gives 37.5, so 0.38. -2.5 goes to -2, not -3. The 1e308 row expects the
    // value back unchanged, since 1e308 times 100 is beyond the largest double.
    void roundsHalfToEven_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("rounded");
        QTest::newRow("12.5 to 12") << 12.5 << 0 << 12.0;
        QTest::newRow("37.5 to 38") << 37.5 << 0 << 38.0;
        QTest::newRow("negative tie") << -2.5 << 0 << -2.0;
        QTest::newRow("cents tie down") << 0.125 << 2 << 0.12;
        QTest::newRow("cents tie up") << 0.375 << 2 << 0.38;
        QTest::newRow("not a tie") << 0.126 << 2 << 0.13;
        QTest::newRow("large amount keeps cents") << 123456789.125 << 2 << 123456789.12;
        QTest::newRow("participation") << 0.0123456 << 5 << 0.01235;
        QTest::newRow("too large to scale stays itself") << 1e308 << 2 << 1e308;
    }
    // Each row compares the result of `roundHalfEven` for its value and decimal count with the
    // expected double.
    void roundsHalfToEven()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(double, rounded);
        QCOMPARE(roundHalfEven(value, decimals), rounded);
    }

    // "a" and the amount, "?" and the readings of an ambiguous text (as
    // thousands, then as decimals or "-"), else the problem.
    void readsTypedAmounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reading");
        // Passes the text and its expected reading as C strings into the row's two string columns.
        const auto row = [](const char* tag, const char* text, const char* reading) { QTest::newRow(tag) << text << reading; };
        row("comma decimal", "2800,50", "a 2800.5");
        row("point decimal", "2800.50", "a 2800.5");
        row("grouped by points", "2.800,50", "a 2800.5");
        row("grouped by commas", "1,234,567.89", "a 1234567.89");
        row("grouped by spaces", "2\u00a0800 000,5", "a 2800000.5");
        row("whole number grouped", "1.234.567", "a 1234567");
        row("large keeps cents", "99999999.99", "a 99999999.99");
        row("sign and spaces", " -3 ", "a -3");
        row("no whole part", ",5", "a 0.5");
        // The only separator is followed by exactly three digits, so the text reads either as a
        // thousands group (1000) or as decimals (1.000, that is 1).
        row("a thousand or one", "1.000", "? 1000 1");
        row("negative, either way", "-2,500", "? -2500 -2.5");
        // As decimals, 12,345 keeps three significant digits after the separator, so there is no
        // decimal reading ("-"). In -2,500 the decimal reading is -2.5.
        row("thousands, or too many decimals", "12,345", "? 12345 -");
        // Four digits before the separator cannot form a thousands group, so the text is read as
        // decimals and refused for having three of them.
        row("four digits before it", "1234,567", "valor com mais de duas casas decimais");
        row("leading zero", "0.500", "valor com mais de duas casas decimais");
        row("three decimals after groups", "1.234,567", "valor com mais de duas casas decimais");
        row("four decimals", "8.1234", "valor com mais de duas casas decimais");
        row("group of two", "2.80,50", "valor ilegível");
        row("group at the start", ".800,50", "valor ilegível");
        row("separator after the decimal", "2,800.5,0", "valor ilegível");
        row("letters", "12a", "valor ilegível");
        row("exponent", "1e3", "valor ilegível");
        row("sign alone", "-", "valor ilegível");
        row("blank", "   ", "valor ilegível");
    }
    void readsTypedAmounts()
    {
        QFETCH(QString, text);
        QFETCH(QString, reading);
        // The desktop's language makes no difference.
        for (const char* locale : {"C", "pt_PT", "de_DE", "en_US"}) {
            // Sets the process-wide default locale, which readAmount might otherwise pick up.
            QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
            const AmountReading r = readAmount(text);
            QString got = r.problem();
            // `got` starts as the problem text and is replaced for an amount or an ambiguous
            // reading. The 'g' format with 15 digits prints 2800.5 without trailing zeros and
            // keeps 1234567.89 whole, where the default of 6 digits would cut it.
            if (r.isAmount())
                got = QStringLiteral("a %1").arg(r.value, 0, 'g', 15);
            else if (r.state == AmountReading::State::Ambiguous)
                got = QStringLiteral("? %1 %2").arg(r.value, 0, 'g', 15).arg(r.asDecimals ? QString::number(*r.asDecimals, 'g', 15) : QStringLiteral("-"));
            QCOMPARE(got, reading);
            // parseDecimal must yield a value exactly when readAmount gives a plain amount, so
            // ambiguous and refused texts give nothing from either.
            QCOMPARE(parseDecimal(text).has_value(), r.isAmount());
        }
        // Restores the C locale so later tests do not run under the last locale of the loop.
        QLocale::setDefault(QLocale::c());
    }

    // What a column gave back, as every run reads it: an amount ("n" and the
    // number) or a date, "-" for Null, else the problem the runs report.
    void readsStoredValues_data()
    {
        QTest::addColumn<bool>("date");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("read");
        const double inf = std::numeric_limits<double>::infinity();
        // A Null `QVariant` of type double stands for a database Null.
        QTest::newRow("Null") << false << QVariant(QMetaType::fromType<double>()) << "-";
        QTest::newRow("number") << false << QVariant(12.5) << "n 12.5";
        QTest::newRow("integer") << false << QVariant(7) << "n 7";
        QTest::newRow("text with a comma") << false << QVariant("1000,50") << "n 1000.5";
        QTest::newRow("text with a point, spaces") << false << QVariant(" -1000.50 ") << "n -1000.5";
        // Stored text takes a single comma or point as its decimal separator. Grouping such as
        // 1.000,50, which typed input accepts, is refused here.
        QTest::newRow("grouped text is not read") << false << QVariant("1.000,50") << "valor ilegível (1.000,50)";
        QTest::newRow("exponent is not read") << false << QVariant("1e3") << "valor ilegível (1e3)";
        QTest::newRow("letters") << false << QVariant("abc") << "valor ilegível (abc)";
        QTest::newRow("empty text") << false << QVariant("") << "valor ilegível ()";
        QTest::newRow("infinity") << false << QVariant(inf) << "valor não finito (inf)";
        QTest::newRow("NaN as text") << false << QVariant("NaN") << "valor não finito (NaN)";
        QTest::newRow("largest amount") << false << QVariant(9999999999.99) << "n 9999999999.99";
        // The limit is ±9,999,999,999.99. The rejected value is quoted with two decimals.
        QTest::newRow("beyond it") << false << QVariant(-10000000000.0) << "valor fora dos limites de ±9.999.999.999,99 (-10000000000.00)";
        QTest::newRow("2e23 as text") << false << QVariant("200000000000000000000000") << "valor fora dos limites de ±9.999.999.999,99 (200000000000000000000000)";
        QTest::newRow("date: Null") << true << QVariant(QMetaType::fromType<QDate>()) << "-";
        QTest::newRow("date: date") << true << QVariant(QDate(2001, 3, 31)) << "2001-03-31";
        QTest::newRow("date: ISO text") << true << QVariant("2001-03-31") << "2001-03-31";
        QTest::newRow("date: ISO with a time") << true << QVariant("2001-03-31 00:00:00") << "2001-03-31";
        QTest::newRow("date: day first") << true << QVariant("31/03/2001") << "2001-03-31";
        // A number is never read as a date, even when its digits spell one.
        QTest::newRow("date: number") << true << QVariant(20010331) << "data ilegível (20010331)";
        QTest::newRow("date: no such day") << true << QVariant("31/02/2001") << "data ilegível (31/02/2001)";
    }
    void readsStoredValues()
    {
        QFETCH(bool, date);
        QFETCH(QVariant, stored);
        QFETCH(QString, read);
        // Both readers run on every row, but only the one chosen by the date column is checked.
        const StoredNumber n = readStoredAmount(stored);
        const StoredDate d = readStoredDate(stored);
        if (date)
            QCOMPARE(d.isNull() ? "-" : d.ok ? d.date.toString(Qt::ISODate)
                                             : d.problem(),
                     read);
        else
            QCOMPARE(n.isNull() ? "-" : n.isNumber() ? "n " + QString::number(n.value, 'g', 15)
                                                     : n.problem(),
                     read);
    }

    // Amounts are prefixed with "€ ", negatives go in parentheses, and grouping and decimal marks
    // come from the locale passed in. -0.004 rounds to zero cents and shows as a plain 0.00.
    void formatsMoney_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        const auto row = [](const char* tag, double amount, const char* locale, const char* text) { QTest::newRow(tag) << amount << locale << text; };
        row("plain", 6.0, "C", "€ 6.00");
        row("grouping", 1234567.891, "C", "€ 1,234,567.89");
        row("negative in parentheses", -2.5, "C", "(€ 2.50)");
        row("user's separators", 1234.5, "de_DE", "€ 1.234,50");
        row("tiny negative is zero", -0.004, "C", "€ 0.00");
        // -1e20 is 1e22 cents, above the signed 64-bit maximum of about 9.2e18, yet the test
        // expects every digit.
        row("beyond 64 bits of cents", -1e20, "C", "(€ 100,000,000,000,000,000,000.00)");
    }
    void formatsMoney()
    {
        QFETCH(double, amount);
        QFETCH(QString, locale);
        QFETCH(QString, text);
        // The locale is built from its name for each call, so the default locale plays no part.
        QCOMPARE(formatMoney(amount, QLocale(locale)), text);
    }
};

// Runs without widgets, since nothing here shows a window.
QTEST_GUILESS_MAIN(MoneyTest)
#include "tst_money.moc"
