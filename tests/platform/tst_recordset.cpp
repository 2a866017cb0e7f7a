// The result set on both engines: reading, Null, names, chunks, the indexed
// search, optimistic conflicts, running totals, saving a row moved off, and
// the statements that go straight to the SQLite file.

#include "platform/chunked_rows.h"
#include "platform/errors.h"
#include "platform/recordset.h"
#include "platform/sqlite_statement.h"
#include "platform/transaction.h"
#include "support/test_database.h"

#include <QDate>
#include <QSqlQuery>
#include <QTest>

using namespace quotas;
using quotas::test::TestDatabase;

// init empties the database before every test, so each test starts with no rows.
class RecordsetTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> db;
    Connection& c() { return db->connection(); }

    // Every movement is dated 15 January 2003; readsRowsWithNullAndCaseInsensitiveNames checks
    // that this date reads back.
    void addMovement(int socio, int ano, int mes, int tipo, const QVariant& quota, const QVariant& pago)
    {
        c().execute(QStringLiteral("INSERT INTO tbQuotas_Movimentos (socio_id, ano, mes, tipo, ref, quota, pago, data) VALUES (?, ?, ?, ?, 'Sindicato', ?, ?, ?)"),
                    {socio, ano, mes, tipo, quota, pago, QDate(2003, 1, 15)});
    }

