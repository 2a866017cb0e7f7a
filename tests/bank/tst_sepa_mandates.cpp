// The direct debits' creditor and mandates: the SEPA values checked as a
// clerk types them, the creditor stored through the command line, a file of
// mandates imported (its bad lines told, the good ones kept) and exported for
// a spreadsheet, on both engines and on tables made by hand, and the window
// driven headless.

#include "bank/frm_mandatos.h"
#include "bank/sepa_creditor.h"
#include "bank/sepa_validation.h"
#include "schema/schema.h"
#include "support/database_fixture.h"
#include "support/scripted_boxes.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace quotas;
using namespace quotas::test;
using namespace Qt::StringLiterals;

namespace {

// Exercises the bank side of the union's quota collection: the SEPA value checks (IBAN, BIC,
// creditor identifier, mandate reference), the creditor stored by the command line, the import and
// export of a mandates file, an import whose write fails, and the mandates and creditor windows
// driven by simulated keys and clicks. Each test seeds the same books through books() on the
// fixture's connection c(), then compares what rows() and everything() read back. ScriptedBoxes
// captures each message box and supplies the answers the windows ask for. kPt is a Portuguese IBAN
// that the first data row shows is valid, so it is reused wherever a good IBAN is needed.
const QString kPt = u"PT50000201231234567890154"_s;

// Dispatches on the data column's kind. Any kind other than iban, bic or credor, including
// "referencia", falls through to the mandate reference check.
SepaValue checked(const QString& kind, const QString& typed)
{
    if (kind == "iban"_L1)
        return checkIban(typed);
    if (kind == "bic"_L1)
        return checkBic(typed);
    if (kind == "credor"_L1)
        return checkCreditorId(typed);
    return checkMandateReference(typed);
}

// Finds the button by object name, so renaming a widget's objectName in the window breaks these
// tests.
void click(QWidget* window, const char* name)
{
    QTest::mouseClick(window->findChild<QPushButton*>(QLatin1String(name)), Qt::LeftButton);
}

// Clears first so that the typed text replaces what an earlier step left. keyClicks sends real
// keystrokes, so the field reacts as it would to a clerk.
void type(QWidget* window, const char* name, const QString& text)
{
    auto* f = window->findChild<QLineEdit*>(QLatin1String(name));
    f->clear();
    QTest::keyClicks(f, text);
}

}  // namespace

// DatabaseFixture supplies c(), rows(), everything(), quotas() for command-line runs, writeFile()
// and failWrites(). Each test begins with books(), so it does not depend on what an earlier test
// stored.
class SepaMandatesTest : public QObject, DatabaseFixture {
    Q_OBJECT

    // Members 20 (its staff number stored with leading zeros), 21, 22, and
    // 5678 twice; mandate M-OLD of member 21 already stored.
    void books(bool bareTables)
    {
        // Chooses between the two table shapes named by the import test's rows, the schema from
        // init-db or tables made by hand, before the schema is created.
        useShape(bareTables);
        createSchema(c());
        // Member 1's staff number is stored as '0020', yet the import matches both "20" and "0020"
        // to it. Members 4 and 5 share '5678' so that the ambiguous-member error can be reached.
        // Member 3 has no name.
        c().execute(u"INSERT INTO tbSocios (socio_id, no_tap, nome) VALUES (1, '0020', 'Ana Sá'), (2, '21', 'Rui Luz'), "
                    "(3, '22', NULL), (4, '5678', 'Um'), (5, '5678', 'Outro')"_s);
        // M-OLD is active and already has its first collection done (primeira_feita 1). That is
        // why an import line for member 21 is refused, and why the export keeps its 2020 date.
        c().execute(u"INSERT INTO tbQuotas_Banco_Mandatos (socio_id, iban, referencia, data_assinatura, primeira_feita, estado) "
                    "VALUES (2, ?, 'M-OLD', '2020-05-01', 1, 'activo')"_s,
                    {kPt});
    }
    QStringList mandates()
    {
        // rows() joins the columns with '|' and shows NULL as '-'. Text order puts M-1, M-2 and
        // M-5 before M-OLD.
        return rows(u"SELECT socio_id, iban, bic, referencia, data_assinatura, primeira_feita, estado, motivo "
                    "FROM tbQuotas_Banco_Mandatos ORDER BY referencia"_s);
    }

private slots:
    void initTestCase() { openBothShapes(); }

