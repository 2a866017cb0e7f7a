/*
 * Reads an ISO 20022 camt statement or notification from XML bytes into a Statement of BankEntry
 * values. readCamt streams the document with a libxml2 text reader and checks the Document root,
 * its namespace and its version against camtMessages. It then walks each account report and
 * expands only an Acct, and each Ntry, found directly under a report into node trees. EntryReader
 * turns one expanded Ntry into one BankEntry, or into one per transaction when a batch's parts add
 * up to its amount. Content that is not one of these messages yields nullopt; a fault inside a
 * recognised message throws StatementError.
 */
#include "bank/statement_formats.h"
#include "bank/statement_reader.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <climits>
#include <initializer_list>
#include <memory>

namespace quotas::bank {

namespace {

// The versions read: the two of camt.053 that Portuguese banks send and the
// notification of single entries. Elements are found by their local names,
// so any namespace prefix serves.
struct CamtMessage {
    // The version suffix of the namespace URI after camtNamespace, compared exactly.
    const char* version;
    const char* body;       // the message's element under Document
    const char* statement;  // one account's report inside it
};
constexpr CamtMessage camtMessages[] = {
    {"053.001.02", "BkToCstmrStmt", "Stmt"},
    {"053.001.04", "BkToCstmrStmt", "Stmt"},
    {"054.001.02", "BkToCstmrDbtCdtNtfctn", "Ntfctn"},
};
// The prefix shared by the camt namespaces; the version begins right after it.
constexpr char camtNamespace[] = "urn:iso:std:iso:20022:tech:xsd:camt.";

// libxml2 keeps an element's local name, without prefix, in name, so the match ignores namespaces.
// A null node never matches.
bool named(const xmlNode* node, const char* localName)
{
    return node && node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST localName);
}

// Returns the first matching direct child only; deeper descendants are not searched. A null parent
// gives nullptr, which lets lookups chain.
const xmlNode* child(const xmlNode* parent, const char* localName)
{
    for (const xmlNode* node = parent ? parent->children : nullptr; node; node = node->next)
        if (named(node, localName))
            return node;
    return nullptr;
}

// Follows the path one child at a time. Once a step is missing, every later step receives nullptr,
// so a missing path gives nullptr rather than a failure.
const xmlNode* at(const xmlNode* node, std::initializer_list<const char*> path)
{
    for (const char* step : path)
        node = child(node, step);
    return node;
}

QList<const xmlNode*> children(const xmlNode* parent, const char* localName)
{
    QList<const xmlNode*> found;
    for (const xmlNode* node = parent ? parent->children : nullptr; node; node = node->next)
        if (named(node, localName))
            found.append(node);
    return found;
}

// xmlNodeGetContent concatenates the text of the node and all its descendants. An element that
// wraps a single code, such as Sts holding Cd, therefore reads as that code. The copy is freed and
// the result trimmed, and a missing node reads as empty.
QString text(const xmlNode* node)
{
    if (!node)
        return {};
    xmlChar* content = xmlNodeGetContent(node);
    QString value = QString::fromUtf8(reinterpret_cast<const char*>(content)).trimmed();
    xmlFree(content);
    return value;
}

QString text(const xmlNode* node, std::initializer_list<const char*> path) { return text(at(node, path)); }

// A party of a transaction: its name (Nm, or Pty/Nm in later versions) and
// the IBAN of its account.
struct Party {
    QString name;
    QString iban;
};

// The name comes from who/Nm, or from who/Pty/Nm when that is empty. The IBAN sits beside the
// party, under the account element, not inside it. Missing parts give empty strings.
Party party(const xmlNode* relatedParties, const char* who, const char* account)
{
    const xmlNode* person = child(relatedParties, who);
    QString name = text(person, {"Nm"});
    if (name.isEmpty())
        name = text(person, {"Pty", "Nm"});
    return {name, normalisedAccount(text(relatedParties, {account, "Id", "IBAN"}))};
}

// Turns one expanded Ntry subtree into bank entries. It borrows the file name and the node, and in
// readCamt it is created and used within a single loop iteration. Any unreadable field throws
// through fail.
class EntryReader {
public:
    EntryReader(const QString& name, const xmlNode* entry, int number)
        : m_name(name), m_entry(entry), m_number(number)
    {
    }

