// The schema on both engines: the keys that refuse a second account or due,
// the data environment's commands, the demo members, and a month on a
// database of the host's original shape: no unique index, a counter table of
// one column, a text insurance date, and values no column should hold. Every
// run there goes through the command line.

#include "common/shared_objects.h"
#include "platform/errors.h"
#include "platform/recordset.h"
#include "schema/demo_data.h"
#include "schema/schema.h"
#include "support/database_fixture.h"

#include <QProcess>
#include <QTest>
#include <limits>

using namespace quotas;
using namespace quotas::test;

class SchemaTest : public QObject, DatabaseFixture {
    Q_OBJECT

    bool lite() { return c().engine() == Engine::SQLite; }

    // What the host's installations hold: tbSocios is theirs, with the
    // insurance end kept as text; the dues tables as init-db makes them on an
    // empty database, which is the original shape.
    void originalShape()
    {
        db = std::make_unique<TestDatabase>(false);
        c().execute(QStringLiteral("CREATE TABLE tbSocios (socio_id BIGINT PRIMARY KEY, no_tap VARCHAR(20), nome VARCHAR(100), nome_guerra VARCHAR(60), morada1 VARCHAR(100), code_postal1 VARCHAR(20), localidade1 VARCHAR(60), fuv VARCHAR(10), empresa VARCHAR(10), seguro INTEGER, seguro_data_rescisao VARCHAR(20))"));
        createSchema(c());
        registry = db->useAsSettings();
    }
    void member(int socio, const QVariant& nome, int seguro = 0, const QVariant& end = QVariant(QMetaType::fromType<QString>()))
    {
        c().execute(QStringLiteral("INSERT INTO tbSocios (socio_id, no_tap, nome, fuv, empresa, seguro, seguro_data_rescisao) VALUES (?, ?, ?, 'A1', 'TAP', ?, ?)"),
                    {socio, QString::number(1000 + socio), nome, seguro, end});
    }
    void account(int socio, const QVariant& rend1, const QVariant& rate = kNullNumber)
    {
        c().execute(QStringLiteral("INSERT INTO tbQuotas_Socios (socio_id, ult_rend1, ult_rend2, ult_perc_sindicato, total_quotas, total_pago) VALUES (?, ?, 0, ?, 0, 0)"),
                    {socio, rend1, rate});
    }
    void movement(const QString& table, const QVariant& socio, int mes, const QVariant& quota, const QVariant& pago)
    {
        c().execute(QStringLiteral("INSERT INTO %1 (socio_id, ano, mes, tipo, ref, rend1, rend2, quota, pago) VALUES (?, 2003, ?, 1, 'Sindicato', 0, 0, ?, ?)").arg(table),
                    {socio, mes, quota, pago});
    }

private slots:
    void aMonthOnTheOriginalShape()
    {
        originalShape();
        const QVariant null = kNullNumber;
        c().execute(QStringLiteral("INSERT INTO tbEmpresas (code, nome, percent_sindicato) VALUES ('TAP', 'TAP', 0.015)"));
        c().execute(QStringLiteral("INSERT INTO tbfuvs (code, descrit, rend1) VALUES ('A1', 'A1', 800)"));
        member(1, "José Silva", 1, "31/03/2003");
        member(2, "João Sousa");  // no account yet
        member(3, "Fátima Reis", 1, "20010331");
        member(4, "Fernando Luz");
        member(5, "Lúcia Alves");
        member(6, "Luís Costa");
        member(7, "álvaro Mendes");
        member(8, "Álvaro Mendes");
        member(9, QVariant(QMetaType::fromType<QString>()));
        account(1, 1000);
        // A number kept as text in the comma notation: PostgreSQL's NUMERIC
        // cannot hold it, so there the same amount is a number.
        account(3, lite() ? QVariant(QStringLiteral("1000,50")) : QVariant(1000.50));
        account(4, 1000, std::numeric_limits<double>::infinity());
        for (int socio = 5; socio <= 9; ++socio)
            account(socio, 1000);
        // Totals and a due in the comma notation are added to and summed as
        // the numbers they read as.
        const auto comma = [&](const char* text) { return lite() ? QVariant(QString::fromLatin1(text)) : QVariant(QString::fromLatin1(text).replace(u',', u'.').toDouble()); };
        c().execute(QStringLiteral("UPDATE tbQuotas_Socios SET total_quotas = ?, total_pago = ? WHERE socio_id = 1"),
                    {comma("0,50"), comma("1,25")});
        // Lúcia's January due is recorded with a payment but no amount.
        movement(QStringLiteral("tbQuotas_Movimentos"), 5, 1, null, 5.0);
        movement(QStringLiteral("tbQuotas_Movimentos"), 5, 0, comma("20,50"), 0.0);
        movement(QStringLiteral("tbQuotas_Movimentos"), 4, 0, 10.0, 0.0);
        movement(QStringLiteral("tbQuotas_Movimentos"), QVariant(QMetaType::fromType<int>()), 0, 3.0, 0.0);

        // Two runs at once: the counter's first row and João's account are
        // made once, each due once.
        const QStringList gerar = {"gerar", "--ano", "2003", "--mes", "1"};
        QProcess* first = startQuotas(this, registry, gerar);
        QProcess* second = startQuotas(this, registry, gerar);
        const CliRun a = finishQuotas(first), b = finishQuotas(second);
        QVERIFY2(QList<int>({0, 3}).contains(a.status) && QList<int>({0, 3}).contains(b.status), qPrintable(a.out + a.err + b.out + b.err));
        QVERIFY2(a.out.contains("1003 (seguro_data_rescisao: data ilegível (20010331))")
                     && a.out.contains("1004 (ult_perc_sindicato: valor não finito"),
                 qPrintable(a.out));
        QCOMPARE(rows("SELECT socio_id, tipo, quota_no, quota, pago FROM tbQuotas_Movimentos WHERE mes = 1 AND quota_no IS NOT NULL ORDER BY quota_no")
                     + rows("SELECT quotas FROM tbcontadores")
                     + rows("SELECT socio_id, ult_rend1, total_quotas FROM tbQuotas_Socios WHERE socio_id IN (1, 2) ORDER BY 1"),
                 QStringList({"1|1|1|15|0", "1|2|2|15|0", "2|1|3|12|0", "3|1|4|15.01|0", "6|1|5|15|0", "7|1|6|15|0",
                              "8|1|7|15|0", "9|1|8|15|0", "8", "1|1000|30.5", "2|800|12"}));

        // Posted; left alone beside a Null amount; too large, infinite,
        // unknown, or against a payment that is not a number: listed.
        c().execute(QStringLiteral("UPDATE tbQuotas_Movimentos SET pago = 'NaN' WHERE socio_id = 9"));
        const QString list = writeFile("lista.csv", "no_tap;quota\n1001;15,00\n1005;1,00\n1006;1e308\n1007;2e23\n1008;6299999999999999999999.51\n9999;5\n1009;15,00\n");
        const CliRun imported = quotas({"importar", "--ano", "2003", "--mes", "1", "--tipo", "1", list});
        QVERIFY2(imported.status != 1, qPrintable(imported.err));
        QCOMPARE(rows("SELECT socio_id, quota, pago FROM tbQuotas_Movimentos WHERE mes = 1 AND socio_id IN (1, 5) AND tipo = 1 ORDER BY socio_id")
                     + rows("SELECT total_quotas, total_pago FROM tbQuotas_Socios WHERE socio_id = 1")
                     + rows("SELECT Field0, Field1 FROM extras ORDER BY extra_id"),
                 QStringList({"1|15|15", "5|-|5", "30.5|16.25", "1006|1e308", "1007|2e23", "1008|6299999999999999999999.51", "9999|5", "1009|15,00"}));
        c().execute(QStringLiteral("UPDATE tbQuotas_Movimentos SET pago = 0 WHERE socio_id = 9"));

        // The maintenance stops at a value that is not a number, naming it;
        // once it is mended, the movement without a member is left out and
        // told, every time alike.
        movement(QStringLiteral("tbQuotas_Movimentos_Inactivos"), 4, 1, null, 0.0);
        c().execute(QStringLiteral("INSERT INTO tbQuotas_Movimentos_Inactivos (socio_id, ano, mes, tipo, rend1, rend2, quota, pago) VALUES (4, 2003, 2, 1, 0, 0, %1, 0)").arg(lite() ? "'abc'" : "'NaN'"));
        const CliRun stopped = quotas({"manutencao"});
        QCOMPARE(stopped.status, 1);
        QVERIFY2(stopped.err.contains(QStringLiteral("na tabela tbQuotas_Movimentos_Inactivos, o movimento com quota_id %1 tem na coluna quota um valor %2")
                                          .arg(c().scalar("SELECT MAX(quota_id) FROM tbQuotas_Movimentos_Inactivos").toString(),
                                               lite() ? "ilegível (abc)" : "não finito")),
                 qPrintable(stopped.err));
        c().execute(QStringLiteral("UPDATE tbQuotas_Movimentos_Inactivos SET quota = 2 WHERE mes = 2"));
        const QString totals = QStringLiteral("SELECT socio_id, total_quotas, total_pago FROM tbQuotas_Socios ORDER BY socio_id");
        QStringList after;
        for (int run = 0; run < 2; ++run) {
            const CliRun done = quotas({"manutencao"});
            QCOMPARE(done.status, 3);
            QVERIFY2(done.out.contains("Movimentos sem associado (fora dos acumulados): 1"), qPrintable(done.out));
            after << (rows(totals) + rows("SELECT COUNT(*) FROM tbQuotas_Socios_Inactivos")).join(u' ');
        }
        QCOMPARE(after, QStringList(2, "1|30|15 2|12|0 3|15.01|0 4|10|0 5|20.5|5 6|15|0 7|15|0 8|15|0 9|15|0 1"));

        // The data environment's commands; the debts in Portuguese order, a member without a name first.
        db->login();
        Recordset& months = Data().Meses.execute();
        QCOMPARE(QStringLiteral("%1|%2|%3").arg(months.recordCount()).arg(months.value(QStringLiteral("completo")).toString()).arg(Data().Command2.execute().recordCount()), QStringLiteral("12|01 - Janeiro|2"));
        QStringList names;
        for (Recordset& debts = Data().Dividas.execute(); !debts.eof(); debts.moveNext())
            names << debts.value(QStringLiteral("nome")).toString();
        QCOMPARE(names, QStringList({"", "álvaro Mendes", "Álvaro Mendes", "Fátima Reis", "Fernando Luz", "João Sousa",
                                     "José Silva", "Lúcia Alves", "Luís Costa"}));
        QCOMPARE(quotas({"listagem", "--pdf", db->scratch("listagem.pdf")}).status, 0);
        QCOMPARE(quotas({"cartas", "--pdf", db->scratch("cartas.pdf")}).status, 0);
    }

