#pragma once

#include "generation/generation_outcome.h"
#include "platform/pipeline.h"

#include <QDate>
#include <QList>
#include <QVariant>
#include <deque>

namespace quotas {

class Connection;
class DuesCounter;
class Recordset;

// The month's dues of members whose account the read of the members already
// showed, sent to the server without waiting statement by statement: the
// network's delay, not the server's work, is what a member-by-member run
// spends most of its time on there.
//
// Each member is still one transaction of his own: his lock, then one
// statement that takes the due numbers, writes the dues and adds them to his
// account (or makes it), but only while his account and his dues of the
// month are exactly as the read showed. When they are not (another user or run got there
// first) it changes nothing and the member is handed back, to be visited the
// ordinary way under his lock.
class PipelinedCharges {
public:
    // What is done for each member goes to outcome, once his answer is in.
    PipelinedCharges(Connection& connection, DuesCounter& counter, Recordset& categories, Recordset& employers,
                     GenerationOutcome& outcome, int ano, int mes, QDate today);

    // Decides and sends the current member's dues, and his new account
    // when he has none; false when he must be visited the ordinary way, or
    // after a failure (settle() then reports it).
    bool take(const Recordset& member);
    // Reads every answer due and gives the connection back. Returns the
    // members to visit the ordinary way, in order. Throws the first failure, once every answer is
    // read; failedMember() then names the member.
    QList<QVariant> settle();
    const QString& failedMember() const { return m_failedMember; }

private:
    struct Pending {
        QVariant socio;
        QString label;
        GenerationOutcome outcome;  // what he adds to the run's, once his answer is in
        bool sent = false;
    };
    void collect(int keep);

    Connection& m_connection;
    DuesCounter& m_counter;
    Recordset& m_categories;
    Recordset& m_employers;
    GenerationOutcome& m_outcome;
    int m_ano;
    int m_mes;
    QDate m_today;
    Pipeline m_pipeline;
    int m_lock = -1;
    int m_write[2][2] = {{-1, -1}, {-1, -1}};  // [new account][dues - 1]
    bool m_ratesHaveDefaults = false;
    bool m_counterReady = false;
    std::deque<Pending> m_pending;
    QList<QVariant> m_handBack;
    QString m_failedMember;
    QString m_failure;
};

}  // namespace quotas
