/*
 * Hands out the running due numbers kept in column quotas of tbcontadores. readCounter sorts what
 * the table holds into kinds, counterProblem turns the unusable kinds into messages, and
 * DuesCounter::check refuses those kinds before a run writes anything. reserve moves the counter
 * on by count in one change and works out the first number from the new value. When that change
 * matches nothing, reserve takes a lock and reads the counter again. It then either starts a Null
 * or missing counter after the highest number found in the movement tables, or tries the change
 * once more. ready and startedAfter record what it found.
 */
#include "generation/dues_counter.h"

#include "common/stored_value.h"
#include "platform/connection.h"
#include "platform/errors.h"
#include "platform/statement_rows.h"

#include <cmath>
#include <limits>

namespace quotas {

namespace {

// Rows of a counter table shown in a message; more are only counted.
constexpr int kShownRows = 10;

// Due numbers are written to quota_no, an INTEGER column.
constexpr qint64 kLastNumber = std::numeric_limits<qint32>::max();

QString shownValue(const QVariant& value)
{
    // Null is shown as "vazio" so the message tells it apart from an empty text.
    return value.isNull() ? QStringLiteral("vazio") : value.toString();
}

}  // namespace

QString DuesCounter::takeCondition(Engine engine)
{
    // SQLite keeps whatever it is given, and would add to a text as if it
    // were 0.
    return engine == Engine::SQLite ? QStringLiteral("typeof(quotas) IN ('integer', 'real') AND quotas >= 0 AND quotas = "
                                                     "CAST(quotas AS INTEGER) AND (SELECT COUNT(*) FROM tbcontadores) = 1")
                                    : QStringLiteral("quotas >= 0 AND (SELECT COUNT(*) FROM tbcontadores) = 1");
}

CounterState readCounter(Connection& connection)
{
    CounterState state;
    QStringList shown;
    QVariant first;
    // Reading kShownRows + 1 = 11 rows is enough to know there are more than 10, without reading
    // the whole table.
    readRows(connection, QStringLiteral("SELECT quotas FROM tbcontadores LIMIT %1").arg(kShownRows + 1), {}, [&](const auto& row) {
        const QVariant value = row.value(0);
        if (state.rows++ == 0)
            first = value;
        if (state.rows <= kShownRows)
            shown << shownValue(value);
        return true;
    });
    state.shown = shown.join(QStringLiteral(", "));
    if (state.rows == 0) {
        state.kind = CounterState::Kind::Empty;
        return state;
    }
    if (state.rows > 1) {
        state.kind = CounterState::Kind::SeveralRows;
        return state;
    }
    // With exactly one row, the value is classified.
    const StoredNumber number = readStoredNumber(first);
    const int type = first.metaType().id();
    const bool text = type == QMetaType::QString || type == QMetaType::QByteArray;
    if (number.isNull()) {
        state.kind = CounterState::Kind::Null;
    } else if (!text && number.isNumber() && number.value >= 0 && number.value <= double(kLastNumber)
               && number.value == std::floor(number.value)) {
        state.kind = CounterState::Kind::Number;
        state.value = qint64(number.value);
    } else {
        state.kind = CounterState::Kind::Unreadable;
    }
    return state;
}

QString counterProblem(const CounterState& state)
{
    switch (state.kind) {
    case CounterState::Kind::SeveralRows:
        return QStringLiteral("A tabela tbcontadores tem %1 (quotas: %2), mas o número das quotas está numa só linha e nada "
                              "distingue uma linha da outra. Deixe na tabela só a linha com o último número de quota dado.")
            .arg(state.rows > kShownRows ? QStringLiteral("mais de %1 linhas").arg(kShownRows)
                                         : QStringLiteral("%1 linhas").arg(state.rows),
                 state.shown);
    case CounterState::Kind::Unreadable:
        return QStringLiteral("O contador das quotas na tabela tbcontadores (coluna quotas) tem um valor que não é um número "
                              "de quota: %1. Corrija-o para o último número de quota dado.")
            .arg(state.shown);
    // A Null or missing counter is no problem here: reserve() starts it.
    case CounterState::Kind::Number:
    case CounterState::Kind::Null:
    case CounterState::Kind::Empty: break;
    }
    return QString();
}

QString counterProblem(Connection& connection)
{
    return counterProblem(readCounter(connection));
}

qint64 highestNumberGiven(Connection& connection)
{
    const bool lite = connection.engine() == Engine::SQLite;
    qint64 highest = 0;
    for (const QString& table : {QStringLiteral("tbQuotas_Movimentos"), QStringLiteral("tbQuotas_Movimentos_Inactivos"),
                                 QStringLiteral("tbQuotas_Movimentos_Historico")}) {
        if (!connection.hasTable(table))
            continue;
        // A number kept as text by SQLite was never given out by a run.
        const QVariant max = connection.scalar(
            (lite ? QStringLiteral("SELECT MAX(CASE WHEN typeof(quota_no) IN ('integer', 'real') THEN quota_no END) FROM %1")
                  : QStringLiteral("SELECT MAX(quota_no) FROM %1"))
                .arg(table));
        const StoredNumber number = readStoredNumber(max);
        // A fraction is rounded up and anything beyond the INTEGER range is capped. A maximum of
        // 17.2 gives 18, and 3e9 gives 2147483647.
        if (number.isNumber() && number.value > double(highest))
            highest = qint64(std::ceil(std::min(number.value, double(kLastNumber))));
    }
    return highest;
}

void DuesCounter::check()
{
    const CounterState state = readCounter(m_connection);
    const QString problem = counterProblem(state);
    if (!problem.isEmpty())
        throw QuotasError(problem + QStringLiteral("\nA geração de quotas não foi feita: nada foi gravado."));
    // A Null or Empty counter leaves m_ready false until reserve() starts it.
    m_ready = state.kind == CounterState::Kind::Number;
}

QString DuesCounter::takeStatement(Connection& connection)
{
    // RETURNING gives the value after the change: a counter of 100 taking 3 returns 103.
    return QStringLiteral("UPDATE tbcontadores SET quotas = quotas + ? WHERE %1 RETURNING quotas").arg(takeCondition(connection.engine()));
}

QVariant DuesCounter::take(int count)
{
    if (m_connection.engine() != Engine::SQLite)
        return m_connection.scalar(takeStatement(m_connection), {count});
    // SQLite gathers what RETURNING returns in a temporary table made and
    // dropped for each statement; inside the member's transaction the row
    // read after the change is the one changed.
    static const QString change =
        QStringLiteral("UPDATE tbcontadores SET quotas = quotas + ? WHERE %1").arg(takeCondition(Engine::SQLite));
    // Zero rows means takeCondition refused the row, and the invalid value sends reserve() to its
    // recovery path.
    if (m_connection.execute(change, {count}) != 1)
        return QVariant();
    QVariant number;
    readRows(m_connection, QStringLiteral("SELECT quotas FROM tbcontadores"), {}, [&](const auto& row) {
        number = row.value(0);
        return false;
    });
    return number;
}

qint64 DuesCounter::reserve(int count)
{
    // For example, a counter at 100 with count 3 returns 103, so the numbers are 101 to 103.
    QVariant number = take(count);
    if (!number.isValid() || number.isNull()) {
        // A Null or missing counter, or a table changed since the run looked
        // at it. Those who would start the counter queue on one lock, so the
        // second finds the number the first wrote.
        m_connection.lock(Connection::LockSpace::FirstCounter);
        const CounterState state = readCounter(m_connection);
        if (state.kind == CounterState::Kind::Null || state.kind == CounterState::Kind::Empty) {
            // Numbers given before stay unique whatever left the counter
            // empty: the run goes on after the highest of them.
            const qint64 highest = highestNumberGiven(m_connection);
            // With the highest at 2147483646 and count 2, the sum 2147483648 is past the limit, so
            // the run stops instead of writing it.
            if (highest + count > kLastNumber)
                throw QuotasError(QStringLiteral("Os números de quota chegaram ao limite (%1).").arg(kLastNumber));
            // The write sets the counter to the last number handed out. With highest 500 and count
            // 4, it writes 504 and hands out 501 to 504.
            const int written =
                state.kind == CounterState::Kind::Null
                    ? m_connection.execute(QStringLiteral("UPDATE tbcontadores SET quotas = ? WHERE quotas IS NULL"), {highest + count})
                    : m_connection.execute(QStringLiteral("INSERT INTO tbcontadores (quotas) VALUES (?)"), {highest + count});
            if (written == 1) {
                // For an Empty table, startedAfter is only recorded when some number had already
                // been given.
                if (state.kind == CounterState::Kind::Null || highest > 0)
                    m_startedAfter = highest;
                m_ready = true;
                return highest + 1;
            }
        } else if (state.kind == CounterState::Kind::Number && state.value + count <= kLastNumber) {
            number = take(count);
        }
        // This is reached when the start write changed no row or the retry found nothing.
        // Unreadable and several rows get their own message; other kinds report that the counter
        // changed.
        if (!number.isValid() || number.isNull()) {
            const QString problem = counterProblem(state);
            throw QuotasError(problem.isEmpty() ? QStringLiteral("O contador das quotas na tabela tbcontadores mudou durante a "
                                                                 "geração (quotas: %1).")
                                                      .arg(state.shown)
                                                : problem);
        }
    }
    m_ready = true;
    // The returned value is the last number taken, so the first one is count - 1 below it.
    return number.toLongLong() - count + 1;
}

}  // namespace quotas