    void read(QList<BankEntry>& entries) const
    {
        // Only booked entries move money; a pending one comes back booked.
        const QString status = text(m_entry, {"Sts"});
        // An entry with no status is taken as booked. Any other status is dropped without an
        // error.
        if (!status.isEmpty() && status != QLatin1String("BOOK"))
            return;

        BankEntry entry;
        // place is the entry's running number in the file, and it is also quoted in error
        // messages.
        entry.place = m_number;
        // Amount, direction and date are read before any splitting, so a broken entry throws even
        // if it would later be split.
        entry.cents = cents(child(m_entry, "Amt"));
        entry.credit = credit(child(m_entry, "CdtDbtInd"));
        entry.booked = bookingDate();
        const QString servicerReference = text(m_entry, {"AcctSvcrRef"});
        // The entry-level reference is the servicer's when present, else NtryRef; both may be
        // empty.
        const QString reference = servicerReference.isEmpty() ? text(m_entry, {"NtryRef"}) : servicerReference;

        QList<const xmlNode*> transactions;
        // Transactions from every NtryDtls block are pooled, so a batch spread over several blocks
        // is split as one.
        for (const xmlNode* details : children(m_entry, "NtryDtls"))
            transactions += children(details, "TxDtls");

        // splitsWhole runs only with two or more transactions. With none or one, or when the parts
        // do not sum to the entry, the entry is kept whole.
        if (transactions.size() <= 1 || !splitsWhole(transactions, entry)) {
            // One transaction, or a batch whose parts cannot be told apart
            // by their amounts: one entry for the whole, as booked.
            const xmlNode* transaction = transactions.size() == 1 ? transactions.front() : nullptr;
            // A lone transaction's own servicer reference is used only when the entry has none. A
            // batch kept whole picks no transaction, so only the entry's references apply.
            entry.bankReference = servicerReference.isEmpty() && transaction
                                      ? text(transaction, {"Refs", "AcctSvcrRef"})
                                      : servicerReference;
            if (entry.bankReference.isEmpty())
                entry.bankReference = reference;
            describe(entry, transaction);
            if (entry.remittance.isEmpty())
                entry.remittance = text(m_entry, {"AddtlNtryInf"});
            entries.append(entry);
            return;
        }
        int part = 0;
        for (const xmlNode* transaction : transactions) {
            // Each part starts as a copy of the whole entry, so it shares the date and, unless it
            // has its own indicator, the direction.
            BankEntry split = entry;
            ++part;
            split.cents = cents(transactionAmount(transaction));
            if (const xmlNode* indicator = child(transaction, "CdtDbtInd"))
                split.credit = credit(indicator);
            split.bankReference = text(transaction, {"Refs", "AcctSvcrRef"});
            // A part without its own servicer reference gets the entry reference plus its 1-based
            // position, for example "R7/2" for the second part. With no entry reference it stays
            // empty.
            if (split.bankReference.isEmpty() && !reference.isEmpty())
                split.bankReference = reference + QLatin1Char('/') + QString::number(part);
            describe(split, transaction);
            entries.append(split);
        }
    }

private:
    // Every fault names the entry's running number and the source line of its Ntry element.
    [[noreturn]] void fail(const QString& what) const
    {
        throw StatementError(unreadable(m_name, QStringLiteral("o movimento %1 (linha %2) %3")
                                                    .arg(m_number)
                                                    .arg(xmlGetLineNo(m_entry))
                                                    .arg(what)));
    }

