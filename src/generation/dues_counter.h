#pragma once

#include "platform/dialect.h"

#include <QString>
#include <optional>

namespace quotas {

class Connection;

// What tbcontadores holds for the dues' running number: column quotas of its
// one row, the last number given out. The table may have no other column
// and no key, so a second row can never be told from the first: a run uses
// the table only while it has exactly one row.
struct CounterState {
    enum class Kind {
        Number,      // one row holding a whole number of 0 or more
        Null,        // one row holding Null
        Empty,       // no row
        Unreadable,  // one row holding text, a fraction, a negative number or one beyond the quota numbers' range
        SeveralRows
    };
    Kind kind = Kind::Empty;
    qint64 value = 0;  // Number
    int rows = 0;      // how many rows were read (at most kShownRows + 1)
    QString shown;     // the values read, for the messages: "1000, 5", "abc"
};
CounterState readCounter(Connection& connection);

// Why no run can use the counter as it stands ("A tabela tbcontadores tem 2
// linhas (1000, 5): ..."); empty when a run can.
QString counterProblem(const CounterState& state);
QString counterProblem(Connection& connection);

// The highest due number already given out, in the active, inactive and
// history movements (one read of each); 0 when there is none.
qint64 highestNumberGiven(Connection& connection);

// The running number of a generation run.
//
// reserve() must run inside the caller's transaction: the row is changed
// under a row lock (PostgreSQL) or the writer lock (SQLite) that lasts until
// that transaction ends, so two runs at once never hand out the same number,
// and a rolled back posting gives its numbers back.
class DuesCounter {
public:
    explicit DuesCounter(Connection& connection) : m_connection(connection) {}

    // Before the run writes anything: refuses a counter it cannot use
    // (QuotasError naming tbcontadores and its values).
    void check();
    // Whether the counter held a number when it was last looked at: a Null
    // or missing counter is started by the first reserve().
    bool ready() const { return m_ready; }

    // Takes the next count numbers (count > 0) and returns the first: a
    // member's dues take theirs with one change of the row. A Null or
    // missing counter continues after the highest number already given,
    // and startedAfter() then says so. Throws QuotasError when the table no
    // longer has one usable row.
    qint64 reserve(int count);
    // The statement that takes numbers ("?" the count), returning the new
    // value, or no row when the table is not one row with a number.
    static QString takeStatement(Connection& connection);
    // Where that statement changes the row: the table's one row, holding a
    // whole number of 0 or more.
    static QString takeCondition(Engine engine);

    // When this run started a Null or missing counter: the highest number
    // that was given before it.
    std::optional<qint64> startedAfter() const { return m_startedAfter; }

private:
    // The statement of takeStatement(): the counter's new value, or an
    // invalid value when it changed nothing.
    QVariant take(int count);

    Connection& m_connection;
    bool m_ready = false;
    std::optional<qint64> m_startedAfter;
};

}  // namespace quotas