    // init-db on a database it did not make: the indexes the rows allow,
    // the repeated rows listed, no row changed.
    void initDbListsWhatBlocksAUniqueIndex()
    {
        originalShape();
        member(1, "Ana");
        account(1, 1000);
        account(1, 1000);
        movement(QStringLiteral("tbQuotas_Movimentos"), 1, 1, 15.0, 0.0);
        movement(QStringLiteral("tbQuotas_Movimentos"), 1, 1, 15.0, 0.0);
        // A deleted movement's key is not given out again (SQLite's keys
        // without AUTOINCREMENT follow the highest one by themselves).
        movement(QStringLiteral("tbQuotas_Movimentos"), 1, 2, 15.0, 0.0);
        const qlonglong deleted = c().scalar("SELECT MAX(quota_id) FROM tbQuotas_Movimentos").toLongLong();
        c().execute(QStringLiteral("DELETE FROM tbQuotas_Movimentos WHERE quota_id = ?"), {deleted});
        const QString everything = QStringLiteral("SELECT (SELECT COUNT(*) FROM tbQuotas_Socios), COUNT(*) FROM tbQuotas_Movimentos");
        const QStringList before = rows(everything);
        const CliRun run = quotas({"init-db"});
        QCOMPARE(run.status, 0);
        const QStringList keys = rows("SELECT squota_id FROM tbQuotas_Socios ORDER BY 1") + rows("SELECT quota_id FROM tbQuotas_Movimentos ORDER BY 1");
        QVERIFY2(run.out.contains(QStringLiteral("O índice único ux_tbquotas_socios_socio (uma conta por associado) não foi criado: em tbQuotas_Socios há registos repetidos.\n  associado 1 (Nº Empresa 1001): registos %1, %2\n").arg(keys[0], keys[1]))
                     && run.out.contains(QStringLiteral("associado 1 (Nº Empresa 1001), 2003/01, tipo 1: registos %1, %2\n").arg(keys[2], keys[3]))
                     && run.out.contains("Os processamentos funcionam sem estes índices únicos"),
                 qPrintable(run.out));
        QCOMPARE(rows(everything), before);
        movement(QStringLiteral("tbQuotas_Movimentos"), 1, 3, 15.0, 0.0);
        QCOMPARE(c().scalar("SELECT MAX(quota_id) FROM tbQuotas_Movimentos").toLongLong(), deleted + (lite() ? 0 : 1));
        // The inactive accounts had no repeats: their unique index is there.
        c().execute(QStringLiteral("INSERT INTO tbQuotas_Socios_Inactivos (socio_id) VALUES (1)"));
        QVERIFY_THROWS_EXCEPTION(
            QuotasError, c().execute(QStringLiteral("INSERT INTO tbQuotas_Socios_Inactivos (socio_id) VALUES (1)")));
    }

