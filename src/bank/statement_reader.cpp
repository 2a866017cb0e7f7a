/*
 * Reads a bank statement from a file or from bytes in memory, trying each format in turn.
 * readStatementData skips a UTF-8 byte order mark and leading blanks, then gives content that
 * opens with "<" to the camt reader. Other content is decoded as UTF-8, or as windows-1252 if that
 * fails, and tried as MT940. After that each CSV profile is tried in the order loadCsvProfiles
 * returns. The first reader that accepts the content supplies the statement; if none does, a
 * StatementError lists the installed profiles. The amount, account and message helpers that the
 * format readers share are defined here too.
 */
#include "bank/statement_reader.h"

#include "bank/statement_formats.h"
#include "common/installation.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace quotas {

namespace bank {

// Takes off a leading or trailing sign, then splits at the first decimal separator. For example,
// "1.234,5-" with ',' as decimal and '.' as thousands is negative; its whole part gives 1234 and
// its fraction 5 becomes 50 cents, so the result is -123450.
std::optional<qint64> readCents(QStringView text, const CentsGrammar& grammar)
{
    QStringView rest = text.trimmed();
    bool negative = false;
    if (grammar.signedAmount && !rest.isEmpty()) {
        if (rest.front() == QLatin1Char('-') || rest.front() == QLatin1Char('+')) {
            negative = rest.front() == QLatin1Char('-');
            rest = rest.mid(1).trimmed();
        } else if (rest.back() == QLatin1Char('-')) {
            negative = true;
            rest = rest.chopped(1).trimmed();
        }
    }
    const qsizetype point = rest.indexOf(grammar.decimal);
    const QStringView whole = point < 0 ? rest : rest.left(point);
    const QStringView fraction = point < 0 ? QStringView() : rest.mid(point + 1);
    if (whole.isEmpty())
        return std::nullopt;

    qint64 units = 0;
    int digits = 0;
    int groupDigits = 0;  // digits since the last thousands separator
    bool grouped = false;
    for (const QChar c : whole) {
        if (c.isDigit() && c.unicode() < 128) {
            // Fifteen digits at most keeps units * 100 + 99 well inside a qint64.
            if (++digits > 15)
                return std::nullopt;
            units = units * 10 + (c.unicode() - '0');
            ++groupDigits;
        } else if (!grammar.thousands.isNull() && c == grammar.thousands) {
            // The first group has one to three digits, every later one three.
            if (groupDigits == 0 || groupDigits > 3 || (grouped && groupDigits != 3))
                return std::nullopt;
            grouped = true;
            groupDigits = 0;
        } else {
            return std::nullopt;
        }
    }
    // The last group needs three digits as well, so "1.23" with '.' as thousands separator is
    // refused.
    if (grouped && groupDigits != 3)
        return std::nullopt;

    qint64 cents = 0;
    for (qsizetype i = 0; i < fraction.size(); ++i) {
        const QChar c = fraction[i];
        if (!c.isDigit() || c.unicode() >= 128)
            return std::nullopt;
        if (i < 2)
            cents = cents * 10 + (c.unicode() - '0');
        else if (c != QLatin1Char('0'))
            return std::nullopt;  // a fraction of a cent
    }
    // A single decimal stands for tenths: "3,5" gives 350 cents, not 5.
    if (fraction.size() == 1)
        cents *= 10;
    const qint64 total = units * 100 + cents;
    return negative ? -total : total;
}

QString normalisedAccount(QStringView text)
{
    QString account;
    account.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace())
            account.append(c.toUpper());
    return account;
}

QString unreadable(const QString& name, const QString& what)
{
    return QStringLiteral("O ficheiro %1 não pode ser lido: %2.").arg(name, what);
}

}  // namespace bank

namespace {

QString profileNames(const QList<bank::CsvProfile>& profiles)
{
    QStringList names;
    for (const bank::CsvProfile& profile : profiles)
        names.append(profile.name);
    return names.isEmpty() ? QStringLiteral("nenhum instalado") : names.join(QStringLiteral(", "));
}

}  // namespace

Statement readStatement(const QString& path, const QStringList& profileFolders)
{
    QFile file(path);
    if (!file.exists())
        throw StatementError(QStringLiteral("O ficheiro %1 não existe.").arg(path));
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        throw StatementError(QStringLiteral("Não foi possível abrir o ficheiro %1: %2").arg(path, file.errorString()));
    return readStatementData(file.readAll(), path, profileFolders);
}

Statement readStatementData(const QByteArray& content, const QString& name, const QStringList& profileFolders)
{
    // The BOM and whitespace are skipped so that the "<" test looks at the first real character.
    qsizetype start = content.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (start < content.size() && QChar::isSpace(static_cast<unsigned char>(content[start])))
        ++start;

    // If the camt reader declines, MT940 is not tried; the content goes on to the CSV profiles.
    if (start < content.size() && content[start] == '<') {
        if (std::optional<Statement> statement = bank::readCamt(content, name))
            return *statement;
    } else if (start < content.size()) {
        // SWIFT keeps to a character set of its own, but banks write names
        // with accents in UTF-8 or in their Windows code page.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8(QByteArrayView(content).sliced(start));
        // The whole text is decoded again as windows-1252, not only the bytes that failed.
        if (utf8.hasError())
            text = QStringDecoder("windows-1252")(QByteArrayView(content).sliced(start));
        if (bank::looksLikeMt940(text))
            return bank::readMt940(text, name);
    }

    const QList<bank::CsvProfile> profiles = bank::loadCsvProfiles(profileFolders);
    // Content that is empty or only blanks tries no profile and goes straight to the error.
    if (start < content.size())
        for (const bank::CsvProfile& profile : profiles)
            if (std::optional<Statement> statement = bank::readCsv(content, name, profile))
                return *statement;

    throw StatementError(QStringLiteral("O ficheiro %1 não é um extrato bancário reconhecido: esperava-se um extrato ISO "
                                        "20022 (camt.053 ou camt.054), MT940 ou um CSV de um dos perfis (%2).")
                             .arg(name, profileNames(profiles)));
}

QStringList profileFolders()
{
    // Order matters: loadCsvProfiles lets a later folder's file replace an earlier one with the
    // same name, so a copy in /etc overrides the installed one.
    return {installationDataDir() + QStringLiteral("/bank-profiles"), QStringLiteral("/etc/quotas/bank-profiles")};
}

}  // namespace quotas
