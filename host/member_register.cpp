/*
 * Holds the member register as a table model filled by one grouped query. It keeps a map from
 * socio_id to row and, per member, folded copies of the staff number and name, so MemberFilter can
 * search them without folding on each keystroke. Each member is checked for stored totals that
 * disagree with his movements, and the model keeps the count of such members and whether any dues
 * exist. MemberFilter matches the folded search text and sorts each column by its own rule.
 */
#include "host/member_register.h"

#include "common/money.h"
#include "platform/recordset.h"

#include <QFont>
#include <cmath>

namespace host {

namespace {

// Amounts are compared in whole cents, so float noise such as 10.1 + 0.2 against 10.3 does not
// mark a member stale.
qint64 cents(double amount)
{
    return std::llround(amount * 100.0);
}

}  // namespace

// Case-folds the text and strips its accents, so "Álvaro" becomes "alvaro"; the result is used
// both for searching and for sorting by name.
QString folded(const QString& text)
{
    // The letters of Portuguese (and the rest of Latin-1) by table, which is
    // what nearly every name holds; anything else through decomposition.
    static const QString latin1 = [] {
        // The table is built once, on first use.
        QString map(256, QChar());
        for (int c = 0; c < 256; ++c) {
            const QString d = QString(QChar(c)).normalized(QString::NormalizationForm_D);
            // The first character of the decomposition is the base letter, so É maps to e; a
            // character that does not decompose maps to its own case fold.
            map[c] = d.isEmpty() ? QChar(c) : d.front().toCaseFolded();
        }
        return map;
    }();
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 256) {
            out += latin1[c.unicode()];
            continue;
        }
        // Outside Latin-1, the combining marks are dropped and the remaining characters are
        // case-folded.
        for (const QChar d : QString(c).normalized(QString::NormalizationForm_D)) {
            if (d.category() != QChar::Mark_NonSpacing)
                out += d.toCaseFolded();
        }
    }
    return out;
}

void MemberRegister::reload(quotas::Connection& connection)
{
    // The open amount comes from the movements in the same statement, so that
    // the register costs one reading however many members there are.
    quotas::Recordset rs;
    // The columns are: 0 socio_id, 1 no_tap, 2 nome, 3 and 4 the stored totals, 5 and 6 the sums
    // of the movements, and 7 the count of movements. The count is zero and the sums are null when
    // a member has none.
    rs.open(QStringLiteral("SELECT tbSocios.socio_id, tbSocios.no_tap, tbSocios.nome, tbQuotas_Socios.total_quotas, "
                           "tbQuotas_Socios.total_pago, SUM(m.quota), SUM(m.pago), COUNT(m.socio_id) FROM tbSocios "
                           "LEFT OUTER JOIN tbQuotas_Socios ON tbSocios.socio_id = tbQuotas_Socios.socio_id "
                           "LEFT OUTER JOIN tbQuotas_Movimentos m ON tbSocios.socio_id = m.socio_id "
                           "GROUP BY tbSocios.socio_id, tbSocios.no_tap, tbSocios.nome, tbQuotas_Socios.total_quotas, "
                           "tbQuotas_Socios.total_pago ORDER BY tbSocios.socio_id"),
            connection, quotas::Cursor::ForwardOnly, quotas::Lock::ReadOnly);
    QList<Member> members;
    members.reserve(rs.recordCount());
    for (; !rs.eof(); rs.moveNext()) {
        Member m;
        m.socioId = rs.value(0).toLongLong();
        m.noTap = rs.value(1).toString();
        m.nome = rs.value(2).toString();
        m.foldedNoTap = folded(m.noTap);
        m.foldedNome = folded(m.nome);
        // The left join leaves both totals null when the member has no tbQuotas_Socios row.
        m.hasAccount = !rs.value(3).isNull() || !rs.value(4).isNull();
        m.totalQuotas = rs.value(3).toDouble();
        m.totalPago = rs.value(4).toDouble();
        const bool hasMovements = rs.value(7).toInt() > 0;
        const double charged = rs.value(5).toDouble(), paid = rs.value(6).toDouble();
        // The amount owed always comes from the movements, never from the stored totals.
        m.owed = quotas::roundCents(charged - paid);
        // A member with movements or an account row is stale when a stored total differs from its
        // sum by a cent or more, or when there is no account row. For example, stored totals of
        // 120.00 and 100.00 against movement sums of 130.00 and 100.00 make him stale. A member
        // with neither movements nor an account row is never stale.
        m.stale = (hasMovements || m.hasAccount)
                  && (cents(m.totalQuotas) != cents(charged) || cents(m.totalPago) != cents(paid) || !m.hasAccount);
        members << m;
    }
    // Nothing changes until the reading has finished, and the reset makes the views drop their old
    // indexes.
    beginResetModel();
    m_members = std::move(members);
    m_rows.clear();
    m_rows.reserve(m_members.size());
    m_stale = 0;
    m_hasDues = false;
    for (int row = 0; row < m_members.size(); ++row) {
        // The row index that rowOf looks up.
        m_rows.insert(m_members[row].socioId, row);
        m_stale += m_members[row].stale ? 1 : 0;
        m_hasDues = m_hasDues || m_members[row].hasAccount || m_members[row].stale;
    }
    endResetModel();
}

