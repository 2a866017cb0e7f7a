#include "bank/statement_formats.h"
#include "bank/statement_reader.h"

#include <QRegularExpression>

namespace quotas::bank {

namespace {

// One field of a message: its tag, where it begins and its lines.
struct Field {
    QString tag;
    int line = 0;
    QStringList lines;
};

// The lines of the messages, without the SWIFT envelope's blocks: "{1:...}
// {2:...}{4:" opens the text, "-}" (or "-" outside an envelope) closes it.
QList<Field> fields(const QString& text)
{
    static const QRegularExpression tagPattern(QStringLiteral("^:(\\d\\d[A-Z]?):"));
    QList<Field> found;
    bool open = false;  // a field takes continuation lines
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QLatin1Char('{'))) {
            const qsizetype body = line.indexOf(QLatin1String("{4:"));
            if (body < 0)
                continue;
            line = line.mid(body + 3);
            open = false;
            if (line.trimmed().isEmpty())
                continue;
        }
        if (line == QLatin1String("-") || line.startsWith(QLatin1String("-}"))) {
            open = false;
            continue;
        }
        const QRegularExpressionMatch tag = tagPattern.match(line);
        if (tag.hasMatch()) {
            found.append({tag.captured(1), i + 1, {line.mid(tag.capturedLength())}});
            open = true;
        } else if (open && !line.trimmed().isEmpty()) {
            found.last().lines.append(line);
        }
    }
    return found;
}

QDate swiftDate(QStringView yymmdd)
{
    const int year = yymmdd.left(2).toInt();
    return QDate(year < 80 ? 2000 + year : 1900 + year, yymmdd.mid(2, 2).toInt(), yymmdd.mid(4, 2).toInt());
}

// The :86: text. The structured form of German and Austrian banks
// ("166?00SEPA-GUTSCHRIFT?20EREF+...?31IBAN?32NAME") is cut in lines
// anywhere, so its lines are joined as they are; its remittance lines are
// ?20 to ?29 and ?60 to ?63, the other account ?31 and the name ?32 and ?33.
// Free text is joined with spaces.
void readDetails(const QStringList& lines, BankEntry& entry)
{
    static const QRegularExpression structured(QStringLiteral("^(\\d{3})?\\?\\d\\d"));
    const QString joined = lines.join(QString());
    if (!structured.match(joined).hasMatch()) {
        QStringList words;
        for (const QString& line : lines)
            if (const QString trimmed = line.trimmed(); !trimmed.isEmpty())
                words.append(trimmed);
        entry.remittance = words.join(QLatin1Char(' '));
        return;
    }
    QStringList remittance;
    QString name;
    const QStringList parts = joined.split(QLatin1Char('?'));
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts[i];
        bool ok = false;
        const int code = part.left(2).toInt(&ok);
        if (!ok || part.size() < 2)
            continue;
        const QString value = part.mid(2).trimmed();
        if ((code >= 20 && code <= 29) || (code >= 60 && code <= 63)) {
            if (!value.isEmpty())
                remittance.append(value);
        } else if (code == 31) {
            entry.counterpartyIban = normalisedAccount(value);
        } else if (code == 32 || code == 33) {
            name += part.mid(2);
        }
    }
    entry.remittance = remittance.join(QLatin1Char(' '));
    entry.counterpartyName = name.trimmed();
}

}  // namespace

bool looksLikeMt940(const QString& text)
{
    const QList<Field> found = fields(text);
    if (found.isEmpty() || found.front().tag != QLatin1String("20"))
        return false;
    bool account = false;
    bool opening = false;
    for (const Field& field : found) {
        account = account || field.tag == QLatin1String("25");
        opening = opening || field.tag == QLatin1String("60F") || field.tag == QLatin1String("60M");
    }
    return account && opening;
}

