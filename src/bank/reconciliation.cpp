// The bank statement's credits settle the members' open dues. Everything a
// decision needs is read once, as sets held by key (members by staff number,
// linked accounts, open dues, dues accounts, the entries read before), so a
// statement of any length costs one read of each table; each entry is then
// decided and, unless simulated, written in a transaction of its own. The
// dry run and the real run go through the same decisions on the same sets,
// so they agree line by line.

#include "bank/reconciliation.h"

#include "bank/entry_identity.h"
#include "common/stored_value.h"
#include "platform/connection.h"
#include "platform/errors.h"
#include "platform/statement_rows.h"
#include "platform/transaction.h"
#include "record/movement_saving.h"
#include "reports/report_format.h"
#include "schema/schema.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <vector>

namespace quotas {

namespace {

// This is the state written for entries that no member was found for. pendingEntries and
// assignEntry select rows by it, and stateOf writes it in place of verdictText for Unmatched
// verdicts.
constexpr char kUnmatchedState[] = "por identificar";

// One row of tbSocios. Its index in m_members is what m_byStaffNumber and m_memberOf store.
// readBooks drops a socio that is zero or negative.
struct Member {
    std::optional<qint64> socio;  // nothing when his key cannot be used
    QString noTap;
    QString nome;
};

// One due with something still to pay, as read and as this run left it.
struct OpenDue {
    // The row address from selectRowAddress. writeSettlement uses it through rowAddressIs to
    // update exactly the row that was read.
    QVariant address;
    QVariant quotaId;
    int ano = 0;
    int mes = 0;
    int tipo = 0;
    QVariant quota;  // as stored: the write checks the row still holds it
    // Kept as stored, like quota: the update matches it with nullSafeEquals, so a row whose pago
    // changed since the read is not written.
    QVariant pago;
    qint64 quotaCents = 0;
    qint64 pagoCents = 0;
    // This can be negative for an overpaid due. nextOpen and adopt treat any value of zero or less
    // as settled.
    qint64 open() const { return quotaCents - pagoCents; }
};

// The member's first row in tbQuotas_Socios, in squota_id order and then by address. key is its
// squota_id. totalPago is kept as read, only for paymentRefusal.
struct Account {
    QVariant address;
    QVariant key;
    QVariant totalPago;
};

// A transaction of a direct debit collection, by its end-to-end id.
struct Collected {
    qint64 socio = 0;
    QString state;    // pendente, liquidada, devolvida, anulada
    QString mandate;  // its mandate's reference
};

// Only dues that were still open when read are kept, because addDue drops the rest. Once problem
// is set, decide turns every entry for the member into Unmatched.
struct MemberBooks {
    std::vector<OpenDue> dues;  // by year, month, the union due first
    size_t firstOpen = 0;       // the dues before it are settled
    QString problem;            // a stored value that forbids settling his dues
    std::optional<Account> account;
};

// The first due from at on that still has something to pay: the dues an
// entry settles are these in turn, in its decision as in its writes (a
// table without a key may hold several dues without quota_id).
size_t nextOpen(const MemberBooks& books, size_t at)
{
    // Example: dues open 0, 500, 0 and 300 cents. From at 0 this returns 1, and from at 2 it
    // returns 3. Past the last open due it returns dues.size(), which callers read as "none left".
    while (at < books.dues.size() && books.dues[at].open() <= 0)
        ++at;
    return at;
}

bool dueOrder(const OpenDue& a, const OpenDue& b)
{
    if (a.ano != b.ano)
        return a.ano < b.ano;
    if (a.mes != b.mes)
        return a.mes < b.mes;
    if (a.tipo != b.tipo)
        return a.tipo < b.tipo;
    // If a quota_id is not a number, toLongLong gives 0. Such dues then fall back on the order
    // above. Example: 12/2023 comes before 01/2024, and within one month tipo 0 comes before tipo
    // 1.
    return a.quotaId.toLongLong() < b.quotaId.toLongLong();
}

int storedInt(const QVariant& value)
{
    const StoredNumber n = readStoredNumber(value);
    // A year, month or tipo that is not a number counts as 0, so such a due sorts before all the
    // others.
    return n.isNumber() ? int(n.value) : 0;
}

// Staff numbers are compared as the clerk reads them: digits without their
// leading zeros, anything else without regard to case.
QString staffKey(QString text)
{
    text = text.trimmed();
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (digits.match(text).hasMatch()) {
        // Example: " 0042 " becomes "42" and "000" becomes "0", because the loop always keeps one
        // character. "ab12" is not all digits and becomes "AB12".
        while (text.size() > 1 && text.front() == u'0')
            text.remove(0, 1);
        return text;
    }
    return text.toUpper();
}

// The words of a remittance text. Figures joined by "." "," "/" or "-" are
// one word (an amount, a date), so that "20,00" never reads as the staff
// numbers 20 and 00.
QStringList remittanceWords(const QString& text)
{
    // Example: "quota 123 20,00" gives "quota", "123" and "20,00". Other punctuation splits words,
    // so "socio:123" gives "socio" and "123".
    static const QRegularExpression word(QStringLiteral("[0-9]+(?:[.,/-][0-9]+)+|[\\p{L}\\p{N}]+"));
    QStringList words;
    for (auto it = word.globalMatch(text); it.hasNext();)
        words << it.next().captured();
    return words;
}

class Reconciler {
public:
    explicit Reconciler(Connection& connection) : m_connection(connection), m_dialect(connection.dialect()) {}

