#pragma once

#include <QString>
#include <QStringList>

namespace quotas {

class Connection;
class MaintenancePanel;

// What a complete run left as it found it, for the user to see to.
struct MaintenanceOutcome {
    // Movements without a member (socio_id Null): in no total, no account.
    int withoutMember = 0;
    // Values that no total is summed from (remunerations, and anything in
    // the history) and that cannot be read, one line each: left as they are.
    QStringList unreadable;
    int unreadableCount = 0;

    bool leftSomethingOut() const { return withoutMember > 0 || unreadableCount > 0; }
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
// At the end the panel shows the finished state, the animation stops and the
// box "Manutenção de Dados Concluída." is shown, then one box for what was
// left out, if anything was. On a failure the animation stops, the buttons
// stay as they were and QuotasError is thrown with a Portuguese message
// saying where the maintenance stopped and why; what was saved before stays
// saved.
MaintenanceOutcome ProcessarManutencao(Connection& connection, MaintenancePanel& panel);

}  // namespace quotas
