// A collection is decided on sets read once each (the creditor, the
// mandates, the dues already in a pending transaction, the members, the
// movements), held by key, so that its cost is one read of each table
// whatever the number of members. The dry run and the real run share the
// plan; the real run writes the file first and records the collection only
// once the file is whole.

#include "bank/sepa_collection.h"

#include "bank/sepa_creditor.h"
#include "bank/sepa_validation.h"

#include "common/stored_value.h"
#include "platform/connection.h"
#include "platform/statement_rows.h"
#include "platform/transaction.h"
#include "schema/schema.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>
#include <libxml/xmlwriter.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace quotas {

namespace {

// The two sequence types of a collection: a transaction takes FRST where its mandate has no first
// debit recorded yet, else RCUR.
const QString kFirst = QStringLiteral("FRST");
const QString kRecurring = QStringLiteral("RCUR");
// The state written on each new transaction, and looked for when finding dues that are already
// being collected.
const QString kPending = QStringLiteral("pendente");

QString table(const char* name)
{
    return QString::fromLatin1(name);
}

// The characters every SEPA bank takes: Latin letters without accents,
// digits, space and / - ? : ( ) . , ' +.
bool sepaCharacter(QChar c)
{
    const char16_t u = c.unicode();
    // Accented letters fail this test, so sepaText decomposes them first and only the base letter
    // reaches it.
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
           || QStringView(u"/-?:().,'+ ").contains(c);
}

// A text as the bank's file may carry it: accents dropped ("João" is
// "Joao"), the few letters that do not decompose spelled out, anything else
// a space; spaces squeezed; at most max characters.
QString sepaText(const QString& text, int max)
{
    // Characters that canonical decomposition leaves whole, or that fall outside the allowed set,
    // each with the plain text that replaces it.
    static const QHash<QChar, QString> spelled = {
        {u'º', QStringLiteral("o")}, {u'ª', QStringLiteral("a")}, {u'ß', QStringLiteral("ss")}, {u'Æ', QStringLiteral("AE")}, {u'æ', QStringLiteral("ae")}, {u'Ø', QStringLiteral("O")}, {u'ø', QStringLiteral("o")}, {u'Œ', QStringLiteral("OE")}, {u'œ', QStringLiteral("oe")}, {u'&', QStringLiteral("+")}, {u'’', QStringLiteral("'")}, {u'‘', QStringLiteral("'")}, {u'Đ', QStringLiteral("D")}, {u'đ', QStringLiteral("d")}, {u'Ł', QStringLiteral("L")}, {u'ł', QStringLiteral("l")}, {u'–', QStringLiteral("-")}, {u'_', QStringLiteral("-")}};
    QString out;
    // Form D splits a letter such as "ã" into "a" and a combining tilde; the tilde is a
    // non-spacing mark and is skipped below, so the base letter is kept.
    for (const QChar c : text.normalized(QString::NormalizationForm_D)) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        if (sepaCharacter(c))
            out += c;
        else if (const auto found = spelled.constFind(c); found != spelled.constEnd())
            out += *found;
        else
            out += u' ';
    }
    // The spaces put in for dropped characters are squeezed first; trimming after the cut removes
    // a space left at its end, so "Joao Silva" with max 5 gives "Joao".
    return out.simplified().left(max).trimmed();
}

// Removes every whitespace and upper-cases, so "ab12 cd 3" becomes "AB12CD3" before it is checked
// or written.
QString compact(const QString& text)
{
    return text.simplified().remove(u' ').toUpper();
}

QString euros(qint64 cents)
{
    // Cents as a decimal euro amount with two places: 123456 gives "1234.56", 7 gives "0.07",
    // -1205 gives "-12.05".
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(std::abs(cents) / 100)
        .arg(std::abs(cents) % 100, 2, 10, QLatin1Char('0'));
}

// Staff numbers in the clerk's order: numbers by their value, then the rest.
bool staffOrder(const CollectionTransaction& a, const CollectionTransaction& b)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // Numeric staff numbers sort before the rest; among numeric ones the shorter comes first, so
    // "9" precedes "10"; otherwise text order, and equal numbers fall back to the internal member
    // number. "9", "10", "A1" sort in that order.
    const bool an = digits.match(a.noTap).hasMatch(), bn = digits.match(b.noTap).hasMatch();
    if (an != bn)
        return an;
    if (an && a.noTap.size() != b.noTap.size())
        return a.noTap.size() < b.noTap.size();
    if (a.noTap != b.noTap)
        return a.noTap < b.noTap;
    return a.socio < b.socio;
}

// One mandate row as read: IBAN and BIC compacted, reference trimmed.
struct Mandate {
    QString iban;
    QString bic;
    QString reference;
    StoredDate signedOn;
    // True when the stored primeira_feita is missing, not a number or zero, which makes the
    // member's transaction FRST.
    bool first = true;
};

// The open dues found for one member, or the first unreadable row among his dues; a problem set
// here leaves the member out of the collection whole.
struct MemberDues {
    QList<CollectedDue> dues;
    QString problem;
};

// Chronological by year then month, and by type within a month; months() relies on this order.
bool dueOrder(const CollectedDue& a, const CollectedDue& b)
{
    if (a.ano != b.ano)
        return a.ano < b.ano;
    if (a.mes != b.mes)
        return a.mes < b.mes;
    return a.tipo < b.tipo;
}

