#include "import/processar_importacao.h"

#include "common/money.h"
#include "common/month_names.h"
#include "common/shared_objects.h"
#include "common/stored_value.h"
#include "import/import_recordset.h"
#include "import/import_verdict.h"
#include "import/month_dues.h"
#include "import/rejects_listing.h"
#include "platform/components.h"
#include "platform/errors.h"
#include "platform/late_binding.h"
#include "platform/message_boxes.h"
#include "platform/recordset.h"
#include "platform/transaction.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>

namespace quotas {

namespace {

// The rejects list keeps at most this many values of a line.
constexpr int kRejectColumns = 21;
// Posts sent ahead before their answers are read: enough that the network's
// delay is paid once for many, few enough that neither side's buffers fill.
constexpr int kUnanswered = 128;

RejectsListing& listingInUse()
{
    thread_local RejectsListing listing;
    return listing;
}

// The run must go on whatever the progress display does.
class Progress {
public:
    Progress()
    {
        try {
            m_display = createComponent(QStringLiteral("Velumo.General"));
        } catch (const QuotasError&) {
        }
    }
    void call(const char* method, const QVariantList& args = {})
    {
        try {
            if (m_display)
                callByName(m_display.get(), method, args);
        } catch (const QuotasError&) {
        }
    }
    void release()
    {
        call("terminar");
        m_display.reset();
    }

private:
    std::unique_ptr<QObject> m_display;
};

qint64 cents(double amount)
{
    return std::llround(amount * 100.0);
}

bool hasSeparator(const QString& text)
{
    return text.contains(u'.') || text.contains(u',');
}

// An amount of the list, or why it is none. The value's own text is read
// with the one grammar of typed amounts: "12.345" or "1.000" may mean two
// things and are refused, never read one way in silence. A list of whole
// cents has no separator at all: a value with one is refused, since
// "32,00" would otherwise become 0,32.
struct LineAmount {
    std::optional<double> value;
    QString problem;
};
LineAmount readLineAmount(const QVariant& value, bool wholeCents)
{
    const QString text = value.isNull() ? QString() : value.toString();
    if (wholeCents && hasSeparator(text))
        return {std::nullopt, QStringLiteral("valor com separador decimal numa lista em cêntimos")};
    const AmountReading reading = readAmount(text);
    if (!reading.isAmount())
        return {std::nullopt, reading.problem()};
    const double amount = roundCents(wholeCents ? reading.value / 100.0 : reading.value);
    if (!amountInRange(amount))
        return {std::nullopt, QStringLiteral("valor fora dos limites")};
    return {amount, QString()};
}

// A list said to be in whole cents whose values mostly carry a separator
// was written with decimals: posting its lines one by one would reject most
// of them and post the rest, so nothing is posted and the user is told. An
// empty text when the list may go on. The list is read once for it.
QString centsListRefusal(ImportRecordset& set, int quotaColumn, int rend1Column)
{
    int lines = 0;
    int withSeparator = 0;
    int firstLine = 0;
    QString firstValue;
    QStringList values;
    int fileLine = 0;
    while (set.next(values, &fileLine)) {
        ++lines;
        for (const int column : {quotaColumn, rend1Column}) {
            if (column < 0 || column >= values.size() || !hasSeparator(values[column]))
                continue;
            if (withSeparator++ == 0) {
                firstLine = fileLine;
                firstValue = values[column];
            }
            break;
        }
    }
    set.rewind();
    if (withSeparator * 2 <= lines)
        return QString();
    return QStringLiteral("O ficheiro parece ter separadores decimais: %1 das %2 linhas têm valores com \".\" ou \",\" "
                          "(a linha %3 tem \"%4\"), e a importação foi pedida com os valores em cêntimos, sem separador. "
                          "Nada foi importado.\nSe os valores têm casas decimais, marque \"Os registos estão separados "
                          "com um ponto (.)\" (na linha de comandos, importe sem --sem-separador) e volte a importar.")
        .arg(withSeparator)
        .arg(lines)
        .arg(firstLine)
        .arg(firstValue);
}

using Outcome = ImportVerdict::Kind;

// One line of the employer's list: its values, Null where a short line
// has none, and the line of the file it is on.
struct SourceLine {
    QStringList values;
    int fileLine = 0;
    QVariant value(int column) const { return column < values.size() ? QVariant(values[column]) : QVariant(); }
};

// The run's state for the lines.
struct Lines {
    MonthDues& dues;
    int quotaColumn;
    int rend1Column;  // -1 when the source has none
    bool wholeCents;

