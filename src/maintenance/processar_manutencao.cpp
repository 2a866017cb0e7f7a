#include "maintenance/processar_manutencao.h"

#include "component/installation.h"
#include "component/money.h"
#include "component/stored_value.h"
#include "maintenance/maintenance_panel.h"
#include "platform/chunked_rows.h"
#include "platform/components.h"
#include "platform/connection.h"
#include "platform/errors.h"
#include "platform/late_binding.h"
#include "platform/message_boxes.h"
#include "platform/pipeline.h"
#include "platform/recordset.h"
#include "platform/transaction.h"

#include <QDir>
#include <QObject>
#include <deque>
#include <memory>
#include <optional>

namespace quotas {

namespace {

const char* const kFetching = "Recebendo informação do servidor, aguarde alguns momentos . . .";
// Repairs sent ahead before their answers are read: enough that the
// network's delay is paid once for many, few enough that no buffer fills.
constexpr int kUnanswered = 128;

struct NullPass {
    const char* table;
    const char* label;
};

const NullPass kNullPasses[] = {
    {"tbQuotas_Movimentos", "Movimentos Activos"},
    {"tbQuotas_Movimentos_Inactivos", "Movimentos Inactivos"},
    {"tbQuotas_Movimentos_Historico", "Histórico de Movimentos"},
};

struct TotalsPass {
    const char* accounts;
    const char* movements;
    const char* label;
};

const TotalsPass kTotalsPasses[] = {
    {"tbQuotas_Socios", "tbQuotas_Movimentos", "Acumulados Activos"},
    {"tbQuotas_Socios_Inactivos", "tbQuotas_Movimentos_Inactivos", "Acumulados Inactivos"},
};

QString keyOf(Connection& connection, const QString& table)
{
    QString key = connection.primaryKey(table);
    if (key.isEmpty())
        throw DbError(QStringLiteral("A tabela \"%1\" não tem chave primária: não é possível gravar.").arg(table));
    return key;
}

// Passes 1 to 3. The table is read in chunks in the order of its key, so the
// run holds one chunk whatever the table's size. Each repaired row is saved
// on its own, so a failure keeps the rows repaired before it; a Null another
// user filled in meanwhile keeps that user's value.
void repairNulls(Connection& connection, MaintenancePanel& panel, int pass, const NullPass& what)
{
    const QString table = QString::fromLatin1(what.table);
    const QString key = keyOf(connection, table);
    // The rows there are now, as one read of the table would see them: rows
    // added meanwhile are left to the next run.
    Recordset extent;
    extent.open(QStringLiteral("SELECT COUNT(*), MAX(%1) FROM %2").arg(key, table), connection);
    const int rows = extent.value(0).toInt();
    const QVariant last = extent.value(1);
    extent.close();
    if (rows == 0) {
        panel.startBar(pass, 1);
        panel.stepBar(pass);
        return;
    }
    panel.startBar(pass, rows);
    const QString repair = QStringLiteral("UPDATE %1 SET rend1 = COALESCE(rend1, 0), rend2 = COALESCE(rend2, 0), "
                                          "quota = COALESCE(quota, 0), pago = COALESCE(pago, 0) WHERE %2 = ?")
                               .arg(table, key);
    ChunkedRows work(connection,
                     QStringLiteral("SELECT %1, rend1, rend2, quota, pago FROM %2 WHERE %1 IS NOT NULL%3 ORDER BY %1")
                         .arg(key, table, QStringLiteral("%1")),
                     key, key, {}, last);
    // On a server the repairs are sent without waiting for each answer.
    std::optional<Pipeline> ahead;
    int repairAhead = -1;
    if (Pipeline::available(connection)) {
        ahead.emplace(connection);
        repairAhead = ahead->prepare(numberedParameters(repair));
    }
    // The bar counts a repaired row, and the rows after it, once its repair
    // is answered: a failure leaves it where the row that failed is.
    std::deque<int> steps;
    const auto answered = [&](int keep) {
        while (ahead && ahead->batchesDue() > keep) {
            const Pipeline::Answer answer = ahead->next();
            if (!answer.error.isEmpty())
                connection.failStatement(QStringLiteral("gravar um movimento"), repair, answer.error);
            for (; steps.front() > 0; --steps.front())
                panel.stepBar(pass);
            steps.pop_front();
        }
    };
    for (; !work.eof(); work.moveNext()) {
        bool hasNull = false;
        for (int column = 1; column <= 4; ++column) {
            // The totals are summed from these columns: a value that is not a
            // number would enter them as 0 or as infinity.
            const StoredNumber amount = readStoredAmount(work.value(column));
            if (amount.isBad())
                throw QuotasError(QStringLiteral("na tabela %1, o movimento com %2 %3 tem na coluna %4 um %5. "
                                                 "Corrija esse valor.")
                                      .arg(table, key, work.value(0).toString(), work.row().fieldName(column).toLower(),
                                           amount.problem()));
            hasNull = hasNull || amount.isNull();
        }
        if (hasNull && ahead) {
            ahead->send(repairAhead, {work.value(0)});
            ahead->endBatch();
            steps.push_back(1);
            answered(kUnanswered);
        } else {
            if (hasNull)
                connection.execute(repair, {work.value(0)});
            if (steps.empty())
                panel.stepBar(pass);
            else
                ++steps.back();
        }
        // The next chunk is read with ordinary statements.
        if (ahead && work.readsOnNext()) {
            answered(0);
            ahead->leave();
        }
    }
    answered(0);
}

// The members' sums of a movement table, a chunk at a time in the order of
// socio_id. A chunk ends at the member of its kMovementsAtATime-th movement,
// all of his movements included, found first through the index: each grouped
// read is then a narrow range of socio_id, whatever the server knows of the
// table. A range open to the table's end was planned, on a table without
// statistics, as a read of every movement for each chunk.
class MemberSums {
public:
    MemberSums(Connection& connection, QString movements) : m_connection(connection), m_movements(std::move(movements))
    {
        read();
    }
    bool eof() const { return m_rows.eof(); }
    QVariant value(int column) const { return m_rows.value(column); }
    void moveNext()
    {
        m_rows.moveNext();
        while (m_rows.eof() && m_upTo.isValid()) {
            m_after = m_upTo;
            read();
        }
    }
    // Whether the next moveNext() reads from the database.
    bool readsOnNext() const { return m_upTo.isValid() && m_rows.position() == m_rows.recordCount() - 1; }

private:
    static constexpr int kMovementsAtATime = 48000;

