#pragma once

#include "bank/bank_entry.h"

#include <QList>
#include <QString>

namespace quotas {

// Each entry's identity, in the statement's order: the bank's reference
// with the statement's account when the bank gives one; else the booking
// date, amount, direction, remittance and other account, with how many
// identical entries came before it in the file (two equal transfers on one
// day are two payments). At most 200 characters; the same entry read again,
// from the same file or another with the same entries, has the same key.
QList<QString> entryKeys(const Statement& statement);

}  // namespace quotas