int MemberRegister::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_members.size());
}

int MemberRegister::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MemberRegister::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Member& m = m_members.at(index.row());
    const int column = index.column();
    const bool stored = column == TotalQuotas || column == TotalPago;
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case NoTap: return m.noTap;
        case Nome: return m.nome;
        case TotalQuotas:
        case TotalPago:
            // With no account row, the cell is empty, or a bare "*" when the member is stale.
            if (!m.hasAccount)
                return m.stale ? QStringLiteral("*") : QString();
            return quotas::formatMoney(column == TotalQuotas ? m.totalQuotas : m.totalPago)
                   + (m.stale ? QStringLiteral(" *") : QString());
        // The amount owed shows only for members who have an account row or are stale.
        case EmDivida: return m.hasAccount || m.stale ? quotas::formatMoney(m.owed) : QString();
        }
        break;
    case Qt::TextAlignmentRole:
        // The alignment follows the column order: TotalQuotas and every column after it are
        // right-aligned.
        return column >= TotalQuotas ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case Qt::FontRole:
        if (stored && m.stale) {
            QFont italic;
            italic.setItalic(true);
            return italic;
        }
        break;
    case Qt::ToolTipRole:
        if (stored && m.stale)
            return QStringLiteral("Os totais guardados não coincidem com os movimentos (o valor em dívida é o dos "
                                  "movimentos). A \"Manutenção de Dados\" reconstrói-os.");
        break;
    case KeyRole: return m.socioId;
    case StaleRole: return m.stale;
    }
    return {};
}

QVariant MemberRegister::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const QStringList headers = {QStringLiteral("Nº Empresa"), QStringLiteral("Nome"), QStringLiteral("Total Quotas"),
                                        QStringLiteral("Total Pago"), QStringLiteral("Em Dívida")};
    // An unknown section yields an empty string.
    return headers.value(section);
}

const MemberRegister* MemberFilter::source() const
{
    return static_cast<const MemberRegister*>(sourceModel());
}

void MemberFilter::setSearch(const QString& text)
{
    // The search is folded the same way as the members' fields; an unchanged search skips
    // refiltering.
    const QString search = folded(text.trimmed());
    if (search == m_search)
        return;
    m_search = search;
    invalidateRowsFilter();
}

bool MemberFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    const MemberRegister::Member& m = source()->member(sourceRow);
    // A substring of either folded field matches, so "joao" finds "João"; an empty search shows
    // everyone.
    return m_search.isEmpty() || m.foldedNoTap.contains(m_search) || m.foldedNome.contains(m_search);
}

bool MemberFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const MemberRegister::Member& a = source()->member(left.row());
    const MemberRegister::Member& b = source()->member(right.row());
    switch (left.column()) {
    case MemberRegister::NoTap: {
        bool numberA = false, numberB = false;
        const qint64 na = a.noTap.toLongLong(&numberA), nb = b.noTap.toLongLong(&numberB);
        // Two numeric staff numbers compare as numbers, so 9 comes before 10.
        if (numberA && numberB)
            return na < nb;
        if (numberA != numberB)
            return numberA;  // numbers before other texts
        return a.noTap < b.noTap;
    }
    case MemberRegister::Nome: {
        // Names by their letters first, so that "Álvaro" comes among the A's.
        const int c = a.foldedNome.compare(b.foldedNome);
        // Ties between folded names fall back to the original text, so the order is stable.
        return c != 0 ? c < 0 : a.nome < b.nome;
    }
    case MemberRegister::TotalQuotas: return a.totalQuotas < b.totalQuotas;
    case MemberRegister::TotalPago: return a.totalPago < b.totalPago;
    // The default case sorts the amount owed.
    default: return a.owed < b.owed;
    }
}

}  // namespace host