Statement readMt940(const QString& text, const QString& name)
{
    // :61: value date, optional entry date (MMDD), direction, optional
    // funds code (the currency's third letter), amount with a decimal
    // comma, transaction type (N, S or F and three characters), the account
    // owner's reference, and after "//" the bank's own.
    static const QRegularExpression line61(
        QStringLiteral("^(\\d{6})(\\d{4})?(RC|RD|C|D)([A-Z])?([0-9][0-9,.]*)([NSF][A-Z0-9]{3})(.*)$"));
    static const QRegularExpression balance(QStringLiteral("^[CD]\\d{6}([A-Z]{3})"));

    Statement statement;
    statement.format = QStringLiteral("MT940");
    bool afterEntry = false;  // an :86: right after a :61: describes it
    for (const Field& field : fields(text)) {
        const QString where = QStringLiteral("a linha %1 (:%2:)").arg(field.line).arg(field.tag);
        if (field.tag == QLatin1String("25")) {
            if (statement.account.isEmpty())
                statement.account = normalisedAccount(field.lines.front());
        } else if (field.tag == QLatin1String("60F") || field.tag == QLatin1String("60M")) {
            const QRegularExpressionMatch match = balance.match(field.lines.front().trimmed());
            if (!match.hasMatch())
                throw StatementError(
                    unreadable(name, QStringLiteral("%1 tem um saldo ilegível: \"%2\"").arg(where, field.lines.front())));
            if (match.captured(1) != QLatin1String("EUR"))
                throw StatementError(
                    unreadable(name, QStringLiteral("%1 é de uma conta em %2 e não em euros").arg(where, match.captured(1))));
        } else if (field.tag == QLatin1String("61")) {
            const QString first = field.lines.front().trimmed();
            const QRegularExpressionMatch match = line61.match(first);
            if (!match.hasMatch())
                throw StatementError(unreadable(name, QStringLiteral("%1 não é um movimento válido: \"%2\"").arg(where, first)));
            BankEntry entry;
            entry.place = field.line;
            const QDate value = swiftDate(match.capturedView(1));
            if (!value.isValid())
                throw StatementError(
                    unreadable(name, QStringLiteral("%1 tem uma data ilegível: \"%2\"").arg(where, match.captured(1))));
            entry.booked = value;
            if (match.capturedLength(2) > 0) {
                // The entry date has no year: the value date's, or the next
                // or last one's across the turn of a year.
                const int month = match.capturedView(2).left(2).toInt();
                int year = value.year();
                if (month == 1 && value.month() == 12)
                    ++year;
                else if (month == 12 && value.month() == 1)
                    --year;
                entry.booked = QDate(year, month, match.capturedView(2).mid(2).toInt());
                if (!entry.booked.isValid())
                    throw StatementError(unreadable(
                        name, QStringLiteral("%1 tem uma data ilegível: \"%2\"").arg(where, match.captured(2))));
            }
            // SWIFT's marks: C credit, D debit; RC reverses a credit, so it
            // takes money out of the account (a debit), and RD reverses a
            // debit, so it puts money back (a credit).
            const QString mark = match.captured(3);
            entry.credit = mark == QLatin1String("C") || mark == QLatin1String("RD");
            const std::optional<qint64> cents = readCents(match.capturedView(5), {QLatin1Char(','), QChar(), false});
            if (!cents)
                throw StatementError(
                    unreadable(name, QStringLiteral("%1 tem um valor ilegível: \"%2\"").arg(where, match.captured(5))));
            entry.cents = *cents;
            const QString references = match.captured(7);
            const qsizetype bank = references.indexOf(QLatin1String("//"));
            // The account owner's reference of a SEPA credit is the payer's
            // end-to-end identification; NONREF says there is none.
            const QString owner = (bank < 0 ? references : references.left(bank)).trimmed();
            if (owner != QLatin1String("NONREF"))
                entry.endToEndId = owner;
            if (bank >= 0)
                entry.bankReference = references.mid(bank + 2).trimmed();
            if (field.lines.size() > 1)
                entry.remittance = field.lines.mid(1).join(QLatin1Char(' ')).trimmed();
            statement.entries.append(entry);
            afterEntry = true;
            continue;
        } else if (field.tag == QLatin1String("86") && afterEntry) {
            readDetails(field.lines, statement.entries.last());
        }
        afterEntry = false;
    }
    return statement;
}

}  // namespace quotas::bank
