// The members' mandates. What a check against the table needs (the staff
// numbers, the references taken, the members with an active mandate) is read
// once, as sets held by key: an import of any length costs one read of
// tbSocios and one of the mandates, and its good lines are appended together.

#include "bank/sepa_mandates.h"

#include "bank/sepa_validation.h"
#include "common/stored_value.h"
#include "import/csv_reader.h"
#include "platform/connection.h"
#include "platform/errors.h"
#include "platform/statement_rows.h"
#include "platform/transaction.h"
#include "reports/spreadsheet_csv.h"
#include "schema/schema.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <optional>
#include <vector>

namespace quotas {

namespace {

QString table()
{
    return QString::fromLatin1(kSepaMandates);
}

void requireTable(Connection& connection)
{
    if (!connection.hasTable(table()))
        throw DbError(QStringLiteral("Falta na base de dados a tabela dos mandatos de débito direto (%1): execute \"quotas "
                                     "init-db\", que a acrescenta sem alterar as outras.")
                          .arg(table()));
}

// Staff numbers as the clerk reads them, the same way the bank statements
// match them: digits without their leading zeros (a spreadsheet drops them),
// anything else without regard to case.
QString staffKey(const QString& typed)
{
    // Example: " 007 " becomes "7", "0" stays "0" because one character is always kept, and "ab12"
    // becomes "AB12"; an empty input is not treated as digits and stays empty.
    QString text = typed.trimmed();
    const bool digits = !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!digits)
        return text.toUpper();
    while (text.size() > 1 && text.front() == u'0')
        text.remove(0, 1);
    return text;
}

// A mandate's values checked on their own, without the table.
struct CheckedMandate {
    QString iban;
    QString bic;
    QString referencia;
    QDate data;
    QString estado;
    QStringList problems;
};

// Collects every problem rather than stopping at the first, and fills the normalised values even
// when a check fails, so callers use them only when problems is empty.
CheckedMandate checkValues(const NewMandate& m)
{
    CheckedMandate out;
    const SepaValue iban = checkIban(m.iban);
    out.iban = iban.value;
    if (!iban.ok())
        out.problems << iban.problem;
    // The BIC is checked only when something was typed, leaving out.bic empty otherwise.
    if (!m.bic.trimmed().isEmpty()) {
        const SepaValue bic = checkBic(m.bic);
        out.bic = bic.value;
        if (!bic.ok())
            out.problems << bic.problem;
    }
    const SepaValue reference = checkMandateReference(m.referencia);
    out.referencia = reference.value;
    if (!reference.ok())
        out.problems << reference.problem;
    const QString date = m.dataAssinatura.trimmed();
    // The date is parsed before the emptiness test so the same value serves every branch; a date
    // equal to today passes, and only later dates are refused.
    out.data = readSepaDate(date);
    if (date.isEmpty())
        out.problems << QStringLiteral("falta a data de assinatura");
    else if (!out.data.isValid())
        out.problems << QStringLiteral("a data de assinatura \"%1\" não é válida: escreva-a como AAAA-MM-DD ou DD/MM/AAAA").arg(date);
    else if (out.data > QDate::currentDate())
        out.problems << QStringLiteral("a data de assinatura %1 é posterior a hoje").arg(out.data.toString(QStringLiteral("dd/MM/yyyy")));
    // Matching is case-insensitive after toLower: empty, "activo" and "ativo" all mean active;
    // anything other than "revogado" is a problem, and out.estado is then left empty.
    const QString estado = m.estado.trimmed().toLower();
    if (estado.isEmpty() || estado == QLatin1String(kMandateActive) || estado == QLatin1String("ativo"))
        out.estado = QString::fromLatin1(kMandateActive);
    else if (estado == QLatin1String(kMandateRevoked))
        out.estado = QString::fromLatin1(kMandateRevoked);
    else
        out.problems << QStringLiteral("o estado \"%1\" não é \"activo\" nem \"revogado\"").arg(m.estado.trimmed());
    return out;
}

// The order here must match insertValues and the eight placeholders of the INSERT in addMandate,
// since the values are bound by position.
const QStringList kInsertColumns = {QStringLiteral("socio_id"), QStringLiteral("iban"), QStringLiteral("bic"),
                                    QStringLiteral("referencia"), QStringLiteral("data_assinatura"), QStringLiteral("primeira_feita"),
                                    QStringLiteral("estado"), QStringLiteral("motivo")};

// primeira_feita is always 0 for a new mandate, an empty BIC becomes a typed null, and a mandate
// that arrives already revoked gets a fixed reason, because revokeMandate is never run on it.
QVariantList insertValues(qint64 socio, const CheckedMandate& m)
{
    const QVariant noText(QMetaType::fromType<QString>());
    return {socio,
            m.iban,
            m.bic.isEmpty() ? noText : QVariant(m.bic),
            m.referencia,
            m.data,
            0,
            m.estado,
            m.estado == QLatin1String(kMandateRevoked) ? QVariant(QStringLiteral("revogado antes de importado")) : noText};
}

// Shared by addMandate and importMandates so both refuse a second active mandate with the same
// wording.
QString duplicateActive(const QString& who)
{
    return QStringLiteral("%1 já tem um mandato activo: revogue-o antes de acrescentar outro").arg(who);
}

}  // namespace

