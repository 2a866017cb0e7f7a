#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace quotas {

// A count of dues in words: "1 quota", "3 quotas".
QString duesCount(int n);

// What a generation run did, and the dues it could not post.
struct GenerationOutcome {
    int members = 0;  // members visited
    int posted = 0;   // movements created
    int accountsCreated = 0;
    // Dues not posted because the account has no remuneration 1 or 2.
    int missingRemuneration = 0;
    // Dues not posted because the employer's rate is empty.
    int missingRate = 0;
    // Staff numbers (or member keys when there is none) of those members,
    // once each, in the order met.
    QStringList membersMissingRemuneration;
    QStringList membersMissingRate;
    // Dues not posted because a value they are computed from is not a
    // finite number within range, or the insurance end date is not a date;
    // each member once, with the column and the value ("1234 (ult_rend1:
    // valor ilegível (abc))").
    int unreadable = 0;
    QStringList membersUnreadable;
    // Members of tbSocios whose socio_id is Null: a run for every member
    // leaves them out, since no due could be tied to them. Their staff
    // numbers, the first few.
    int membersWithoutKey = 0;
    QStringList staffNumbersWithoutKey;
    // The counter was Null or missing and the run went on after the highest
    // due number already given, this one.
    std::optional<qint64> counterStartedAfter;

    // How many staff numbers a list of members shows; the rest are counted.
    static int listedLimit();

    // Adds what another part of the run did, its members after these.
    void add(const GenerationOutcome& other);

    int notGenerated() const { return missingRemuneration + missingRate + unreadable; }
    // Whether the run left dues or members out.
    bool leftOut() const { return notGenerated() > 0 || membersWithoutKey > 0; }
    // The Portuguese account of the dues not generated and the members left
    // out, and why; empty when nothing was left out.
    QString summary() const;
    // How many members the run went through and how many dues it posted and
    // left out, one per line, for the closing message; and where the
    // numbering went on from, when the counter was empty.
    QString counts() const;
};

}  // namespace quotas
