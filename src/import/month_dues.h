#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

namespace quotas {

class CommitGroups;
class Connection;
class Pipeline;

// A due charged for the month, as read or as the import last wrote it.
struct ChargedDue {
    // Where the row is: SQLite's rowid, PostgreSQL's ctid, which each
    // update of the row moves (the write reads the new one back).
    QVariant address;
    QVariant quotaId;  // its key as read; Null where the table does not number its rows
    qint64 socio = 0;
    QVariant quota;
    QVariant pago;
    QVariant rend1;
    QVariant rend2;
    int account = -1;   // the member's first account among MonthDues's; -1 when he has none
    bool gone = false;  // deleted or replaced by someone else since it was read
};

// A member's dues account, with the last values of the run's due type only.
struct DueAccount {
    QVariant address;
    qint64 socio = 0;
    QVariant squotaId;
    QVariant ultRend1;
    QVariant ultRend2;
    QVariant ultQuota;  // ult_quota_sindicato or ult_quota_seguro
    QVariant ultPerc;   // ult_perc_sindicato or ult_perc_seguro
    QVariant ultAno;
    QVariant ultMes;
    QVariant totalQuotas;
    QVariant totalPago;
};

// What posting a line writes: the due becomes the deduction, paid; the
// account's totals lose the old charge and gain the deduction, and its last
// values become the line's.
struct Deduction {
    double amount = 0;
    std::optional<double> rend1;  // the list's remuneration, when it has the column
    double charged = 0;           // the due's charge before, 0 when Null
};

// The dues of one month and type, their members' first accounts and the
// staff numbers that lead to them, read once per run as three sets (no
// statement per line, so no table needs an index for the run to stay
// linear), and the writes of a posted line, each row found by its address.
class MonthDues {
public:
    MonthDues(Connection& connection, int month, int year, int tipo);
    ~MonthDues();

    // Reads the month's dues of the type, the accounts and the members' staff
    // numbers, one statement each, and joins them here. Returns how many dues
    // of the month and type there are, members or not.
    qsizetype read();
    // The due of the member with this staff number (the first by key, Null
    // keys last, among the dues of the members who have it), or nullptr.
    ChargedDue* find(const QString& staffNumber);
    DueAccount* accountOf(const ChargedDue& due);

    // The due's and the account's writes, together or not at all. Each row
    // is written where it was read, only while it still holds its key and
    // every column written still holds what was read, else nothing is
    // written and ConcurrencyError follows (due and account then hold what
    // the database has); a row that another user's change of other columns
    // only moved is found again and written. The totals are added to, so
    // that a payment another user records meanwhile is kept. due and account
    // take the saved values. Returns true when the post was only sent ahead
    // (see sendAhead()); other failures throw DbError.
    bool post(ChargedDue& due, DueAccount& account, const Deduction& deduction);

    // From here on, on SQLite, each post is a savepoint in the run's group
    // of them (nullptr: a transaction of its own again).
    void groupPosts(CommitGroups* groups) { m_groups = groups; }

    // From here on, on a server and outside a transaction, a post is sent
    // without waiting for its answer, each line still one transaction of its
    // own: a run of many lines pays the network's delay once for many.
    void sendAhead();
    // Reads what is still unanswered, if the connection allows, and posts
    // the ordinary way from here on.
    void stopSendingAhead();
    // How many posts are unanswered, and whether one of them writes this due
    // or its account (a line of either must wait for it: it is decided on
    // what that post saved).
    int unanswered() const;
    bool awaited(const ChargedDue& due) const;
    // What became of a post sent ahead.
    struct Answer {
        ChargedDue* due = nullptr;
        bool saved = false;  // else changed meanwhile (error empty), or failed (error says why)
        QString error;
        bool connectionLost = false;  // the failure was the server going away
    };
    // Reads every answer, in the order the posts went, takes the saved
    // values into their due and account, and gives the connection back. A
    // post whose rows had only moved is written again, the ordinary way.
    std::vector<Answer> settle();

private:
    enum class Table {
        Movement,
        Account
    };
    // The statements of a posted line, translated, made once per run: on
    // PostgreSQL one statement checks and writes both rows; on SQLite each
    // row is written on its own (movement true) and read back.
    const QString& postSql(bool withRend1, bool learnsRate, bool movement);
    QString writeSql(bool withRend1, bool learnsRate, bool movement) const;
    const QString& savedSql(bool movement);
    // A row found again after a failed write: by its address while it holds
    // the same key, else (a server moves updated rows) by its key and member.
    // Returns the values in the order the post reads them back, address
    // first; nothing when it is gone or no longer one row.
    std::optional<QVariantList> findAgain(Table table, const QVariant& address, const QVariant& key, qint64 socio);
    // After a post that changed nothing: writes it again once when a row had
    // only moved; otherwise, or when that fails too, due and account take
    // what the database holds and it is a conflict (false).
    bool retry(ChargedDue& due, DueAccount& account, const Deduction& deduction);
    // The post's parameters and its write on the ordinary path.
    QVariantList postParams(const ChargedDue& due, const DueAccount& account, const Deduction& deduction, bool* withRend1,
                            bool* learnsRate) const;
    bool write(ChargedDue& due, DueAccount& account, const Deduction& deduction);

    Connection& m_connection;
    int m_month;
    int m_year;
    int m_tipo;
    QString m_dueColumn;
    QString m_rateColumn;
    std::vector<ChargedDue> m_dues;
    std::vector<DueAccount> m_accounts;
    QHash<QString, int> m_byStaffNumber;
    QString m_postSql[8];
    QString m_savedSql[2];
    CommitGroups* m_groups = nullptr;
    std::unique_ptr<Pipeline> m_ahead;
    int m_aheadStatement[4] = {-1, -1, -1, -1};  // by (withRend1, learnsRate)
    struct Sent {
        ChargedDue* due;
        DueAccount* account;
        Deduction deduction;
    };
    std::vector<Sent> m_sent;
    QSet<const ChargedDue*> m_dueSent;
    QSet<const DueAccount*> m_accountSent;
};

}  // namespace quotas