// The same list is the header written by exportMandates and the set of names importMandates looks
// for, so changing it changes both formats.
QStringList mandateFileColumns()
{
    return {QStringLiteral("no_tap"), QStringLiteral("iban"), QStringLiteral("bic"),
            QStringLiteral("referencia"), QStringLiteral("data_assinatura"), QStringLiteral("estado")};
}

QList<Mandate> listMandates(Connection& connection, const QVariant& socioId)
{
    requireTable(connection);
    const Dialect& dialect = connection.dialect();
    QList<Mandate> mandates;
    // An invalid or null socioId means every mandate; anything else restricts both this read and
    // the member lookup below to that member.
    const bool one = socioId.isValid() && !socioId.isNull();
    readRows(connection,
             dialect.translate(QStringLiteral("SELECT mandato_id, socio_id, iban, bic, referencia, data_assinatura, primeira_feita, "
                                              "estado, motivo FROM %1%2")
                                   .arg(table(), one ? QStringLiteral(" WHERE socio_id = ?") : QString())),
             one ? QVariantList{socioId} : QVariantList{}, [&](const auto& row) {
                 Mandate m;
                 m.mandatoId = row.value(0);
                 m.socioId = row.value(1);
                 m.iban = row.value(2).toString();
                 m.bic = row.value(3).toString();
                 m.referencia = row.value(4).toString();
                 m.dataAssinatura = readStoredDate(row.value(5)).date;
                 const StoredNumber first = readStoredNumber(row.value(6));
                 // The flag is true only when the stored value reads as a number other than zero;
                 // NULL or text counts as no first collection yet.
                 m.primeiraFeita = first.isNumber() && first.value != 0;
                 m.estado = row.value(7).toString();
                 m.motivo = row.value(8).toString();
                 mandates << m;
                 return true;
             });
    // The members' numbers and names, read once: one member's, or all.
    QHash<qint64, std::pair<QString, QString>> members;
    // Rows whose socio_id does not read as a key are skipped, and a repeated socio_id keeps the
    // first row's number and name.
    const auto take = [&](const auto& row) {
        if (const std::optional<qint64> socio = storedKey(row.value(0)); socio && !members.contains(*socio))
            members.insert(*socio, {row.value(1).toString().trimmed(), row.value(2).toString()});
        return true;
    };
    // With no mandates at all, tbSocios is not read, because nothing would be looked up in it.
    if (one)
        readRows(connection, dialect.translate(QStringLiteral("SELECT socio_id, no_tap, nome FROM tbSocios WHERE socio_id = ?")),
                 {socioId}, take);
    else if (!mandates.isEmpty())
        streamRows(connection, dialect.translate(QStringLiteral("SELECT socio_id, no_tap, nome FROM tbSocios")), {}, take);
    // A mandate whose member is gone from tbSocios keeps an empty noTap and nome; its empty key
    // then sorts it before every other mandate.
    for (Mandate& m : mandates) {
        if (const std::optional<qint64> socio = storedKey(m.socioId)) {
            const auto found = members.constFind(*socio);
            if (found != members.constEnd())
                std::tie(m.noTap, m.nome) = *found;
        }
    }
    // Keys compare by length first and then by text, so "9" precedes "10" as numbers would;
    // mandates of the same member fall back to their reference.
    std::sort(mandates.begin(), mandates.end(), [](const Mandate& a, const Mandate& b) {
        const QString ka = staffKey(a.noTap), kb = staffKey(b.noTap);
        // Numbers in their order, shorter first, as the register lists them.
        if (ka.size() != kb.size() || ka != kb)
            return ka.size() != kb.size() ? ka.size() < kb.size() : ka < kb;
        return a.referencia < b.referencia;
    });
    return mandates;
}

