// Taking back a month's dues on tables as installations made them by hand
// (no key, no index, Null keys on SQLite, money in floating point), with
// amounts no money column should hold: what stays and why, the plan's text,
// and the totals the undo leaves.

#include "generation/anular_geracao.h"
#include "support/database_fixture.h"

#include <QTest>

using namespace quotas;
using namespace quotas::test;

class UndoTest : public QObject, DatabaseFixture {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>(engineUnderTest(), TestDatabase::Shape::Bare);
        db->login();
    }

    void duesAndTotalsThatCannotBeReadStay()
    {
        const bool lite = engineUnderTest() == Engine::SQLite;
        for (int socio = 1; socio <= 4; ++socio)
            c().execute(QStringLiteral("INSERT INTO tbSocios (socio_id, no_tap, nome) VALUES (?, ?, ?)"),
                        {socio, QString::number(1000 + socio), QStringLiteral("Associado %1").arg(socio)});
        // Member 1's second account keeps its total; member 3's total cannot
        // be read; member 4's would leave the range.
        const QVariantList accounts[] = {{1, 75.0}, {1, 500.0}, {2, 40.0}, {3, lite ? QStringLiteral("abc") : QStringLiteral("NaN")}, {4, -9999999999.99}};
        for (const QVariantList& a : accounts)
            c().execute(QStringLiteral("INSERT INTO tbQuotas_Socios (socio_id, total_quotas, total_pago) VALUES (?, ?, 0)"), a);
        const QVariantList dues[] = {{1, 1, 15.0}, {1, 2, 1e308}, {2, 1, 99999999999999.0}, {2, 2, 10.0}, {3, 1, 5.0}, {4, 1, 5.0}};
        for (const QVariantList& d : dues)
            c().execute(QStringLiteral("INSERT INTO tbQuotas_Movimentos (socio_id, ano, mes, tipo, quota, pago, rend2) VALUES (?, 2004, 3, ?, ?, 0, 0)"), d);

        const UndoPlan plan = planUndo(c(), {2004, 3, 0, 0});
        const QString range = QStringLiteral("valor fora dos limites de ±9.999.999.999,99");
        QCOMPARE(plan.text(), QStringLiteral("Anular Geração de Março de 2004 (Sindicato e Seguro)\n"
                                             "A eliminar: 2 quotas, € 25,00\n  Sindicato: 1 quota, € 15,00\n  Seguro: 1 quota, € 10,00\n"
                                             "Ficam: 4 quotas, € 10,00\n  Sindicato: 3 quotas, € 10,00\n  Seguro: 1 quota, € 0,00\n\n"
                                             "Quotas a eliminar (Nº Empresa, nome, tipo, valor):\n"
                                             "  1001  Associado 1  Sindicato  € 15,00\n  1002  Associado 2  Seguro  € 10,00\n\n"
                                             "Quotas que ficam, e porquê:\n"
                                             "  1001  Associado 1  Seguro  —: quota com %1 (1e+308)\n"
                                             "  1002  Associado 2  Sindicato  —: quota com %1 (%2)\n"
                                             "  1003  Associado 3  Sindicato  € 5,00: total_quotas da conta com %3\n"
                                             "  1004  Associado 4  Sindicato  € 5,00: o total_quotas da conta ficaria fora dos "
                                             "limites de ±9.999.999.999,99")
                                  .arg(range, lite ? QStringLiteral("99999999999999") : QStringLiteral("99999999999999.00"),
                                       lite ? QStringLiteral("valor ilegível (abc)") : QStringLiteral("valor não finito (nan)")));

        const UndoOutcome done = AnularGeracao(c(), plan);
        QCOMPARE(done.summary(plan.choice), QStringLiteral("Anulação concluída: 2 quotas de Março de 2004 eliminadas, no valor de € 25,00."));
        QCOMPARE(rows(QStringLiteral("SELECT socio_id, tipo FROM tbQuotas_Movimentos ORDER BY socio_id, tipo")),
                 QStringList({"1|2", "2|1", "3|1", "4|1"}));
        // Each member's first account, less what went; nothing out of range.
        QCOMPARE(rows(QStringLiteral("SELECT socio_id, total_quotas FROM tbQuotas_Socios ORDER BY socio_id, total_quotas")),
                 QStringList({"1|60", "1|500", "2|30", lite ? "3|abc" : "3|nan", "4|-9999999999.99"}));
        QVERIFY(planUndo(c(), {2004, 3, 0, 0}).removed.isEmpty());
    }
};

QTEST_MAIN(UndoTest)
#include "tst_undo.moc"