    void read()
    {
        const QString after = m_after.isValid() ? QStringLiteral(" AND socio_id > ?") : QString();
        const QVariantList from = m_after.isValid() ? QVariantList{m_after} : QVariantList{};
        m_upTo = m_connection.scalar(
            QStringLiteral("SELECT socio_id FROM %1 WHERE socio_id IS NOT NULL%2 ORDER BY socio_id LIMIT 1 OFFSET %3")
                .arg(m_movements, after, QString::number(kMovementsAtATime - 1)),
            from);
        const Dialect& dialect = m_connection.dialect();
        m_rows.open(QStringLiteral("SELECT socio_id, SUM(%1) AS tdebito, SUM(%2) AS tcredito, COUNT(quota_id) AS no_docs "
                                   "FROM %3 WHERE socio_id IS NOT NULL%4%5 GROUP BY socio_id ORDER BY socio_id")
                        .arg(dialect.storedAmount(QStringLiteral("quota")), dialect.storedAmount(QStringLiteral("pago")),
                             m_movements, after, m_upTo.isValid() ? QStringLiteral(" AND socio_id <= ?") : QString()),
                    m_connection, Cursor::ForwardOnly, Lock::ReadOnly,
                    m_upTo.isValid() ? from + QVariantList{m_upTo} : from);
    }