// A due's identity: its number where it has one, else its member, month and
// type (tables made by hand may leave quota_id Null).
QString dueKey(const QVariant& quotaId, qint64 socio, int ano, int mes, int tipo)
{
    // Both the pending dues and the open dues go through this key, with missing parts defaulted to
    // 0 alike, so the two reads agree: quota_id 42 gives "q42"; a Null quota_id for member 7,
    // month 3 of 2025, type 1 gives "s7-2025-3-1".
    if (const std::optional<qint64> key = storedKey(quotaId))
        return QStringLiteral("q%1").arg(*key);
    return QStringLiteral("s%1-%2-%3-%4").arg(socio).arg(ano).arg(mes).arg(tipo);
}

std::optional<int> storedWhole(const QVariant& value)
{
    // Accepts only numbers that are whole and no larger than one million in magnitude: 2025.0
    // gives 2025, while 3.5 or a text gives nothing.
    const StoredNumber n = readStoredNumber(value);
    if (!n.isNumber() || n.value != double(qint64(n.value)) || std::abs(n.value) > 1e6)
        return std::nullopt;
    return int(n.value);
}

void requireTables(Connection& connection)
{
    // Every missing table is gathered first, so one message names them all.
    QStringList missing;
    for (const char* name : {kSepaCreditor, kSepaMandates, kSepaCollections, kSepaTransactions, kSepaTransactionDues})
        if (!connection.hasTable(table(name)))
            missing << table(name);
    if (!missing.isEmpty())
        throw DbError(QStringLiteral("Faltam na base de dados as tabelas dos débitos diretos (%1): execute \"quotas init-db\", "
                                     "que as acrescenta sem alterar as outras.")
                          .arg(missing.join(QStringLiteral(", "))));
}

// The stored creditor, checked again as a bank checks it: a row written by
// another program may hold anything.
CollectionCreditor readCreditorRow(Connection& connection)
{
    const std::optional<SepaCreditor> stored = readCreditor(connection);
    if (!stored)
        throw CollectionRefused(QStringLiteral("O credor (o sindicato) ainda não foi gravado: indique-o com \"quotas credor\" "
                                               "antes de preparar uma cobrança."));
    // IBAN, BIC and identifier are compacted for checking and writing; the name is only trimmed
    // here and cleaned for SEPA when the file is written.
    CollectionCreditor creditor{stored->nome.trimmed(), compact(stored->iban), compact(stored->bic), compact(stored->identificador)};
    QStringList problems;
    if (sepaText(creditor.nome, 70).isEmpty())
        problems << QStringLiteral("não tem nome");
    // All failing checks are collected, so the refusal lists every problem at once.
    for (const SepaValue& value : {checkIban(creditor.iban), checkCreditorId(creditor.identificador)})
        if (!value.ok())
            problems << value.problem;
    // The BIC may be empty: an empty one passes, and the file then writes NOTPROVIDED for the
    // creditor's agent.
    if (!creditor.bic.isEmpty() && !checkBic(creditor.bic).ok())
        problems << checkBic(creditor.bic).problem;
    if (!problems.isEmpty())
        throw CollectionRefused(QStringLiteral("O credor gravado não serve para uma cobrança: %1. Corrija-o com \"quotas credor\".")
                                    .arg(problems.join(QStringLiteral("; "))));
    return creditor;
}

QString monthText(int ano, int mes)
{
    // Month and year as shown to the clerk: (2025, 3) gives "03/2025".
    return QStringLiteral("%1/%2").arg(mes, 2, 10, QLatin1Char('0')).arg(ano);
}

}  // namespace

QDate easterSunday(int year)
{
    // The anonymous Gregorian computation (Meeus, Jones, Butcher).
    const int a = year % 19, b = year / 100, c = year % 100, d = b / 4, e = b % 4;
    const int f = (b + 8) / 25, g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    // For year 2024 the steps give h = 4 and l = 5, so month (4 + 5 + 114) / 31 = 3 and day 123 %
    // 31 + 1 = 31.
    const int month = (h + l - 7 * m + 114) / 31, day = (h + l - 7 * m + 114) % 31 + 1;
    return QDate(year, month, day);
}

bool isTarget2BusinessDay(const QDate& date)
{
    // Invalid dates, Saturdays and Sundays are never business days; the fixed closings follow,
    // then Good Friday two days before Easter and Easter Monday one day after.
    if (!date.isValid() || date.dayOfWeek() >= 6)
        return false;
    const int m = date.month(), d = date.day();
    if ((m == 1 && d == 1) || (m == 5 && d == 1) || (m == 12 && (d == 25 || d == 26)))
        return false;
    const QDate easter = easterSunday(date.year());
    return date != easter.addDays(-2) && date != easter.addDays(1);
}

QDate earliestCollectionDate(const QDate& today)
{
    // Starts the day after today, never today itself: from the Thursday before Easter it skips
    // Good Friday, the weekend and Easter Monday and returns the Tuesday.
    QDate date = today.addDays(1);
    while (!isTarget2BusinessDay(date))
        date = date.addDays(1);
    return date;
}

