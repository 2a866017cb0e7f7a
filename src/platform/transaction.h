#pragma once

#include "platform/connection.h"

#include <QElapsedTimer>
#include <functional>

namespace quotas {

// Groups the writes of one member or one line: rolled back unless committed.
// Result sets keep the values they wrote; after a rollback, reopen them
// rather than trust those values.
class Transaction {
public:
    explicit Transaction(Connection& connection) : m_connection(connection) { m_connection.begin(); }
    ~Transaction()
    {
        if (!m_done) {
            try {
                m_connection.rollback();
            } catch (...) {
                // The original failure is the one worth reporting.
            }
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit()
    {
        m_connection.commit();
        m_done = true;
    }

private:
    Connection& m_connection;
    bool m_done = false;
};

// For the length of a run: its commits do not wait for the disk, and
// finish() ends the run with one commit that does wait, which makes every
// earlier one durable as well. A crash during the run loses at most its last
// moments, which running it again completes, and every member's or line's
// writes still commit or vanish together. Outside a transaction only.
class LazyCommits {
public:
    explicit LazyCommits(Connection& connection) : m_connection(connection) { m_connection.setLazyCommits(true); }
    ~LazyCommits()
    {
        if (m_done)
            return;
        try {
            m_connection.setLazyCommits(false);
            // A run that stopped keeps what it saved before the stop.
            m_connection.flushCommits();
        } catch (...) {
            // The failure that stopped the run is the one worth reporting.
        }
    }
    LazyCommits(const LazyCommits&) = delete;
    LazyCommits& operator=(const LazyCommits&) = delete;

    // Throws DbError when the durable commit fails.
    void finish()
    {
        m_connection.setLazyCommits(false);
        m_connection.flushCommits();
        m_done = true;
    }

private:
    Connection& m_connection;
    bool m_done = false;
};

// On SQLite a commit costs as much as a member's or a line's writes: there
// the transactions of several members or lines are committed as one group,
// each still a savepoint of its own (a failure undoes it alone). The group
// is committed when the progress display is next told, which is at once
// for the first member or line and then every tenth of a second or so, so a
// crash loses at most that much, which running the same work again
// completes. Meanwhile the group holds the file's one writer lock: other
// writers wait for it, and their commits show only between groups. On a
// server every transaction commits by itself and nothing is grouped. Outside
// a transaction only.
class CommitGroups {
public:
    static constexpr int kEveryMs = 100;

    explicit CommitGroups(Connection& connection) : m_connection(connection), m_grouping(connection.engine() == Engine::SQLite) {}
    // What the group holds is done and stays: it is committed, and a failure
    // of that commit is not told (the one that ended the work is).
    ~CommitGroups()
    {
        try {
            commit();
        } catch (...) {
        }
    }
    CommitGroups(const CommitGroups&) = delete;
    CommitGroups& operator=(const CommitGroups&) = delete;

    // Before a member's or line's transaction: begins a group unless one is
    // open. True when it began one.
    bool enter()
    {
        if (!m_grouping || m_open)
            return false;
        m_connection.begin();
        m_open = true;
        return true;
    }
    bool open() const { return m_open; }
    // After each member or line: whether the progress display is told now.
    // When it is, the group has just been committed (DbError when that
    // fails, lost() then true); until then what it holds is told later.
    bool tell()
    {
        if (!m_grouping)
            return true;
        if (m_told.isValid() && m_told.elapsed() < kEveryMs)
            return false;
        commit();
        m_told.start();
        return true;
    }
    // Commits the open group, if any. A commit that fails undoes the whole
    // group: DbError, and lost() is true from then on.
    void commit()
    {
        if (!m_open)
            return;
        m_open = false;
        try {
            m_connection.commit();
        } catch (...) {
            m_lost = true;
            try {
                m_connection.rollback();
            } catch (...) {
                // The engine may have ended the transaction itself.
            }
            throw;
        }
    }
    bool lost() const { return m_lost; }

private:
    Connection& m_connection;
    bool m_grouping;
    bool m_open = false;
    bool m_lost = false;
    QElapsedTimer m_told;
};

// Holds a lock of the session's for as long as the guard lives, and gives it
// back however the run ends (the server gives it back anyway when the
// connection goes). waiting, when given, is called first if another session
// holds the lock, before the guard waits for it.
class SessionLock {
public:
    SessionLock(Connection& connection, Connection::LockSpace space, const std::function<void()>& waiting = {})
        : m_connection(connection), m_space(space)
    {
        if (!m_connection.tryLockForSession(m_space)) {
            if (waiting)
                waiting();
            m_connection.lockForSession(m_space);
        }
    }
    ~SessionLock()
    {
        try {
            m_connection.unlockForSession(m_space);
        } catch (...) {
            // A connection that failed has lost the lock with it.
        }
    }
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

private:
    Connection& m_connection;
    Connection::LockSpace m_space;
};

}  // namespace quotas