    Connection& m_connection;
    QString m_movements;
    QVariant m_after;  // the last member of the chunks before
    QVariant m_upTo;   // the last member of this chunk; none for the last chunk
    Recordset m_rows;
};

// Passes 4 and 5: the reset and the rebuild of one account table commit
// together, so that a failure half-way leaves the totals as they were rather
// than at 0, which would show every member as paid up. The grouped sums are
// read in chunks in the order of socio_id; each goes to the member's first
// account, or to a new one when he has none. Movements without a member
// enter no account; returns how many there were.
int rebuildTotals(Connection& connection, MaintenancePanel& panel, int pass, const TotalsPass& what, QObject* progress,
                  bool& progressShown)
{
    callByName(progress, "Iniciar", {2, QString::fromUtf8(kFetching), panel.caption()});
    progressShown = true;
    const QString accounts = QString::fromLatin1(what.accounts);
    const QString movements = QString::fromLatin1(what.movements);
    const QString key = keyOf(connection, accounts);
    Transaction tx(connection);
    connection.execute(QStringLiteral("UPDATE %1 SET total_quotas = 0, total_pago = 0").arg(accounts));
    const int members =
        connection.scalar(QStringLiteral("SELECT COUNT(DISTINCT socio_id) FROM %1").arg(movements)).toInt();
    MemberSums groups(connection, movements);
    callByName(progress, "setvalor", {2});
    callByName(progress, "terminar");
    progressShown = false;

    if (groups.eof()) {
        panel.startBar(pass, 1);
        panel.stepBar(pass);
    } else {
        panel.startBar(pass, members);
        const QString toFirstAccount =
            QStringLiteral("UPDATE %1 SET total_quotas = ?, total_pago = ? WHERE %2 = (SELECT MIN(%2) FROM %1 WHERE "
                           "socio_id = ?)")
                .arg(accounts, key);
        const QString newAccount =
            QStringLiteral("INSERT INTO %1 (socio_id, total_quotas, total_pago) VALUES (?, ?, ?)").arg(accounts);
        const auto withoutAccount = [&](const QVariantList& totals) {
            // A run that reached the member meanwhile may be giving him an
            // account: wait for it, and keep that one.
            connection.lockMember(totals[2]);
            if (connection.execute(toFirstAccount, totals) == 0)
                connection.execute(newAccount, {totals[2], totals[0], totals[1]});
        };
        // On a server the totals are sent without waiting for each answer,
        // still inside the pass's transaction; a member found without an
        // account is given one once the answers are in.
        std::optional<Pipeline> ahead;
        int toFirstAccountAhead = -1;
        if (Pipeline::available(connection, Pipeline::Batches::CallersTransaction)) {
            ahead.emplace(connection, Pipeline::Batches::CallersTransaction);
            toFirstAccountAhead = ahead->prepare(numberedParameters(toFirstAccount));
        }
        std::deque<QVariantList> sent;
        std::vector<QVariantList> accountless;
        const auto answered = [&](int keep) {
            while (ahead && ahead->batchesDue() > keep) {
                const Pipeline::Answer answer = ahead->next();
                if (!answer.error.isEmpty())
                    connection.failStatement(QStringLiteral("gravar os acumulados"), toFirstAccount, answer.error);
                if (answer.rows == 0)
                    accountless.push_back(sent.front());
                sent.pop_front();
                panel.stepBar(pass);
            }
        };
        const auto settle = [&] {
            answered(0);
            if (ahead)
                ahead->leave();
            for (const QVariantList& totals : accountless)
                withoutAccount(totals);
            accountless.clear();
        };
        for (; !groups.eof(); groups.moveNext()) {
            const QVariant socio = groups.value(0);
            // SQLite adds REALs in binary: the sums carry stray fractions of a cent.
            const QVariantList totals{roundCents(groups.value(1).toDouble()), roundCents(groups.value(2).toDouble()), socio};
            if (ahead) {
                ahead->send(toFirstAccountAhead, totals);
                ahead->endBatch();
                sent.push_back(totals);
                answered(kUnanswered);
                // The next chunk is read with ordinary statements.
                if (groups.readsOnNext())
                    settle();
                continue;
            }
            if (connection.execute(toFirstAccount, totals) == 0)
                withoutAccount(totals);
            panel.stepBar(pass);
        }
        settle();
    }
    const int withoutMember =
        connection.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE socio_id IS NULL").arg(movements)).toInt();
    tx.commit();
    return withoutMember;
}

QString reasonOf(const std::exception& e)
{
    if (const auto* error = dynamic_cast<const QuotasError*>(&e))
        return error->message();
    return QString::fromLocal8Bit(e.what());
}

}  // namespace

int ProcessarManutencao(Connection& connection, MaintenancePanel& panel)
{
    int withoutMember = 0;
    std::unique_ptr<QObject> progress;
    try {
        progress = createComponent(QStringLiteral("Velumo.General"));
    } catch (const QuotasError& e) {
        throw QuotasError(QStringLiteral("A manutenção de dados não foi iniciada: %1").arg(e.message()));
    }

    QString stage = QString::fromUtf8(kNullPasses[0].label);
    bool totals = false;
    bool progressShown = false;
    auto stop = [&](const QString& reason) {
        panel.stopAnimation();
        // The progress window of an interrupted pass would otherwise stay up.
        if (progressShown) {
            try {
                tryCallByName(progress.get(), "terminar");
            } catch (...) {
                // The failure that stopped the run is the one to report.
            }
        }
        progress.reset();
        QString text = QStringLiteral("A manutenção de dados foi interrompida em \"%1\": %2\n\n"
                                      "O que foi gravado até aí fica gravado")
                           .arg(stage, reason);
        text += totals ? QStringLiteral("; os acumulados desta fase mantêm os valores anteriores.")
                       : QStringLiteral(".");
        return QuotasError(text + QStringLiteral(" Pode iniciar a manutenção de novo."));
    };
    try {
        LazyCommits lazy(connection);
        panel.playAnimation(QDir(installationDataDir()).filePath(QStringLiteral("filemove.avi")));
        int pass = 1;
        for (const NullPass& what : kNullPasses) {
            stage = QString::fromUtf8(what.label);
            repairNulls(connection, panel, pass++, what);
        }
        totals = true;
        for (const TotalsPass& what : kTotalsPasses) {
            stage = QString::fromUtf8(what.label);
            withoutMember += rebuildTotals(connection, panel, pass++, what, progress.get(), progressShown);
        }
        lazy.finish();
    } catch (const std::exception& e) {
        throw stop(reasonOf(e));
    } catch (...) {
        throw stop(QStringLiteral("erro desconhecido."));
    }

    panel.showFinished();
    progress.reset();
    panel.stopAnimation();
    msgBox(QStringLiteral("Manutenção de Dados Concluída."), Buttons::Ok, Icon::Information,
           QStringLiteral("Manutenção"));
    if (withoutMember > 0)
        msgBox(QStringLiteral("%1 movimentos sem associado (socio_id vazio) ficaram fora dos acumulados.")
                   .arg(withoutMember),
               Buttons::Ok, Icon::Exclamation, QStringLiteral("Manutenção"));
    return withoutMember;
}

}  // namespace quotas