QString CollectionTransaction::months() const
{
    // Runs of consecutive months in one piece: "01/2025 a 12/2025, 03/2026".
    QStringList parts;
    int runStart = -1, runEnd = -1;
    const auto flush = [&] {
        if (runStart < 0)
            return;
        const QString first = monthText(runStart / 12, runStart % 12 + 1);
        parts << (runEnd == runStart ? first : first + QStringLiteral(" a ") + monthText(runEnd / 12, runEnd % 12 + 1));
    };
    for (const CollectedDue& due : dues) {
        // Months are numbered from year zero: 2025/03 is 24302, and division by 12 and the
        // remainder plus one give back the year and month.
        const int index = due.ano * 12 + due.mes - 1;
        // A due in the same month as the run's end (another type) or the month after extends the
        // run, so the dues must already be in dueOrder. January to March 2025 plus May 2025 give
        // "01/2025 a 03/2025, 05/2025".
        if (runStart >= 0 && (index == runEnd || index == runEnd + 1)) {
            runEnd = index;
            continue;
        }
        flush();
        runStart = runEnd = index;
    }
    // The last run is written only here, after the loop.
    flush();
    return parts.join(QStringLiteral(", "));
}

QString CollectionTransaction::remittance() const
{
    // Cut to 140 SEPA characters when written into the file.
    return QStringLiteral("Quotas %1 Nº %2").arg(months(), noTap);
}

qint64 CollectionPlan::totalCents() const
{
    // Sum over both sequences; written as the group header's control sum.
    qint64 total = 0;
    for (const CollectionTransaction& t : transactions)
        total += t.cents;
    return total;
}

// The per-sequence count and total decide whether a block for that sequence is written and what
// its header says.
int CollectionPlan::count(const QString& sequence) const
{
    return int(std::count_if(transactions.begin(), transactions.end(), [&](const auto& t) { return t.sequence == sequence; }));
}

qint64 CollectionPlan::cents(const QString& sequence) const
{
    qint64 total = 0;
    for (const CollectionTransaction& t : transactions)
        if (t.sequence == sequence)
            total += t.cents;
    return total;
}

int CollectionPlan::exitStatus() const
{
    // 3 when there is nothing to collect or any member was left out, else 0.
    return transactions.isEmpty() || !leftOut.isEmpty() ? 3 : 0;
}

