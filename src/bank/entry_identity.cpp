/*
 * Builds one key per statement entry, in order. A key is either the bank's reference qualified by
 * the statement's account, or a SHA-1 digest of the entry's fields plus a running count of
 * identical digests. The count map lives for one call only, so the numbering restarts with each
 * statement read.
 */
#include "bank/entry_identity.h"

#include <QCryptographicHash>
#include <QHash>

namespace quotas {

QList<QString> entryKeys(const Statement& statement)
{
    QList<QString> keys;
    keys.reserve(statement.entries.size());
    QHash<QByteArray, int> seen;
    for (const BankEntry& entry : statement.entries) {
        QString key;
        if (!entry.bankReference.isEmpty())
            key = QStringLiteral("ref:%1:%2").arg(statement.account, entry.bankReference);
        // A reference key longer than 200 characters falls back to the digest form. That form has
        // a bounded length: a prefix, 40 hex digits and a count.
        if (key.isEmpty() || key.size() > 200) {
            // The fields are joined with the 0x1f unit separator, so text shifting from one field
            // to the next does not give the same joined string.
            const QString what = QStringList{entry.booked.toString(Qt::ISODate), QString::number(entry.cents),
                                             entry.credit ? QStringLiteral("C") : QStringLiteral("D"), entry.remittance,
                                             entry.counterpartyIban, entry.bankReference}
                                     .join(u'\x1f');
            const QByteArray digest = QCryptographicHash::hash(what.toUtf8(), QCryptographicHash::Sha1).toHex();
            // The pre-increment starts at 1: the first of two identical entries gets ":1" and the
            // second gets ":2".
            key = QStringLiteral("sem-ref:%1:%2").arg(QString::fromLatin1(digest)).arg(++seen[digest]);
        }
        keys << key;
    }
    return keys;
}

}  // namespace quotas