QStringList addMandate(Connection& connection, const NewMandate& mandate)
{
    CheckedMandate m = checkValues(mandate);
    const std::optional<qint64> socio = storedKey(mandate.socioId);
    // The missing member is put first so it leads the list of reasons, ahead of the value
    // problems.
    if (!socio || *socio <= 0)
        m.problems.prepend(QStringLiteral("escolha o associado do mandato"));
    if (!m.problems.isEmpty())
        return m.problems;
    requireTable(connection);
    Transaction tx(connection);
    // Holding key 1 through the checks and the insert stops another add or an import from taking
    // the same reference or a second active mandate in between.
    connection.lock(Connection::LockSpace::Sepa, 1);
    // The reference and the member's mandates are looked up by their indexes.
    if (connection.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE referencia = ?").arg(table()), {m.referencia}).isValid())
        return {QStringLiteral("a referência de mandato \"%1\" já existe: cada mandato tem a sua").arg(m.referencia)};
    // Only a new active mandate is compared with the member's active ones; a revoked mandate may
    // be added beside an active one.
    if (m.estado == QLatin1String(kMandateActive)
        && connection.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE socio_id = ? AND estado = ?").arg(table()),
                             {*socio, QString::fromLatin1(kMandateActive)})
               .isValid())
        return {duplicateActive(QStringLiteral("o associado"))};
    connection.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (?, ?, ?, ?, ?, ?, ?, ?)").arg(table(), kInsertColumns.join(QStringLiteral(", "))),
                       insertValues(*socio, m));
    tx.commit();
    return {};
}

void revokeMandate(Connection& connection, const QString& referencia, const QString& motivo)
{
    // simplified() collapses inner whitespace, so a reason of only spaces counts as empty, and the
    // stored reason is cut to 255 characters.
    const QString reason = motivo.simplified();
    if (reason.isEmpty())
        throw DbError(QStringLiteral("Escreva o motivo da revogação do mandato."));
    requireTable(connection);
    Transaction tx(connection);
    // Requiring the current state to be active makes the update touch nothing for a revoked or
    // unknown reference; zero rows changed is what triggers the error.
    if (connection.execute(QStringLiteral("UPDATE %1 SET estado = ?, motivo = ? WHERE referencia = ? AND estado = ?").arg(table()),
                           {QString::fromLatin1(kMandateRevoked), reason.left(255), referencia, QString::fromLatin1(kMandateActive)})
        == 0)
        throw DbError(QStringLiteral("O mandato \"%1\" já não está activo: foi revogado ou apagado entretanto. Nada foi "
                                     "alterado.")
                          .arg(referencia));
    tx.commit();
}

