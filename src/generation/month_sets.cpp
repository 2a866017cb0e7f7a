#include "generation/month_sets.h"

#include "platform/connection.h"
#include "platform/statement_rows.h"

namespace quotas {

namespace {

// PostgreSQL's ctid as text, "(block,item)", packed so that the numbers
// keep the rows' order.
qint64 packedAddress(const QVariant& value, Engine engine)
{
    if (engine == Engine::SQLite)
        return value.toLongLong();
    const QString text = value.toString();
    const qsizetype comma = text.indexOf(u',');
    const qint64 block = text.mid(1, comma - 1).toLongLong();
    const qint64 item = text.mid(comma + 1, text.size() - comma - 2).toLongLong();
    return block << 16 | item;
}

}  // namespace

bool AccountEntry::before(const AccountEntry& other) const
{
    if (keyNull != other.keyNull)
        return !keyNull;
    if (!keyNull && key != other.key)
        return key < other.key;
    return address < other.address;
}

QString accountColumns(Engine engine)
{
    return engine == Engine::SQLite
               ? QStringLiteral("socio_id, squota_id, rowid, 0, ult_rend1, ult_rend2, ult_perc_sindicato, ult_perc_seguro, "
                                "total_quotas")
               : QStringLiteral("socio_id, squota_id, ctid::text, xmin::text, ult_rend1, ult_rend2, ult_perc_sindicato, "
                                "ult_perc_seguro, total_quotas");
}

QVariant addressValue(qint64 address, Engine engine)
{
    if (engine == Engine::SQLite)
        return address;
    return QStringLiteral("(%1,%2)").arg(address >> 16).arg(address & 0xffff);
}

QVariant versionValue(quint32 version)
{
    return QString::number(version);
}

AccountRow accountFromValues(const AccountValues& values, Engine engine)
{
    AccountRow row;
    AccountEntry& e = row.entry;
    e.keyNull = values[0].isNull();
    e.key = values[0].toLongLong();
    e.address = packedAddress(values[1], engine);
    e.version = values[2].toUInt();
    for (int i = 0; i < AccountEntry::Values; ++i) {
        const QVariant& value = values[size_t(3 + i)];
        // Rates have no range; remunerations and totals are money.
        const StoredNumber n = i == AccountEntry::PercSindicato || i == AccountEntry::PercSeguro ? readStoredNumber(value)
                                                                                                 : readStoredAmount(value);
        e.states[size_t(i)] = quint8(n.state);
        e.values[size_t(i)] = n.value;
        if (n.isBad()) {
            row.bad[size_t(i)] = value;
            row.hasBad = true;
        }
    }
    return row;
}

void MonthSets::read(Connection& connection, int ano, int mes, std::optional<qint64> only, qsizetype members)
{
    m_accounts.clear();
    m_bad.clear();
    m_charged.clear();
    m_lastWritten.reset();
    // Grown once rather than by doubling, which holds both sizes at once.
    m_accounts.reserve(members);
    const Engine engine = connection.engine();
    const QString one = only ? QStringLiteral(" AND socio_id = ?") : QString();
    const QVariantList member = only ? QVariantList{*only} : QVariantList{};
    streamRows(connection, QStringLiteral("SELECT %1 FROM tbQuotas_Socios WHERE socio_id IS NOT NULL%2").arg(accountColumns(engine), one),
               member, [&](const auto& row) {
                   const qint64 socio = row.value(0).toLongLong();
                   AccountValues values;
                   for (size_t i = 0; i < values.size(); ++i)
                       values[i] = row.value(int(i + 1));
                   const AccountRow account = accountFromValues(values, engine);
                   const auto found = m_accounts.find(socio);
                   if (found == m_accounts.end())
                       m_accounts.insert(socio, account.entry);
                   else if (account.entry.before(*found))
                       *found = account.entry;
                   else
                       return true;
                   if (account.hasBad)
                       m_bad.insert(socio, account.bad);
                   else
                       m_bad.remove(socio);
                   return true;
               });
    // One read of the movements, grouped: which types each member has.
    streamRows(connection,
               QStringLiteral("SELECT socio_id, tipo FROM tbQuotas_Movimentos WHERE ano = ? AND mes = ? AND socio_id IS NOT NULL%1 "
                              "GROUP BY socio_id, tipo")
                   .arg(one),
               QVariantList{ano, mes} + member, [&](const auto& row) {
                   const int tipo = row.value(1).toInt();
                   if (tipo == 1 || tipo == 2)
                       m_charged[row.value(0).toLongLong()] |= quint8(1u << tipo);
                   return true;
               });
}

const AccountEntry* MonthSets::account(qint64 socio) const
{
    const auto found = m_accounts.constFind(socio);
    return found == m_accounts.constEnd() ? nullptr : &*found;
}

const std::array<QVariant, AccountEntry::Values>* MonthSets::badValues(qint64 socio) const
{
    const auto found = m_bad.constFind(socio);
    return found == m_bad.constEnd() ? nullptr : &*found;
}

MembersInOrder::MembersInOrder(Connection& connection, std::optional<qint64> only, qint64 last, int chunk)
    : m_connection(connection), m_only(only), m_last(last), m_chunk(chunk)
{
    read();
}

bool MembersInOrder::atEnd()
{
    if (readsOnNext())
        read();
    return m_at >= m_rows.size();
}

void MembersInOrder::read()
{
    QString sql = QStringLiteral("SELECT socio_id, no_tap, fuv, empresa, seguro, seguro_data_rescisao FROM tbSocios WHERE "
                                 "socio_id IS NOT NULL");
    QVariantList params;
    if (m_only) {
        sql += QStringLiteral(" AND socio_id = ?");
        params << *m_only;
    }
    if (m_from) {
        sql += QStringLiteral(" AND socio_id >= ?");
        params << *m_from;
    }
    sql += QStringLiteral(" ORDER BY socio_id LIMIT %1").arg(m_chunk);
    m_rows.clear();
    m_rows.reserve(size_t(m_chunk));
    m_at = 0;
    readRows(m_connection, sql, params, [&](const auto& row) {
        m_rows.push_back({row.value(0).toLongLong(), row.value(1), row.value(2), row.value(3), row.value(4), row.value(5)});
        return true;
    });
    m_done = int(m_rows.size()) < m_chunk;
    if (!m_done) {
        // A key of tbSocios may repeat: the last key's rows may go on past
        // the chunk, so they are read again with the next one. A chunk of
        // one key only is that member many times over: the rest are left.
        const qint64 lastKey = m_rows.back().socio;
        if (m_rows.front().socio == lastKey) {
            m_from = lastKey + 1;
        } else {
            while (m_rows.back().socio == lastKey)
                m_rows.pop_back();
            m_from = lastKey;
        }
    }
    // Members added since the run began wait for the next run.
    while (!m_rows.empty() && m_rows.back().socio > m_last) {
        m_rows.pop_back();
        m_done = true;
    }
}

}  // namespace quotas