    // Returns a positive magnitude in cents; the direction is read separately from CdtDbtInd.
    qint64 cents(const xmlNode* amount) const
    {
        if (!amount)
            fail(QStringLiteral("não tem valor"));
        const QString value = text(amount);
        // readCents is given default-constructed options, not a CSV profile's separators.
        const std::optional<qint64> cents = readCents(value, {});
        if (!cents)
            fail(QStringLiteral("tem um valor ilegível: \"%1\"").arg(value));
        // Dues are in euros; an entry in another currency is not a payment of them.
        xmlChar* currency = xmlGetProp(amount, BAD_CAST "Ccy");
        const QString code = QString::fromUtf8(reinterpret_cast<const char*>(currency));
        xmlFree(currency);
        // A missing Ccy attribute reads as empty and is accepted. Any other currency throws rather
        // than skipping the entry.
        if (!code.isEmpty() && code != QLatin1String("EUR"))
            fail(QStringLiteral("está em %1 e não em euros").arg(code));
        return *cents;
    }

    bool credit(const xmlNode* indicator) const
    {
        // With RvslInd the entry reverses an earlier one, but CdtDbtInd is
        // still the direction of this entry itself.
        const QString value = text(indicator);
        if (value == QLatin1String("CRDT"))
            return true;
        if (value == QLatin1String("DBIT"))
            return false;
        // fail never returns, so no path leaves without a value. A missing indicator and an
        // unknown code get different messages.
        fail(indicator ? QStringLiteral("tem um sentido ilegível: \"%1\"").arg(value)
                       : QStringLiteral("não diz se é crédito ou débito"));
    }

    QDate bookingDate() const
    {
        // BookgDt is preferred. ValDt stands in only when BookgDt is absent, not when it is
        // present but empty.
        const xmlNode* date = child(m_entry, "BookgDt");
        if (!date)
            date = child(m_entry, "ValDt");
        QString value = text(date, {"Dt"});
        if (value.isEmpty())
            value = text(date, {"DtTm"});
        if (value.isEmpty())
            fail(QStringLiteral("não tem data de movimento"));
        // A date and time is the bank's own day: its time and zone are not
        // turned into another day.
        const QDate booked = QDate::fromString(value.left(10), Qt::ISODate);
        // Only the first ten characters are parsed, and beyond them a 'T' must follow.
        // "YYYY-MM-DDThh:mm:ss+01:00" keeps its written day, while "YYYY-MM-DD hh:mm" is refused.
        if (!booked.isValid() || (value.size() > 10 && value[10] != QLatin1Char('T')))
            fail(QStringLiteral("tem uma data ilegível: \"%1\"").arg(value));
        return booked;
    }

    // Gives the amount of one part: its own Amt, else the transaction amount, else the instructed
    // amount from AmtDtls, or nullptr when none exists.
    static const xmlNode* transactionAmount(const xmlNode* transaction)
    {
        if (const xmlNode* amount = child(transaction, "Amt"))
            return amount;
        if (const xmlNode* amount = at(transaction, {"AmtDtls", "TxAmt", "Amt"}))
            return amount;
        return at(transaction, {"AmtDtls", "InstdAmt", "Amt"});
    }

    // A batch is split when every part has its amount and the parts add up
    // to the entry, so that no cent is lost or counted twice.
    bool splitsWhole(const QList<const xmlNode*>& transactions, const BankEntry& entry) const
    {
        // Parts in the entry's direction add and opposite ones subtract. A credit of 100.00 made
        // of a credit of 120.00 and a debit of 20.00 sums to 10000 cents and is split. A part
        // without an indicator takes the entry's direction. An unreadable part amount or indicator
        // throws rather than returning false.
        qint64 sum = 0;
        for (const xmlNode* transaction : transactions) {
            const xmlNode* amount = transactionAmount(transaction);
            if (!amount)
                return false;
            const xmlNode* indicator = child(transaction, "CdtDbtInd");
            const bool partCredit = indicator ? credit(indicator) : entry.credit;
            sum += partCredit == entry.credit ? cents(amount) : -cents(amount);
        }
        return sum == entry.cents;
    }