CollectionPlan planCollection(Connection& connection, const CollectionRequest& request)
{
    // The requested date is checked in three steps (missing, too early, not a business day), each
    // refusal naming the first acceptable date.
    const QDate earliest = earliestCollectionDate(request.today);
    const QString earliestText = earliest.toString(Qt::ISODate);
    if (!request.collectionDate.isValid())
        throw CollectionRefused(QStringLiteral("Falta a data de cobrança: a primeira possível é %1.").arg(earliestText));
    if (request.collectionDate < earliest)
        throw CollectionRefused(QStringLiteral("A data de cobrança %1 é cedo demais: o banco precisa de pelo menos um dia útil "
                                               "TARGET2. A primeira data possível é %2.")
                                    .arg(request.collectionDate.toString(Qt::ISODate), earliestText));
    // Reached only with a date on or after the earliest, so the scan forward gives the next
    // business day counted from the requested date itself.
    if (!isTarget2BusinessDay(request.collectionDate)) {
        QDate next = request.collectionDate;
        while (!isTarget2BusinessDay(next))
            next = next.addDays(1);
        throw CollectionRefused(QStringLiteral("A data de cobrança %1 não é dia útil TARGET2 (fins de semana, 1 de janeiro, "
                                               "Sexta-feira Santa, Segunda-feira de Páscoa, 1 de maio, 25 e 26 de dezembro). "
                                               "A primeira data possível a partir dela é %2.")
                                    .arg(request.collectionDate.toString(Qt::ISODate), next.toString(Qt::ISODate)));
    }
    // The tables are checked only after the date, and the creditor before any member data is read.
    requireTables(connection);
    const Dialect& dialect = connection.dialect();

    CollectionPlan plan;
    plan.ano = request.ano;
    plan.mes = request.mes;
    plan.collectionDate = request.collectionDate;
    plan.created = request.created;
    plan.creditor = readCreditorRow(connection);
    // The number before the pending dues: a collection recorded between the
    // two reads changes the number, and recordCollection then refuses,
    // rather than collect its dues a second time.
    const std::optional<qint64> last =
        storedKey(connection.scalar(QStringLiteral("SELECT MAX(cobranca_id) FROM %1").arg(table(kSepaCollections))));
    // An empty collections table gives number 1. Number 4 gives a message id of "QUOTAS-C4-"
    // followed by the creation time as yyyyMMddHHmmss.
    plan.number = last.value_or(0) + 1;
    plan.msgId = QStringLiteral("QUOTAS-C%1-%2").arg(plan.number).arg(request.created.toString(QStringLiteral("yyyyMMddHHmmss")));

    // The active mandates by member; every reference counted, whatever its state.
    QHash<qint64, QList<Mandate>> mandates;
    // References of every mandate row are counted, revoked ones included, so a reference shared
    // with any other row leaves the active mandate out later.
    QHash<QString, int> references;
    streamRows(connection,
               dialect.translate(QStringLiteral("SELECT socio_id, iban, bic, referencia, data_assinatura, primeira_feita, estado FROM %1")
                                     .arg(table(kSepaMandates))),
               {}, [&](const auto& row) {
                   const QString reference = row.value(3).toString().trimmed();
                   ++references[reference];
                   const std::optional<qint64> socio = storedKey(row.value(0));
                   // Only rows in state "activo" with a readable member are kept; their reference
                   // was counted above all the same.
                   if (!socio || row.value(6).toString().trimmed() != QLatin1String("activo"))
                       return true;
                   const StoredNumber made = readStoredNumber(row.value(5));
                   mandates[*socio] << Mandate{compact(row.value(1).toString()), compact(row.value(2).toString()), reference,
                                               readStoredDate(row.value(4)), !made.isNumber() || made.value == 0};
                   return true;
               });

    // Keys of the dues held by any transaction still "pendente", in any collection, so a due
    // already sent to the bank is not asked for twice.
    QSet<QString> pendingDues;
    streamRows(connection,
               dialect.translate(QStringLiteral("SELECT d.quota_id, d.socio_id, d.ano, d.mes, d.tipo FROM %1 d JOIN %2 t ON "
                                                "t.end_to_end = d.end_to_end WHERE t.estado = ?")
                                     .arg(table(kSepaTransactionDues), table(kSepaTransactions))),
               {kPending}, [&](const auto& row) {
                   pendingDues.insert(dueKey(row.value(0), storedKey(row.value(1)).value_or(0), storedWhole(row.value(2)).value_or(0),
                                             storedWhole(row.value(3)).value_or(0), storedWhole(row.value(4)).value_or(0)));
                   return true;
               });

    struct Member {
        QString noTap;
        QString nome;
    };
    QHash<qint64, Member> members;
    streamRows(connection, dialect.translate(QStringLiteral("SELECT socio_id, no_tap, nome FROM tbSocios")), {}, [&](const auto& row) {
        const std::optional<qint64> socio = storedKey(row.value(0));
        // Only members holding an active mandate are kept, and for a repeated member number the
        // first row read wins.
        if (socio && mandates.contains(*socio) && !members.contains(*socio))
            members.insert(*socio, Member{row.value(1).toString().trimmed(), row.value(2).toString().trimmed()});
        return true;
    });

    // The open dues of the members with a mandate, up to the month asked for.
    const int upTo = request.ano * 12 + request.mes;
    QHash<qint64, MemberDues> dues;
    streamRows(connection, dialect.translate(QStringLiteral("SELECT quota_id, socio_id, ano, mes, tipo, quota, pago FROM tbQuotas_Movimentos")),
               {}, [&](const auto& row) {
                   const std::optional<qint64> socio = storedKey(row.value(1));
                   // Rows with a Null quota are passed over. Any other row makes an entry for the
                   // member, which may end with no dues at all.
                   if (!socio || !mandates.contains(*socio) || row.value(5).isNull())
                       return true;
                   MemberDues& books = dues[*socio];
                   const std::optional<int> ano = storedWhole(row.value(2)), mes = storedWhole(row.value(3)),
                                            tipo = storedWhole(row.value(4));
                   const StoredNumber quota = readStoredAmount(row.value(5)), pago = readStoredAmount(row.value(6));
                   QString problem;
                   // A problem is recorded before the month limit is applied, so an unreadable row
                   // later than the requested month still leaves the member out.
                   if (!ano || !mes || *mes < 1 || *mes > 12)
                       problem = QStringLiteral("a quota_id %1 tem um ano ou mês ilegível (%2/%3)")
                                     .arg(row.value(0).toString(), row.value(3).toString(), row.value(2).toString());
                   else if (quota.isBad() || pago.isBad())
                       problem = QStringLiteral("a quota %1 (quota_id %2) tem no campo \"%3\" um %4")
                                     .arg(monthText(*ano, *mes), row.value(0).toString(),
                                          quota.isBad() ? QStringLiteral("quota") : QStringLiteral("pago"),
                                          quota.isBad() ? quota.problem() : pago.problem());
                   if (!problem.isEmpty()) {
                       // Only the first problem is kept for the message.
                       if (books.problem.isEmpty())
                           books.problem = problem;
                       return true;
                   }
                   if (*ano * 12 + *mes > upTo)
                       return true;
                   // Open amount in cents: a quota paid in full or overpaid gives zero or less and
                   // is skipped, as is a due already in a pending transaction.
                   const qint64 open = storedCents(quota) - storedCents(pago);
                   if (open <= 0 || pendingDues.contains(dueKey(row.value(0), *socio, *ano, *mes, tipo.value_or(0))))
                       return true;
                   // The quota_id is kept as read, Null included, so the transaction dues table
                   // records what the source row had.
                   books.dues << CollectedDue{row.value(0), *ano, *mes, tipo.value_or(0), open};
                   return true;
               });

    // Staff numbers of 1 to 20 digits may stand in an end-to-end id.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,20}$"));
    // The hash gives no order; the sorts after the loop fix the order of both lists.
    for (auto it = dues.begin(); it != dues.end(); ++it) {
        const qint64 socio = it.key();
        MemberDues& books = it.value();
        const auto member = members.constFind(socio);
        LeftOutMember left;
        if (member != members.constEnd()) {
            left.noTap = member->noTap;
            left.nome = member->nome;
        }
        // An unreadable due outranks every other reason and applies even when no due is open.
        if (!books.problem.isEmpty()) {
            left.reason = books.problem + QStringLiteral(": corrija-a antes de a cobrar");
            plan.leftOut << left;
            continue;
        }
        // Members with nothing open are dropped without being listed.
        if (books.dues.isEmpty())
            continue;
        // Present because dues holds only members found in mandates, each with at least one entry.
        const QList<Mandate>& own = mandates[socio];
        const Mandate& mandate = own.front();
        // The first failing check gives the reason, so the order matters: a member with two active
        // mandates is reported as such before either reference is checked.
        if (member == members.constEnd())
            left.reason = QStringLiteral("o mandato %1 é do associado %2, que não está no registo de associados").arg(mandate.reference).arg(socio);
        else if (own.size() > 1) {
            QStringList refs;
            for (const Mandate& m : own)
                refs << m.reference;
            left.reason = QStringLiteral("tem %1 mandatos activos (%2): revogue os que não servem").arg(own.size()).arg(refs.join(QStringLiteral(", ")));
        } else if (!checkMandateReference(mandate.reference).ok())
            left.reason = QStringLiteral("a referência do mandato \"%1\" não serve (1 a 35 caracteres SEPA)").arg(mandate.reference);
        else if (references.value(mandate.reference) > 1)
            left.reason = QStringLiteral("a referência do mandato %1 é usada por mais de um mandato").arg(mandate.reference);
        else if (!checkIban(mandate.iban).ok())
            left.reason = QStringLiteral("o IBAN do mandato %1 não é válido (%2)").arg(mandate.reference, mandate.iban);
        else if (!mandate.bic.isEmpty() && !checkBic(mandate.bic).ok())
            left.reason = QStringLiteral("o BIC do mandato %1 não é válido (%2)").arg(mandate.reference, mandate.bic);
        else if (!mandate.signedOn.ok || mandate.signedOn.isNull())
            left.reason = QStringLiteral("o mandato %1 não tem uma data de assinatura legível").arg(mandate.reference);
        else if (mandate.signedOn.date > request.collectionDate)
            left.reason = QStringLiteral("o mandato %1 foi assinado depois da data de cobrança").arg(mandate.reference);
        else if (sepaText(member->nome, 70).isEmpty())
            left.reason = QStringLiteral("o associado não tem nome");
        if (!left.reason.isEmpty()) {
            plan.leftOut << left;
            continue;
        }
        CollectionTransaction t;
        t.socio = socio;
        t.noTap = member->noTap;
        t.nome = member->nome;
        t.mandate = mandate.reference;
        t.signedOn = mandate.signedOn.date;
        t.iban = mandate.iban;
        t.bic = mandate.bic;
        // The sequence follows the flag read from the mandate; recordCollection checks it again
        // before committing.
        t.sequence = mandate.first ? kFirst : kRecurring;
        // Sorted before copying so that months() sees the dues in order.
        std::sort(books.dues.begin(), books.dues.end(), dueOrder);
        t.dues = books.dues;
        for (const CollectedDue& due : t.dues)
            t.cents += due.cents;
        plan.transactions << t;
    }
    std::sort(plan.transactions.begin(), plan.transactions.end(), staffOrder);
    // The staff number names the member where it is a plain number that no
    // other member of the collection shares; else his internal number does.
    QHash<QString, int> staffNumbers;
    for (const CollectionTransaction& t : plan.transactions)
        ++staffNumbers[t.noTap];
    for (CollectionTransaction& t : plan.transactions) {
        // Each staff number is counted over the whole collection, so a number held by two members
        // falls back for both: "123" held once gives "QUOTAS-C4-123", while a shared, empty or
        // non-numeric number gives "QUOTAS-C4-S57" for member 57.
        const bool plain = digits.match(t.noTap).hasMatch() && staffNumbers.value(t.noTap) == 1;
        t.endToEndId = QStringLiteral("QUOTAS-C%1-%2").arg(plan.number).arg(plain ? t.noTap : QStringLiteral("S%1").arg(t.socio));
    }
    // Left-out members in staff number order, by length then text; those missing from the register
    // have an empty number and come first.
    std::sort(plan.leftOut.begin(), plan.leftOut.end(), [](const LeftOutMember& a, const LeftOutMember& b) {
        return std::pair(a.noTap.size(), a.noTap) < std::pair(b.noTap.size(), b.noTap);
    });
    return plan;
}

