#pragma once

#include "generation/due_rules.h"

#include <QDate>
#include <QList>
#include <QVariant>

namespace quotas {

class Connection;
class DuesAccount;
class DuesCounter;
class Recordset;
struct GenerationOutcome;

// A member as the generation visits him: his tbSocios row's key and the
// values his dues depend on, as stored.
struct GenerationMember {
    qint64 socio = 0;
    QVariant noTap;
    QVariant fuv;
    QVariant empresa;
    QVariant seguro;
    QVariant end;  // seguro_data_rescisao

    // In messages: his staff number, or his key when he has none.
    QString label() const;
};

// What the generation run hands the posting of one due: the month, the
// member it is visiting, his account and the sets it keeps open.
struct PostingContext {
    Connection& connection;
    int ano = 0;
    int mes = 0;
    QDate today;
    const GenerationMember& member;
    DuesAccount& account;  // the member's account, as read for this transaction
    Recordset& employers;  // tbEmpresas, searched by code
    DuesCounter& counter;
    GenerationOutcome& outcome;
    // The types the member is already charged with for the month (bit tipo
    // set).
    unsigned charged = 0;
    // The dues decided for the member, in the order they are numbered.
    struct Due {
        DueType type;
        double rend1;
        double rend2;
        double amount;
    };
    QList<Due> dues;
};

// Decides the due of one type for the current member unless he is already
// charged with it for the month or, for the insurance, not insured then:
// its amount goes to ctx.dues, for WriteDues. A due whose remunerations or
// employer rate are empty is not posted and is counted in ctx.outcome.
// Returns whether a due was decided.
bool LancarQuota(PostingContext& ctx, DueType type);

// Writes the member's decided dues: their numbers in one change of the
// counter and the movement rows in one statement, and with record what was
// posted into the module's record of it (kGeneratedDues); the caller charges
// them to the account and saves it with them. Must run inside the member's
// transaction.
void WriteDues(PostingContext& ctx, bool record);

}  // namespace quotas
