#include "generation/generation_outcome.h"

namespace quotas {

namespace {

// Enough numbers to find the members; the rest is counted, not listed.
constexpr int kListed = 20;

QString listed(const QStringList& members, qsizetype count = -1)
{
    if (count < 0)
        count = members.size();
    QString text = members.mid(0, kListed).join(QStringLiteral(", "));
    if (count > kListed)
        text += QStringLiteral(" e mais %1").arg(count - kListed);
    return text;
}

}  // namespace

QString duesCount(int n)
{
    return n == 1 ? QStringLiteral("1 quota") : QStringLiteral("%1 quotas").arg(n);
}

int GenerationOutcome::listedLimit()
{
    return kListed;
}

QString GenerationOutcome::summary() const
{
    if (!leftOut())
        return QString();
    QStringList lines;
    if (membersWithoutKey > 0)
        lines << (membersWithoutKey == 1
                      ? QStringLiteral("1 associado sem número de associado (socio_id vazio na tabela tbSocios) não foi "
                                       "processado (Nº Empresa: %1).")
                      : QStringLiteral("%1 associados sem número de associado (socio_id vazio na tabela tbSocios) não foram "
                                       "processados (Nº Empresa: %2).")
                            .arg(membersWithoutKey))
                     .arg(listed(staffNumbersWithoutKey, membersWithoutKey));
    if (notGenerated() > 0)
        lines << (notGenerated() == 1 ? QStringLiteral("Não foi gerada 1 quota:")
                                      : QStringLiteral("Não foram geradas %1 quotas:").arg(notGenerated()));
    if (missingRemuneration > 0)
        lines << QStringLiteral("- %1 porque a conta do associado não tem a remuneração 1 ou a remuneração 2 "
                                "(Nº Empresa: %2);")
                     .arg(duesCount(missingRemuneration), listed(membersMissingRemuneration));
    if (missingRate > 0)
        lines << QStringLiteral("- %1 porque a empresa do associado não tem a percentagem de quotização "
                                "(Nº Empresa: %2);")
                     .arg(duesCount(missingRate), listed(membersMissingRate));
    if (unreadable > 0)
        lines << QStringLiteral("- %1 porque um valor guardado não é um número válido ou a data não é legível "
                                "(Nº Empresa: %2);")
                     .arg(duesCount(unreadable), listed(membersUnreadable));
    lines << QStringLiteral("Corrija estes valores e volte a gerar o mesmo mês: as quotas já geradas não se repetem.");
    return lines.join(u'\n');
}

QString GenerationOutcome::counts() const
{
    QString text = QStringLiteral("Associados processados: %1\nQuotas lançadas: %2\nQuotas não lançadas: %3")
                       .arg(members)
                       .arg(posted)
                       .arg(notGenerated());
    if (counterStartedAfter)
        text += *counterStartedAfter > 0 ? QStringLiteral("\nO contador das quotas (tbcontadores) estava vazio: a numeração "
                                                          "continuou depois do maior número de quota já dado (%1).")
                                               .arg(*counterStartedAfter)
                                         : QStringLiteral("\nO contador das quotas (tbcontadores) estava vazio e não havia "
                                                          "quotas numeradas: a numeração começou em 1.");
    return text;
}

void GenerationOutcome::add(const GenerationOutcome& other)
{
    members += other.members;
    posted += other.posted;
    accountsCreated += other.accountsCreated;
    missingRemuneration += other.missingRemuneration;
    missingRate += other.missingRate;
    unreadable += other.unreadable;
    membersMissingRemuneration += other.membersMissingRemuneration;
    membersMissingRate += other.membersMissingRate;
    membersUnreadable += other.membersUnreadable;
}

}  // namespace quotas