namespace {

// Deleters let unique_ptr release the writer and the buffer with libxml2's own functions.
struct WriterDeleter {
    void operator()(xmlTextWriter* writer) const { xmlFreeTextWriter(writer); }
};
struct BufferDeleter {
    void operator()(xmlBuffer* buffer) const { xmlBufferFree(buffer); }
};

// Builds the document in a memory buffer through libxml2's text writer. Every call goes through
// check, so any negative result aborts the composition with a QuotasError; finish must be called
// last, and once.
class Xml {
public:
    Xml() : m_buffer(xmlBufferCreate())
    {
        // When the buffer cannot be made, no writer is created and the check below throws.
        if (m_buffer)
            m_writer.reset(xmlNewTextWriterMemory(m_buffer.get(), 0));
        check(m_writer ? 0 : -1);
        check(xmlTextWriterSetIndent(m_writer.get(), 1));
        check(xmlTextWriterSetIndentString(m_writer.get(), BAD_CAST "  "));
        check(xmlTextWriterStartDocument(m_writer.get(), "1.0", "UTF-8", nullptr));
    }
    void start(const char* name) { check(xmlTextWriterStartElement(m_writer.get(), BAD_CAST name)); }
    void attribute(const char* name, const QString& value)
    {
        // Text is handed over as UTF-8; the writer escapes markup characters in attributes and
        // content.
        check(xmlTextWriterWriteAttribute(m_writer.get(), BAD_CAST name, BAD_CAST value.toUtf8().constData()));
    }
    void content(const QString& value) { check(xmlTextWriterWriteString(m_writer.get(), BAD_CAST value.toUtf8().constData())); }
    void end() { check(xmlTextWriterEndElement(m_writer.get())); }
    void text(const char* name, const QString& value)
    {
        check(xmlTextWriterWriteElement(m_writer.get(), BAD_CAST name, BAD_CAST value.toUtf8().constData()));
    }
    // name, and the elements it holds in turn, each holding the next; the
    // last holds value.
    void path(std::initializer_list<const char*> names, const QString& value)
    {
        // names must not be empty. {"CdtrAcct", "Id", "IBAN"} with x gives CdtrAcct holding Id
        // holding an IBAN element with x.
        const auto last = names.end() - 1;
        for (auto it = names.begin(); it != last; ++it)
            start(*it);
        text(*last, value);
        for (auto it = names.begin(); it != last; ++it)
            end();
    }
    QByteArray finish()
    {
        // Ending the document closes any element still open; the writer is then released before
        // the buffer is read.
        check(xmlTextWriterEndDocument(m_writer.get()));
        m_writer.reset();
        return QByteArray(reinterpret_cast<const char*>(xmlBufferContent(m_buffer.get())), xmlBufferLength(m_buffer.get()));
    }

private:
    static void check(int result)
    {
        if (result < 0)
            throw QuotasError(QStringLiteral("Não foi possível compor o ficheiro da cobrança (libxml2)."));
    }
    // Declared before the writer so that it is destroyed after it, since the writer writes into
    // this buffer.
    std::unique_ptr<xmlBuffer, BufferDeleter> m_buffer;
    std::unique_ptr<xmlTextWriter, WriterDeleter> m_writer;
};

void agent(Xml& xml, const char* name, const QString& bic)
{
    xml.start(name);
    xml.start("FinInstnId");
    // Without a BIC the agent is identified as NOTPROVIDED under Othr/Id.
    if (bic.isEmpty())
        xml.path({"Othr", "Id"}, QStringLiteral("NOTPROVIDED"));
    else
        xml.text("BIC", bic);
    xml.end();
    xml.end();
}

}  // namespace