    // Set for the dry run: the lines are decided and nothing is written. A
    // line it would post leaves its amount here, by due, so that a later
    // line of the same movement is decided as the import would decide it.
    std::unordered_map<const ChargedDue*, double>* simulated = nullptr;
    // What was decided for the current line, and why.
    ImportVerdict verdict;
    // Whether the current line's post was only sent: its outcome is known
    // once its answer is in.
    bool sentAhead = false;

    QVariant dueAmount(const ChargedDue& due, const QVariant& stored) const
    {
        if (simulated) {
            const auto posted = simulated->find(&due);
            if (posted != simulated->end())
                return posted->second;  // quota and pago alike
        }
        return stored;
    }
    Outcome decided(Outcome kind, const QString& reason = QString())
    {
        verdict.kind = kind;
        verdict.reason = reason;
        return kind;
    }

    // Decides a line and, unless this is the dry run, posts it.
    Outcome process(const SourceLine& line)
    {
        verdict = ImportVerdict{};
        verdict.line = line.fileLine;
        sentAhead = false;
        const QVariant key = line.value(0);
        verdict.noTap = key.toString();
        ChargedDue* due = key.isNull() ? nullptr : dues.find(key.toString());
        if (!due)
            return decided(Outcome::Reject, QStringLiteral("sem quota gerada"));
        // A Null pago is not 0 and a Null quota is not below q: compared with
        // Null, the line is left alone.
        const QVariant storedQuota = dueAmount(*due, due->quota);
        const QVariant storedPago = dueAmount(*due, due->pago);
        const StoredNumber quota = readStoredAmount(storedQuota);
        const StoredNumber pago = readStoredAmount(storedPago);
        const double charged = quota.isNumber() ? quota.value : 0.0;
        const bool unpaid = pago.isNumber() && cents(pago.value) == 0;
        verdict.matched = true;
        verdict.quotaBefore = cents(charged);
        verdict.pagoBefore = cents(pago.isNumber() ? pago.value : 0.0);
        // The account of the member whose movement was found, so that a staff
        // number two members share can never split one line between them.
        DueAccount* account = dues.accountOf(*due);
        if (!account)
            return decided(Outcome::Reject, QStringLiteral("sem conta"));
        if (due->gone)
            return decided(Outcome::Reject, QStringLiteral("alterado por outro utilizador"));

        const LineAmount q = readLineAmount(line.value(quotaColumn), wholeCents);
        if (!q.value)
            return decided(Outcome::Reject, q.problem);
        std::optional<double> r;
        if (rend1Column >= 0) {
            const LineAmount rend1 = readLineAmount(line.value(rend1Column), wholeCents);
            if (!rend1.value)
                return decided(Outcome::Reject, rend1.problem + QStringLiteral(" em rend1"));
            r = rend1.value;
        }

        // What the line is compared with and added to must be numbers.
        for (const QVariant& stored :
             {storedQuota, storedPago, account->ultRend1, account->ultRend2, account->totalQuotas, account->totalPago}) {
            if (readStoredAmount(stored).isBad())
                return decided(Outcome::Reject, QStringLiteral("valor ilegível na base de dados"));
        }
        if (!((unpaid && cents(*q.value) != 0) || (quota.isNumber() && cents(*q.value) > cents(charged))))
            return decided(Outcome::LeaveAlone, unpaid ? QStringLiteral("desconto de 0,00") : QStringLiteral("já registada"));
        decided(Outcome::Post);
        verdict.quotaAfter = verdict.pagoAfter = cents(*q.value);
        if (simulated) {
            (*simulated)[due] = *q.value;
            return Outcome::Post;
        }
        try {
            sentAhead = dues.post(*due, *account, Deduction{*q.value, r, charged});
        } catch (const ConcurrencyError&) {
            if (postedMeanwhile(*due, verdict))
                return decided(Outcome::LeaveAlone, alreadyPosted());
            throw;
        }
        return Outcome::Post;
    }

