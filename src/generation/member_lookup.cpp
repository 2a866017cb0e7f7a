#include "generation/member_lookup.h"

#include "platform/errors.h"
#include "platform/recordset.h"

#include <limits>

namespace quotas {

std::optional<StaffMember> findMemberByStaffNumber(Connection& connection, const QString& noTap)
{
    Recordset rs;
    // Members with a key first, on both engines (they sort Null apart).
    rs.open(QStringLiteral("select * from tbSocios where no_tap = ? order by case when socio_id is null then 1 else 0 end, "
                           "socio_id"),
            connection, Cursor::Unspecified, Lock::Unspecified, {noTap});
    if (rs.eof())
        return std::nullopt;
    const QVariant key = rs.value(QStringLiteral("socio_id"));
    bool ok = false;
    const qlonglong socio = key.toLongLong(&ok);
    if (key.isNull() || !ok || socio <= 0 || socio > std::numeric_limits<int>::max())
        throw QuotasError(QStringLiteral("O associado com o Número de Empresa %1 não tem número de associado válido (socio_id "
                                         "%2 na tabela tbSocios): não pode ser processado sozinho, e nada foi gravado. "
                                         "Corrija o número no registo do associado.")
                              .arg(noTap, key.isNull() ? QStringLiteral("vazio") : key.toString()));
    return StaffMember{int(socio), rs.value(QStringLiteral("nome")).toString()};
}

}  // namespace quotas