MandateImport importMandates(Connection& connection, const QString& path)
{
    requireTable(connection);
    const std::unique_ptr<CsvLines> lines = CsvLines::open(path);
    const QString file = QFileInfo(path).fileName();
    QHash<QString, int> at;
    // Header names are matched trimmed and in lower case; if a name repeats, the later column
    // wins, since insert replaces.
    for (qsizetype i = 0; i < lines->header().size(); ++i)
        at.insert(lines->header()[i].trimmed().toLower(), int(i));
    // bic and estado may be left out whole; the others name the mandate.
    QStringList missing;
    // bic and estado may be absent because cell returns an empty string for them, which
    // checkValues reads as no BIC and as active.
    for (const QString& column : mandateFileColumns()) {
        if (!at.contains(column) && column != QLatin1String("bic") && column != QLatin1String("estado"))
            missing << column;
    }
    if (!missing.isEmpty())
        throw QuotasError(QStringLiteral("O ficheiro \"%1\" não tem a(s) coluna(s) %2: a primeira linha deve ter os nomes %3.")
                              .arg(file, missing.join(QStringLiteral(", ")), mandateFileColumns().join(u';')));
    // A missing column or a short line yields an empty string instead of an out-of-range read.
    const auto cell = [&](const QStringList& line, const char* column) {
        const int index = at.value(QString::fromLatin1(column), -1);
        return index >= 0 && index < line.size() ? line[index] : QString();
    };

    MandateImport result;
    const Dialect& dialect = connection.dialect();
    Transaction tx(connection);
    // The same lock key as addMandate, taken before the reads, so the sets built below stay true
    // until the commit.
    connection.lock(Connection::LockSpace::Sepa, 1);
    // Read inside the lock: another clerk's import waits, so the references
    // and active mandates seen here are all there are.
    struct Member {
        std::optional<qint64> socio;
        QString nome;
    };
    // Members are grouped by key in a list, so that a staff number two members share is detected;
    // members with an empty number cannot be matched and are skipped.
    QHash<QString, QList<Member>> byStaffNumber;
    streamRows(connection, dialect.translate(QStringLiteral("SELECT socio_id, no_tap, nome FROM tbSocios")), {}, [&](const auto& row) {
        const QString noTap = row.value(1).toString().trimmed();
        if (!noTap.isEmpty())
            byStaffNumber[staffKey(noTap)] << Member{storedKey(row.value(0)), row.value(2).toString()};
        return true;
    });
    // The value tells the two messages apart: 0 means the table already has the reference, any
    // other value is the file line that took it first.
    QHash<QString, int> references;  // -> the line of the file that took it, 0 for the table
    QSet<qint64> active;
    readRows(connection, dialect.translate(QStringLiteral("SELECT referencia, socio_id, estado FROM %1").arg(table())), {},
             [&](const auto& row) {
                 references.insert(row.value(0).toString(), 0);
                 if (row.value(2).toString() == QLatin1String(kMandateActive))
                     if (const std::optional<qint64> socio = storedKey(row.value(1)))
                         active.insert(*socio);
                 return true;
             });

    std::vector<QVariantList> good;
    QStringList line;
    int fileLine = 0;
    while (lines->next(line, &fileLine)) {
        // socioId is left empty because the member comes from the staff number in the file, not
        // from the checked values.
        NewMandate given{QVariant(), cell(line, "iban"), cell(line, "bic"), cell(line, "referencia"), cell(line, "data_assinatura"),
                         cell(line, "estado")};
        CheckedMandate m = checkValues(given);
        const QString noTap = cell(line, "no_tap").trimmed();
        std::optional<qint64> socio;
        if (noTap.isEmpty()) {
            m.problems.prepend(QStringLiteral("falta o Nº Empresa"));
        } else {
            const QList<Member> found = byStaffNumber.value(staffKey(noTap));
            if (found.isEmpty())
                m.problems.prepend(QStringLiteral("não há nenhum associado com o Nº Empresa %1").arg(noTap));
            else if (found.size() > 1)
                m.problems.prepend(QStringLiteral("há %1 associados com o Nº Empresa %2").arg(found.size()).arg(noTap));
            else if (!found.front().socio || *found.front().socio <= 0)
                m.problems.prepend(QStringLiteral("o associado Nº %1 não tem número interno (socio_id)").arg(noTap));
            else
                socio = found.front().socio;
        }
        // An empty reference is not looked up, so blank references never collide with each other
        // here.
        if (!m.referencia.isEmpty()) {
            const auto taken = references.constFind(m.referencia);
            if (taken != references.constEnd())
                m.problems << (*taken == 0 ? QStringLiteral("a referência de mandato \"%1\" já existe").arg(m.referencia)
                                           : QStringLiteral("a referência de mandato \"%1\" repete a da linha %2").arg(m.referencia).arg(*taken));
        }
        // Checked only once the member is known, against the table's active mandates and those
        // accepted earlier in this file.
        if (socio && m.estado == QLatin1String(kMandateActive) && active.contains(*socio))
            m.problems << duplicateActive(QStringLiteral("o associado Nº %1").arg(noTap));
        // A rejected line records nothing in the sets, so a later line with the same reference is
        // judged only against accepted ones.
        if (!m.problems.isEmpty()) {
            result.rejected << RejectedMandate{fileLine, m.problems.join(QStringLiteral("; "))};
            continue;
        }
        references.insert(m.referencia, fileLine);
        if (m.estado == QLatin1String(kMandateActive))
            active.insert(*socio);
        good.push_back(insertValues(*socio, m));
    }
    size_t next = 0;
    // appendRows pulls one row per call and stops when the callback returns false after the last
    // good line, writing them all inside the open transaction.
    connection.appendRows(table(), kInsertColumns, [&](QVariantList& row) {
        if (next == good.size())
            return false;
        row = good[next++];
        return true;
    });
    tx.commit();
    // Counts only the lines handed to appendRows; rejected lines are reported separately.
    result.added = int(good.size());
    return result;
}

int exportMandates(Connection& connection, const QString& path)
{
    const QList<Mandate> mandates = listMandates(connection);
    // The header row comes first, then the mandates in listMandates order; an invalid signing date
    // is written as an empty cell.
    QList<QStringList> rows{mandateFileColumns()};
    for (const Mandate& m : mandates)
        rows << QStringList{m.noTap, m.iban, m.bic, m.referencia, m.dataAssinatura.toString(Qt::ISODate), m.estado};
    writeWholeFile(path, spreadsheetCsv(rows));
    // The count excludes the header row.
    return int(mandates.size());
}

}  // namespace quotas