    void valuesAreCheckedAsSepaWantsThem_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("value");    // normalised, when valid
        QTest::addColumn<QString>("problem");  // the reason, when not
        // A good row carries an empty problem. The test method uses that empty problem to decide
        // that the value must also match.
        const auto good = [](const char* tag, const char* kind, const QString& typed, const QString& value) {
            QTest::newRow(tag) << QString::fromLatin1(kind) << typed << value << QString();
        };
        const auto bad = [](const char* tag, const char* kind, const QString& typed, const QString& problem) {
            QTest::newRow(tag) << QString::fromLatin1(kind) << typed << QString() << problem;
        };
        good("iban PT, spaces and lower case", "iban", u" pt50 0002 0123 1234 5678 9015 4"_s, kPt);
        good("iban DE", "iban", u"DE89 3704 0044 0532 0130 00"_s, u"DE89370400440532013000"_s);
        good("iban ES", "iban", u"ES91 2100 0418 4502 0005 1332"_s, u"ES9121000418450200051332"_s);
        good("iban NO, the shortest", "iban", u"NO9386011117947"_s, u"NO9386011117947"_s);
        good("iban MT, letters in the account", "iban", u"MT84MALT011000012345MTLCAST001S"_s, u"MT84MALT011000012345MTLCAST001S"_s);
        // Even invalid IBANs are shown in groups of four in the message. Here one changed digit,
        // or two swapped digits at 97, breaks the check digits.
        bad("iban digit changed", "iban", u"PT50000201231234567890155"_s,
            u"o IBAN PT50 0002 0123 1234 5678 9015 5 não é válido: os dígitos de controlo não conferem"_s);
        bad("iban digits swapped", "iban", u"PT50000201231234567890145"_s,
            u"o IBAN PT50 0002 0123 1234 5678 9014 5 não é válido: os dígitos de controlo não conferem"_s);
        bad("iban letter changed", "iban", u"MT84MALT011000012345MTLCAST001T"_s,
            u"o IBAN MT84 MALT 0110 0001 2345 MTLC AST0 01T não é válido: os dígitos de controlo não conferem"_s);
        // The expected length depends on the country: 25 for Portugal and 22 for Germany. A wrong
        // length is reported on its own, with the country named in Portuguese.
        bad("iban of Portugal too short", "iban", u"PT5000020123123456789015"_s,
            u"o IBAN PT50 0002 0123 1234 5678 9015 não é válido: um IBAN de Portugal tem 25 caracteres e este tem 24"_s);
        bad("iban DE of Portugal's length", "iban", u"DE89370400440532013000123"_s,
            u"o IBAN DE89 3704 0044 0532 0130 0012 3 não é válido: um IBAN de Alemanha tem 22 caracteres e este tem 25"_s);
        bad("iban outside SEPA", "iban", u"BR1800360305000010009795493C1"_s,
            u"o IBAN BR18 0036 0305 0000 1000 9795 493C 1 não é válido: BR não é um país da zona SEPA"_s);
        // The grouping is applied to the text as typed, dash included, before the character rule
        // rejects it: "PT50-0002-0123" shows as "PT50 -000 2-01 23".
        bad("iban with a dash", "iban", u"PT50-0002-0123"_s, u"o IBAN PT50 -000 2-01 23 não é válido: só pode ter letras e algarismos"_s);
        // Input of spaces only is trimmed to nothing and reported as missing, not as invalid.
        bad("iban empty", "iban", u"  "_s, u"falta o IBAN"_s);
        good("bic of 8", "bic", u"cgdi ptpl"_s, u"CGDIPTPL"_s);
        good("bic of 11", "bic", u"BCOMPTPL123"_s, u"BCOMPTPL123"_s);
        // The four cases are 7 characters, 9 characters, a digit among the first six letters, and
        // 12 characters. All four give the same message with the BIC as typed.
        for (const QString& b : {u"CGDIPTP"_s, u"CGDIPTPL1"_s, u"CGD1PTPL"_s, u"CGDIPTPLXXXX"_s})
            bad(qPrintable("bic " + b), "bic", b,
                u"o BIC %1 não é válido: tem 8 ou 11 caracteres, 6 letras (banco e país) seguidas de letras ou algarismos"_s.arg(b));
        good("creditor PT", "credor", u"pt73 zzz 123456"_s, u"PT73ZZZ123456"_s);
        // "A01" stands where "ZZZ" stands at 114 and the check digits 73 still pass, so those
        // three characters are left out of the check.
        good("creditor PT, the business code left out of the check", "credor", u"PT73A01123456"_s, u"PT73A01123456"_s);
        good("creditor DE", "credor", u"DE98ZZZ09999999999"_s, u"DE98ZZZ09999999999"_s);
        good("creditor ES, letters in the national id", "credor", u"ES59ZZZX1234567L"_s, u"ES59ZZZX1234567L"_s);
        bad("creditor check digits", "credor", u"PT74ZZZ123456"_s,
            u"o identificador de credor PT74ZZZ123456 não é válido: os dígitos de controlo não conferem"_s);
        bad("creditor ES letter changed", "credor", u"ES59ZZZX1234567M"_s,
            u"o identificador de credor ES59ZZZX1234567M não é válido: os dígitos de controlo não conferem"_s);
        // Portugal has its own fixed form, six digits after the three-character code. Germany and
        // Spain take longer national parts, as 116 and 117 show.
        bad("creditor PT of 5 digits", "credor", u"PT73ZZZ12345"_s,
            u"o identificador de credor PT73ZZZ12345 não é válido: o português tem a forma PTnnZZZnnnnnn: PT, 2 dígitos de "
            "controlo, 3 caracteres do código de actividade e 6 algarismos"_s);
        bad("creditor outside SEPA", "credor", u"US73ZZZ123456"_s,
            u"o identificador de credor US73ZZZ123456 não é válido: US não é um país da zona SEPA"_s);
        // Only the spaces at the ends are dropped. Inner spaces and every listed punctuation mark
        // are kept.
        good("reference, spaces around dropped", "referencia", u" QUOTAS/2024-001 (a.b,c'd+e?f:g) "_s, u"QUOTAS/2024-001 (a.b,c'd+e?f:g)"_s);
        // 35 characters is the longest reference accepted; the row at 129 shows 36 is refused with
        // its count.
        good("reference of 35", "referencia", QString(35, u'x'), QString(35, u'x'));
        bad("reference of 36", "referencia", QString(36, u'x'),
            u"a referência de mandato \"%1\" não é válida: tem 36 caracteres, mais do que 35"_s.arg(QString(36, u'x')));
        bad("reference accented", "referencia", u"JOÃO-1"_s,
            u"a referência de mandato \"JOÃO-1\" não é válida: o carácter \"Ã\" não é aceite nos débitos diretos (só letras "
            "sem acentos, algarismos, espaço e / - ? : ( ) . , ' +)"_s);
        bad("reference underscore", "referencia", u"A_1"_s,
            u"a referência de mandato \"A_1\" não é válida: o carácter \"_\" não é aceite nos débitos diretos (só letras "
            "sem acentos, algarismos, espaço e / - ? : ( ) . , ' +)"_s);
        // A "/" is refused at either end, and two in a row are refused as well (139).
        bad("reference starting with /", "referencia", u"/A1"_s, u"a referência de mandato \"/A1\" não é válida: não pode começar nem acabar por \"/\""_s);
        bad("reference ending with /", "referencia", u"A1/"_s, u"a referência de mandato \"A1/\" não é válida: não pode começar nem acabar por \"/\""_s);
        bad("reference with //", "referencia", u"A//1"_s, u"a referência de mandato \"A//1\" não é válida: não pode ter \"//\""_s);
    }
    void valuesAreCheckedAsSepaWantsThem()
    {
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(QString, value);
        QFETCH(QString, problem);
        const SepaValue v = checked(kind, typed);
        QCOMPARE(v.problem, problem);
        // Invalid rows leave value empty, so value is compared only when no problem is expected.
        if (problem.isEmpty())
            QCOMPARE(v.value, value);
    }

    // The creditor from the command line: a bad value writes nothing and
    // keeps the one stored; a good one replaces it; without options the
    // stored one is shown, or its absence told with 3.
    void theCreditorIsStoredOnlyWhenEveryValueIsGood()
    {
        books(false);
        // Status 3 with nothing stored means that no creditor is recorded yet.
        const CliRun none = quotas({"credor"});
        QCOMPARE(none.status, 3);
        QVERIFY(!readCreditor(c()));
        // Without --bic the BIC is stored as NULL, shown by rows() as '-'.
        QCOMPARE(quotas({"credor", "--nome", "Sindicato", "--iban", kPt, "--identificador", "PT73ZZZ123456"}).status, 0);
        const QStringList stored = rows(u"SELECT nome, iban, bic, identificador FROM tbQuotas_Banco_Credor"_s);
        QCOMPARE(stored, QStringList{u"Sindicato|%1|-|PT73ZZZ123456"_s.arg(kPt)});
        // Both bad values are reported in one message, joined by "; ", so the check does not stop
        // at the first failure. The good BIC is not stored either.
        const CliRun refused = quotas({"credor", "--nome", "Outro", "--iban", "PT50000201231234567890155", "--identificador",
                                       "PT74ZZZ123456", "--bic", "CGDIPTPL"});
        QCOMPARE(refused.status, 2);
        QVERIFY2(refused.err.contains(u"os dígitos de controlo não conferem; o identificador de credor PT74ZZZ123456"_s), qPrintable(refused.err));
        // Giving only --nome is refused too. The check at 170 shows that the stored row is
        // untouched by either refusal.
        QCOMPARE(quotas({"credor", "--nome", "Outro"}).status, 2);
        QCOMPARE(rows(u"SELECT nome, iban, bic, identificador FROM tbQuotas_Banco_Credor"_s), stored);
        // The name's outer spaces are trimmed and its double inner space collapsed. The IBAN is
        // compacted and uppercased, and the BIC uppercased, before storing (177).
        QCOMPARE(quotas({"credor", "--nome", " Sindicato  Novo ", "--iban", "de89 3704 0044 0532 0130 00", "--identificador",
                         "DE98ZZZ09999999999", "--bic", "cgdiptpl"})
                     .status,
                 0);
        const std::optional<SepaCreditor> now = readCreditor(c());
        QVERIFY(now);
        QCOMPARE(QStringList({now->nome, now->iban, now->bic, now->identificador}),
                 (QStringList{u"Sindicato Novo"_s, u"DE89370400440532013000"_s, u"CGDIPTPL"_s, u"DE98ZZZ09999999999"_s}));
        // A good call replaces the single creditor row rather than adding a second one.
        QCOMPARE(rows(u"SELECT COUNT(*) FROM tbQuotas_Banco_Credor"_s), QStringList{u"1"_s});
        // The IBAN is stored compact but printed in groups of four. A missing BIC would be absent
        // from this output only as the code decides, so the BIC is given here.
        QCOMPARE(quotas({"credor"}).out, u"Nome: Sindicato Novo\nIBAN: DE89 3704 0044 0532 0130 00\nBIC: CGDIPTPL\nIdentificador de credor: DE98ZZZ09999999999\n"_s);
    }

    // A file of mandates, with a byte order mark and CRLF: each bad line is
    // told with its line and reasons and the good ones are all kept; then
    // the export's bytes, read back.
    void anImportKeepsTheGoodLinesAndTellsTheBad_data()
    {
        QTest::addColumn<bool>("bareTables");
        QTest::newRow("init-db") << false;
        QTest::newRow("tables made by hand") << true;
    }
    void anImportKeepsTheGoodLinesAndTellsTheBad()
    {
        QFETCH(bool, bareTables);
        books(bareTables);
        const QString file = writeFile(u"mandatos.csv"_s,
                                       "\xEF\xBB\xBFno_tap;iban;bic;referencia;data_assinatura;estado\r\n"
                                       "20;PT50 0002 0123 1234 5678 9015 4;cgdiptpl;M-1;2024-01-15;activo\r\n"
                                       "22;DE89370400440532013000;;M-2;15/02/2024;\r\n"
                                       "999;"
                                           + kPt.toLatin1() + ";;M-3;2024-01-15;activo\r\n"
                                                              "22;"
                                           + kPt.toLatin1() + ";;M-1;31/02/2024;revogado\r\n"
                                                              "5678;"
                                           + kPt.toLatin1() + ";;M-4;2024-01-15;\r\n"
                                                              "21;PT50000201231234567890155;;M-OLD;2024-01-15;\r\n"
                                                              "20;"
                                           + kPt.toLatin1() + ";;M-5;2024-03-01;revogado\r\n"
                                                              "0020;"
                                           + kPt.toLatin1() + ";;M-6;2024-03-01;\r\n"
                                                              "22;"
                                           + kPt.toLatin1() + ";;M-7;2024-03-01;suspenso\r\n");
        const CliRun run = quotas({"mandatos", "--importar", file});
        // Status 3 says that some lines were rejected while the good ones were still written.
        QCOMPARE(run.status, 3);
        // The output ends with a newline, hence the trailing empty string after the split.
        QCOMPARE(run.out.split(u'\n'),
                 (QStringList{u"linha 4: não há nenhum associado com o Nº Empresa 999"_s,
                              u"linha 5: a data de assinatura \"31/02/2024\" não é válida: escreva-a como AAAA-MM-DD ou DD/MM/AAAA; "
                              "a referência de mandato \"M-1\" repete a da linha 2"_s,
                              u"linha 6: há 2 associados com o Nº Empresa 5678"_s,
                              u"linha 7: o IBAN PT50 0002 0123 1234 5678 9015 5 não é válido: os dígitos de controlo não conferem; "
                              "a referência de mandato \"M-OLD\" já existe; o associado Nº 21 já tem um mandato activo: revogue-o "
                              "antes de acrescentar outro"_s,
                              u"linha 9: o associado Nº 0020 já tem um mandato activo: revogue-o antes de acrescentar outro"_s,
                              u"linha 10: o estado \"suspenso\" não é \"activo\" nem \"revogado\""_s,
                              u"Mandatos importados: 3; linhas rejeitadas: 6."_s, QString()}));
        QCOMPARE(mandates(), (QStringList{u"1|%1|CGDIPTPL|M-1|2024-01-15|0|activo|-"_s.arg(kPt),
                                          u"3|DE89370400440532013000|-|M-2|2024-02-15|0|activo|-"_s,
                                          u"1|%1|-|M-5|2024-03-01|0|revogado|revogado antes de importado"_s.arg(kPt),
                                          u"2|%1|-|M-OLD|2020-05-01|1|activo|-"_s.arg(kPt)}));

        const QString out = db->scratch(u"exportados.csv"_s);
        QCOMPARE(quotas({"mandatos", "--exportar", out}).status, 0);
        // The export repeats the import's format: byte order mark, ';' separators and CRLF.
        // Members are written by their staff number as stored, '0020' with its zeros. The rows
        // come out by staff number and then reference, as the expected bytes show.
        QCOMPARE(readBytes(out), QByteArray("\xEF\xBB\xBFno_tap;iban;bic;referencia;data_assinatura;estado\r\n"
                                            "0020;"
                                            + kPt.toLatin1() + ";CGDIPTPL;M-1;2024-01-15;activo\r\n"
                                                               "0020;"
                                            + kPt.toLatin1() + ";;M-5;2024-03-01;revogado\r\n"
                                                               "21;"
                                            + kPt.toLatin1() + ";;M-OLD;2020-05-01;activo\r\n"
                                                               "22;DE89370400440532013000;;M-2;2024-02-15;activo\r\n"));
        // The export read back into an empty table gives the same mandates,
        // the first collections aside.
        c().execute(u"DELETE FROM tbQuotas_Banco_Mandatos"_s);
        // With the table empty, every exported line passes, including M-OLD's active mandate and
        // member 1's revoked M-5 beside the active M-1.
        QCOMPARE(quotas({"mandatos", "--importar", out}).status, 0);
        QCOMPARE(rows(u"SELECT socio_id, referencia, estado FROM tbQuotas_Banco_Mandatos ORDER BY referencia"_s),
                 (QStringList{u"1|M-1|activo"_s, u"3|M-2|activo"_s, u"1|M-5|revogado"_s, u"2|M-OLD|activo"_s}));
    }

    // A file without estado keeps its mandates active; one without a column
    // that names the mandate is refused whole, with nothing added.
    void aFileWithoutAColumn_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("stored");
        // These files have no byte order mark and end lines with a bare LF. Both tests accept
        // that.
        const QByteArray line = "20;" + kPt.toLatin1() + ";M-9;2024-01-15\n";
        QTest::newRow("no estado, no bic") << QByteArray("no_tap;iban;referencia;data_assinatura\n" + line) << 0
                                           << QStringList{u"M-9|activo"_s, u"M-OLD|activo"_s};
        // The header says "data" instead of "data_assinatura". Columns are matched by exact name,
        // so the whole file is refused with 2 before any line is stored.
        QTest::newRow("no date") << QByteArray("no_tap;iban;referencia;data\n" + line) << 2 << QStringList{u"M-OLD|activo"_s};
    }
    void aFileWithoutAColumn()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QFETCH(QStringList, stored);
        books(false);
        const CliRun run = quotas({"mandatos", "--importar", writeFile(u"m.csv"_s, bytes)});
        QCOMPARE(run.status, status);
        QCOMPARE(rows(u"SELECT referencia, estado FROM tbQuotas_Banco_Mandatos ORDER BY referencia"_s), stored);
        // The missing column is named only when the file is refused.
        if (status == 2)
            QVERIFY2(run.err.contains(u"não tem a(s) coluna(s) data_assinatura"_s), qPrintable(run.err));
    }

    // The good lines are kept together: a write that fails keeps none.
    void aFailedWriteAddsNothing()
    {
        books(false);
        // Inserting the row whose referencia is M-2 is made to fail with a simulated error. M-1,
        // on the line before it, would already be written by then.
        failWrites(c(), u"INSERT"_s, u"tbQuotas_Banco_Mandatos"_s, u"NEW.referencia = 'M-2'"_s);
        const QStringList before = everything();
        const CliRun run = quotas({"mandatos", "--importar",
                                   writeFile(u"m.csv"_s, "no_tap;iban;referencia;data_assinatura\n20;" + kPt.toLatin1()
                                                             + ";M-1;2024-01-15\n22;" + kPt.toLatin1() + ";M-2;2024-01-15\n")});
        failWrites(c(), u"INSERT"_s, u"tbQuotas_Banco_Mandatos"_s);
        // Status 1 marks the failed write. Comparing everything() at 286 shows that M-1 was not
        // kept either.
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(u"falha simulada"_s), qPrintable(run.err));
        QCOMPARE(everything(), before);
    }

    // The window on member 21: only his mandates until the box is cleared;
    // a bad mandate is told and writes nothing, a good one is listed, a
    // repeated reference refused; a revocation answered No changes nothing,
    // answered Yes keeps its reason. The creditor's dialog stores only good values.
    void theWindowAddsAndRevokes()
    {
        books(false);
        ScriptedBoxes boxes;
        // The window opens on socio_id 2, whose staff number is 21 (307). Its box for that
        // member's mandates starts checked.
        FrmMandatos w(2);
        w.show();
        const auto references = [&] {
            QStringList out;
            for (const Mandate& m : w.listed())
                out << m.referencia + u'|' + m.estado;
            return out;
        };
        QCOMPARE(references(), QStringList{u"M-OLD|activo"_s});
        // M-OLD is revoked behind the window's back, so adding a second mandate for member 21 is
        // not blocked by the one-active rule. The refreshed list at 322 shows the new estado.
        c().execute(u"UPDATE tbQuotas_Banco_Mandatos SET estado = 'revogado' WHERE referencia = 'M-OLD'"_s);
        QCOMPARE(w.findChild<QLineEdit*>(u"txtNoTap"_s)->text(), u"21"_s);

        type(&w, "txtIban", u"PT50000201231234567890155"_s);
        type(&w, "txtReferencia", u"R-21"_s);
        // In DD/MM/AAAA the month 13 makes this date impossible. Both faults are told together,
        // each as a capitalised sentence on its own line.
        type(&w, "txtData", u"01/13/2024"_s);
        click(&w, "cmdAcrescentar");
        QCOMPARE(boxes.last().text, u"O mandato não foi acrescentado:\nO IBAN PT50 0002 0123 1234 5678 9015 5 não é válido: os dígitos "
                                    "de controlo não conferem.\nA data de assinatura \"01/13/2024\" não é válida: escreva-a como "
                                    "AAAA-MM-DD ou DD/MM/AAAA."_s);
        // Focus goes to the first field at fault, so the clerk can correct it straight away.
        QCOMPARE(w.focusWidget()->objectName(), u"txtIban"_s);
        QCOMPARE(rows(u"SELECT COUNT(*) FROM tbQuotas_Banco_Mandatos"_s), QStringList{u"1"_s});

        type(&w, "txtIban", kPt);
        type(&w, "txtData", u"13/01/2024"_s);
        // The reference R-21 is still in its field from 310. Pressing Return in the date field
        // adds the mandate just as the button does.
        QTest::keyClick(w.findChild<QLineEdit*>(u"txtData"_s), Qt::Key_Return);
        QCOMPARE(references(), (QStringList{u"M-OLD|revogado"_s, u"R-21|activo"_s}));

        type(&w, "txtNoTap", u"22"_s);
        type(&w, "txtIban", kPt);
        // A reference is refused if any mandate already has it, whatever the member, so member 22
        // cannot reuse R-21.
        type(&w, "txtReferencia", u"R-21"_s);
        type(&w, "txtData", u"2024-01-13"_s);
        click(&w, "cmdAcrescentar");
        QCOMPARE(boxes.last().text, u"O mandato não foi acrescentado:\nA referência de mandato \"R-21\" já existe: cada mandato tem a sua."_s);
        type(&w, "txtNoTap", u"5678"_s);
        // The other fields keep their values from 324 to 327, so only the ambiguous member number
        // is at fault here.
        click(&w, "cmdAcrescentar");
        QCOMPARE(boxes.last().text, u"Há 2 associados com o Nº Empresa 5678: corrija o registo de associados antes de lhe acrescentar um mandato."_s);
        // Unchecked, the list shows every mandate. Only member 21's exist, so the list is
        // unchanged.
        w.findChild<QCheckBox*>(u"chkSoAssociado"_s)->setChecked(false);
        QCOMPARE(references(), (QStringList{u"M-OLD|revogado"_s, u"R-21|activo"_s}));

        auto* table = w.findChild<QTableWidget*>(u"tblMandatos"_s);
        // Row 1 is R-21, in the list's order as checked at 334.
        table->selectRow(1);
        const QStringList before = everything();
        boxes.answer(Answer::No);
        click(&w, "cmdRevogar");
        // The confirmation offers Yes and No with No as the default, and answering No leaves every
        // table unchanged (342).
        QCOMPARE(boxes.last().buttons, Buttons::YesNoDefaultNo);
        QCOMPARE(everything(), before);
        boxes.answer(Answer::Yes);
        // After Yes, the window asks for the reason, and that text is stored as motivo.
        boxes.answerInput(u"conta encerrada"_s);
        click(&w, "cmdRevogar");
        QCOMPARE(rows(u"SELECT estado, motivo FROM tbQuotas_Banco_Mandatos WHERE referencia = 'R-21'"_s),
                 QStringList{u"revogado|conta encerrada"_s});
        QCOMPARE(references(), (QStringList{u"M-OLD|revogado"_s, u"R-21|revogado"_s}));
        // Revoked again from a window that still showed it active: told, the first reason kept.
        QVERIFY(failureOf([&] { revokeMandate(c(), u"R-21"_s, u"outro"_s); }).startsWith(u"O mandato \"R-21\" já não está activo"_s));
        QCOMPARE(rows(u"SELECT motivo FROM tbQuotas_Banco_Mandatos WHERE referencia = 'R-21'"_s), QStringList{u"conta encerrada"_s});

        FrmCredor creditor;
        creditor.show();
        type(&creditor, "txtNome", u"Sindicato"_s);
        type(&creditor, "txtIban", kPt);
        type(&creditor, "txtIdentificador", u"PT74ZZZ123456"_s);
        // An identifier with wrong check digits stops the save, and 360 shows that nothing was
        // stored.
        click(&creditor, "cmdGravar");
        QCOMPARE(boxes.last().text, u"O credor não foi gravado:\nO identificador de credor PT74ZZZ123456 não é válido: os dígitos de controlo não conferem."_s);
        QVERIFY(!readCreditor(c()));
        type(&creditor, "txtIdentificador", u"PT73ZZZ123456"_s);
        click(&creditor, "cmdGravar");
        // The BIC was left empty, so it is not among the columns compared; the other three are
        // stored as typed, the IBAN being already compact.
        QCOMPARE(rows(u"SELECT nome, iban, identificador FROM tbQuotas_Banco_Credor"_s), QStringList{u"Sindicato|%1|PT73ZZZ123456"_s.arg(kPt)});
    }
};

QTEST_MAIN(SepaMandatesTest)
#include "tst_sepa_mandates.moc"