    static void describe(BankEntry& entry, const xmlNode* transaction)
    {
        if (!transaction)
            return;
        entry.endToEndId = text(transaction, {"Refs", "EndToEndId"});
        // NOTPROVIDED stands for an absent end-to-end id and is stored as empty.
        if (entry.endToEndId == QLatin1String("NOTPROVIDED"))
            entry.endToEndId.clear();

        QStringList lines;
        // Unstructured remittance lines are joined with spaces. Structured creditor references are
        // used only when no unstructured line has text, and AddtlTxInf only when both give
        // nothing.
        for (const xmlNode* line : children(child(transaction, "RmtInf"), "Ustrd"))
            if (const QString value = text(line); !value.isEmpty())
                lines.append(value);
        if (lines.isEmpty())
            for (const xmlNode* structured : children(child(transaction, "RmtInf"), "Strd"))
                if (const QString value = text(structured, {"CdtrRefInf", "Ref"}); !value.isEmpty())
                    lines.append(value);
        entry.remittance = lines.join(QLatin1Char(' '));
        if (entry.remittance.isEmpty())
            entry.remittance = text(transaction, {"AddtlTxInf"});

        // A coded return reason is preferred over a proprietary one.
        entry.returnReason = text(transaction, {"RtrInf", "Rsn", "Cd"});
        if (entry.returnReason.isEmpty())
            entry.returnReason = text(transaction, {"RtrInf", "Rsn", "Prtry"});

        // The other party is the debtor of a credit and the creditor of a
        // debit; a return reverses the original transaction, whose other
        // party is the one of the opposite direction (the member whose
        // direct debit came back is its debtor).
        const xmlNode* parties = child(transaction, "RltdPties");
        const bool isReturn = child(transaction, "RtrInf") != nullptr;
        // credit != isReturn picks the debtor for a plain credit or a returned debit, and the
        // creditor for a plain debit or a returned credit. A returned direct debit booked as a
        // debit with RtrInf therefore names its debtor.
        const Party other = entry.credit != isReturn ? party(parties, "Dbtr", "DbtrAcct")
                                                     : party(parties, "Cdtr", "CdtrAcct");
        entry.counterpartyName = other.name;
        entry.counterpartyIban = other.iban;
    }

    // A reference to the caller's file name, used only while the readCamt call runs.
    const QString& m_name;
    const xmlNode* m_entry;
    int m_number;
};

// Lets unique_ptr free the libxml2 reader on every exit path, including throws.
struct ReaderDeleter {
    void operator()(xmlTextReader* reader) const { xmlFreeTextReader(reader); }
};

// Holds the first serious parser error and its line, as filled in by onError.
struct ParseError {
    QString message;
    int line = 0;
};

// Keeps only the first error at error level or above. Warnings and later errors are ignored, so
// the earliest fault is the one reported.
void onError(void* arg, xmlErrorPtr fault)
{
    auto* error = static_cast<ParseError*>(arg);
    if (!error->message.isEmpty() || !fault || fault->level < XML_ERR_ERROR)
        return;
    error->message = QString::fromUtf8(fault->message).trimmed();
    error->line = fault->line;
}

// Moves to the next element node; false at the end or on an error.
bool nextElement(xmlTextReader* reader)
{
    // xmlTextReaderRead returns 1 per node, 0 at the end and -1 on error. Both stops give false
    // and cannot be told apart here.
    int result = 0;
    while ((result = xmlTextReaderRead(reader)) == 1)
        if (xmlTextReaderNodeType(reader) == XML_READER_TYPE_ELEMENT)
            return true;
    return false;
}

// The element's local name, without any namespace prefix.
QString localName(xmlTextReader* reader)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader)));
}

}  // namespace

