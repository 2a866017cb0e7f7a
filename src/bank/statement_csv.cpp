/*
 * Describes bank CSV layouts in small key = value profile files and reads CSV statements with
 * them. parseCsvProfile turns one profile's text into a CsvProfile, and loadCsvProfiles gathers
 * the *.perfil files of several folders. readCsv decodes the bytes with the profile's encoding and
 * finds the header among the first lines by the column names the profile asks for. It then parses
 * the following lines with libcsv through CsvParser and turns each record holding a date or amount
 * into a BankEntry. Profile faults and bad records throw StatementError; undecodable content or a
 * missing header gives nullopt.
 */
#include "bank/statement_formats.h"
#include "bank/statement_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringDecoder>
#include <csv.h>

namespace quotas::bank {

namespace {

// Messages point at the 1-based line of the profile file.
QString profileError(const QString& file, int line, const QString& what)
{
    return QStringLiteral("O perfil de extrato %1 tem um erro na linha %2: %3.").arg(file).arg(line).arg(what);
}

// A separator as a profile writes it: the character itself, or a word for
// those that cannot be seen.
QChar oneCharacter(const QString& value)
{
    // The words are compared case-insensitively. "nenhum" gives a null QChar, and a value of any
    // other length gives the replacement character, which the caller treats as an error.
    if (value.compare(QLatin1String("tab"), Qt::CaseInsensitive) == 0)
        return QLatin1Char('\t');
    if (value.compare(QStringLiteral("espaço"), Qt::CaseInsensitive) == 0)
        return QLatin1Char(' ');
    if (value.compare(QLatin1String("nenhum"), Qt::CaseInsensitive) == 0)
        return {};
    return value.size() == 1 ? value[0] : QChar(QChar::ReplacementCharacter);
}

// The records of a CSV text, each with the line it begins on. libcsv is
// given the text a line at a time so that every record knows its line; a
// quoted value that spans lines belongs to the line it began on.
struct CsvRecord {
    QStringList values;
    // The 1-based line of the text where the record starts.
    int line = 0;
};

// Wraps a strict libcsv parser and owns its state, so it cannot be copied. Records collect in
// records as lines are fed.
class CsvParser {
public:
    explicit CsvParser(QChar separator)
    {
        // Strict mode refuses a quote in the wrong place, and CSV_STRICT_FINI makes csv_fini fail
        // on a quoted value left open at the end.
        csv_init(&m_parser, CSV_STRICT | CSV_STRICT_FINI);
        // The separator is passed as one byte; parseCsvProfile admits only ASCII separators.
        csv_set_delim(&m_parser, static_cast<unsigned char>(separator.toLatin1()));
    }
    ~CsvParser() { csv_free(&m_parser); }
    CsvParser(const CsvParser&) = delete;
    CsvParser& operator=(const CsvParser&) = delete;

    // false on a fault of quoting; the fault's line is failedLine.
    bool feed(const QByteArray& line, int number)
    {
        // m_line is set before parsing so the callbacks fired by this call know the current line.
        m_line = number;
        // csv_parse returns how many bytes it consumed; fewer than were given means a quoting
        // fault.
        if (csv_parse(&m_parser, line.constData(), size_t(line.size()), onField, onRecord, this) != size_t(line.size())) {
            failedLine = number;
            return false;
        }
        return true;
    }
    bool finish(int lastLine)
    {
        if (csv_fini(&m_parser, onField, onRecord, this) != 0) {
            // An unfinished record is blamed on the line it began on; with no record under way,
            // lastLine is used.
            failedLine = m_current.line ? m_current.line : lastLine;
            return false;
        }
        return true;
    }

    QList<CsvRecord> records;
    int failedLine = 0;

private:
    static void onField(void* data, size_t size, void* parser)
    {
        auto* self = static_cast<CsvParser*>(parser);
        // The first field stamps the record with the current line, so a quoted value spanning
        // lines keeps its starting line.
        if (self->m_current.values.isEmpty())
            self->m_current.line = self->m_line;
        self->m_current.values.append(QString::fromUtf8(static_cast<const char*>(data), qsizetype(size)));
    }
    static void onRecord(int, void* parser)
    {
        auto* self = static_cast<CsvParser*>(parser);
        // A record with no fields still gets a line.
        if (self->m_current.values.isEmpty())
            self->m_current.line = self->m_line;
        // The record is moved out and reset, so the next record starts empty.
        self->records.append(std::move(self->m_current));
        self->m_current = {};
    }