    void readBooks();
    void readMember(qint64 socio);
    // Decides an entry on the books as they stand; no writes.
    void decide(EntryOutcome& outcome, std::optional<qint64> assignedTo = {});
    // Writes what decide settled, in the caller's transaction; throws
    // ConcurrencyError when a row no longer holds what was read.
    void writeSettlement(const EntryOutcome& outcome);
    void adopt(const EntryOutcome& outcome);
    void recordEntry(const EntryOutcome& outcome, const QString& file, bool* inserted);
    bool known(const QString& key) const { return m_readKeys.contains(key); }
    void markRead(const QString& key) { m_readKeys.insert(key); }
    QString describe(qint64 socio) const;
    // The collection transaction a credit or a return names, if any.
    const Collected* collected(const BankEntry& entry) const;
    void settleCollected(const EntryOutcome& outcome);
    // A returned direct debit: what its transaction settled is taken back
    // (unless simulated), its state and, for the reasons that end a
    // mandate, the mandate's are changed.
    void takeBack(EntryOutcome& outcome, bool simulate);

private:
    std::optional<qint64> memberOf(const BankEntry& entry, QString* reason) const;
    void addDue(qint64 socio, const QVariantList& row);
    std::optional<Account> firstAccount(const QString& where, const QVariantList& params);

