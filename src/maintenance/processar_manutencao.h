#pragma once

#include <QString>
#include <QStringList>

namespace quotas {

class Connection;
class MaintenancePanel;

// What a complete run did, and what it left as it found it for the user to
// see to.
struct MaintenanceOutcome {
    // Null amounts of the movements that became 0.
    int nullsRepaired = 0;
    // Accounts of both tables whose totals were rebuilt, the new ones among them.
    int accountsRebuilt = 0;
    int accountsCreated = 0;
    // Movements without a member (socio_id Null): in no total, no account.
    int withoutMember = 0;
    // Values that no total is summed from (remunerations, and anything in
    // the history) and that cannot be read, one line each: left as they are.
    QStringList unreadable;
    int unreadableCount = 0;

    bool leftSomethingOut() const { return withoutMember > 0 || unreadableCount > 0; }

    // "Contas refeitas: 1200" and the other counts, a line each.
    QString counts() const;
};

// The database maintenance run, in five passes:
//  1-3. Null amounts (rend1, rend2, quota, pago) become 0 in the active,
//       inactive and history movements; a row without a Null is not rewritten,
//       and each repaired row is saved on its own.
//  4-5. The totals of the active and of the inactive accounts are rebuilt
//       from their movements, each amount taken in whole cents; a member with
//       movements and no account gets one. Each of these passes (reset and
//       rebuild) commits as one transaction: a failure leaves the previous
//       totals.
// The history enters no total. The progress display "Velumo.General" shows
// while each of passes 4 and 5 resets and fetches. The tables are read in the
// order they are stored and written by each row's address, so the run needs
// no key or index and stays linear without them.
//
// A value a total is summed from (quota and pago of the active and inactive
// movements) that cannot be read stops the run before any total is rebuilt:
// QuotasError names the movement and the value. Any other value that cannot
// be read is left as it is and told after the closing box.
//
// At the end the panel shows the finished state and the animation stops; the
// caller tells the outcome (tellMaintenanceOutcome). On a failure the
// animation stops, the buttons stay as they were and QuotasError is thrown
// with a Portuguese message saying where the maintenance stopped and why;
// what was saved before stays saved.
MaintenanceOutcome ProcessarManutencao(Connection& connection, MaintenancePanel& panel);

// The boxes that close a complete run: "Manutenção de Dados Concluída." with
// the counts of what it did, then one box naming the values it could not
// read, if there were any.
void tellMaintenanceOutcome(const MaintenanceOutcome& outcome);

// The closing box's first line.
QString maintenanceDone();
// The values the run could not read, as the box after it says them; empty
// when there were none.
QString unreadableValuesText(const MaintenanceOutcome& outcome);

}  // namespace quotas
