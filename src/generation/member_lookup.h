#pragma once

#include <QString>
#include <optional>

namespace quotas {

class Connection;

struct StaffMember {
    int socioId = 0;
    QString nome;
};

// The member whose staff number at the employer (no_tap) is exactly the
// typed text; when several share it, the one with the lowest socio_id. The
// text reaches the database only as a bound value, so a quote in it is just
// a character.
//
// socioId 0 means "every member" to the runs: a member found without a
// usable socio_id (Null, 0 or below, or beyond the runs' numbers) is
// refused with a QuotasError naming his staff number, never handed on as 0.
std::optional<StaffMember> findMemberByStaffNumber(Connection& connection, const QString& noTap);

}  // namespace quotas