    static QString alreadyPosted() { return QStringLiteral("já registada"); }

    // A post refused because the due changed after it was read: when the due
    // now holds what this line would have written, another run of the same
    // list (or the same deduction typed by hand) got there first, and the
    // line is one already posted, not one to enter again. The due holds what
    // the database has since the refusal.
    static bool postedMeanwhile(const ChargedDue& due, ImportVerdict& verdict)
    {
        const StoredNumber quota = readStoredAmount(due.quota);
        const StoredNumber pago = readStoredAmount(due.pago);
        if (due.gone || !quota.isNumber() || !pago.isNumber() || cents(quota.value) != verdict.quotaAfter
            || cents(pago.value) != verdict.pagoAfter)
            return false;
        verdict.quotaBefore = verdict.quotaAfter;
        verdict.pagoBefore = verdict.pagoAfter;
        return true;
    }

    // Whether the line must wait for the answers of the posts sent ahead:
    // it is decided on what a post of its due or account saved.
    bool waitsForAnswers(const SourceLine& line) const
    {
        if (dues.unanswered() == 0)
            return false;
        const QVariant key = line.value(0);
        const ChargedDue* matched = key.isNull() ? nullptr : dues.find(key.toString());
        return matched && dues.awaited(*matched);
    }
};

// A rejected line: its first values (a short line's missing ones left
// out) and why it was rejected.
struct Reject {
    QStringList values;
    QString reason;
};

// Why and where a run stopped before the end of the list: the line of the
// file (0 once every line was gone through), and whether the connection is
// gone with it.
struct Stopped {
    QString reason;
    int fileLine;
    bool connectionLost;
};

bool isConnectionLost(const QuotasError& e)
{
    return dynamic_cast<const ConnectionLostError*>(&e) != nullptr;
}

// extras holds the rejects of the last run that had any: all of them or,
// when the rewrite fails, still those of the run before.
void rewriteExtras(Connection& connection, const std::vector<Reject>& rejects)
{
    Transaction tx(connection);
    // Another run rewriting it meanwhile would otherwise keep its rows beside these.
    connection.lock(Connection::LockSpace::Rejects);
    connection.execute(QStringLiteral("DELETE FROM extras"));
    // The host's shape: its key, then the values by position.
    QStringList columns;
    {
        Recordset extras;
        extras.open(QStringLiteral("Select * from extras where 1 = 0"), connection, Cursor::Static, Lock::ReadOnly);
        for (int c = 1; c < extras.fieldCount() && c - 1 < kRejectColumns; ++c)
            columns << extras.fieldName(c);
    }
    size_t next = 0;
    connection.appendRows(QStringLiteral("extras"), columns, [&](QVariantList& row) {
        if (next == rejects.size())
            return false;
        const QStringList& values = rejects[next++].values;
        for (qsizetype c = 0; c < columns.size(); ++c)
            row << (c < values.size() ? QVariant(values[c]) : QVariant());
        return true;
    });
    tx.commit();
    shared().rejectReasons.clear();
    for (const Reject& reject : rejects)
        shared().rejectReasons << reject.reason;
}

void showListing()
{
    Connection& prints = Data().SqlServer_Prints;
    if (!prints.isOpen())
        prints.open();
    try {
        const RejectsListing& listing = listingInUse();
        if (listing)
            listing();
        else
            showRejectsListing();
    } catch (...) {
        prints.close();
        throw;
    }
    prints.close();
}

QString rejectedCount(size_t count)
{
    return QStringLiteral("Durante o processo de importação de dados não foram registados %1 associados.").arg(count);
}

// A run that stopped keeps the lines it had rejected, as one that ends
// does: extras and the listing, on a connection opened again when the old
// one is gone. Returns what the stop's message says of them.
QString keepRejects(Connection& connection, const std::vector<Reject>& rejects, bool connectionLost)
{
    try {
        if (connectionLost) {
            connection.close();
            connection.open();
        }
        rewriteExtras(connection, rejects);
    } catch (const QuotasError& e) {
        return rejectedCount(rejects.size())
               + QStringLiteral(" Não foi possível gravá-los na tabela extras, que ficou como estava: %1").arg(e.message());
    }
    try {
        showListing();
    } catch (const QuotasError&) {
        // They are in extras, which "quotas rejeitados" and the next
        // listing print.
    }
    return rejectedCount(rejects.size()) + QStringLiteral(" Estão na tabela extras e na listagem dos dados não importados.");
}

}  // namespace

QString ImportSummary::counts() const
{
    return QStringLiteral("Linhas lançadas: %1\nLinhas deixadas como estavam (já lançadas): %2\nLinhas rejeitadas: %3")
        .arg(posted)
        .arg(lines - posted - rejected)
        .arg(rejected);
}

RejectsListing setRejectsListing(RejectsListing listing)
{
    RejectsListing previous = std::move(listingInUse());
    listingInUse() = std::move(listing);
    return previous;
}

namespace {

// The import, or with dryRun only its decisions: the same reading of the
// list and the same matching, and nothing written.
ImportSummary runImport(int month, int year, int tipo, ImportVerdicts* verdicts, bool dryRun)
{
    ImportSummary summary;
    std::unique_ptr<QObject> component = createComponent(QStringLiteral("Dorvanta.General"));
    const QVariant built = callByName(component.get(), "build");

    auto* set = qobject_cast<ImportRecordset*>(built.value<QObject*>());
    if (!set)
        return summary;
    if (set->lineCount() == 0) {
        summary.refusal = QStringLiteral("Não foram indicados registos para importar.");
        msgBox(summary.refusal, Buttons::Ok, Icon::Information);
        return summary;
    }

    // Names are compared exactly: "Quota" is not "quota".
    int noTapColumn = -1;
    int quotaColumn = -1;
    int rend1Column = -1;
    const int columns = int(set->columns().size());
    for (int i = 0; i < columns; ++i) {
        const QString& name = set->columns()[i];
        if (name == QLatin1String("no_tap") && noTapColumn < 0)
            noTapColumn = i;
        else if (name == QLatin1String("quota") && quotaColumn < 0)
            quotaColumn = i;
        else if (name == QLatin1String("rend1") && rend1Column < 0)
            rend1Column = i;
    }
    if (noTapColumn < 0 || quotaColumn < 0) {
        summary.refusal = QStringLiteral("Não foram especificados os campos no_tap ou quota.");
        msgBox(summary.refusal, Buttons::Ok, Icon::Information);
        return summary;
    }
    // Every line's amount is known to be readable as cents before anything
    // is written.
    const bool wholeCents = shared().SemSeparadorDecimal;
    if (wholeCents) {
        summary.refusal = centsListRefusal(*set, quotaColumn, rend1Column);
        if (!summary.refusal.isEmpty()) {
            msgBox(summary.refusal, Buttons::Ok, Icon::Exclamation);
            return summary;
        }
    }

    Progress progress;
    progress.call("Iniciar", {int(set->lineCount()), QStringLiteral("Transferindo dados, aguarde uns momentos . . .")});

    Connection& connection = Data().SqlServer;
    MonthDues dues(connection, month, year, tipo);
    qsizetype charged = 0;
    try {
        charged = dues.read();
    } catch (const QuotasError& e) {
        component.reset();
        progress.release();
        summary.refusal = QStringLiteral("Não foi possível ler os registos de quotas: %1").arg(e.message());
        msgBox(summary.refusal, Buttons::Ok, Icon::Critical);
        return summary;
    }

    std::vector<Reject> rejects;
    if (charged == 0) {
        // Nothing to post against: the month was never generated. The
        // progress window goes first, so that the message is not behind it.
        progress.release();
        summary.refusal = QStringLiteral("Não foram processados os registos de quotas referente a %1 / %2.").arg(month).arg(year);
        // A month the dialog could not resolve is 0: there is nothing to generate for it.
        const QString hint = month >= 1 && month <= 12
                                 ? QStringLiteral("Gere primeiro as quotas de %1 de %2 (\"Gerar Quotas\").").arg(monthNames()[month - 1]).arg(year)
                                 : QStringLiteral("O mês escolhido não é nenhum dos doze meses do ano: escolha-o de novo na lista.");
        msgBox(summary.refusal + QStringLiteral("\n\n") + hint);
    } else {
        Lines lines{dues, quotaColumn, rend1Column, wholeCents, nullptr, ImportVerdict{}, false};
        std::unordered_map<const ChargedDue*, double> simulated;
        if (dryRun)
            lines.simulated = &simulated;
        // Each line's outcome is told in the order of the lines, a line whose
        // post was sent ahead once its answer is in; a line whose writes
        // failed is where the run stopped, and is not told.
        struct Told {
            Outcome outcome;
            ImportVerdict verdict;
            QStringList values;
            bool awaiting;
            bool failed = false;
        };
        std::deque<Told> telling;
        const auto tellReady = [&] {
            for (; !telling.empty() && !telling.front().awaiting; telling.pop_front()) {
                Told& told = telling.front();
                progress.call("setvalor", {1});
                if (told.failed)
                    continue;
                if (verdicts)
                    verdicts->lines.push_back(told.verdict);
                if (told.outcome == Outcome::Post)
                    ++summary.posted;
                else if (told.outcome == Outcome::Reject && !dryRun)
                    rejects.push_back({told.values.mid(0, kRejectColumns), told.verdict.reason});
            }
        };
        // The line of the first post still unanswered, else otherwise.
        const auto firstUnanswered = [&](int otherwise) {
            const auto unanswered = std::find_if(telling.begin(), telling.end(), [](const Told& t) { return t.awaiting; });
            return unanswered == telling.end() ? otherwise : unanswered->verdict.line;
        };
        const auto settle = [&] {
            if (dues.unanswered() == 0)
                return;
            std::vector<MonthDues::Answer> answers;
            try {
                answers = dues.settle();
            } catch (const QuotasError& e) {
                // What the unanswered posts did is not known: the run stops
                // at the first of them, the lines before it told.
                const int at = firstUnanswered(0);
                tellReady();
                throw Stopped{e.message(), at, isConnectionLost(e)};
            }
            std::optional<Stopped> failed;
            size_t next = 0;
            for (Told& told : telling) {
                if (!told.awaiting)
                    continue;
                const MonthDues::Answer& answer = answers[next++];
                told.awaiting = false;
                if (answer.saved)
                    continue;
                if (!answer.error.isEmpty()) {
                    told.failed = true;
                    if (!failed)
                        failed = Stopped{answer.error, told.verdict.line, answer.connectionLost};
                    continue;
                }
                if (answer.due && Lines::postedMeanwhile(*answer.due, told.verdict)) {
                    told.outcome = told.verdict.kind = Outcome::LeaveAlone;
                    told.verdict.reason = Lines::alreadyPosted();
                    continue;
                }
                ++summary.failed;
                told.outcome = told.verdict.kind = Outcome::Reject;
                told.verdict.reason = QStringLiteral("alterado por outro utilizador");
            }
            tellReady();
            if (failed)
                throw Stopped{failed->reason, failed->fileLine, failed->connectionLost};
        };

        try {
            LazyCommits lazy(connection);
            CommitGroups groups(connection);
            // The posts sent ahead are answered for, or given up, before the
            // session's commits wait for the disk again.
            struct SendingAhead {
                MonthDues& dues;
                ~SendingAhead()
                {
                    dues.stopSendingAhead();
                    dues.groupPosts(nullptr);
                }
            } sendingAhead{dues};
            if (!dryRun) {
                dues.sendAhead();
                dues.groupPosts(&groups);
            }
            // The lines of a group of posts are told once it is committed. A
            // commit that fails undoes the group's posts: the run stops at
            // the first line not yet told.
            const auto groupLost = [&](const QuotasError& e) {
                const int at = telling.empty() ? 0 : telling.front().verdict.line;
                for (Told& told : telling)
                    told.failed = told.failed || told.outcome == Outcome::Post;
                tellReady();
                throw Stopped{e.message(), at, false};
            };
            const auto commitGroup = [&] {
                try {
                    groups.commit();
                } catch (const QuotasError& e) {
                    groupLost(e);
                }
                tellReady();
            };
            try {
                SourceLine line;
                for (;;) {
                    const int lastLine = line.fileLine;
                    try {
                        if (!set->next(line.values, &line.fileLine))
                            break;
                    } catch (const QuotasError& e) {
                        settle();
                        throw Stopped{e.message(), lastLine + 1, false};
                    }
                    if (lines.waitsForAnswers(line))
                        settle();
                    ++summary.lines;
                    Outcome outcome = Outcome::Reject;
                    try {
                        outcome = lines.process(line);
                    } catch (const ConcurrencyError&) {
                        ++summary.failed;
                        outcome = lines.decided(Outcome::Reject, QStringLiteral("alterado por outro utilizador"));
                    } catch (const QuotasError& e) {
                        // A write that failed for a reason of its own: every
                        // later line would most likely fail the same way. The
                        // posts sent before it are answered for first.
                        if (!isConnectionLost(e)) {
                            settle();
                            throw Stopped{e.message(), line.fileLine, false};
                        }
                        // With the server gone, what the posts still unanswered
                        // did is not known: the run stopped at the first of them.
                        const int at = firstUnanswered(line.fileLine);
                        tellReady();
                        throw Stopped{e.message(), at, true};
                    }
                    telling.push_back({outcome, lines.verdict, line.values, lines.sentAhead});
                    bool tellNow = false;
                    try {
                        tellNow = groups.tell();
                    } catch (const QuotasError& e) {
                        groupLost(e);
                    }
                    if (tellNow)
                        tellReady();
                    if (dues.unanswered() >= kUnanswered)
                        settle();
                }
                settle();
                commitGroup();
            } catch (const Stopped&) {
                // The lines the group holds before the stop were done: they stay.
                commitGroup();
                throw;
            }
            try {
                lazy.finish();
            } catch (const QuotasError& e) {
                throw Stopped{e.message(), 0, isConnectionLost(e)};
            }
        } catch (const Stopped& stop) {
            component.reset();
            progress.release();
            QString message =
                (stop.fileLine > 0
                     ? QStringLiteral("A importação das quotas de %1 / %2 parou na linha %3 do ficheiro: %4\n").arg(month).arg(year).arg(stop.fileLine)
                     : QStringLiteral("A importação das quotas de %1 / %2 não terminou: %4\n").arg(month).arg(year))
                    .arg(stop.reason)
                + QStringLiteral("As %1 linhas lançadas até aí ficam gravadas. Volte a importar o mesmo ficheiro para a "
                                 "completar: as linhas já lançadas não se repetem.")
                      .arg(summary.posted);
            if (!dryRun && !rejects.empty())
                message += u'\n' + keepRejects(connection, rejects, stop.connectionLost);
            throw QuotasError(message);
        }
    }

    component.reset();  // the source goes with its component
    progress.release();

    if (dryRun) {
        summary.rejected = verdicts ? verdicts->count(Outcome::Reject) : 0;
        return summary;
    }
    summary.rejected = int(rejects.size());
    if (summary.rejected == 0)
        return summary;
    msgBox(rejectedCount(rejects.size()), Buttons::Ok, Icon::Critical);
    try {
        rewriteExtras(connection, rejects);
    } catch (const QuotasError& e) {
        summary.extrasSaved = false;
        msgBox(QStringLiteral("Não foi possível gravar os registos não importados na tabela extras, que ficou como "
                              "estava: %1")
                   .arg(e.message()),
               Buttons::Ok, Icon::Critical);
        return summary;
    }
    try {
        showListing();
    } catch (const QuotasError& e) {
        msgBox(QStringLiteral("Não foi possível mostrar a listagem dos registos não importados: %1").arg(e.message()),
               Buttons::Ok, Icon::Exclamation);
    }
    return summary;
}

}  // namespace

ImportSummary ProcessarImportacao(int month, int year, int tipo, ImportVerdicts* verdicts)
{
    return runImport(month, year, tipo, verdicts, false);
}

ImportSummary SimularImportacao(int month, int year, int tipo, ImportVerdicts& verdicts)
{
    return runImport(month, year, tipo, &verdicts, true);
}

}  // namespace quotas
