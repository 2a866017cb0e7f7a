/*
 * Undoes the dues generated for a year and month, for one tipo if --tipo is given and for one
 * member if --no-tap names one, by asking planUndo for a plan and always printing it. Only with
 * --confirmar does AnularGeracao remove them and print a summary; the exit status is 3 when the
 * outcome counts dues changed meanwhile, otherwise 0.
 */
#include "cli/commands.h"
#include "cli/options.h"
#include "common/shared_objects.h"
#include "generation/anular_geracao.h"
#include "generation/member_lookup.h"

#include <cstdio>

namespace quotas::cli {

// Prints the plan; only --confirmar removes anything, without a question.
int anularGeracao(const QStringList& args)
{
    const Options options(QStringLiteral("anular-geracao"), args);
    UndoChoice choice;
    choice.ano = options.number(QStringLiteral("ano"), 1900, 9999);
    choice.mes = options.number(QStringLiteral("mes"), 1, 12);
    if (options.isSet(QStringLiteral("tipo")))
        choice.tipo = options.number(QStringLiteral("tipo"), 1, 2);
    connectOrFail();
    const QString noTap = options.value(QStringLiteral("no-tap"));
    // An empty --no-tap leaves choice.socio unset, so every member is covered; an unknown number
    // stops the command before any plan is made.
    if (!noTap.isEmpty()) {
        const std::optional<StaffMember> member = findMemberByStaffNumber(Data().SqlServer, noTap);
        if (!member)
            throw UsageError(QStringLiteral("Número de Empresa não existe!"));
        choice.socio = member->socioId;
    }
    const UndoPlan plan = planUndo(Data().SqlServer, choice);
    std::fputs((plan.text() + u'\n').toUtf8().constData(), stdout);
    if (!options.isSet(QStringLiteral("confirmar"))) {
        std::fputs("Nada foi alterado: para eliminar estas quotas repita o comando com --confirmar.\n", stdout);
        return 0;
    }
    const UndoOutcome outcome = AnularGeracao(Data().SqlServer, plan);
    std::fputs((outcome.summary(choice) + u'\n').toUtf8().constData(), stdout);
    return outcome.changedMeanwhile > 0 ? 3 : 0;
}

}  // namespace quotas::cli