QByteArray collectionXml(const CollectionPlan& plan)
{
    Xml xml;
    // Root in the pain.008.001.02 namespace; the group header totals below cover every transaction
    // of both sequences.
    xml.start("Document");
    xml.attribute("xmlns", QStringLiteral("urn:iso:std:iso:20022:tech:xsd:pain.008.001.02"));
    xml.attribute("xmlns:xsi", QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
    xml.start("CstmrDrctDbtInitn");
    // Cleaned once and used both as the initiating party and as the creditor of each block.
    const QString creditorName = sepaText(plan.creditor.nome, 70);
    xml.start("GrpHdr");
    xml.text("MsgId", plan.msgId);
    // Local creation time, without a zone.
    xml.text("CreDtTm", plan.created.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    xml.text("NbOfTxs", QString::number(plan.transactions.size()));
    xml.text("CtrlSum", euros(plan.totalCents()));
    xml.path({"InitgPty", "Nm"}, creditorName);
    xml.end();
    // One payment block per sequence with at least one transaction, FRST before RCUR, so a file
    // holds one or two blocks.
    for (const QString& sequence : {kFirst, kRecurring}) {
        if (plan.count(sequence) == 0)
            continue;
        xml.start("PmtInf");
        // The message id followed by "-FRST" or "-RCUR", distinct for the two blocks of one file.
        xml.text("PmtInfId", plan.msgId + u'-' + sequence);
        xml.text("PmtMtd", QStringLiteral("DD"));
        xml.text("NbOfTxs", QString::number(plan.count(sequence)));
        xml.text("CtrlSum", euros(plan.cents(sequence)));
        xml.start("PmtTpInf");
        xml.path({"SvcLvl", "Cd"}, QStringLiteral("SEPA"));
        xml.path({"LclInstrm", "Cd"}, QStringLiteral("CORE"));
        xml.text("SeqTp", sequence);
        xml.end();
        xml.text("ReqdColltnDt", plan.collectionDate.toString(Qt::ISODate));
        xml.path({"Cdtr", "Nm"}, creditorName);
        xml.path({"CdtrAcct", "Id", "IBAN"}, plan.creditor.iban);
        agent(xml, "CdtrAgt", plan.creditor.bic);
        xml.text("ChrgBr", QStringLiteral("SLEV"));
        // The four elements opened here are closed by the four ends below.
        xml.start("CdtrSchmeId");
        xml.start("Id");
        xml.start("PrvtId");
        xml.start("Othr");
        xml.text("Id", plan.creditor.identificador);
        xml.path({"SchmeNm", "Prtry"}, QStringLiteral("SEPA"));
        xml.end();
        xml.end();
        xml.end();
        xml.end();
        for (const CollectionTransaction& t : plan.transactions) {
            // Transactions keep staffOrder within each block.
            if (t.sequence != sequence)
                continue;
            xml.start("DrctDbtTxInf");
            xml.path({"PmtId", "EndToEndId"}, t.endToEndId);
            xml.start("InstdAmt");
            xml.attribute("Ccy", QStringLiteral("EUR"));
            xml.content(euros(t.cents));
            xml.end();
            xml.start("DrctDbtTx");
            xml.start("MndtRltdInf");
            xml.text("MndtId", t.mandate);
            xml.text("DtOfSgntr", t.signedOn.toString(Qt::ISODate));
            xml.end();
            xml.end();
            agent(xml, "DbtrAgt", t.bic);
            xml.path({"Dbtr", "Nm"}, sepaText(t.nome, 70));
            xml.path({"DbtrAcct", "Id", "IBAN"}, t.iban);
            // The remittance text is cut to 140 characters after cleaning.
            xml.path({"RmtInf", "Ustrd"}, sepaText(t.remittance(), 140));
            xml.end();
        }
        xml.end();
    }
    // Closes CstmrDrctDbtInitn and Document.
    xml.end();
    xml.end();
    return xml.finish();
}

namespace {

// The file is written whole under a name of its own in the target's folder,
// so that it takes the target's name by a rename, at once, and only once
// the collection is recorded.
class PendingFile {
public:
    // The template puts a hidden name beside the target, so "out/c.xml" is written as
    // "out/.c.xml.XXXXXX" with the X's filled in, and the later rename stays within one folder.
    PendingFile(const QString& path, const QByteArray& bytes) : m_path(path)
    {
        const QFileInfo target(path);
        if (target.isDir())
            throw QuotasError(QStringLiteral("%1 é uma pasta: indique o nome do ficheiro da cobrança.").arg(path));
        m_file.setFileTemplate(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
        if (!m_file.open())
            throw QuotasError(QStringLiteral("Não foi possível escrever o ficheiro da cobrança %1: %2.").arg(path, m_file.errorString()));
        // As any file this account makes, not the private mode of a temporary one.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // With umask 022 the mode is 0644. fsync puts the bytes on disk before the collection is
        // recorded; if any step fails this throws, and the temporary file is removed when the
        // object goes.
        const bool written = m_file.write(bytes) == bytes.size() && m_file.flush() && ::fchmod(m_file.handle(), 0666 & ~mask) == 0
                             && ::fsync(m_file.handle()) == 0;
        if (!written)
            throw QuotasError(QStringLiteral("Não foi possível escrever o ficheiro da cobrança %1: %2.").arg(path, m_file.errorString()));
        m_file.close();
    }
    // After the commit: the file takes its name. When even that fails the
    // collection stands recorded, and the message says where its file is.
    void publish(qint64 number)
    {
        // On POSIX systems rename replaces an existing file of the target name.
        if (std::rename(QFile::encodeName(m_file.fileName()).constData(), QFile::encodeName(m_path).constData()) != 0) {
            // Kept on failure so that the file named in the message still exists.
            m_file.setAutoRemove(false);
            throw QuotasError(QStringLiteral("A cobrança Nº %1 foi gravada, mas o ficheiro não pôde tomar o nome %2: está em %3.")
                                  .arg(number)
                                  .arg(m_path, m_file.fileName()));
        }
        // The temporary name is gone after the rename; auto-removal is turned off so the
        // destructor leaves the published file alone.
        m_file.setAutoRemove(false);
    }

private:
    QString m_path;
    QTemporaryFile m_file;
};

}  // namespace

void recordCollection(Connection& connection, const CollectionPlan& plan, const QString& path)
{
    if (plan.transactions.isEmpty())
        throw QuotasError(QStringLiteral("Nada a cobrar: nenhum ficheiro foi escrito."));
    // The file is written before the transaction opens, so a write failure leaves the database
    // untouched, and it is renamed only after the commit; a throw in between removes the temporary
    // file with the PendingFile.
    PendingFile file(path, collectionXml(plan));
    const Dialect& dialect = connection.dialect();
    {
        Transaction tx(connection);
        // Locked before the last number is read again, so that read and the inserts below happen
        // under the same lock.
        connection.lock(Connection::LockSpace::Collections);
        const std::optional<qint64> last =
            storedKey(connection.scalar(QStringLiteral("SELECT MAX(cobranca_id) FROM %1").arg(table(kSepaCollections))));
        // The plan's number was last + 1 when it was prepared; a different maximum means another
        // collection was recorded since, possibly holding some of the same dues.
        if (last.value_or(0) != plan.number - 1)
            throw ConcurrencyError(QStringLiteral("outra cobrança (Nº %1) foi gravada depois de esta ser preparada: prepare-a de novo, "
                                                  "sem as quotas que aquela já cobra")
                                       .arg(last.value_or(0)));
        // The total is stored as euros in a double; the file name is cut to its last 255
        // characters.
        connection.execute(QStringLiteral("INSERT INTO %1 (cobranca_id, ano, mes, data_cobranca, criada_em, msg_id, ficheiro, estado, "
                                          "transacoes, total) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                               .arg(table(kSepaCollections)),
                           {plan.number, plan.ano, plan.mes, plan.collectionDate, plan.created.toString(Qt::ISODate), plan.msgId,
                            QFileInfo(path).fileName().right(255), QStringLiteral("enviada"), int(plan.transactions.size()),
                            double(plan.totalCents()) / 100.0});
        // appendRows calls the callback until it returns false; at indexes the next transaction.
        qsizetype at = 0;
        connection.appendRows(table(kSepaTransactions),
                              {"cobranca_id", "end_to_end", "socio_id", "referencia", "iban", "sequencia", "valor", "estado"},
                              [&](QVariantList& row) {
                                  if (at == plan.transactions.size())
                                      return false;
                                  const CollectionTransaction& t = plan.transactions[at++];
                                  row << plan.number << t.endToEndId << t.socio << t.mandate << t.iban << t.sequence
                                      << double(t.cents) / 100.0 << kPending;
                                  return true;
                              });
        // Walks the dues of each transaction in turn, skipping any transaction whose dues are used
        // up: with 2 and 1 dues the rows are (t0, d0), (t0, d1), (t1, d0), and the fourth call
        // returns false.
        at = 0;
        qsizetype due = 0;
        connection.appendRows(table(kSepaTransactionDues), {"end_to_end", "quota_id", "socio_id", "ano", "mes", "tipo", "valor"},
                              [&](QVariantList& row) {
                                  while (at < plan.transactions.size() && due == plan.transactions[at].dues.size()) {
                                      ++at;
                                      due = 0;
                                  }
                                  if (at == plan.transactions.size())
                                      return false;
                                  const CollectionTransaction& t = plan.transactions[at];
                                  const CollectedDue& d = t.dues[due++];
                                  row << t.endToEndId << d.quotaId << t.socio << d.ano << d.mes << d.tipo << double(d.cents) / 100.0;
                                  return true;
                              });
        // Every mandate still active, and first-time exactly where the plan
        // said FRST: else a clerk changed it meanwhile, and the file would
        // tell the bank something no longer true.
        const qint64 agreeing =
            storedKey(connection.scalar(
                          dialect.translate(QStringLiteral("SELECT COUNT(*) FROM %1 t JOIN %2 m ON m.referencia = t.referencia AND "
                                                           "m.socio_id = t.socio_id WHERE t.cobranca_id = ? AND m.estado = 'activo' AND "
                                                           "(CASE WHEN COALESCE(m.primeira_feita, 0) = 0 THEN 'FRST' ELSE 'RCUR' END) = "
                                                           "t.sequencia")
                                                .arg(table(kSepaTransactions), table(kSepaMandates))),
                          {plan.number}))
                .value_or(-1);
        // With 10 transactions and 9 agreeing, the message reports 1 mandate.
        if (agreeing != plan.transactions.size())
            throw ConcurrencyError(QStringLiteral("%1 mandato(s) foram revogados ou alterados depois de a cobrança ser preparada: "
                                                  "prepare-a de novo")
                                       .arg(plan.transactions.size() - agreeing));
        // Marks the mandates debited as FRST, so the next plan makes them RCUR; annulCollection
        // sets them back.
        connection.execute(QStringLiteral("UPDATE %1 SET primeira_feita = 1 WHERE referencia IN (SELECT referencia FROM %2 WHERE "
                                          "cobranca_id = ? AND sequencia = 'FRST')")
                               .arg(table(kSepaMandates), table(kSepaTransactions)),
                           {plan.number});
        // The commit comes before the rename, so a published file always has its collection
        // recorded.
        tx.commit();
    }
    file.publish(plan.number);
}

Annulment annulCollection(Connection& connection, qint64 number)
{
    // Under the same lock, refuses a missing or already annulled collection, and one with any
    // transaction the bank statement already settled or returned; otherwise it reverses the
    // first-debit marks of its pending FRST transactions and marks the pending transactions and
    // the collection as annulled, which frees their dues for the next plan.
    requireTables(connection);
    Annulment done;
    done.number = number;
    Transaction tx(connection);
    connection.lock(Connection::LockSpace::Collections);
    std::optional<QString> state;
    readRows(connection, QStringLiteral("SELECT estado FROM %1 WHERE cobranca_id = ?").arg(table(kSepaCollections)), {number},
             [&](const auto& row) {
                 state = row.value(0).toString().trimmed();
                 // Returning false stops after the first row.
                 return false;
             });
    if (!state)
        throw QuotasError(QStringLiteral("Não existe a cobrança Nº %1: nada foi alterado.").arg(number));
    if (*state == QLatin1String("anulada"))
        throw QuotasError(QStringLiteral("A cobrança Nº %1 já foi anulada: nada foi alterado.").arg(number));
    QStringList treated;
    readRows(connection,
             QStringLiteral("SELECT end_to_end, estado FROM %1 WHERE cobranca_id = ? AND estado IN ('liquidada', 'devolvida') "
                            "ORDER BY end_to_end")
                 .arg(table(kSepaTransactions)),
             {number}, [&](const auto& row) {
                 // Each entry reads as the end-to-end id followed by its state.
                 treated << QStringLiteral("%1 %2").arg(row.value(0).toString(), row.value(1).toString().trimmed());
                 return true;
             });
    if (!treated.isEmpty())
        throw QuotasError(QStringLiteral("A cobrança Nº %1 não pode ser anulada: o extrato do banco já a tratou (%2). Nada foi alterado.")
                              .arg(number)
                              .arg(treated.join(QStringLiteral(", "))));
    // Done before the transactions change state, since the subquery selects those with estado =
    // 'pendente'.
    done.mandatesReset = connection.execute(
        QStringLiteral("UPDATE %1 SET primeira_feita = 0 WHERE referencia IN (SELECT referencia FROM %2 WHERE cobranca_id = ? AND "
                       "sequencia = 'FRST' AND estado = 'pendente')")
            .arg(table(kSepaMandates), table(kSepaTransactions)),
        {number});
    // The counts of changed rows are returned to the caller.
    done.transactions = connection.execute(
        QStringLiteral("UPDATE %1 SET estado = 'anulada' WHERE cobranca_id = ? AND estado = 'pendente'").arg(table(kSepaTransactions)),
        {number});
    // The collection row is annulled whatever the state of its transactions.
    connection.execute(QStringLiteral("UPDATE %1 SET estado = 'anulada' WHERE cobranca_id = ?").arg(table(kSepaCollections)), {number});
    tx.commit();
    return done;
}

}  // namespace quotas
