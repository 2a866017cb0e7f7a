#include "maintenance/processar_manutencao.h"

#include "common/installation.h"
#include "common/money.h"
#include "common/stored_value.h"
#include "maintenance/maintenance_panel.h"
#include "platform/components.h"
#include "platform/connection.h"
#include "platform/errors.h"
#include "platform/late_binding.h"
#include "platform/message_boxes.h"
#include "platform/pipeline.h"
#include "platform/statement_rows.h"
#include "platform/storage_order_rows.h"
#include "platform/transaction.h"

#include <QDir>
#include <QHash>
#include <QObject>
#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <optional>

namespace quotas {

namespace {

const char* const kFetching = "Recebendo informação do servidor, aguarde alguns momentos . . .";
// Repairs sent ahead before their answers are read: enough that the
// network's delay is paid once for many, few enough that no buffer fills.
constexpr int kUnanswered = 128;
// Unreadable values told one by one at the end; the rest are counted.
constexpr int kToldValues = 20;

struct NullPass {
    const char* table;
    const char* label;
    bool summed;  // its quota and pago are summed into the accounts' totals
};

const NullPass kNullPasses[] = {
    {"tbQuotas_Movimentos", "Movimentos Activos", true},
    {"tbQuotas_Movimentos_Inactivos", "Movimentos Inactivos", true},
    {"tbQuotas_Movimentos_Historico", "Histórico de Movimentos", false},
};

struct TotalsPass {
    const char* accounts;
    const char* movements;
    const char* label;
    bool sharedAccounts;  // other runs and windows add accounts to it too
};

const TotalsPass kTotalsPasses[] = {
    {"tbQuotas_Socios", "tbQuotas_Movimentos", "Acumulados Activos", true},
    {"tbQuotas_Socios_Inactivos", "tbQuotas_Movimentos_Inactivos", "Acumulados Inactivos", false},
};

const char* const kAmounts[] = {"rend1", "rend2", "quota", "pago"};

// "o movimento com quota_id 17": a table of the original shape may have no
// key, and Null where one would be.
QString movement(const QVariant& quotaId)
{
    return quotaId.isNull() ? QStringLiteral("o movimento sem quota_id")
                            : QStringLiteral("o movimento com quota_id %1").arg(quotaId.toString());
}

QString member(const QVariant& socio)
{
    return socio.isNull() ? QStringLiteral("sem associado") : QStringLiteral("associado %1").arg(socio.toString());
}

QuotasError unreadableInTotal(const QString& table, const QVariant& quotaId, const QVariant& socio, const char* column,
                              const StoredNumber& amount)
{
    return QuotasError(QStringLiteral("na tabela %1, %2 tem na coluna %3 um %4, %5. Corrija esse valor.")
                           .arg(table, movement(quotaId), QLatin1String(column), amount.problem(), member(socio)));
}

// Passes 1 to 3. The table is read in the order it is stored, a chunk at a
// time, and each repaired row is written by its address on its own, so a
// failure keeps the rows repaired before it. Only the Nulls read become 0:
// a value another user wrote meanwhile stays, and a row changed or replaced
// meanwhile (no longer at that address, or another movement there) is left
// to the next run, as a row added meanwhile is.
void repairNulls(Connection& connection, MaintenancePanel& panel, int pass, const NullPass& what, MaintenanceOutcome& outcome)
{
    const QString table = QString::fromLatin1(what.table);
    const QString label = QString::fromUtf8(what.label);
    const Dialect& dialect = connection.dialect();
    const int rows = connection.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    panel.startBar(pass, std::max(rows, 1));
    if (rows == 0) {
        panel.stepBar(pass);
        return;
    }
    // On a server the repair moves the row: its new address comes back, so
    // that the row is not read a second time.
    const bool moves = connection.engine() == Engine::PostgreSQL;
    const QString repair = QStringLiteral("UPDATE %1 SET rend1 = COALESCE(rend1, 0), rend2 = COALESCE(rend2, 0), "
                                          "quota = COALESCE(quota, 0), pago = COALESCE(pago, 0) WHERE %2 AND %3 AND %4 "
                                          "AND (rend1 IS NULL OR rend2 IS NULL OR quota IS NULL OR pago IS NULL)%5")
                               .arg(table, dialect.rowAddressIs(), dialect.nullSafeEquals(QStringLiteral("quota_id")),
                                    dialect.nullSafeEquals(QStringLiteral("socio_id")),
                                    moves ? QStringLiteral(" RETURNING ") + dialect.selectRowAddress() : QString());
    StorageOrderRows work(connection, table,
                          {QStringLiteral("quota_id"), QStringLiteral("socio_id"), QStringLiteral("rend1"),
                           QStringLiteral("rend2"), QStringLiteral("quota"), QStringLiteral("pago")});
    const auto movedTo = [&](const QVariant& address) {
        if (address.isValid() && !address.isNull())
            work.skip(address.toString());
    };
    // On a server the repairs are sent without waiting for each answer.
    std::optional<Pipeline> ahead;
    int repairAhead = -1;
    if (Pipeline::available(connection)) {
        ahead.emplace(connection);
        repairAhead = ahead->prepare(numberedParameters(dialect.translate(repair)));
    }
    // The bar counts a repaired row, and the rows after it, once its repair
    // is answered: a failure leaves it where the row that failed is. A row
    // changed meanwhile is not repaired, and its Nulls are not counted.
    std::deque<int> steps;
    std::deque<int> nulls;
    const auto answered = [&](int keep) {
        while (ahead && ahead->batchesDue() > keep) {
            const Pipeline::Answer answer = ahead->next();
            if (!answer.error.isEmpty())
                connection.failStatement(QStringLiteral("gravar um movimento"), repair, answer.error);
            if (answer.rows > 0) {
                movedTo(answer.values.value(0));
                outcome.nullsRepaired += nulls.front();
            }
            nulls.pop_front();
            for (; steps.front() > 0; --steps.front())
                panel.stepBar(pass);
            steps.pop_front();
        }
    };
    for (; !work.eof(); work.moveNext()) {
        int rowNulls = 0;
        for (int column = 3; column <= 6; ++column) {
            const StoredNumber amount = readStoredAmount(work.value(column));
            rowNulls += amount.isNull() ? 1 : 0;
            if (!amount.isBad())
                continue;
            const char* name = kAmounts[column - 3];
            // The totals are summed from these: a value that is not a number
            // would enter them as 0 or as infinity.
            if (what.summed && column >= 5)
                throw unreadableInTotal(table, work.value(1), work.value(2), name, amount);
            // Nothing is summed from this one: it is told, and the run goes on.
            if (outcome.unreadable.size() < kToldValues)
                outcome.unreadable << QStringLiteral("%1: %2 (%3), %4 com %5")
                                          .arg(label, movement(work.value(1)), member(work.value(2)), QLatin1String(name),
                                               amount.problem());
            ++outcome.unreadableCount;
        }
        const QVariantList row{work.value(0), work.value(1), work.value(2)};
        const bool hasNull = rowNulls > 0;
        if (hasNull && ahead) {
            ahead->send(repairAhead, row);
            ahead->endBatch();
            steps.push_back(1);
            nulls.push_back(rowNulls);
            answered(kUnanswered);
        } else {
            if (hasNull && moves) {
                const QVariant address = connection.scalar(repair, row);
                movedTo(address);
                outcome.nullsRepaired += address.isValid() && !address.isNull() ? rowNulls : 0;
            } else if (hasNull && connection.execute(repair, row) > 0)
                outcome.nullsRepaired += rowNulls;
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

// A member's totals, in whole cents.
struct Totals {
    qint64 quota = 0;
    qint64 pago = 0;
};

// Passes 4 and 5: the reset and the rebuild of one account table commit
// together, so that a failure half-way leaves the totals as they were rather
// than at 0, which would show every member as paid up. The movements are
// summed here, each amount read as every run reads it and taken in whole
// cents, from one read of the whole table; the accounts are read once with
// their addresses, and each member's totals go to his first account by its
// address, or to a new one when he has none. Movements without a member
// enter no account; they are counted in the outcome, as are the accounts
// rebuilt and made.
void rebuildTotals(Connection& connection, MaintenancePanel& panel, int pass, const TotalsPass& what, QObject* progress,
                   bool& progressShown, MaintenanceOutcome& outcome)
{
    callByName(progress, "Iniciar", {2, QString::fromUtf8(kFetching), panel.caption()});
    progressShown = true;
    const QString accounts = QString::fromLatin1(what.accounts);
    const QString movements = QString::fromLatin1(what.movements);
    const Dialect& dialect = connection.dialect();
    Transaction tx(connection);
    // Whoever adds an account here holds this first (a generation run on a
    // server, for its whole length): the accounts read below stay all there
    // are until the pass commits, and no member gets a second one.
    if (what.sharedAccounts)
        connection.lock(Connection::LockSpace::Accounts);
    // The reset holds every account until the pass commits: a payment or an
    // import line that reaches one meanwhile waits, and then adds to the
    // total rebuilt here.
    const int reset = connection.execute(QStringLiteral("UPDATE %1 SET total_quotas = 0, total_pago = 0").arg(accounts));

    QHash<qint64, Totals> totals;
    int withoutMember = 0;
    // One statement: every row seen once, in one snapshot, a row at a time.
    const QString movementRows = QStringLiteral("SELECT quota_id, socio_id, quota, pago FROM %1").arg(movements);
    streamRows(connection, dialect.translate(movementRows), {}, [&](const auto& row) {
        const std::optional<qint64> member = storedKey(row.value(1));
        if (!member) {
            ++withoutMember;
            return true;
        }
        // The Null passes read these too, but another user may have
        // written one since.
        const StoredNumber quota = readStoredAmount(row.value(2));
        const StoredNumber pago = readStoredAmount(row.value(3));
        for (const auto& [amount, name] : {std::pair{&quota, "quota"}, std::pair{&pago, "pago"}}) {
            if (amount->isBad())
                throw unreadableInTotal(movements, row.value(0), row.value(1), name, *amount);
        }
        Totals& t = totals[*member];
        t.quota += storedCents(quota);
        t.pago += storedCents(pago);
        return true;
    });

    // Each member's first account: the lowest key, then one without a key
    // in the order the table keeps them.
    struct Account {
        QVariant address;
        QVariant key;
        QVariant socio;
    };
    QHash<qint64, Account> firstAccount;
    const QString accountRows = QStringLiteral("SELECT %1, squota_id, socio_id FROM %2").arg(dialect.selectRowAddress(), accounts);
    streamRows(connection, dialect.translate(accountRows), {}, [&](const auto& row) {
        const std::optional<qint64> member = storedKey(row.value(2));
        if (!member || !totals.contains(*member))
            return true;
        const QVariant key = row.value(1);
        const auto found = firstAccount.constFind(*member);
        if (found == firstAccount.constEnd()
            || (!key.isNull() && (found->key.isNull() || key.toLongLong() < found->key.toLongLong())))
            firstAccount.insert(*member, {row.value(0), key, row.value(2)});
        return true;
    });
    callByName(progress, "setvalor", {2});
    callByName(progress, "terminar");
    progressShown = false;

    QList<qint64> members = totals.keys();
    std::sort(members.begin(), members.end());
    panel.startBar(pass, std::max(int(members.size()), 1));
    if (members.isEmpty())
        panel.stepBar(pass);
    // The accounts are held by this transaction since the reset: one that is
    // not where it was read, or not the member's, is a fault, never a
    // total written to another account.
    const QString toAccount = QStringLiteral("UPDATE %1 SET total_quotas = ?, total_pago = ? WHERE %2 AND socio_id = ? AND %3")
                                  .arg(accounts, dialect.rowAddressIs(), dialect.nullSafeEquals(QStringLiteral("squota_id")));
    const QString newAccount = QStringLiteral("INSERT INTO %1 (socio_id, total_quotas, total_pago) VALUES (?, ?, ?)").arg(accounts);
    const auto lost = [&](qint64 member) {
        return DbError(QStringLiteral("a conta do associado %1 mudou durante a manutenção.").arg(member));
    };
    // On a server the totals are sent without waiting for each answer, still
    // inside the pass's transaction.
    std::optional<Pipeline> ahead;
    int toAccountAhead = -1, newAccountAhead = -1;
    if (Pipeline::available(connection, Pipeline::Batches::CallersTransaction)) {
        ahead.emplace(connection, Pipeline::Batches::CallersTransaction);
        toAccountAhead = ahead->prepare(numberedParameters(dialect.translate(toAccount)));
        newAccountAhead = ahead->prepare(numberedParameters(dialect.translate(newAccount)));
    }
    std::deque<qint64> sent;
    const auto answered = [&](int keep) {
        while (ahead && ahead->batchesDue() > keep) {
            const Pipeline::Answer answer = ahead->next();
            if (!answer.error.isEmpty())
                connection.failStatement(QStringLiteral("gravar os acumulados"), toAccount, answer.error);
            if (answer.rows != 1)
                throw lost(sent.front());
            sent.pop_front();
            panel.stepBar(pass);
        }
    };
    for (const qint64 member : std::as_const(members)) {
        const Totals& t = totals[member];
        const double quota = double(t.quota) / 100.0, pago = double(t.pago) / 100.0;
        const auto account = firstAccount.constFind(member);
        const bool has = account != firstAccount.constEnd();
        const QVariantList values = has ? QVariantList{quota, pago, account->address, account->socio, account->key}
                                        : QVariantList{member, quota, pago};
        if (ahead) {
            ahead->send(has ? toAccountAhead : newAccountAhead, values);
            ahead->endBatch();
            sent.push_back(member);
            answered(kUnanswered);
            continue;
        }
        if (connection.execute(has ? toAccount : newAccount, values) != 1)
            throw lost(member);
        panel.stepBar(pass);
    }
    answered(0);
    ahead.reset();  // the commit is an ordinary statement
    tx.commit();
    const int created = int(members.size() - firstAccount.size());
    outcome.accountsRebuilt += reset + created;
    outcome.accountsCreated += created;
    outcome.withoutMember += withoutMember;
}

QString reasonOf(const std::exception& e)
{
    if (const auto* error = dynamic_cast<const QuotasError*>(&e))
        return error->message();
    return QString::fromLocal8Bit(e.what());
}

}  // namespace

MaintenanceOutcome ProcessarManutencao(Connection& connection, MaintenancePanel& panel)
{
    MaintenanceOutcome outcome;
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
            repairNulls(connection, panel, pass++, what, outcome);
        }
        totals = true;
        for (const TotalsPass& what : kTotalsPasses) {
            stage = QString::fromUtf8(what.label);
            rebuildTotals(connection, panel, pass++, what, progress.get(), progressShown, outcome);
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
    return outcome;
}

QString maintenanceDone()
{
    return QStringLiteral("Manutenção de Dados Concluída.");
}

QString MaintenanceOutcome::counts() const
{
    return QStringLiteral("Contas refeitas: %1\nContas criadas: %2\nValores Null postos a 0: %3\n"
                          "Movimentos sem associado (fora dos acumulados): %4")
        .arg(accountsRebuilt)
        .arg(accountsCreated)
        .arg(nullsRepaired)
        .arg(withoutMember);
}

QString unreadableValuesText(const MaintenanceOutcome& outcome)
{
    if (outcome.unreadableCount == 0)
        return QString();
    QStringList text{outcome.unreadableCount == 1
                         ? QStringLiteral("Um valor que não se consegue ler ficou como estava (não entra em nenhum acumulado); corrija-o:")
                         : QStringLiteral("%1 valores que não se conseguem ler ficaram como estavam (não entram em nenhum "
                                          "acumulado); corrija-os:")
                               .arg(outcome.unreadableCount)};
    for (const QString& line : std::as_const(outcome.unreadable))
        text << QStringLiteral("  ") + line;
    if (outcome.unreadableCount > outcome.unreadable.size())
        text << QStringLiteral("  ... e mais %1.").arg(outcome.unreadableCount - outcome.unreadable.size());
    return text.join(u'\n');
}

void tellMaintenanceOutcome(const MaintenanceOutcome& outcome)
{
    msgBox(maintenanceDone() + QStringLiteral("\n\n") + outcome.counts(), Buttons::Ok, Icon::Information,
           QStringLiteral("Manutenção"));
    if (const QString unreadable = unreadableValuesText(outcome); !unreadable.isEmpty())
        msgBox(unreadable, Buttons::Ok, Icon::Exclamation, QStringLiteral("Manutenção"));
}

}  // namespace quotas