    csv_parser m_parser{};
    CsvRecord m_current;
    int m_line = 0;
};

// Parses one line as a single record, trims every value and drops trailing empty values:
// "Data;Valor;;" gives ["Data", "Valor"]. A quoting fault, or no record at all, gives an empty
// list.
QStringList cells(const QString& line, QChar separator)
{
    CsvParser parser(separator);
    if (!parser.feed(line.toUtf8() + '\n', 1) || !parser.finish(1) || parser.records.isEmpty())
        return {};
    QStringList values = parser.records.front().values;
    for (QString& value : values)
        value = value.trimmed();
    while (!values.isEmpty() && values.last().isEmpty())
        values.removeLast();
    return values;
}

// Matches the exact name, ignoring case, and the first match wins. An empty name means the column
// is unused and gives -1, as does a name not found.
qsizetype column(const QStringList& header, const QString& name)
{
    if (name.isEmpty())
        return -1;
    for (qsizetype i = 0; i < header.size(); ++i)
        if (header[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

}  // namespace

CsvProfile parseCsvProfile(const QString& text, const QString& file)
{
    CsvProfile profile;
    profile.file = file;
    profile.name = QFileInfo(file).completeBaseName();
    // The defaults read "1.234,56": comma for decimals, point for thousands.
    QChar decimal = QLatin1Char(',');
    QChar thousands = QLatin1Char('.');
    QString headerText;  // read with the separator, wherever that is given
    // Errors use i + 1 as the line number. Each line is trimmed, so a trailing '\r' and
    // indentation do not matter.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // The key is whatever comes before the first '=', so the value may itself contain '='.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            throw StatementError(profileError(file, i + 1, QStringLiteral("esperava-se \"chave = valor\"")));
        const QString key = line.left(equals).trimmed().toLower();
        const QString value = line.mid(equals + 1).trimmed();
        // Reads the value as one character and throws for anything else. "nenhum" passes as a null
        // character, and each caller decides whether that is allowed.
        auto character = [&] {
            const QChar c = oneCharacter(value);
            if (c == QChar(QChar::ReplacementCharacter))
                throw StatementError(profileError(file, i + 1, QStringLiteral("%1 deve ser um só carácter").arg(key)));
            return c;
        };
        if (key == QLatin1String("nome")) {
            profile.name = value;
        } else if (key == QLatin1String("codificacao")) {
            // An encoding is accepted only when QStringDecoder recognises its name.
            if (!QStringDecoder(value.toLatin1().constData()).isValid())
                throw StatementError(profileError(file, i + 1, QStringLiteral("codificação desconhecida: %1").arg(value)));
            profile.encoding = value;
        } else if (key == QLatin1String("separador")) {
            profile.separator = character();
            // A separator must exist and fit in one ASCII byte for libcsv.
            if (profile.separator.isNull() || profile.separator.unicode() > 127)
                throw StatementError(profileError(file, i + 1, QStringLiteral("separador inválido")));
        } else if (key == QLatin1String("linhas_antes")) {
            bool ok = false;
            profile.linesBefore = value.toInt(&ok);
            // Up to 1000 lines may precede the header.
            if (!ok || profile.linesBefore < 0 || profile.linesBefore > 1000)
                throw StatementError(profileError(file, i + 1, QStringLiteral("linhas_antes deve ser um número")));
        } else if (key == QLatin1String("cabecalho")) {
            // Kept as text and split after the loop, because the separator may be given after it.
            headerText = value;
        } else if (key == QLatin1String("coluna_data")) {
            profile.dateColumn = value;
        } else if (key == QLatin1String("formato_data")) {
            profile.dateFormat = value;
        } else if (key == QLatin1String("coluna_descricao")) {
            profile.descriptionColumn = value;
        } else if (key == QLatin1String("coluna_credito")) {
            profile.creditColumn = value;
        } else if (key == QLatin1String("coluna_debito")) {
            profile.debitColumn = value;
        } else if (key == QLatin1String("coluna_valor")) {
            profile.amountColumn = value;
        } else if (key == QLatin1String("coluna_referencia")) {
            profile.referenceColumn = value;
        } else if (key == QLatin1String("coluna_iban")) {
            profile.ibanColumn = value;
        } else if (key == QLatin1String("coluna_nome")) {
            profile.nameColumn = value;
        } else if (key == QLatin1String("separador_decimal")) {
            decimal = character();
        } else if (key == QLatin1String("separador_milhares")) {
            thousands = character();
        } else {
            // Unknown keys are errors, so a misspelled key is not silently ignored.
            throw StatementError(profileError(file, i + 1, QStringLiteral("chave desconhecida: %1").arg(key)));
        }
    }
    // Errors about missing keys point at the file's last line.
    const int end = int(lines.size());
    if (profile.dateColumn.isEmpty())
        throw StatementError(profileError(file, end, QStringLiteral("falta coluna_data")));
    // Either a signed amount column is required, or both a credit and a debit column.
    if (profile.amountColumn.isEmpty() && (profile.creditColumn.isEmpty() || profile.debitColumn.isEmpty()))
        throw StatementError(
            profileError(file, end, QStringLiteral("falta coluna_valor, ou coluna_credito e coluna_debito")));
    // The thousands separator may be "nenhum" (null) but the decimal one may not. Equal separators
    // would make amounts ambiguous.
    if (decimal.isNull() || decimal == thousands)
        throw StatementError(profileError(file, end, QStringLiteral("os separadores decimal e de milhares são iguais")));
    profile.amounts = {decimal, thousands, true};
    if (!headerText.isEmpty())
        profile.header = cells(headerText, profile.separator);
    return profile;
}

QList<CsvProfile> loadCsvProfiles(const QStringList& folders)
{
    // Keyed by file name, so a profile in a later folder replaces a same-named one from an earlier
    // folder, and the profiles come out sorted by file name.
    QMap<QString, QString> files;  // by file name: a later folder's replaces
    for (const QString& folder : folders)
        for (const QFileInfo& info : QDir(folder).entryInfoList({QStringLiteral("*.perfil")}, QDir::Files, QDir::Name))
            files.insert(info.fileName(), info.filePath());
    QList<CsvProfile> profiles;
    for (const QString& path : std::as_const(files)) {
        QFile file(path);
        // One unreadable or faulty profile throws and stops the whole load.
        if (!file.open(QIODevice::ReadOnly))
            throw StatementError(
                QStringLiteral("Não foi possível ler o perfil de extrato %1: %2").arg(path, file.errorString()));
        profiles.append(parseCsvProfile(QString::fromUtf8(file.readAll()), path));
    }
    return profiles;
}

std::optional<Statement> readCsv(const QByteArray& content, const QString& name, const CsvProfile& profile)
{
    QStringDecoder decoder(profile.encoding.toLatin1().constData(), QStringDecoder::Flag::Stateless);
    QByteArrayView bytes(content);
    // A UTF-8 byte order mark is stripped whatever the profile's encoding.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    const QString text = decoder(bytes);
    // Bytes invalid in the encoding mean the file is not of this profile, so the result is nullopt
    // rather than an error.
    if (decoder.hasError())
        return std::nullopt;
    QStringList lines = text.split(QLatin1Char('\n'));
    // Lines end at '\n' with a trailing '\r' removed, so both Unix and Windows line ends are read.
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);

    // The header is one of the first lines; it names every column the
    // profile reads, and is the profile's exact header when it gives one.
    QStringList header;
    int headerLine = -1;
    for (int i = 0; i < lines.size() && i <= profile.linesBefore; ++i) {
        const QStringList candidate = cells(lines[i], profile.separator);
        // A profile with its own header accepts only a line that matches it cell for cell, after
        // trimming and dropping trailing empty cells.
        if (!profile.header.isEmpty() && candidate != profile.header)
            continue;
        bool all = true;
        // Every column the profile names must be present; unused ones are empty and pass.
        for (const QString& wanted : {profile.dateColumn, profile.descriptionColumn, profile.creditColumn,
                                      profile.debitColumn, profile.amountColumn, profile.referenceColumn,
                                      profile.ibanColumn, profile.nameColumn})
            all = all && (wanted.isEmpty() || column(candidate, wanted) >= 0);
        if (all) {
            header = candidate;
            headerLine = i;
            break;
        }
    }
    // No matching header means the file is not this profile's.
    if (headerLine < 0)
        return std::nullopt;

    // Indices are -1 for columns the profile does not use.
    const qsizetype dateAt = column(header, profile.dateColumn);
    const qsizetype descriptionAt = column(header, profile.descriptionColumn);
    const qsizetype creditAt = column(header, profile.creditColumn);
    const qsizetype debitAt = column(header, profile.debitColumn);
    const qsizetype amountAt = column(header, profile.amountColumn);
    const qsizetype referenceAt = column(header, profile.referenceColumn);
    const qsizetype ibanAt = column(header, profile.ibanColumn);
    const qsizetype nameAt = column(header, profile.nameColumn);

    CsvParser parser(profile.separator);
    // Lines are fed from just after the header with 1-based numbers, and feeding stops at the
    // first quoting fault.
    for (int i = headerLine + 1; i < lines.size(); ++i)
        if (!parser.feed(lines[i].toUtf8() + '\n', i + 1))
            break;
    // finish runs only when no line failed, so failedLine keeps the first fault.
    if (parser.failedLine == 0)
        parser.finish(int(lines.size()));
    if (parser.failedLine != 0)
        throw StatementError(
            unreadable(name, QStringLiteral("a linha %1 não é CSV válido (aspas fora do lugar)").arg(parser.failedLine)));

    Statement statement;
    statement.format = QStringLiteral("CSV (%1)").arg(profile.name);
    for (const CsvRecord& record : std::as_const(parser.records)) {
        // A record shorter than the header reads its missing cells as empty.
        auto value = [&](qsizetype at) { return at >= 0 && at < record.values.size() ? record.values[at].trimmed() : QString(); };
        auto fail = [&](const QString& what) {
            throw StatementError(unreadable(name, QStringLiteral("a linha %1 %2").arg(record.line).arg(what)));
        };
        const QString date = value(dateAt);
        const QString credit = value(creditAt);
        const QString debit = value(debitAt);
        const QString amount = value(amountAt);
        // Blank lines, and lines of totals or notes below the movements,
        // have neither a date nor an amount.
        if (date.isEmpty() && credit.isEmpty() && debit.isEmpty() && amount.isEmpty())
            continue;

        BankEntry entry;
        // The record's starting line serves as its place.
        entry.place = record.line;
        // The date is parsed with the profile's QDate format string.
        entry.booked = QDate::fromString(date, profile.dateFormat);
        if (!entry.booked.isValid())
            fail(QStringLiteral("tem uma data ilegível: \"%1\" (esperava-se %2)").arg(date, profile.dateFormat));
        auto cents = [&](const QString& text, const QString& columnName) {
            const std::optional<qint64> read = readCents(text, profile.amounts);
            if (!read)
                fail(QStringLiteral("tem um valor ilegível em \"%1\": \"%2\"").arg(columnName, text));
            return *read;
        };
        qint64 signedCents = 0;
        // With a single amount column the sign gives the direction: "-12,50" is a debit of 1250
        // cents.
        if (amountAt >= 0) {
            if (amount.isEmpty())
                fail(QStringLiteral("não tem valor em \"%1\"").arg(profile.amountColumn));
            signedCents = cents(amount, profile.amountColumn);
        } else {
            // Some banks write debits as negatives, some without a sign.
            const qint64 in = credit.isEmpty() ? 0 : cents(credit, profile.creditColumn);
            const qint64 out = debit.isEmpty() ? 0 : cents(debit, profile.debitColumn);
            // Only both columns nonzero is refused; a zero in one column with a value in the other
            // is accepted.
            if (in != 0 && out != 0)
                fail(QStringLiteral("tem valor a crédito e a débito"));
            if (credit.isEmpty() && debit.isEmpty())
                fail(QStringLiteral("não tem valor em \"%1\" nem em \"%2\"").arg(profile.creditColumn, profile.debitColumn));
            // When the credit is zero or empty, the debit ends negative whatever its written sign,
            // so "12,50" and "-12,50" both give -1250. A negative credit yields a debit, and
            // all-zero values give 0.
            signedCents = in != 0 ? in : -qAbs(out);
        }
        // Zero counts as a credit; cents always holds the magnitude.
        entry.credit = signedCents >= 0;
        entry.cents = qAbs(signedCents);
        entry.remittance = value(descriptionAt);
        entry.bankReference = value(referenceAt);
        // The IBAN goes through the same normalisation as the camt reader's.
        entry.counterpartyIban = normalisedAccount(value(ibanAt));
        entry.counterpartyName = value(nameAt);
        statement.entries.append(entry);
    }
    return statement;
}

}  // namespace quotas::bank