std::optional<Statement> readCamt(const QByteArray& content, const QString& name)
{
    // xmlReaderForMemory takes an int length, so larger content is refused before the conversion.
    if (content.size() > INT_MAX)
        throw StatementError(QStringLiteral("O ficheiro %1 é demasiado grande para ser lido.").arg(name));
    xmlInitParser();
    // No network and no entities from outside: a statement is read as it is.
    std::unique_ptr<xmlTextReader, ReaderDeleter> reader(
        xmlReaderForMemory(content.constData(), static_cast<int>(content.size()), nullptr, nullptr, XML_PARSE_NONET));
    // If the reader cannot be created, the content is not read as camt.
    if (!reader)
        return std::nullopt;
    ParseError error;
    // Parser faults are recorded in error and checked after the loop.
    xmlTextReaderSetStructuredErrorHandler(reader.get(), onError, &error);

    // The first element must be Document. Its namespace URI, not any prefix, identifies the
    // message.
    if (!nextElement(reader.get()) || localName(reader.get()) != QLatin1String("Document"))
        return std::nullopt;
    const QString uri = QString::fromUtf8(reinterpret_cast<const char*>(xmlTextReaderConstNamespaceUri(reader.get())));
    if (!uri.startsWith(QLatin1String(camtNamespace)))
        return std::nullopt;
    const CamtMessage* message = nullptr;
    // sizeof counts the terminating NUL, hence the - 1: "...camt.053.001.02" leaves "053.001.02".
    // An unknown version leaves message null.
    for (const CamtMessage& known : camtMessages)
        if (uri.mid(int(sizeof camtNamespace) - 1) == QLatin1String(known.version))
            message = &known;
    // The body must be Document's first child element, at depth 1; anything else gives nullopt.
    if (!message || !nextElement(reader.get()) || xmlTextReaderDepth(reader.get()) != 1 || localName(reader.get()) != QLatin1String(message->body))
        return std::nullopt;

    Statement statement;
    statement.format = QStringLiteral("camt.") + QLatin1String(message->version);
    int number = 0;
    // Document is at depth 0, the body at 1, each report at 2 and the report's children at 3.
    // Other depth-2 elements are skipped whole with xmlTextReaderNext. Depth-3 elements other than
    // Ntry and the first Acct are also skipped whole, so nodes nested deeper are never visited.
    int result = xmlTextReaderRead(reader.get());
    while (result == 1) {
        if (xmlTextReaderNodeType(reader.get()) != XML_READER_TYPE_ELEMENT) {
            result = xmlTextReaderRead(reader.get());
            continue;
        }
        const int depth = xmlTextReaderDepth(reader.get());
        if (depth == 2 && localName(reader.get()) != QLatin1String(message->statement)) {
            result = xmlTextReaderNext(reader.get());
            continue;
        }
        if (depth < 3) {
            result = xmlTextReaderRead(reader.get());
            continue;
        }
        // One entry at a time is built as a tree; the rest stays a stream.
        const QString element = localName(reader.get());
        // Only the first Acct across all reports sets the account. Entries of every report go into
        // one list and are numbered in order.
        if (element == QLatin1String("Ntry") || (element == QLatin1String("Acct") && statement.account.isEmpty())) {
            // Builds the current element's subtree so the tree helpers can read it. The node is
            // used only within this iteration, before the reader moves on.
            const xmlNode* node = xmlTextReaderExpand(reader.get());
            // A failed expansion leaves result at 1, so the check after the loop reports it.
            if (!node)
                break;
            if (element == QLatin1String("Acct"))
                statement.account = normalisedAccount(text(node, {"Id", "IBAN"}));
            else
                EntryReader(name, node, ++number).read(statement.entries);
        }
        // Next moves past the whole subtree just read or skipped.
        result = xmlTextReaderNext(reader.get());
    }
    if (result != 0 || !error.message.isEmpty())
        throw StatementError(unreadable(name, QStringLiteral("o XML está mal formado na linha %1 (%2)")
                                                  .arg(error.line)
                                                  .arg(error.message.isEmpty() ? QStringLiteral("erro do leitor")
                                                                               : error.message)));
    return statement;
}

}  // namespace quotas::bank