private slots:
    void initTestCase() { db = std::make_unique<TestDatabase>(); }
    void cleanupTestCase() { db.reset(); }
    void init() { db->clear(); }

    void readsRowsWithNullAndCaseInsensitiveNames()
    {
        // Member 1's no_tap is an empty string and member 2's is NULL. Only member 1 gets a
        // movement, so the join yields one row.
        c().execute(QStringLiteral("INSERT INTO tbSocios (socio_id, no_tap, nome) VALUES (1, '', 'Ana'), (2, NULL, 'Rui')"));
        addMovement(1, 2003, 1, 1, 0.0, QVariant(QMetaType::fromType<double>()));
        Recordset rs;
        // Two columns of one name: the first one is the field.
        rs.open(QStringLiteral("SELECT tbSocios.no_tap, tbQuotas_Movimentos.*, tbSocios.nome AS pago FROM tbQuotas_Movimentos LEFT OUTER JOIN tbSocios ON tbQuotas_Movimentos.socio_id = tbSocios.socio_id"),
                c(), Cursor::Keyset, Lock::Optimistic);
        // The query returns two columns named "pago": the movement's pago (NULL) and nome AS pago
        // ('Ana'). Since "pago" reads as null, the first column of that name is the one found.
        QCOMPARE(rs.recordCount(), 1);
        // An empty string is not Null, and names match whatever their letter case.
        QVERIFY(!rs.isNull(QStringLiteral("NO_TAP")));
        QCOMPARE(rs.value(QStringLiteral("No_Tap")).toString(), QString());
        QVERIFY(!rs.isNull(QStringLiteral("quota")));
        QCOMPARE(rs.value(QStringLiteral("QUOTA")).toDouble(), 0.0);
        QVERIFY(rs.isNull(QStringLiteral("pago")));
        QCOMPARE(rs.value(QStringLiteral("data")).toDate(), QDate(2003, 1, 15));
        // Reading a name the result does not have throws instead of returning an empty value.
        QVERIFY_THROWS_EXCEPTION(DbError, rs.value(QStringLiteral("nothing")));
        rs.moveNext();
        QVERIFY(rs.eof());
        // Past the last row, reading even by index throws.
        QVERIFY_THROWS_EXCEPTION(DbError, rs.value(0));
    }

    // A chunk that ends the table exactly, a last short one, a condition
    // of the caller's and a key named otherwise in the result: each row is
    // read once, in key order.
    void chunkedRowsReadEveryRowOnceInKeyOrder_data()
    {
        QTest::addColumn<int>("members");
        QTest::addColumn<int>("chunk");
        QTest::addColumn<QVariant>("upTo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("exact chunks") << 6 << 3 << QVariant() << "1 2 3 4 5 6";
        QTest::newRow("last chunk short") << 7 << 3 << QVariant() << "1 2 3 4 5 6 7";
        QTest::newRow("one chunk") << 2 << 3 << QVariant() << "1 2";
        QTest::newRow("none") << 0 << 3 << QVariant() << "";
        // Keys are stored as member × 10. An upper bound of 50 therefore stops at member 5, in the
        // middle of the second chunk of three (40, 50, 60).
        QTest::newRow("up to a key in a later chunk") << 7 << 3 << QVariant(50) << "1 2 3 4 5";
        QTest::newRow("up to the last key of a chunk") << 7 << 3 << QVariant(60) << "1 2 3 4 5 6";
        // The bound 5 lies below the smallest key, 10, so nothing is read.
        QTest::newRow("up to before the first") << 7 << 3 << QVariant(5) << "";
    }

    void chunkedRowsReadEveryRowOnceInKeyOrder()
    {
        QFETCH(int, members);
        QFETCH(int, chunk);
        QFETCH(QVariant, upTo);
        QFETCH(QString, expected);
        // Stored out of key order, with a row the caller's condition leaves out.
        for (int i = members; i >= 1; --i)
            c().execute(QStringLiteral("INSERT INTO tbSocios (socio_id, nome) VALUES (?, 'x')"), {i * 10});
        // Key 999 has nome 'y', which the caller's condition "nome = ?" with 'x' leaves out. If it
        // ever appeared in the result, the expected text would break.
        c().execute(QStringLiteral("INSERT INTO tbSocios (socio_id, nome) VALUES (999, 'y')"));
        // The SQL is passed with its "%1" left unfilled. The key is named socio_id in the table
        // and "no" in the result, and both names are passed. The caller's parameter is 'x', then
        // come the bound and the chunk size.
        ChunkedRows rows(c(),
                         QStringLiteral("SELECT nome, socio_id AS no FROM tbSocios WHERE nome = ?%1 ORDER BY socio_id"),
                         QStringLiteral("socio_id"), QStringLiteral("no"), {QStringLiteral("x")}, upTo, chunk);
        QStringList read;
        for (; !rows.eof(); rows.moveNext())
            read << QString::number(rows.value(rows.fieldIndex(QStringLiteral("no"))).toInt() / 10);
        QCOMPARE(read.join(u' '), expected);
    }

    void findGivesTheFirstMatchAtOrAfterTheCurrentRow_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("found");
        QTest::newRow("first of two") << 0 << "7" << 0;
        // The rows hold "7", "3", "7", "x'y", "3", "07", at positions 0 to 5. Starting at row 1
        // skips the "7" at 0 and finds the one at 2.
        QTest::newRow("from the row after it") << 1 << "7" << 2;
        QTest::newRow("past the last") << 3 << "7" << -1;
        QTest::newRow("a quote is just a character") << 0 << "x'y" << 3;
        QTest::newRow("no injection") << 0 << "x' OR '1'='1" << -1;
        // "07" only matches itself at row 5, never the "7" rows, so the match is on the text and
        // not on its number.
        QTest::newRow("text is exact") << 0 << "07" << 5;
        // Row 1 held "3" when the index was built. After being edited to "new", it must be found
        // there, so find has to see the edit even though the index was built before it.
        QTest::newRow("edited into the key") << 0 << "new" << 1;
    }
    void findGivesTheFirstMatchAtOrAfterTheCurrentRow()
    {
        QFETCH(int, from);
        QFETCH(QString, key);
        QFETCH(int, found);
        Recordset rs;
        // The recordset lives in memory with the single column no_tap, and no database is
        // involved.
        rs.openInMemory({QStringLiteral("no_tap")});
        for (const char* k : {"7", "3", "7", "x'y", "3", "07"}) {
            rs.addNew();
            rs.setValue(0, QString::fromLatin1(k));
            rs.update();
        }
        rs.moveFirst();
        rs.find(QStringLiteral("no_tap"), QStringLiteral("3"));  // builds the index before the edit
        rs.setValue(0, QStringLiteral("new"));
        rs.update();
        rs.moveFirst();
        for (int i = 0; i < from; ++i)
            rs.moveNext();
        // A miss returns false, leaves position at -1 and sets eof.
        QCOMPARE(rs.find(QStringLiteral("no_tap"), key), found >= 0);
        QCOMPARE(rs.position(), found);
        QCOMPARE(rs.eof(), found < 0);
    }

    void findComparesNumbersByValueAndNeverMatchesNull()
    {
        // Member 9's total_quotas is NULL; members 5 and 12 have 10.5.
        for (int id : {5, 9, 12})
            c().execute(QStringLiteral("INSERT INTO tbQuotas_Socios (socio_id, total_quotas) VALUES (?, ?)"),
                        {id, id == 9 ? QVariant(QMetaType::fromType<double>()) : QVariant(10.5)});
        Recordset rs;
        rs.open(QStringLiteral("SELECT * FROM tbQuotas_Socios ORDER BY socio_id"), c(), Cursor::Static, Lock::Optimistic);
        const auto position = [&](const char* column, const QVariant& v) {
            rs.moveFirst();
            rs.find(QString::fromLatin1(column), v);
            return rs.position();
        };
        // The double 9.0 matches the integer key 9, and the text "12" matches 12 at position 2. A
        // Null searched for never matches, not even member 9's NULL, and 10.5 is first found at
        // position 0.
        QCOMPARE(position("socio_id", 9.0), 1);
        QCOMPARE(position("socio_id", QStringLiteral("12")), 2);
        QCOMPARE(position("total_quotas", QVariant(QMetaType::fromType<double>())), -1);
        QCOMPARE(position("total_quotas", 10.5), 0);
    }

    // A new row takes the key and the defaults the database gives it.
    void addNewTakesTheKeyTheDatabaseGives()
    {
        Recordset rs;
        // No row has socio_id 42 yet, so the recordset opens empty and addNew starts the only row.
        rs.open(QStringLiteral("SELECT * FROM tbQuotas_Socios WHERE socio_id = 42"), c(), Cursor::Keyset, Lock::Optimistic);
        rs.addNew();
        rs.setValue(QStringLiteral("socio_id"), 42);
        rs.update();
        QCOMPARE(rs.value(QStringLiteral("squota_id")).toLongLong(), c().scalar(QStringLiteral("SELECT squota_id FROM tbQuotas_Socios")).toLongLong());
        // total_pago was never set, yet it reads 0.0 once update() has run.
        QCOMPARE(rs.value(QStringLiteral("total_pago")).toDouble(), 0.0);
    }

    void aConcurrentChangeIsRefusedNotOverwritten()
    {
        // The movement starts with quota 10.
        addMovement(1, 2003, 1, 1, 10.0, 0.0);
        Recordset mine;
        mine.open(QStringLiteral("SELECT * FROM tbQuotas_Movimentos"), c(), Cursor::Dynamic, Lock::Optimistic);
        auto other = db->openAnother();
        // The other connection changes quota from 10 to 12.5 after `mine` has read it.
        other->execute(QStringLiteral("UPDATE tbQuotas_Movimentos SET quota = 12.5"));
        mine.setValue(QStringLiteral("quota"), 9.0);
        QVERIFY_THROWS_EXCEPTION(ConcurrencyError, mine.update());
        // The refused update leaves the other user's 12.5 in place.
        QCOMPARE(c().scalar(QStringLiteral("SELECT quota FROM tbQuotas_Movimentos")).toDouble(), 12.5);
        // A column the other user did not touch still saves.
        mine.cancelUpdate();
        mine.setValue(QStringLiteral("doc_no"), QStringLiteral("R-1"));
        mine.update();
        QCOMPARE(c().scalar(QStringLiteral("SELECT doc_no FROM tbQuotas_Movimentos")).toString(), QStringLiteral("R-1"));
        // A deleted row is a conflict too.
        other->execute(QStringLiteral("DELETE FROM tbQuotas_Movimentos"));
        mine.setValue(QStringLiteral("doc_no"), QStringLiteral("R-2"));
        QVERIFY_THROWS_EXCEPTION(ConcurrencyError, mine.update());
    }

    void runningTotalsKeepAConcurrentPayment()
    {
        // Member 1's total starts at 100.10; member 2's is NULL.
        c().execute(QStringLiteral("INSERT INTO tbQuotas_Socios (socio_id, total_pago) VALUES (1, 100.10)"));
        c().execute(QStringLiteral("INSERT INTO tbQuotas_Socios (socio_id, total_pago) VALUES (2, NULL)"));
        Recordset mine;
        mine.open(QStringLiteral("SELECT * FROM tbQuotas_Socios ORDER BY socio_id"), c(), Cursor::Dynamic, Lock::Optimistic);
        auto other = db->openAnother();
        // The other connection adds 5, making 105.10, which `mine` has not read.
        other->execute(QStringLiteral("UPDATE tbQuotas_Socios SET total_pago = total_pago + 5 WHERE socio_id = 1"));
        mine.addTo(QStringLiteral("total_pago"), 0.2);
        mine.update();
        // 105.10 + 0.2 gives 105.30, so the other user's 5 is kept. Writing `mine`'s stale 100.10
        // + 0.2 would have given 100.30.
        QCOMPARE(mine.value(QStringLiteral("total_pago")).toDouble(), 105.30);
        QCOMPARE(c().scalar(QStringLiteral("SELECT total_pago FROM tbQuotas_Socios WHERE socio_id = 1")).toDouble(), 105.30);
        mine.moveNext();
        mine.addTo(QStringLiteral("total_pago"), 4.005);  // cents, ties to even: 4.00
        mine.update();
        // The NULL total counts as 0, so adding 4.005 stores 4.0.
        QCOMPARE(c().scalar(QStringLiteral("SELECT total_pago FROM tbQuotas_Socios WHERE socio_id = 2")).toDouble(), 4.0);
    }

    void movingOffAChangedRowSavesIt()
    {
        addMovement(1, 2003, 1, 1, 1.0, 0.0);
        addMovement(1, 2003, 2, 1, 2.0, 0.0);
        Recordset rs;
        rs.open(QStringLiteral("SELECT * FROM tbQuotas_Movimentos ORDER BY mes"), c(), Cursor::Keyset, Lock::Optimistic);
        int moves = 0;
        // willMove must run once for the single moveNext.
        rs.willMove = [&] { ++moves; };
        rs.setValue(QStringLiteral("pago"), 1.0);
        rs.moveNext();
        QCOMPARE(moves, 1);
        // pago 1.0 was saved by moving off the row, with no update() called.
        QCOMPARE(c().scalar(QStringLiteral("SELECT pago FROM tbQuotas_Movimentos WHERE mes = 1")).toDouble(), 1.0);
    }

    // An inner transaction that is not committed goes back to its savepoint.
    void aRolledBackTransactionLeavesNothing()
    {
        {
            // The outer transaction commits 1.
            Transaction tx(c());
            c().execute(QStringLiteral("INSERT INTO tbcontadores (quotas) VALUES (1)"));
            {
                // The inner transaction is never committed, so its insert of 2 goes back to the
                // inner savepoint while the outer work stays.
                Transaction inner(c());
                c().execute(QStringLiteral("INSERT INTO tbcontadores (quotas) VALUES (2)"));
            }
            tx.commit();
        }
        {
            // The second transaction is never committed, so its 3 is gone when it closes.
            Transaction tx(c());
            c().execute(QStringLiteral("INSERT INTO tbcontadores (quotas) VALUES (3)"));
        }
        // Only 1 remains. Adding transactionDepth makes the check fail as well if any transaction
        // were left open, since the depth would then be above 0.
        QCOMPARE(c().scalar(QStringLiteral("SELECT SUM(quotas) FROM tbcontadores")).toInt() + c().transactionDepth(), 1);
    }

    // What a run writes straight to the SQLite file stores, reads and
    // compares exactly as what goes through Qt's driver: a value read one way
    // is checked with "IS ?" the other way.
    void directStatementsAgreeWithTheDriver_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("null") << QVariant(QMetaType::fromType<double>());
        QTest::newRow("int") << QVariant(7);
        QTest::newRow("bool") << QVariant(true);
        // 2^40 does not fit in 32 bits.
        QTest::newRow("qint64") << QVariant(qint64(1) << 40);
        // 4000000000 is beyond the range of a signed 32-bit integer.
        QTest::newRow("uint") << QVariant(4000000000u);
        QTest::newRow("double") << QVariant(14.5);
        QTest::newRow("zero") << QVariant(0.0);
        QTest::newRow("accents") << QVariant(QStringLiteral("João Fátima"));
        // A number written with a comma must stay text.
        QTest::newRow("comma text") << QVariant(QStringLiteral("1000,50"));
        QTest::newRow("bytes") << QVariant(QByteArray("a\0b", 3));
        QTest::newRow("date") << QVariant(QDate(2001, 3, 31));
        QTest::newRow("date and time") << QVariant(QDateTime(QDate(2001, 3, 31), QTime(10, 5, 1, 20)));
    }
    void directStatementsAgreeWithTheDriver()
    {
        QFETCH(QVariant, value);
        if (c().engine() != Engine::SQLite) {
            QVERIFY(!c().direct(QStringLiteral("SELECT 1")));  // a server has no such path
            return;
        }
        // A column without a type keeps each value as it was bound.
        c().execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS bound (k INTEGER, v)"));
        c().execute(QStringLiteral("DELETE FROM bound"));
        // Row 1 is written through Qt's driver with run(), and row 2 with execute(), which must
        // report one row changed. The query is finished before the next statement runs.
        QSqlQuery& viaDriver = c().run(QStringLiteral("INSERT INTO bound (k, v) VALUES (1, ?)"), {value});
        viaDriver.finish();
        QCOMPARE(c().execute(QStringLiteral("INSERT INTO bound (k, v) VALUES (2, ?)"), {value}), 1);

        // Both rows hold the same: stored alike, read alike either way.
        const QString read = QStringLiteral("SELECT v, typeof(v) FROM bound WHERE k = ?");
        // For each key this collects the driver's value and typeof, then the direct statement's
        // value and typeof: eight entries in all.
        QVariantList viaEach;
        for (const int k : {1, 2}) {
            QSqlQuery& q = c().run(read, {k});
            QVERIFY(q.next());
            viaEach << q.value(0) << q.value(1);
            q.finish();
            SqliteStatement& direct = *c().direct(read);
            QVERIFY(direct.exec({k}));
            viaEach << direct.value(0) << direct.value(1);
            direct.finish();
        }
        // Each (value, typeof) pair from index 2 on is compared with the first pair, the value's
        // metatype included.
        for (int i = 2; i < viaEach.size(); i += 2) {
            QCOMPARE(viaEach[i + 1], viaEach[1]);
            QCOMPARE(viaEach[i], viaEach[0]);
            QCOMPARE(viaEach[i].metaType(), viaEach[0].metaType());
        }
        // Each way finds both rows with the value read.
        const QString same = QStringLiteral("SELECT COUNT(*) FROM bound WHERE v IS ?");
        // The value read through the driver must find both rows, both through scalar() and through
        // run().
        QCOMPARE(c().scalar(same, {viaEach[0]}).toInt(), 2);
        QSqlQuery& count = c().run(same, {viaEach[0]});
        QVERIFY(count.next());
        QCOMPARE(count.value(0).toInt(), 2);
        count.finish();
    }

    // A direct statement that fails says so in our words, and can run again.
    void aFailedDirectStatementThrowsAndRunsAgain()
    {
        if (c().engine() != Engine::SQLite)
            return;  // only SQLite has the path: the test above checks a server has none
        // Because k is the INTEGER PRIMARY KEY, inserting 1 a second time fails.
        c().execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS once (k INTEGER PRIMARY KEY)"));
        c().execute(QStringLiteral("DELETE FROM once"));
        const QString insert = QStringLiteral("INSERT INTO once (k) VALUES (?)");
        QCOMPARE(c().execute(insert, {1}), 1);
        // The failure must be a DbError whose message begins with the Portuguese text, not the
        // engine's words.
        const QString refused = test::failureOf<DbError>([&] { c().execute(insert, {1}); });  // a repeated key
        QVERIFY2(refused.startsWith(QStringLiteral("Erro na base de dados ao executar a instrução")), qPrintable(refused));
        // After the failure, the same statement runs again with 2.
        QCOMPARE(c().execute(insert, {2}), 1);
        // Two statements in one text would run only the first: refused.
        QVERIFY_THROWS_EXCEPTION(DbError, c().execute(insert + QStringLiteral("; DELETE FROM once"), {3}));
        // Only 1 and 2 remain, so neither the 3 nor the DELETE of the refused text ran.
        QCOMPARE(c().scalar(QStringLiteral("SELECT COUNT(*) FROM once")).toInt(), 2);
    }
};

// A test main without a GUI, since no widget is shown.
QTEST_GUILESS_MAIN(RecordsetTest)
#include "tst_recordset.moc"