    // init-db says which indexes it added: on tables made by hand without
    // any, the lookups by staff number and by member key too; where the
    // member key is already the table's key, not that one; the second time,
    // none. Its unique indexes then refuse a second account or due.
    void initDbAddsTheLookupsTheRunsUse_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<QString>("added");
        QTest::newRow("made by hand, no key, no index") << 0 << "ix_tbsocios_no_tap, ix_tbsocios_socio, ux_tbquotas_socios_socio, ux_tbquotas_socios_inactivos_socio, ux_tbquotas_movimentos_due, ix_tbquotas_movimentos_inactivos_socio, ix_tbquotas_movimentos_historico_socio";
        QTest::newRow("the host's members keyed by socio_id") << 1 << "ix_tbsocios_no_tap, ux_tbquotas_socios_socio, ux_tbquotas_socios_inactivos_socio, ux_tbquotas_movimentos_due, ix_tbquotas_movimentos_inactivos_socio, ix_tbquotas_movimentos_historico_socio";
    }
    void initDbAddsTheLookupsTheRunsUse()
    {
        QFETCH(int, shape);
        QFETCH(QString, added);
        if (shape == 0) {
            db = std::make_unique<TestDatabase>(engineUnderTest(), TestDatabase::Shape::Bare);
            registry = db->useAsSettings();
        } else {
            originalShape();
        }
        const CliRun first = quotas({"init-db"});
        QCOMPARE(first.status, 0);
        QVERIFY2(first.out.contains(QStringLiteral("\nÍndices acrescentados agora: %1.\n").arg(added)), qPrintable(first.out));
        QCOMPARE(c().indexedColumns(QStringLiteral("tbSocios")).contains(QStringLiteral("no_tap")), true);
        QCOMPARE(c().indexedColumns(QStringLiteral("tbSocios")).count(QStringLiteral("socio_id")), 1);
        const CliRun second = quotas({"init-db"});
        QVERIFY2(second.out.contains("\nNenhum índice acrescentado: já existiam todos.\n"), qPrintable(second.out));
        // One account per member, one due of a type per member and month.
        for (const char* twice : {"INSERT INTO tbQuotas_Socios (socio_id) VALUES (1)", "INSERT INTO tbQuotas_Movimentos (socio_id, ano, mes, tipo, quota) VALUES (1, 2003, 1, 1, 1)"}) {
            c().execute(QString::fromLatin1(twice));
            QVERIFY_THROWS_EXCEPTION(DbError, c().execute(QString::fromLatin1(twice)));
        }
    }

    void demoMembersAreTheSameEverywhere()
    {
        const QString select = QStringLiteral(
            "SELECT COUNT(*), SUM(seguro), COUNT(seguro_data_rescisao), SUM(CASE WHEN fuv = 'Z9' THEN 1 ELSE 0 END), SUM(CASE WHEN empresa = 'XPT' THEN 1 ELSE 0 END), MIN(nome), MAX(morada1) FROM tbSocios");
        QStringList runs;
        for (int attempt = 0; attempt < 2; ++attempt) {
            TestDatabase fresh;
            QCOMPARE(addDemoMembers(fresh.connection(), 300), 300);
            runs << rowsText(fresh.connection(), select);
        }
        QCOMPARE(runs[1], runs[0]);
        // Some insured, some with an end date, some unknown categories and employers.
        const QStringList row = runs[0].split(u'|');
        QVERIFY2(row[1].toInt() > 60 && row[2].toInt() > 5 && row[3].toInt() > 0 && row[4].toInt() > 0, qPrintable(runs[0]));
    }
};

QTEST_MAIN(SchemaTest)
#include "tst_schema.moc"