    Connection& m_connection;
    const Dialect& m_dialect;
    QHash<QString, QList<int>> m_byStaffNumber;  // staffKey -> m_members
    std::vector<Member> m_members;
    // Maps socio_id to the member's index. When two rows share a socio_id, readBooks keeps the
    // first one.
    QHash<qint64, int> m_memberOf;
    // Maps a counterparty IBAN to the member it is linked to. If the table has two rows for one
    // IBAN, QHash::insert keeps the one read last.
    QHash<QString, qint64> m_linkedAccounts;
    QHash<qint64, MemberBooks> m_books;
    // Keys of entries already in the bank entries table, plus those marked during this run. An
    // entry with one of these keys is not decided again.
    QSet<QString> m_readKeys;
    QHash<QString, Collected> m_collected;
    // What writeSettlement wrote, adopted once its transaction commits.
    struct Written {
        qint64 socio;
        size_t due;
        QVariant address;
        QVariant pago;
    };
    std::vector<Written> m_written;
    // The account row address returned by the last successful update of the total. adopt copies it
    // into the books.
    std::optional<QVariant> m_accountAddress;
};

// With the row address put first, row indices are: 0 address, 1 quota_id, 2 socio_id, 3 ano, 4
// mes, 5 tipo, 6 quota, 7 pago. addDue and both readers depend on this order.
const QString kDueColumns = QStringLiteral("quota_id, socio_id, ano, mes, tipo, quota, pago");

void Reconciler::addDue(qint64 socio, const QVariantList& row)
{
    // row: address, then kDueColumns
    const StoredNumber quota = readStoredAmount(row[6]);
    const StoredNumber pago = readStoredAmount(row[7]);
    MemberBooks& books = m_books[socio];
    OpenDue due{row[0], row[1], storedInt(row[3]), storedInt(row[4]), storedInt(row[5]), row[6], row[7], 0, 0};
    // A due with an unreadable amount is left out of the books. problem keeps only the first such
    // fault, so the message names one due even when there are several.
    if (quota.isBad() || pago.isBad()) {
        if (books.problem.isEmpty())
            books.problem = QStringLiteral("a quota %1/%2 (quota_id %3) tem no campo \"%4\" um %5: corrija-a antes de "
                                           "lhe atribuir pagamentos")
                                .arg(due.mes, 2, 10, QLatin1Char('0'))
                                .arg(due.ano)
                                .arg(due.quotaId.toString(), quota.isBad() ? QStringLiteral("quota") : QStringLiteral("pago"),
                                     quota.isBad() ? quota.problem() : pago.problem());
        return;
    }
    due.quotaCents = storedCents(quota);
    due.pagoCents = storedCents(pago);
    // Settled and overpaid dues never enter the books. This is why the index of each due, and the
    // walks in decide and writeSettlement, only ever cover dues that can still take a payment.
    if (due.open() > 0)
        books.dues.push_back(std::move(due));
}

// The rows come in key order and then address order. The callback answers false on the first row
// it is given, so only that row is taken. With no rows the result is empty.
std::optional<Account> Reconciler::firstAccount(const QString& where, const QVariantList& params)
{
    std::optional<Account> first;
    readRows(m_connection,
             m_dialect.translate(QStringLiteral("SELECT %1, squota_id, socio_id, total_pago FROM tbQuotas_Socios %2 ORDER BY %3")
                                     .arg(m_dialect.selectRowAddress(), where, m_dialect.keyThenAddress(QStringLiteral("squota_id")))),
             params, [&](const auto& row) {
                 first = Account{row.value(0), row.value(1), row.value(3)};
                 return false;
             });
    return first;
}

void Reconciler::readBooks()
{
    // All three tables are checked before anything is read, and the message names every one of
    // them.
    if (!m_connection.hasTable(QString::fromLatin1(kBankEntries)) || !m_connection.hasTable(QString::fromLatin1(kBankAccounts))
        || !m_connection.hasTable(QString::fromLatin1(kBankSettlements)))
        throw DbError(QStringLiteral("Faltam na base de dados as tabelas dos extratos bancários (%1, %2, %3): execute "
                                     "\"quotas init-db\", que as acrescenta sem alterar as outras.")
                          .arg(QString::fromLatin1(kBankEntries), QString::fromLatin1(kBankSettlements),
                               QString::fromLatin1(kBankAccounts)));
    streamRows(m_connection, m_dialect.translate(QStringLiteral("SELECT socio_id, no_tap, nome FROM tbSocios")), {},
               [&](const auto& row) {
                   Member member{storedKey(row.value(0)), row.value(1).toString().trimmed(), row.value(2).toString()};
                   // A zero or negative socio_id is treated like a missing one. Such a member can
                   // still be found by staff number, but only to report him in memberOf's reason.
                   if (member.socio && *member.socio <= 0)
                       member.socio.reset();
                   const int index = int(m_members.size());
                   if (member.socio && !m_memberOf.contains(*member.socio))
                       m_memberOf.insert(*member.socio, index);
                   // Several members can share one key. For example, staff numbers "007" and "7"
                   // both become "7", and memberOf then finds more than one member.
                   if (!member.noTap.isEmpty())
                       m_byStaffNumber[staffKey(member.noTap)] << index;
                   m_members.push_back(std::move(member));
                   return true;
               });
    readRows(m_connection, m_dialect.translate(QStringLiteral("SELECT iban, socio_id FROM %1").arg(QString::fromLatin1(kBankAccounts))),
             {}, [&](const auto& row) {
                 if (const std::optional<qint64> socio = storedKey(row.value(1)))
                     m_linkedAccounts.insert(row.value(0).toString(), *socio);
                 return true;
             });
    // The collections table is optional. Without it m_collected stays empty, collected() finds
    // nothing, and returns never match a collection.
    if (m_connection.hasTable(QString::fromLatin1(kSepaTransactions))) {
        readRows(m_connection,
                 m_dialect.translate(QStringLiteral("SELECT end_to_end, socio_id, estado, referencia FROM %1")
                                         .arg(QString::fromLatin1(kSepaTransactions))),
                 {}, [&](const auto& row) {
                     if (const std::optional<qint64> socio = storedKey(row.value(1)))
                         m_collected.insert(row.value(0).toString(), {*socio, row.value(2).toString(), row.value(3).toString()});
                     return true;
                 });
    }
    readRows(m_connection, m_dialect.translate(QStringLiteral("SELECT chave FROM %1").arg(QString::fromLatin1(kBankEntries))), {},
             [&](const auto& row) {
                 m_readKeys.insert(row.value(0).toString());
                 return true;
             });
    streamRows(m_connection,
               m_dialect.translate(
                   QStringLiteral("SELECT %1, %2 FROM tbQuotas_Movimentos").arg(m_dialect.selectRowAddress(), kDueColumns)),
               {}, [&](const auto& row) {
                   const std::optional<qint64> socio = storedKey(row.value(2));
                   // Dues with no usable member key or a null quota (index 6) are skipped.
                   if (!socio || row.value(6).isNull())
                       return true;
                   QVariantList values;
                   for (int i = 0; i < 8; ++i)
                       values << row.value(i);
                   addDue(*socio, values);
                   return true;
               });
    // Sorting is done once all rows are read, because the rows arrive in no set order. Without it,
    // payments could settle a later month before an earlier one.
    for (MemberBooks& books : m_books)
        std::sort(books.dues.begin(), books.dues.end(), dueOrder);
    // Each member's first account, as the generation charges it.
    readRows(m_connection,
             m_dialect.translate(QStringLiteral("SELECT %1, squota_id, socio_id, total_pago FROM tbQuotas_Socios ORDER BY %2")
                                     .arg(m_dialect.selectRowAddress(), m_dialect.keyThenAddress(QStringLiteral("squota_id")))),
             {}, [&](const auto& row) {
                 const std::optional<qint64> socio = storedKey(row.value(2));
                 if (!socio)
                     return true;
                 MemberBooks& books = m_books[*socio];
                 // The ORDER BY makes the first row seen the member's first account. This also
                 // creates books for members who have no open dues, so that decide can check
                 // paymentRefusal for them.
                 if (!books.account)
                     books.account = Account{row.value(0), row.value(1), row.value(3)};
                 return true;
             });
}

// One member's rows again, after another user changed them: a scan where
// the table has no index, paid only by a write that found its rows changed,
// or by a clerk's one assignment.
void Reconciler::readMember(qint64 socio)
{
    // Removing and re-creating the books clears any earlier problem, resets firstOpen to 0 and
    // drops the account, so everything below reflects the rows as they stand now.
    m_books.remove(socio);
    MemberBooks& books = m_books[socio];
    readRows(m_connection,
             m_dialect.translate(QStringLiteral("SELECT %1, %2 FROM tbQuotas_Movimentos WHERE socio_id = ?")
                                     .arg(m_dialect.selectRowAddress(), kDueColumns)),
             {socio}, [&](const auto& row) {
                 if (row.value(6).isNull())
                     return true;
                 QVariantList values;
                 for (int i = 0; i < 8; ++i)
                     values << row.value(i);
                 addDue(socio, values);
                 return true;
             });
    std::sort(books.dues.begin(), books.dues.end(), dueOrder);
    books.account = firstAccount(QStringLiteral("WHERE socio_id = ?"), {socio});
    // A member not seen by readBooks, as happens in assignEntry, is added so that decide and
    // describe can give his staff number and name. He is not added to m_byStaffNumber.
    if (!m_memberOf.contains(socio)) {
        readRows(m_connection, m_dialect.translate(QStringLiteral("SELECT no_tap, nome FROM tbSocios WHERE socio_id = ?")), {socio},
                 [&](const auto& row) {
                     m_memberOf.insert(socio, int(m_members.size()));
                     m_members.push_back({socio, row.value(0).toString().trimmed(), row.value(1).toString()});
                     return false;
                 });
    }
}

QString Reconciler::describe(qint64 socio) const
{
    // Gives "Nº <staff number> (<name>)", or "associado <socio>" when the member was never read.
    const auto found = m_memberOf.constFind(socio);
    if (found == m_memberOf.constEnd())
        return QStringLiteral("associado %1").arg(socio);
    const Member& member = m_members[size_t(*found)];
    return QStringLiteral("Nº %1 (%2)").arg(member.noTap, member.nome);
}

// Candidates come from every remittance word equal to a staff number (a year such as "2024" counts
// as well) and from the counterparty IBAN's link. Example: "quota 42" where staff number 42 is
// socio 7, and an IBAN linked to 7, gives {7} and a match. If the IBAN is linked to 9 instead, the
// entry is ambiguous and both members are named.
std::optional<qint64> Reconciler::memberOf(const BankEntry& entry, QString* reason) const
{
    QSet<qint64> candidates;
    QStringList keyless;
    for (const QString& word : remittanceWords(entry.remittance)) {
        const auto found = m_byStaffNumber.constFind(staffKey(word));
        if (found == m_byStaffNumber.constEnd())
            continue;
        for (const int index : *found) {
            const Member& member = m_members[size_t(index)];
            if (member.socio)
                candidates.insert(*member.socio);
            else if (!keyless.contains(member.noTap))
                keyless << member.noTap;
        }
    }
    if (!entry.counterpartyIban.isEmpty()) {
        const auto linked = m_linkedAccounts.constFind(entry.counterpartyIban);
        if (linked != m_linkedAccounts.constEnd())
            candidates.insert(*linked);
    }
    // A member without a usable key makes a match impossible, even when only one member has a key.
    if (candidates.size() == 1 && keyless.isEmpty())
        return *candidates.constBegin();
    if (candidates.size() + keyless.size() > 1) {
        // Sorting keeps the list of names in the same order from run to run.
        QList<qint64> sorted(candidates.begin(), candidates.end());
        std::sort(sorted.begin(), sorted.end());
        QStringList names;
        for (const qint64 socio : sorted)
            names << describe(socio);
        for (const QString& noTap : keyless)
            names << QStringLiteral("Nº %1").arg(noTap);
        *reason = QStringLiteral("corresponde a mais de um associado: %1").arg(names.join(QStringLiteral(", ")));
    } else if (!keyless.isEmpty()) {
        *reason = QStringLiteral("o associado com o Nº Empresa %1 não tem número interno (socio_id)").arg(keyless.front());
    } else {
        *reason = QStringLiteral("não indica o número de um associado nem vem de uma conta ligada a um associado");
    }
    return std::nullopt;
}

void Reconciler::decide(EntryOutcome& outcome, std::optional<qint64> assignedTo)
{
    const BankEntry& entry = outcome.entry;
    // Every field decide sets is cleared first, so the retry loops in reconcile and assignEntry
    // can call it again on the same outcome.
    outcome.settled.clear();
    outcome.leftCents = 0;
    outcome.reason.clear();
    outcome.socioId = QVariant();
    outcome.noTap.clear();
    outcome.nome.clear();
    QString reason;
    // A given member, whether from a collection transaction or chosen by a clerk, takes the place
    // of remittance matching.
    const std::optional<qint64> socio = assignedTo ? assignedTo : memberOf(entry, &reason);
    if (!socio) {
        outcome.verdict = EntryVerdict::Unmatched;
        outcome.reason = reason;
        return;
    }
    outcome.socioId = *socio;
    if (const auto found = m_memberOf.constFind(*socio); found != m_memberOf.constEnd()) {
        outcome.noTap = m_members[size_t(*found)].noTap;
        outcome.nome = m_members[size_t(*found)].nome;
    }
    const auto books = m_books.constFind(*socio);
    if (books != m_books.constEnd() && !books->problem.isEmpty()) {
        outcome.verdict = EntryVerdict::Unmatched;
        outcome.reason = books->problem;
        return;
    }
    if (books != m_books.constEnd() && books->account) {
        const QString refusal = paymentRefusal(books->account->totalPago);
        if (!refusal.isEmpty()) {
            outcome.verdict = EntryVerdict::Unmatched;
            outcome.reason = refusal;
            return;
        }
    }
    // Example: a credit of 2500 cents against three dues open for 1000 each settles 1000, 1000 and
    // 500, and the last one is not complete, so the verdict is Settled. A credit of 4000 settles
    // all three and leaves 1000, so the verdict is LeftOver.
    qint64 left = entry.cents;
    if (books != m_books.constEnd()) {
        for (size_t i = nextOpen(*books, books->firstOpen); i < books->dues.size() && left > 0; i = nextOpen(*books, i + 1)) {
            const OpenDue& due = books->dues[i];
            const qint64 pay = std::min(due.open(), left);
            outcome.settled.push_back({due.quotaId, due.ano, due.mes, due.tipo, pay, pay == due.open()});
            left -= pay;
        }
    }
    // A known member with nothing open still leaves the entry Unmatched, so a clerk can assign it
    // later.
    if (outcome.settled.isEmpty()) {
        outcome.verdict = EntryVerdict::Unmatched;
        outcome.reason = QStringLiteral("o associado %1 não tem quotas por liquidar").arg(describe(*socio));
        return;
    }
    outcome.leftCents = left;
    outcome.verdict = left > 0 ? EntryVerdict::LeftOver : EntryVerdict::Settled;
}

QString documentOf(const BankEntry& entry, bool collection)
{
    // For a collection credit the end-to-end id comes first. Otherwise the order is the bank
    // reference, then the end-to-end id, then the booking date.
    if (collection && !entry.endToEndId.isEmpty())
        return paymentDocument(entry.endToEndId);
    if (!entry.bankReference.isEmpty())
        return paymentDocument(entry.bankReference);
    if (!entry.endToEndId.isEmpty())
        return paymentDocument(entry.endToEndId);
    return QStringLiteral("Extrato %1").arg(entry.booked.toString(QStringLiteral("dd/MM/yyyy")));
}

void Reconciler::writeSettlement(const EntryOutcome& outcome)
{
    // These are cleared first, so adopt only copies what this attempt wrote and not what an
    // earlier failed attempt wrote.
    m_written.clear();
    m_accountAddress.reset();
    if (outcome.settled.isEmpty())
        return;
    const qint64 socio = outcome.socioId.toLongLong();
    MemberBooks& books = m_books[socio];
    const QString document = documentOf(outcome.entry, collected(outcome.entry) != nullptr);
    // The update only hits the row if its address, quota_id, member, quota and pago are all as
    // read. When no row comes back through RETURNING, the row has changed and the write throws
    // ConcurrencyError.
    const QString dueSql = m_dialect.translate(
        QStringLiteral("UPDATE tbQuotas_Movimentos SET pago = ?, doc_no = ? WHERE %1 AND %2 AND socio_id = ? AND %3 AND %4 "
                       "RETURNING %5, pago")
            .arg(m_dialect.rowAddressIs(), m_dialect.nullSafeEquals(QStringLiteral("quota_id")), m_dialect.nullSafeEquals(QStringLiteral("quota")),
                 m_dialect.nullSafeEquals(QStringLiteral("pago")), m_dialect.selectRowAddress()));
    const QString settlementSql =
        QStringLiteral("INSERT INTO %1 (chave, quota_id, socio_id, ano, mes, tipo, valor, pago_antes) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(QString::fromLatin1(kBankSettlements));
    qint64 paid = 0;
    // This walks the dues the same way decide did, starting from firstOpen with nextOpen, so each
    // settled item lands on the due it was decided for.
    size_t at = books.firstOpen;
    for (const DueSettled& settled : outcome.settled) {
        at = nextOpen(books, at);
        if (at == books.dues.size())
            throw ConcurrencyError(QStringLiteral("as quotas do associado mudaram entretanto"));
        const OpenDue& due = books.dues[at++];
        // Example: 5.00 already paid plus 10.00 settled gives pago 15.00.
        const double pago = double(due.pagoCents + settled.cents) / 100.0;
        std::optional<Written> written;
        readRows(m_connection, dueSql, {pago, document, due.address, due.quotaId, socio, due.quota, due.pago},
                 [&](const auto& row) {
                     // at has already moved past this due, so its index is at - 1.
                     written = Written{socio, at - 1, row.value(0), row.value(1)};
                     return false;
                 });
        if (!written)
            throw ConcurrencyError(QStringLiteral("a quota %1/%2 do associado foi alterada por outro utilizador depois de lida")
                                       .arg(due.mes, 2, 10, QLatin1Char('0'))
                                       .arg(due.ano));
        m_written.push_back(*written);
        // One settlement row per due is written under the entry's key, with the amount and the
        // pago from before. takeBack later sums valor from these rows to undo a returned
        // collection.
        m_connection.execute(settlementSql, {outcome.key, due.quotaId, socio, due.ano, due.mes, due.tipo,
                                             double(settled.cents) / 100.0, due.pago});
        paid += settled.cents;
    }
    // A member without an account gets none here, as with a payment typed
    // in the record window.
    if (books.account && paid > 0) {
        const QString accountSql = m_dialect.translate(
            QStringLiteral("UPDATE tbQuotas_Socios SET %1 WHERE %2 AND %3 AND socio_id = ? RETURNING %4")
                .arg(paidTotalSet(m_dialect), m_dialect.rowAddressIs(), m_dialect.nullSafeEquals(QStringLiteral("squota_id")),
                     m_dialect.selectRowAddress()));
        // The account's total is raised by the sum settled, and the update only hits the row read
        // as the member's first account. If no address comes back, the whole entry is treated as a
        // concurrency failure.
        readRows(m_connection, accountSql, {double(paid) / 100.0, books.account->address, books.account->key, socio},
                 [&](const auto& row) {
                     m_accountAddress = row.value(0);
                     return false;
                 });
        if (!m_accountAddress)
            throw ConcurrencyError(QStringLiteral("a conta do associado foi alterada por outro utilizador depois de lida"));
    }
}

// The books as the entry leaves them: what is settled stays settled for the
// entries after it, in the real run as in the dry run.
void Reconciler::adopt(const EntryOutcome& outcome)
{
    if (outcome.settled.isEmpty())
        return;
    MemberBooks& books = m_books[outcome.socioId.toLongLong()];
    // This repeats the walk of decide and writeSettlement, so the dry run's books change exactly
    // as the real run's do.
    size_t at = books.firstOpen;
    for (const DueSettled& settled : outcome.settled) {
        at = nextOpen(books, at);
        if (at == books.dues.size())
            break;
        OpenDue& due = books.dues[at++];
        due.pagoCents += settled.cents;
        // In a dry run this computed value is what later entries compare against. In a real run
        // the loop below replaces it with what the database returned.
        due.pago = double(due.pagoCents) / 100.0;
    }
    // Only the written dues get the stored address and pago returned by RETURNING, so the next
    // update for the same due matches the row as it now stands.
    for (const Written& written : m_written) {
        OpenDue& due = books.dues[written.due];
        due.address = written.address;
        due.pago = written.pago;
    }
    if (m_accountAddress && books.account)
        books.account->address = *m_accountAddress;
    // The account's total is added to in the database: as read it still
    // says only whether it can take a payment.
    while (books.firstOpen < books.dues.size() && books.dues[books.firstOpen].open() <= 0)
        ++books.firstOpen;
    m_written.clear();
    m_accountAddress.reset();
}

const Collected* Reconciler::collected(const BankEntry& entry) const
{
    if (entry.endToEndId.isEmpty())
        return nullptr;
    // Returns null when the entry has no end-to-end id or no collection has that id. Otherwise it
    // points at the entry held in m_collected.
    const auto found = m_collected.constFind(entry.endToEndId);
    return found == m_collected.constEnd() ? nullptr : &*found;
}

void Reconciler::settleCollected(const EntryOutcome& outcome)
{
    // A collection that settled nothing stays pending.
    if (!collected(outcome.entry) || outcome.settled.isEmpty())
        return;
    // Only a pending transaction moves to liquidada, so a transaction already in another state
    // keeps it.
    m_connection.execute(QStringLiteral("UPDATE %1 SET estado = 'liquidada' WHERE end_to_end = ? AND estado = 'pendente'")
                             .arg(QString::fromLatin1(kSepaTransactions)),
                         {outcome.entry.endToEndId});
    m_collected[outcome.entry.endToEndId].state = QStringLiteral("liquidada");
}

// The return reasons of the SEPA rulebook a treasurer meets, in Portuguese.
QString returnReasonText(const QString& code)
{
    static const QHash<QString, QString> reasons{
        {QStringLiteral("AC01"), QStringLiteral("IBAN incorreto")},
        {QStringLiteral("AC04"), QStringLiteral("conta encerrada")},
        {QStringLiteral("AC06"), QStringLiteral("conta bloqueada")},
        {QStringLiteral("AC13"), QStringLiteral("o devedor não é um consumidor")},
        {QStringLiteral("AG01"), QStringLiteral("débitos diretos proibidos nesta conta")},
        {QStringLiteral("AG02"), QStringLiteral("código de operação inválido")},
        {QStringLiteral("AM04"), QStringLiteral("saldo insuficiente")},
        {QStringLiteral("AM05"), QStringLiteral("cobrança repetida")},
        {QStringLiteral("BE05"), QStringLiteral("credor não reconhecido")},
        {QStringLiteral("FF01"), QStringLiteral("ficheiro ou formato inválido")},
        {QStringLiteral("MD01"), QStringLiteral("sem mandato")},
        {QStringLiteral("MD02"), QStringLiteral("dados do mandato em falta ou errados")},
        {QStringLiteral("MD06"), QStringLiteral("reembolso pedido pelo devedor")},
        {QStringLiteral("MD07"), QStringLiteral("devedor falecido")},
        {QStringLiteral("MS02"), QStringLiteral("recusada pelo devedor")},
        {QStringLiteral("MS03"), QStringLiteral("motivo não indicado pelo banco")},
        {QStringLiteral("RC01"), QStringLiteral("BIC incorreto")},
        {QStringLiteral("SL01"), QStringLiteral("serviços específicos do banco do devedor")},
    };
    // Example: "AM04" gives "AM04, saldo insuficiente". An unknown code is returned on its own.
    const QString text = reasons.value(code);
    return text.isEmpty() ? code : QStringLiteral("%1, %2").arg(code, text);
}

// The reasons after which the mandate cannot be used again.
bool endsMandate(const QString& code)
{
    return code == QLatin1String("AC04") || code == QLatin1String("MD01") || code == QLatin1String("MD06");
}

void Reconciler::takeBack(EntryOutcome& outcome, bool simulate)
{
    const BankEntry& entry = outcome.entry;
    const Collected* transaction = collected(entry);
    outcome.settled.clear();
    // Every return has the verdict Return, whether or not it matches a collection, so decide and
    // writeSettlement never handle it.
    outcome.verdict = EntryVerdict::Return;
    const QString why = returnReasonText(entry.returnReason);
    if (!transaction) {
        outcome.reason = QStringLiteral("devolução de débito direto (%1) que não corresponde a nenhuma cobrança registada").arg(why);
        return;
    }
    const qint64 socio = transaction->socio;
    outcome.socioId = socio;
    if (const auto found = m_memberOf.constFind(socio); found != m_memberOf.constEnd()) {
        outcome.noTap = m_members[size_t(*found)].noTap;
        outcome.nome = m_members[size_t(*found)].nome;
    }
    // A return seen before is reported but nothing is undone twice.
    if (transaction->state == QLatin1String("devolvida")) {
        outcome.reason = QStringLiteral("devolução do débito direto %1 (%2), já registada antes").arg(entry.endToEndId, why);
        return;
    }
    const bool ends = endsMandate(entry.returnReason);
    // What the collection's credit paid, due by due.
    struct Paid {
        QVariant quotaId;
        qint64 cents;
    };
    QList<Paid> paid;
    // The settlements are reached through entries sharing the return's end-to-end id, leaving out
    // rows whose state is the Return text, so only the collection's credits count.
    readRows(m_connection,
             m_dialect.translate(QStringLiteral("SELECT l.quota_id, l.valor FROM %1 l JOIN %2 e ON e.chave = l.chave WHERE e.end_to_end = ? "
                                                "AND e.estado <> ?")
                                     .arg(QString::fromLatin1(kBankSettlements), QString::fromLatin1(kBankEntries))),
             {entry.endToEndId, verdictText(EntryVerdict::Return)}, [&](const auto& row) {
                 paid << Paid{row.value(0), storedCents(readStoredAmount(row.value(1)))};
                 return true;
             });
    qint64 total = 0;
    for (const Paid& p : paid)
        total += p.cents;
    outcome.reason = QStringLiteral("devolução do débito direto %1 (%2)").arg(entry.endToEndId, why);
    // The amount is mentioned only when the collection was marked liquidada.
    if (transaction->state == QLatin1String("liquidada"))
        outcome.reason += QStringLiteral(": anulado o pagamento de %1").arg(formatCents(total, kMoneyEuro));
    if (ends)
        outcome.reason += QStringLiteral("; mandato %1 revogado").arg(transaction->mandate);
    // The dry run stops here, before any read of dues or any write, with the reason the real run
    // would give.
    if (simulate)
        return;
    // The member's settled dues are read where they are now: a return is
    // rare, and its dues are no longer open.
    QHash<QString, std::pair<QVariant, QVariant>> dues;  // quota_id -> address, pago
    // Maps each quota_id, as text, to the address and pago as they are now. If two rows share a
    // quota_id, the one read last is kept.
    readRows(m_connection,
             m_dialect.translate(QStringLiteral("SELECT %1, quota_id, pago FROM tbQuotas_Movimentos WHERE socio_id = ?").arg(m_dialect.selectRowAddress())),
             {socio}, [&](const auto& row) {
                 dues.insert(row.value(1).toString(), {row.value(0), row.value(2)});
                 return true;
             });
    const QString back = m_dialect.translate(
        QStringLiteral("UPDATE tbQuotas_Movimentos SET pago = ?, doc_no = CASE WHEN doc_no = ? THEN '' ELSE doc_no END WHERE %1 AND "
                       "socio_id = ? AND %2")
            .arg(m_dialect.rowAddressIs(), m_dialect.nullSafeEquals(QStringLiteral("pago"))));
    for (const Paid& p : paid) {
        const auto due = dues.constFind(p.quotaId.toString());
        if (due == dues.constEnd())
            continue;  // deleted since: nothing of it to take back
        const qint64 now = storedCents(readStoredAmount(due->second));
        // Example: pago now 30.00 and 10.00 taken back gives 20.00. The update must hit exactly
        // one row whose pago is still as read, or the return fails. reconcile does not retry
        // returns.
        if (m_connection.execute(back, {double(now - p.cents) / 100.0, entry.endToEndId, due->first, socio, due->second}) != 1)
            throw ConcurrencyError(QStringLiteral("a quota do associado foi alterada por outro utilizador depois de lida"));
    }
    if (total > 0) {
        // The total goes down by the sum taken back, through paidTotalSet with a negative amount.
        // A member without an account gets no change.
        if (const std::optional<Account> account = firstAccount(QStringLiteral("WHERE socio_id = ?"), {socio}))
            m_connection.execute(QStringLiteral("UPDATE tbQuotas_Socios SET %1 WHERE %2 AND %3 AND socio_id = ?")
                                     .arg(paidTotalSet(m_dialect), m_dialect.rowAddressIs(), m_dialect.nullSafeEquals(QStringLiteral("squota_id"))),
                                 {double(-total) / 100.0, account->address, account->key, socio});
    }
    m_connection.execute(QStringLiteral("UPDATE %1 SET estado = 'devolvida', motivo = ? WHERE end_to_end = ?").arg(QString::fromLatin1(kSepaTransactions)),
                         {why, entry.endToEndId});
    // The mandate is revoked only for the reasons that end it, and only when the mandates table
    // exists.
    if (ends && m_connection.hasTable(QString::fromLatin1(kSepaMandates)))
        m_connection.execute(QStringLiteral("UPDATE %1 SET estado = 'revogado', motivo = ? WHERE referencia = ?").arg(QString::fromLatin1(kSepaMandates)),
                             {QStringLiteral("devolução %1 (%2)").arg(entry.endToEndId, why), transaction->mandate});
    m_collected[entry.endToEndId].state = QStringLiteral("devolvida");
    // The member's books are read again for the entries after this one.
    readMember(socio);
}

QString stateOf(EntryVerdict verdict)
{
    // Unmatched is stored as kUnmatchedState, which is the state pendingEntries and assignEntry
    // look for.
    return verdict == EntryVerdict::Unmatched ? QString::fromLatin1(kUnmatchedState) : verdictText(verdict);
}

void Reconciler::recordEntry(const EntryOutcome& outcome, const QString& file, bool* inserted)
{
    const BankEntry& entry = outcome.entry;
    // The sum settled is stored as liquidado and the rest of the credit as a_mais.
    qint64 settled = 0;
    for (const DueSettled& due : outcome.settled)
        settled += due.cents;
    // ON CONFLICT: an entry another clerk records meanwhile is waited for,
    // and then found read.
    *inserted = m_connection.execute(
                    QStringLiteral("INSERT INTO %1 (chave, ficheiro, lido_em, data, valor, referencia, end_to_end, descricao, iban, "
                                   "nome, socio_id, estado, liquidado, a_mais, motivo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                   "?, ?, ?) ON CONFLICT (chave) DO NOTHING")
                        .arg(QString::fromLatin1(kBankEntries)),
                    {outcome.key, file.right(255), QDateTime::currentDateTime().toString(Qt::ISODate), entry.booked,
                     double(entry.cents) / 100.0, entry.bankReference, entry.endToEndId, entry.remittance,
                     entry.counterpartyIban, entry.counterpartyName.left(140), outcome.socioId, stateOf(outcome.verdict),
                     double(settled) / 100.0, double(outcome.leftCents) / 100.0,
                     outcome.reason.isEmpty() ? QVariant() : QVariant(outcome.reason.left(255))})
                == 1;
}

}  // namespace

Reconciliation reconcile(Connection& connection, const Statement& statement, const QString& file, bool simulate)
{
    Reconciliation result;
    result.file = file;
    result.format = statement.format;
    result.account = statement.account;
    result.simulated = simulate;

    Reconciler books(connection);
    books.readBooks();
    // There is one key per entry, and keys[i] belongs to entries[i].
    const QList<QString> keys = entryKeys(statement);

    std::optional<LazyCommits> lazy;
    std::optional<CommitGroups> groups;
    // The commit helpers exist only in a real run, so a dry run writes nothing.
    if (!simulate) {
        lazy.emplace(connection);
        groups.emplace(connection);
    }
    for (qsizetype i = 0; i < statement.entries.size(); ++i) {
        EntryOutcome outcome;
        outcome.entry = statement.entries[i];
        outcome.key = keys[i];
        const BankEntry& entry = outcome.entry;
        // A debit with a return reason is a returned collection and is handled below.
        if (!entry.credit && entry.returnReason.isEmpty()) {
            // Debits are the union's own payments, none of the dues' business.
            outcome.verdict = EntryVerdict::Debit;
            result.outcomes << outcome;
            continue;
        }
        // This covers keys read in earlier runs and keys marked earlier in this run.
        if (books.known(outcome.key)) {
            outcome.verdict = EntryVerdict::AlreadyRead;
            result.outcomes << outcome;
            continue;
        }
        const Collected* transaction = books.collected(entry);
        if (entry.credit)
            books.decide(outcome, transaction ? std::optional<qint64>(transaction->socio) : std::nullopt);
        else
            books.takeBack(outcome, true);
        if (!simulate) {
            // An entry is tried at most twice: attempt 0, and then one retry after a
            // ConcurrencyError.
            for (int attempt = 0;; ++attempt) {
                try {
                    groups->enter();
                    Transaction tx(connection);
                    bool inserted = false;
                    // Unmatched entries are recorded too, with no settlement, so pendingEntries
                    // can offer them to a clerk later.
                    books.recordEntry(outcome, file, &inserted);
                    if (!inserted) {
                        outcome.verdict = EntryVerdict::AlreadyRead;
                        outcome.settled.clear();
                        break;  // the transaction's end undoes nothing: nothing was written
                    }
                    if (entry.credit) {
                        books.writeSettlement(outcome);
                        books.settleCollected(outcome);
                    } else {
                        books.takeBack(outcome, false);
                    }
                    tx.commit();
                    break;
                } catch (const ConcurrencyError& e) {
                    // Another user changed the member's dues between the
                    // read and the write: they are read again and the entry
                    // decided on them, once.
                    if (attempt > 0 || !outcome.socioId.isValid() || !entry.credit) {
                        outcome.verdict = EntryVerdict::Failed;
                        outcome.reason = e.message();
                        outcome.settled.clear();
                        break;
                    }
                    // The member's rows are read again and the entry decided on them. The verdict
                    // may change, for example to Unmatched if his dues were settled by someone
                    // else.
                    books.readMember(outcome.socioId.toLongLong());
                    books.decide(outcome, transaction ? std::optional<qint64>(transaction->socio) : std::nullopt);
                }
            }
            groups->tell();
        }
        // A failed entry is neither adopted nor marked read, so the books stay as they were and a
        // later entry with the same key is tried again.
        if (outcome.verdict != EntryVerdict::Failed) {
            books.adopt(outcome);
            books.markRead(outcome.key);
        }
        result.outcomes << outcome;
    }
    if (groups) {
        groups->commit();
        lazy->finish();
    }
    return result;
}

QList<PendingEntry> pendingEntries(Connection& connection)
{
    const Dialect& dialect = connection.dialect();
    QList<PendingEntry> pending;
    // Without the table there is nothing pending, and nothing fails.
    if (!connection.hasTable(QString::fromLatin1(kBankEntries)))
        return pending;
    readRows(connection,
             dialect.translate(QStringLiteral("SELECT chave, data, valor, referencia, end_to_end, descricao, iban, nome, motivo "
                                              "FROM %1 WHERE estado = ? ORDER BY data, lancamento_id")
                                   .arg(QString::fromLatin1(kBankEntries))),
             {QString::fromLatin1(kUnmatchedState)}, [&](const auto& row) {
                 PendingEntry p;
                 p.key = row.value(0).toString();
                 p.entry.booked = readStoredDate(row.value(1)).date;
                 p.entry.cents = storedCents(readStoredAmount(row.value(2)));
                 p.entry.bankReference = row.value(3).toString();
                 p.entry.endToEndId = row.value(4).toString();
                 p.entry.remittance = row.value(5).toString();
                 p.entry.counterpartyIban = row.value(6).toString();
                 p.entry.counterpartyName = row.value(7).toString();
                 p.reason = row.value(8).toString();
                 pending << p;
                 return true;
             });
    return pending;
}

EntryOutcome assignEntry(Connection& connection, const QString& key, const QVariant& socioId)
{
    const std::optional<qint64> socio = storedKey(socioId);
    // A member with no key, or with a zero or negative one, is refused before anything is read.
    if (!socio || *socio <= 0)
        throw DbError(QStringLiteral("O associado escolhido não tem número interno (socio_id): o movimento fica por identificar."));
    const QList<PendingEntry> pending = pendingEntries(connection);
    const auto found = std::find_if(pending.begin(), pending.end(), [&](const PendingEntry& p) { return p.key == key; });
    if (found == pending.end())
        throw DbError(QStringLiteral("Este movimento bancário já não está por identificar: foi atribuído entretanto. "
                                     "Nada foi alterado."));
    Reconciler books(connection);
    EntryOutcome outcome;
    outcome.key = key;
    outcome.entry = found->entry;
    // Pending entries are read back without their credit flag. The flag is set here because only
    // credits are left unmatched.
    outcome.entry.credit = true;
    for (int attempt = 0;; ++attempt) {
        // Each attempt reads the member's rows again, so a retry decides on what is stored now.
        books.readMember(*socio);
        books.decide(outcome, socio);
        if (outcome.verdict == EntryVerdict::Unmatched)
            throw DbError(QStringLiteral("O movimento não foi atribuído: %1.").arg(outcome.reason));
        try {
            Transaction tx(connection);
            qint64 settled = 0;
            for (const DueSettled& due : outcome.settled)
                settled += due.cents;
            // The row is only updated while it is still unmatched, so two clerks assigning the
            // same entry cannot both succeed.
            if (connection.execute(QStringLiteral("UPDATE %1 SET socio_id = ?, estado = ?, liquidado = ?, a_mais = ?, motivo = NULL "
                                                  "WHERE chave = ? AND estado = ?")
                                       .arg(QString::fromLatin1(kBankEntries)),
                                   {*socio, verdictText(outcome.verdict), double(settled) / 100.0,
                                    double(outcome.leftCents) / 100.0, key, QString::fromLatin1(kUnmatchedState)})
                != 1)
                throw DbError(QStringLiteral("Este movimento bancário já não está por identificar: foi atribuído entretanto. "
                                             "Nada foi alterado."));
            books.writeSettlement(outcome);
            // The account it came from is his from now on: the next transfer
            // from it matches by itself.
            if (!outcome.entry.counterpartyIban.isEmpty())
                connection.execute(QStringLiteral("INSERT INTO %1 (iban, socio_id, ligada_em) VALUES (?, ?, ?) ON CONFLICT (iban) "
                                                  "DO UPDATE SET socio_id = excluded.socio_id, ligada_em = excluded.ligada_em")
                                       .arg(QString::fromLatin1(kBankAccounts)),
                                   {outcome.entry.counterpartyIban, *socio, QDateTime::currentDateTime().toString(Qt::ISODate)});
            tx.commit();
            return outcome;
        } catch (const ConcurrencyError& e) {
            // A first ConcurrencyError loops back to read and decide again. A second one gives up
            // with a DbError.
            if (attempt > 0)
                throw DbError(QStringLiteral("O movimento não foi atribuído: %1. Nada foi alterado.").arg(e.message()));
        }
    }
}

}  // namespace quotas
