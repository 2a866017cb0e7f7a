#pragma once

#include "generation/generation_outcome.h"
#include "generation/lancar_quota.h"
#include "platform/pipeline.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <deque>

namespace quotas {

class Connection;
class DuesAccount;

// The month's dues of members decided from the run's sets, sent to the
// server without waiting statement by statement: the network's delay, not
// the server's work, is what a member-by-member run spends most of its time
// on there.
//
// Each member is still one transaction of his own: his lock, then one
// statement that takes the due numbers, writes the dues and adds them to his
// account, found by its row's address (or makes the account), but only
// while the account is the row version the run read. When it is not
// (another user changed it) it changes nothing and the member is handed
// back, to be visited the ordinary way under his lock.
class PipelinedCharges {
public:
    // What the statement checks beyond the account's row version. Each is a
    // read of a table by socio_id, a scan of the table without an index, so
    // the run asks for them only where an index serves them.
    struct Checks {
        bool dues = false;      // the member's dues of the month are as read
        bool accounts = false;  // a member given a new account still has none
    };
    // record: the statement also records the dues it posts (kGeneratedDues).
    PipelinedCharges(Connection& connection, GenerationOutcome& outcome, int ano, int mes, QDate today, Checks checks,
                     bool record);

    // A member with nothing to write: what he adds to the run's outcome is
    // added in his turn, after the members sent before him.
    void pass(const GenerationOutcome& memberOutcome);
    // Sends the member's dues (none for a new account with nothing to
    // charge) and the account's change or making.
    void send(const GenerationMember& member, const DuesAccount& account, const QList<PostingContext::Due>& dues,
              const GenerationOutcome& memberOutcome);
    // Reads every answer due and gives the connection back. Returns the
    // members to visit the ordinary way, in order. Throws the first failure,
    // once every answer is read; failedMember() then names the member.
    QList<GenerationMember> settle();
    const QString& failedMember() const { return m_failedMember; }
    // An answer told of a failure: nothing more is sent, and settle() throws it.
    bool failed() const { return !m_failure.isEmpty(); }

private:
    struct Prepared {
        int statement = -1;
        QStringList names;  // the statement's values, in order
    };
    struct Pending {
        GenerationMember member;
        GenerationOutcome outcome;  // what he adds to the run's, once his answer is in
        bool sent = false;
        bool numbered = false;  // the answer must carry the counter's new value
    };
    const Prepared& prepared(int dues, bool newAccount);
    void collect(int keep);

    Connection& m_connection;
    GenerationOutcome& m_outcome;
    int m_ano;
    int m_mes;
    QDate m_today;
    Checks m_checks;
    bool m_record;
    Pipeline m_pipeline;
    int m_lock = -1;
    QHash<int, Prepared> m_statements;  // by dues * 2 + new account
    std::deque<Pending> m_pending;
    QList<GenerationMember> m_handBack;
    QString m_failedMember;
    QString m_failure;
};

}  // namespace quotas
