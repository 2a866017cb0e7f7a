#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>
#include <optional>

struct pg_conn;

namespace quotas {

class Connection;

// A value in the server's text format; nothing for Null.
std::optional<QByteArray> serverText(const QVariant& value);
// A statement written with "?" for its values, with "$1", "$2" ... instead.
QString numberedParameters(const QString& sql);

// Statements sent to a PostgreSQL server without waiting for each one's
// answer, so that a run of many small transactions pays the network's delay
// once per window instead of once per statement. The statements up to each
// endBatch() are one transaction of their own: the server commits it at the
// batch's end, or rolls all of it back at its first failure and goes on with
// the next batch. Answers come back in the order the batches went.
//
// Only on PostgreSQL (available() says); nothing else may use the
// connection until leave(). Used inside the caller's transaction, the
// batches are part of it instead: the first failure fails the rest, and the
// caller rolls it back.
class Pipeline {
public:
    enum class Batches {
        OwnTransactions,    // outside a transaction
        CallersTransaction  // inside one
    };
    static bool available(Connection& connection, Batches batches = Batches::OwnTransactions);
    explicit Pipeline(Connection& connection, Batches batches = Batches::OwnTransactions);
    // Reads whatever answers are still due and gives the connection back.
    ~Pipeline();
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // A statement the server keeps for the pipeline's life ($1, $2 ... for
    // its values); returns its number for send().
    int prepare(const QString& sql);
    void send(int statement, const QVariantList& params);
    void endBatch();
    int batchesDue() const { return m_due; }

    struct Answer {
        // Empty when the batch committed; else why not, in Portuguese
        // (Connection::explain), and the server's SQLSTATE.
        QString error;
        QString sqlstate;
        int rows = 0;  // rows its last statement returned, or changed
        // The first of those rows, as text (Null as a null QVariant).
        QVariantList values;
    };
    // The oldest batch's answer, waiting for it when need be.
    Answer next();
    // Gives the connection back to ordinary statements (every answer read);
    // the next send() takes it again.
    void leave();

private:
    [[noreturn]] void fail(const QString& what) const;

    Connection& m_connection;
    pg_conn* m_pg = nullptr;
    QList<QByteArray> m_names;
    int m_due = 0;
};

}  // namespace quotas
