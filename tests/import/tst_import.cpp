// The dues import on both engines: the CSV reader, ProcessarImportacao on
// members charged for March 2004, its dry run, "quotas importar" (and
// "--simular") as a process, and the dialog frmImportarQuotas driven as a
// user would.

#include "general/general.h"
#include "common/shared_objects.h"
#include "import/csv_reader.h"
#include "import/frm_importar_quotas.h"
#include "import/import_verdict.h"
#include "import/processar_importacao.h"
#include "import/csv_import_source.h"
#include "platform/components.h"
#include "platform/errors.h"
#include "support/database_fixture.h"
#include "support/recording_progress.h"
#include "support/scripted_boxes.h"

#include <QCheckBox>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

using namespace quotas;
using namespace quotas::test;
using namespace Qt::StringLiterals;

namespace {

// The boxes shown, as "icon: text".
QStringList told(const ScriptedBoxes& boxes)
{
    static const char* const icons[] = {"None", "Critical", "Question", "Exclamation", "Information"};
    QStringList out;
    for (const ShownBox& b : boxes.shown)
        out << QStringLiteral("%1: %2").arg(QLatin1String(icons[int(b.icon)]), b.text);
    return out;
}

const QString kRejected = QStringLiteral("Critical: Durante o processo de importação de dados não foram registados %1 associados.");

QListWidget* list(const char* name) { return shared().frmImportarQuotas->findChild<QListWidget*>(QLatin1String(name)); }
// The items of a list of the dialog, the current one in brackets.
QStringList items(const char* name)
{
    QStringList out;
    for (int i = 0; i < list(name)->count(); ++i)
        out << (i == list(name)->currentRow() ? "[" + list(name)->item(i)->text() + "]" : list(name)->item(i)->text());
    return out;
}
void pick(const char* name, const QString& text)
{
    QTest::mouseClick(list(name)->viewport(), Qt::LeftButton, {},
                      list(name)->visualItemRect(list(name)->findItems(text, Qt::MatchExactly).value(0)).center());
}
void click(const char* name) { QTest::mouseClick(shared().frmImportarQuotas->findChild<QAbstractButton*>(QLatin1String(name)), Qt::LeftButton); }

// Each line's verdict as "line|no_tap|verdict|quota before|pago before|quota after|pago after|reason".
QStringList described(const ImportVerdicts& verdicts)
{
    QStringList out;
    const auto amount = [](qint64 cents) { return QString::number(double(cents) / 100.0, 'f', 2); };
    for (const ImportVerdict& v : verdicts.lines) {
        const bool posted = v.kind == ImportVerdict::Kind::Post;
        out << u"%1|%2|%3|%4|%5|%6"_s.arg(v.line).arg(v.noTap, v.kindText(),
                                                      v.matched ? amount(v.quotaBefore) + u'|' + amount(v.pagoBefore) : u"|"_s,
                                                      posted ? amount(v.quotaAfter) + u'|' + amount(v.pagoAfter) : u"|"_s, v.reason);
    }
    return out;
}

}  // namespace

// Member 1's movement as charged and paid, a line deducting an amount, and
// what the dry run and the import both make of it: what is posted, "quota =
// pago|total_quotas|total_pago" of an account that held 40.00 of dues and
// 30.00 paid; nothing when the line leaves it alone; or why it is rejected.
struct Posting {
    QVariant quota, pago;
    QByteArray deducted;
    bool wholeCents;
    QString posted;
};
Q_DECLARE_METATYPE(Posting)

// Member 1, charged 10.00 of union due and 20.00 of insurance, on an account
// of rend1 and 0: the type run, the file, the account's last values
// afterwards (ult_rend1, _rend2, _quota_sindicato, _perc_sindicato,
// _quota_seguro, _perc_seguro) and the union and insurance dues paid.
struct LastValues {
    int tipo;
    QByteArray file;
    double rend1;
    QString account, paid;
};
Q_DECLARE_METATYPE(LastValues)

// In the dialog, with member 1 charged 20.00 of insurance for March 2004:
// the year, month and type picked, the amount of the file's one line, the
// box shown ("<file>" for the file's path), what was paid, and whether
// Cancelar is clicked, not Executar.
struct Selection {
    QString year, month, type;
    QByteArray amount;
    QString message, paid = "0";
    bool cancel = false;
};
Q_DECLARE_METATYPE(Selection)

// A list in whole cents for members 100, 200 and 300, each charged 10.00:
// its three amounts, the boxes shown by its dry run and its import, and
// what each member has paid after.
struct CentsList {
    QByteArray first, second, third;
    QStringList shown;
    QString paid;
};
Q_DECLARE_METATYPE(CentsList)

class ImportTest : public QObject, DatabaseFixture {
    Q_OBJECT

    QStringList listings;

    void member(int id, const QString& noTap)
    {
        c().execute(QStringLiteral("INSERT INTO tbSocios (socio_id, no_tap, nome) VALUES (?, ?, 'Associado')"), {id, noTap});
    }
    // The due of type tipo for March 2004, on remunerations 1000 and 250; the key, when given, is this one.
    void movement(int socio, int tipo, const QVariant& quota, const QVariant& pago, const QVariant& key = {})
    {
        c().execute(QStringLiteral("INSERT INTO tbQuotas_Movimentos (socio_id, data, ano, mes, tipo, ref, quota_no, rend1, rend2, quota, pago%1) VALUES (?, '2004-03-01', 2004, 3, ?, 'Sindicato', 1, 1000, 250, ?, ?%2)").arg(key.isValid() ? ", quota_id" : "", key.isValid() ? ", ?" : ""),
                    QVariantList{socio, tipo, quota, pago} + (key.isValid() ? QVariantList{key} : QVariantList()));
    }
    // Rates 0.015 (union) and 0.02 (insurance), last dues 1.11 and 2.22.
    void account(int socio, double totalQuotas, const QVariant& totalPago, double rend1 = 1000.0)
    {
        c().execute(QStringLiteral("INSERT INTO tbQuotas_Socios (socio_id, ult_ano, ult_mes, ult_rend1, ult_rend2, ult_quota_sindicato, ult_perc_sindicato, ult_quota_seguro, ult_perc_seguro, total_quotas, total_pago) VALUES (?, 2003, 12, ?, 0, 1.11, 0.015, 2.22, 0.02, ?, ?)"),
                    {socio, rend1, totalQuotas, totalPago});
    }
    void charged(int id, const QString& noTap, double quota, double pago = 0.0, int tipo = 1)
    {
        member(id, noTap);
        movement(id, tipo, quota, pago);
        account(id, quota, pago);
    }
    // Members 1 to count, of staff numbers 100, 200 and so on, each charged 10.00.
    void chargedMembers(int count)
    {
        for (int socio = 1; socio <= count; ++socio)
            charged(socio, QString::number(100 * socio), 10.0);
    }
    // Every value of the movements and the accounts.
    QStringList snapshot()
    {
        return rows("SELECT * FROM tbQuotas_Movimentos ORDER BY 1") + rows("SELECT * FROM tbQuotas_Socios ORDER BY 1");
    }
    // A month with one case of each verdict of the dry run.
    QString dryRunMonth()
    {
        charged(1, "101", 10.0);        // unpaid: posted
        charged(2, "102", 12.0, 12.0);  // paid as deducted: left alone
        charged(3, "103", 5.0, 5.0);    // paid, deduction above the charge: posted
        member(4, "104");
        movement(4, 1, 10.0, 0.0);
        charged(5, "105", 10.0);
        charged(6, "106", 10.0);
        c().execute(QStringLiteral("INSERT INTO extras (Field0) VALUES ('antes')"));
        // Blank lines, a spreadsheet's empty row and a value's line break are
        // lines of the file too.
        return useImportFile("no_tap;quota;nome\n101;8.00\n102;12.00\n\n103;7.50;\"Maria\nda Ponte\"\n999;1.00\n;\n\n104;9.00\n"
                             "105;abc\n101;8.00\n106;0\n");
    }
    static ImportSummary run(int month = 3, int tipo = 1) { return ProcessarImportacao(month, 2004, tipo); }
    // General::ImportarQuotas returns at once, the dialog stays.
    static QWidget* open() { return General().ImportarQuotas(), shared().frmImportarQuotas.data(); }

private slots:
    void initTestCase()
    {
        openDatabase();
        FrmImportarQuotas::pinToday(QDate(2004, 3, 15));
    }
    void init()
    {
        db->clear();
        RecordingProgress::install();
        shared().SemSeparadorDecimal = false;
        listings.clear();
        setRejectsListing([this] {
            listings << rows("SELECT COUNT(*) FROM extras")[0] + u'|' + QString::number(Data().SqlServer_Prints.state());
        });
    }
    void cleanup() { delete shared().frmImportarQuotas.data(); }

    // What is read, "header/line/...", values split by "|"; or what is wrong with the file.
    void readsTheFilesOfTheOffice_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("read");
        const QString joao = "João € “", invalid = "não é um ficheiro CSV válido: ";
        const auto row = [](const char* tag, const QByteArray& bytes, const QString& read) { QTest::newRow(tag) << bytes << read; };
        row("UTF-8", "Jo\xC3\xA3o \xE2\x82\xAC \xE2\x80\x9C", joao);
        row("Windows-1252", "Jo\xE3o \x80 \x93", joao);
        row("UTF-16LE with BOM", QByteArray("\xFF\xFEJ\0o\0\xE3\0o\0 \0\xAC\x20 \0\x1C\x20", 18), joao);
        row("semicolon, CRLF, case kept", "no_tap;Quota\r\n1;2,5\r\n", "no_tap|Quota/1|2,5");
        row("comma, quoted delimiter, quotes and break", "no_tap,quota,nome\n7,\"12,50\",\"Silva, \"\"Zé\"\"\nda Ponte\"\n", "no_tap|quota|nome/7|12,50|Silva, \"Zé\"\nda Ponte");
        row("tab, empty value kept", "a\tb\tc\n1\t\t3\n", "a|b|c/1||3");
        row("semicolon wins a tie, comma inside quotes", "\"x,y\";b,c\n1;2,3\n", "x,y|b,c/1|2,3");
        row("spaces, short line, blank lines, trailing delimiter, no final break", " a ; b ;c\n\n 1 ;\" 2 \"\n\n3;4;5;", "a|b|c/1| 2 /3|4|5");
        const QByteArray mark = "\xEF\xBB\xBF";
        row("a mark opening a value is kept", mark + "a;b\n" + mark + "1;2\n", u"a|b/\uFEFF1|2"_s);
        row("spreadsheet blank rows", "a;b\n;\n1;2\n;;\n\"\";\n", "a|b/1|2");
        row("quote inside a value", "a;b\n1;2\n3;x\"y\n", invalid + "há aspas fora do lugar na linha 3.");
        row("quote left open", "a;b\n1;2\n3;\"4\n5;6\n", invalid + "um valor entre aspas começado na linha 3 não foi fechado.");
        row("more values than names", "a;b\n1;2\n1;2;3\n", invalid + "a linha 3 tem 3 valores, mais do que os 2 nomes de colunas da primeira linha.");
        row("not text", QByteArray("PK\x03\x04\0\0", 6), "não é um ficheiro de texto CSV.");
        // Read a block at a time: what decides the encoding, or refuses the file, may come late.
        const QByteArray lines = "a;b\n" + QByteArray("1;2\n").repeated(30000);
        const QString read = "a|b" + QString("/1|2").repeated(30000) + "/João|€";
        row("Windows-1252 known at the end", lines + "Jo\xE3o;\x80\n", read);
        QString utf16 = QString::fromLatin1(lines) + "João;€\n";
        utf16.prepend(QChar::ByteOrderMark);
        row("UTF-16 in many blocks", QByteArray(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2), read);
        row("not text at the end", lines + QByteArray("\0", 1), "não é um ficheiro de texto CSV.");
    }
    void readsTheFilesOfTheOffice()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, read);
        const QString path = useImportFile(bytes);
        QStringList got;
        try {
            const CsvTable table = readCsvFile(path);
            for (const QStringList& record : QList<QStringList>{table.header} + table.rows)
                got << record.join(u'|');
        } catch (const QuotasError& e) {
            got << QString(e.message()).remove(QStringLiteral("O ficheiro \"%1\" ").arg(path));
        }
        QCOMPARE(got.join(u'/'), read);
    }

    // Nothing changes, extras included, and no listing follows.
    void refusesWhatCannotBeImported_data()
    {
        QTest::addColumn<QByteArray>("file");  // "cancelled": the user cancelled the choice of a file
        QTest::addColumn<int>("month");
        QTest::addColumn<QStringList>("shown");
        const QStringList noLines{"Information: Não foram indicados registos para importar."};
        const QStringList noColumns{"Information: Não foram especificados os campos no_tap ou quota."};
        QTest::newRow("empty file") << QByteArray() << 3 << noLines;
        QTest::newRow("header only") << QByteArray("no_tap;quota\r\n\r\n") << 3 << noLines;
        QTest::newRow("No_tap") << QByteArray("No_tap;quota\n100;8\n") << 3 << noColumns;
        QTest::newRow("QUOTA") << QByteArray("no_tap;QUOTA\n100;8\n") << 3 << noColumns;
        QTest::newRow("no quota") << QByteArray("no_tap;rend1\n100;8\n") << 3 << noColumns;
        QTest::newRow("cancelled") << QByteArray("cancelled") << 3 << QStringList{};
        QTest::newRow("nothing charged in May") << QByteArray("no_tap;quota\n100;8.00\n999;1\n") << 5 << QStringList{"None: Não foram processados os registos de quotas referente a 5 / 2004.\n\nGere primeiro as quotas de Maio de 2004 (\"Gerar Quotas\")."};
    }
    void refusesWhatCannotBeImported()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, month);
        QFETCH(QStringList, shown);
        charged(1, "100", 10.0);
        c().execute(QStringLiteral("INSERT INTO extras (Field0) VALUES ('antes')"));
        const QStringList before = snapshot();
        if (file == "cancelled")
            registerComponent("Dorvanta.General", [] { return std::make_unique<CsvImportSource>([] { return QString(); }); });
        else
            useImportFile(file);
        ScriptedBoxes boxes;
        run(month);
        QCOMPARE(told(boxes), shown);
        QCOMPARE(snapshot() + rows("SELECT Field0 FROM extras"), before + QStringList{"antes"});
        QVERIFY(listings.isEmpty());
    }

    void postsByTheRules_data()
    {
        QTest::addColumn<Posting>("p");
        QTest::newRow("unpaid 10.00, 8.00") << Posting{10.0, 0.0, "8.00", false, "8|38|38"};
        QTest::newRow("paid 10.00, 8.00") << Posting{10.0, 10.0, "8.00", false, ""};
        QTest::newRow("paid 10.00, 12.00") << Posting{10.0, 10.0, "12.00", false, "12|42|42"};
        QTest::newRow("0 on unpaid") << Posting{10.0, 0.0, "0", false, ""};
        QTest::newRow("whole cents 1250") << Posting{10.0, 0.0, "1250", true, "12.5|42.5|42.5"};
        QTest::newRow("comma 12,50") << Posting{10.0, 0.0, "\"12,50\"", false, "12.5|42.5|42.5"};
        QTest::newRow("beyond single precision") << Posting{10.0, 0.0, "123456.78", false, "123456.78|123486.78|123486.78"};
        // Compared with Null, neither "equals 0" nor "greater than" holds.
        QTest::newRow("Null payment: left alone") << Posting{10.0, kNullNumber, "8", false, ""};
        QTest::newRow("Null charge, nothing paid") << Posting{kNullNumber, 0.0, "8", false, "8|48|38"};
        QTest::newRow("Null charge, paid") << Posting{kNullNumber, 5.0, "8", false, ""};
        // One reading of an amount: a lone separator before three digits may
        // mean thousands or decimals and is refused, two decimals at most. The
        // grammar is the typed amounts' own; one line of each outcome here.
        QTest::newRow("1.000") << Posting{10.0, 0.0, "1.000", false, "valor ambíguo"};
        QTest::newRow("1,234.56") << Posting{10.0, 0.0, "\"1,234.56\"", false, "1234.56|1264.56|1264.56"};
        QTest::newRow("1.23.4") << Posting{10.0, 0.0, "1.23.4", false, "valor ilegível"};
        QTest::newRow("0,125") << Posting{10.0, 0.0, "0,125", false, "valor com mais de duas casas decimais"};
        QTest::newRow("cents 1 250") << Posting{10.0, 0.0, "1 250", true, "12.5|42.5|42.5"};
    }
    void postsByTheRules()
    {
        QFETCH(Posting, p);
        member(1, "100");
        movement(1, 1, p.quota, p.pago);
        account(1, 40.0, 30.0);
        c().execute(QStringLiteral("INSERT INTO extras (Field0) VALUES ('antes')"));
        const QStringList before = snapshot();
        useImportFile("no_tap;quota;nome\n100;" + p.deducted + ";Ana\n");
        shared().SemSeparadorDecimal = p.wholeCents;
        ScriptedBoxes boxes;
        ImportVerdicts dry, done;
        SimularImportacao(3, 2004, 1, dry);
        const ImportSummary summary = ProcessarImportacao(3, 2004, 1, &done);
        QCOMPARE(described(done), described(dry));
        if (p.posted.startsWith(u"valor"_s)) {
            QCOMPARE(shared().rejectReasons + told(boxes), (QStringList{p.posted, kRejected.arg(1)}));
            QCOMPARE(snapshot(), before);
            return;
        }
        QCOMPARE(summary.posted, p.posted.isEmpty() ? 0 : 1);
        // Nothing rejected: no message, no listing, extras as it was.
        QVERIFY(boxes.shown.isEmpty() && listings.isEmpty());
        QCOMPARE(rows("SELECT Field0 FROM extras"), QStringList{"antes"});
        QCOMPARE(snapshot() == before, p.posted.isEmpty());
        if (p.posted.isEmpty())
            return;
        const QStringList v = p.posted.split(u'|');
        // The movement takes the account's remunerations; the old charge leaves the total, the deduction enters it.
        QCOMPARE(rows("SELECT quota, pago, rend1, rend2 FROM tbQuotas_Movimentos"), QStringList{v[0] + u'|' + v[0] + "|1000|0"});
        QCOMPARE(rows("SELECT total_quotas, total_pago, ult_quota_sindicato, ult_ano, ult_mes FROM tbQuotas_Socios"),
                 QStringList{v[1] + u'|' + v[2] + u'|' + v[0] + "|2004|3"});
    }

    void theAccountsLastValues_data()
    {
        QTest::addColumn<LastValues>("l");
        QTest::newRow("Sindicato: the insurance's left alone") << LastValues{1, "no_tap;quota\n100;5.00\n", 800, "800|0|5|0.00625|2.22|0.02", "5|0"};
        QTest::newRow("Plano de Saúde: the union's left alone") << LastValues{2, "no_tap;quota\n100;5.00\n", 800, "800|0|1.11|0.015|5|0.00625", "0|5"};
        QTest::newRow("rend1 in the file") << LastValues{1, "no_tap;quota;rend1\n100;30.00;1500.00\n", 1000, "1500|0|30|0.02|2.22|0.02", "30|0"};
        QTest::newRow("remunerations 0: the rate stays") << LastValues{1, "no_tap;quota\n100;8\n", 0, "0|0|8|0.015|2.22|0.02", "8|0"};
    }
    void theAccountsLastValues()
    {
        QFETCH(LastValues, l);
        member(1, "100");
        movement(1, 1, 10.0, 0.0);
        movement(1, 2, 20.0, 0.0);
        account(1, 30.0, 0.0, l.rend1);
        useImportFile(l.file);
        ScriptedBoxes boxes;
        QCOMPARE(run(3, l.tipo).posted, 1);
        QCOMPARE(rows("SELECT ult_rend1, ult_rend2, ult_quota_sindicato, ult_perc_sindicato, ult_quota_seguro, ult_perc_seguro FROM tbQuotas_Socios"),
                 QStringList{l.account});
        QCOMPARE(rows("SELECT pago FROM tbQuotas_Movimentos ORDER BY tipo"), l.paid.split(u'|'));
    }

    // Regression: a line whose amount could not be read took the amount of
    // the line before. The file is UTF-8 with a byte order mark.
    void rejectedLinesAreCountedKeptAndListed()
    {
        chargedMembers(4);
        c().execute(QStringLiteral("DELETE FROM tbQuotas_Socios WHERE socio_id = 3"));  // charged, but without an account
        c().execute(QStringLiteral("INSERT INTO extras (Field0) VALUES ('da última vez')"));
        useImportFile("\xEF\xBB\xBFno_tap;quota;nome;obs;c4;c5;c6;c7;c8;c9;c10;c11;c12;c13;c14;c15;c16;c17;c18;c19;c20;c21;c22\n"
                      "100;8.00;Ana;\n"
                      "999;7.00;Jo\xC3\xA3o;x\n"
                      "200;abc;Rui;y\n"
                      "300;6.00;Sem conta;z\n"
                      "400;;Vazio\n"                                                      // an empty amount; the short line leaves obs Null
                      "998;1;a;b;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21;22\n");  // only 21 values are kept
        ScriptedBoxes boxes;
        QCOMPARE(run().posted, 1);
        QCOMPARE(told(boxes), QStringList{kRejected.arg(5)});
        QCOMPARE(RecordingProgress::log().calls, QStringList{"Iniciar(6, Transferindo dados, aguarde uns momentos . . ., )"}
                                                     << QStringList(6, "setvalor(1)") << "terminar()");
        QCOMPARE(rows("SELECT Field0, Field1, Field2, Field3, Field20 FROM extras ORDER BY extra_id"),
                 QStringList({"999|7.00|João|x|-", "200|abc|Rui|y|-", "300|6.00|Sem conta|z|-",
                              "400||Vazio|-|-", "998|1|a|b|20"}));
        // Each line's reason, beside extras, for the listing.
        QCOMPARE(shared().rejectReasons, QStringList({"sem quota gerada", "valor ilegível", "sem conta", "valor ilegível",
                                                      "sem quota gerada"}));
        QCOMPARE(rows("SELECT socio_id, pago FROM tbQuotas_Movimentos ORDER BY 1"), QStringList({"1|8", "2|0", "3|0", "4|0"}));
        // The listing comes after extras was rewritten, on an open SqlServer_Prints, closed after.
        QCOMPARE(listings, QStringList{"5|1"});
        QCOMPARE(Data().SqlServer_Prints.state(), 0);
    }

    // Regression: the key went into the search criterion between quotes.
    // A quoted key keeps its spaces and matches nobody.
    // Regression: the account was looked up by staff number, so a number two
    // members share could post one member's movement to the other's account.
    // Importing the same list again changes nothing.
    void matchingIsExactAndOnce()
    {
        charged(1, "x'y", 10.0);
        charged(2, "200", 10.0, 10.0);
        member(3, "555");  // no movement this month
        account(3, 0.0, 0.0);
        charged(4, "555", 10.0);
        useImportFile("no_tap;quota\n\"x' OR '1'='1\";9.00\nx'y;8.00\n'200';7.00\n\" 200\";7.00\n200;12.00\n555;8.00\n");
        ScriptedBoxes boxes;
        QCOMPARE(run().posted, 3);
        QCOMPARE(rows("SELECT a.socio_id, m.pago, a.total_pago FROM tbQuotas_Socios a LEFT JOIN tbQuotas_Movimentos m ON m.socio_id = a.socio_id ORDER BY a.socio_id"),
                 QStringList({"1|8|8", "2|12|22", "3|-|0", "4|8|8"}));
        QCOMPARE(rows("SELECT Field0 FROM extras ORDER BY extra_id"), QStringList({"x' OR '1'='1", "'200'", " 200"}));
        const QStringList once = snapshot();
        QCOMPARE(run().posted, 0);
        QCOMPARE(snapshot() + rows("SELECT Field0 FROM extras ORDER BY extra_id"), once + QStringList({"x' OR '1'='1", "'200'", " 200"}));
    }

    // Another user at work meanwhile: a payment he records on an account is
    // kept (the totals are added to); a line whose account he changed is
    // rolled back, counted and listed (regression: it stayed half posted),
    // and a later line of that member is posted on what the database holds.
    void anotherUserMeanwhile()
    {
        chargedMembers(3);
        auto other = db->openAnother();
        RecordingProgress::log().afterStep = [&] {
            if (RecordingProgress::log().value != 1)
                return;
            other->execute(QStringLiteral("UPDATE tbQuotas_Socios SET total_pago = total_pago + 5 WHERE socio_id = 1"));
            other->execute(QStringLiteral("UPDATE tbQuotas_Socios SET ult_rend1 = 777 WHERE socio_id = 2"));
        };
        // The second line waits for the first one's answer, and so does the
        // other user, so that the lines after it are posted after his change.
        useImportFile("no_tap;quota;rend1\n300;7.00;900\n300;7.00;900\n100;8.00;900\n200;8.00;900\n200;9.00;900\n");
        ScriptedBoxes boxes;
        const ImportSummary summary = run();
        QCOMPARE(QList<int>({summary.posted, summary.failed}), QList<int>({3, 1}));
        QCOMPARE(told(boxes), QStringList{kRejected.arg(1)});
        QCOMPARE(rows("SELECT Field0, Field1 FROM extras"), QStringList{"200|8.00"});
        QCOMPARE(shared().rejectReasons, QStringList{"alterado por outro utilizador"});
        QCOMPARE(rows("SELECT m.socio_id, m.pago, a.total_quotas, a.total_pago FROM tbQuotas_Movimentos m JOIN tbQuotas_Socios a ON a.socio_id = m.socio_id ORDER BY m.socio_id"),
                 QStringList({"1|8|8|13", "2|9|9|9", "3|7|7|7"}));
    }

    // Regression: a server gone in the middle of the run ended it with the
    // driver's English text. The posted lines stay; a rerun completes it.
    void aLostServerStopsTheRunAndARerunCompletes()
    {
        if (c().engine() == Engine::SQLite)
            QSKIP("an embedded database has no server to lose");
        chargedMembers(3);
        auto other = db->openAnother();
        const QVariant pid = Data().SqlServer.scalar(QStringLiteral("SELECT pg_backend_pid()"));
        RecordingProgress::log().afterStep = [&] {
            if (RecordingProgress::log().value == 2)  // the line of 999, then the first of 100
                other->execute(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid});
        };
        // The repeated line waits for the first one's answer, so the server
        // goes before the line of 200 is posted. The line rejected before the
        // stop is kept, on a connection opened again.
        useImportFile("no_tap;quota\n999;1.00\n100;8.00\n100;8.00\n200;8.00\n300;8.00\n");
        ScriptedBoxes boxes;
        const QString stop = failureOf([] { run(); });
        QVERIFY2(stop.contains("parou na linha 5 do ficheiro: perdeu-se a ligação à base de dados") && stop.contains("As 1 linhas lançadas até aí ficam gravadas. Volte a importar")
                     && stop.contains("não foram registados 1 associados. Estão na tabela extras"),
                 qPrintable(stop));
        QCOMPARE(rows("SELECT Field0, Field1 FROM extras"), QStringList{"999|1.00"});
        QCOMPARE(listings, QStringList{"1|1"});
        RecordingProgress::log().afterStep = {};
        db->login();
        QCOMPARE(run().posted, 2);
        QCOMPARE(rows("SELECT pago FROM tbQuotas_Movimentos ORDER BY socio_id") + rows("SELECT total_pago FROM tbQuotas_Socios ORDER BY socio_id"),
                 QStringList(6, "8"));
    }

    // Regression: two imports of one list at once. The later run reported the
    // lines the other had posted as rejected and replaced extras with them,
    // for a clerk to enter again by hand. Both runs read the month's dues
    // before either posts: their writes wait for this test's, on a server for
    // the rows it locks, on SQLite for the file's one writer. On a server
    // both also begin to rewrite extras before either has done so.
    void twoImportsOfOneListAtOncePostEachLineOnce()
    {
        chargedMembers(6);
        c().execute(QStringLiteral("INSERT INTO extras (Field0) VALUES ('antes')"));
        const QString file = useImportFile("no_tap;quota\n100;8.00\n999;1.00\n200;8.00\n300;8.00\n400;8.00\n500;8.00\n600;8.00\n");
        const QStringList args{"importar", "--ano", "2004", "--mes", "3", "--tipo", "1", file};
        const bool server = c().engine() == Engine::PostgreSQL;
        auto dues = db->openAnother(QStringLiteral("dues"));
        dues->begin();
        std::unique_ptr<Connection> extras;
        if (server) {
            dues->scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT quota_id FROM tbQuotas_Movimentos FOR UPDATE) held"));
            extras = db->openAnother(QStringLiteral("extras"));
            extras->begin();
            extras->scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT Field0 FROM extras FOR UPDATE) held"));
        }
        QObject parent;
        QProcess* runs[] = {startQuotas(&parent, registry, args), startQuotas(&parent, registry, args)};
        const QString waiting = QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND wait_event_type = 'Lock' AND (query LIKE ? OR wait_event = 'advisory')");
        const auto bothWaitFor = [&](const QString& what) { QTRY_VERIFY_WITH_TIMEOUT(c().scalar(waiting, {u'%' + what + u'%'}).toInt() >= 2, 60000); };
        if (server) {
            bothWaitFor(QStringLiteral("tbQuotas_Movimentos"));
        } else {
            // Each run says it started before it reads; then a moment to read.
            for (QProcess* run : runs) {
                run->setReadChannel(QProcess::StandardError);
                QTRY_VERIFY_WITH_TIMEOUT(run->bytesAvailable() > 0, 60000);
            }
            QTest::qWait(1500);
        }
        dues->rollback();
        if (server) {
            bothWaitFor(QStringLiteral("extras"));
            extras->rollback();
        }
        int posted = 0;
        int alreadyPosted = 0;
        for (QProcess* run : runs) {
            const CliRun done = finishQuotas(run);
            static const QRegularExpression counts(
                QStringLiteral("Linhas lançadas: (\\d+)\nLinhas deixadas como estavam \\(já lançadas\\): (\\d+)\nLinhas rejeitadas: 1\n"));
            const QRegularExpressionMatch told = counts.match(done.out);
            QVERIFY2(done.status == 3 && told.hasMatch(), qPrintable(done.out + done.err));
            posted += told.captured(1).toInt();
            alreadyPosted += told.captured(2).toInt();
        }
        QCOMPARE(posted, 6);
        QCOMPARE(alreadyPosted, 6);
        QCOMPARE(rows("SELECT Field0 FROM extras"), QStringList{"999"});
        QCOMPARE(rows("SELECT quota, pago FROM tbQuotas_Movimentos") + rows("SELECT total_quotas, total_pago FROM tbQuotas_Socios"),
                 QStringList(12, "8|8"));
    }

    // The same list posts the same on the tables init-db makes and on those
    // an installation made by hand: no key numbered on SQLite, money of other
    // types, a total kept as text, no index to find anything by. Whoever
    // comes first among rows alike (two members of one staff number and,
    // where no unique index keeps them out, two accounts or two dues of a
    // member) is the first by key, Null keys last, then the first stored.
    void postsAlikeOnEveryShape_data()
    {
        QTest::addColumn<bool>("bare");
        QTest::newRow("indexed") << false;
        QTest::newRow("bare") << true;
    }
    void postsAlikeOnEveryShape()
    {
        QFETCH(bool, bare);
        std::unique_ptr<TestDatabase> indexed = std::exchange(db, std::make_unique<TestDatabase>(engineUnderTest(), bare ? TestDatabase::Shape::Bare : TestDatabase::Shape::Indexed));
        const auto back = qScopeGuard([&] {
            db = std::move(indexed);
            db->login();
        });
        db->login();
        const bool lite = c().engine() == Engine::SQLite;
        for (const auto& [socio, noTap] : {std::pair{1, "100"}, {2, "200"}, {3, "200"}, {4, "400"}, {5, "500"}})
            member(socio, noTap);
        movement(1, 1, 10.0, 0.0);
        account(1, 10.0, lite ? QVariant("30,50") : QVariant(30.5));  // SQLite keeps a text where a number should be
        // Staff number 200: member 2's due comes first by key, even where
        // the one stored before it has none.
        movement(3, 1, 10.0, 0.0, bare && lite ? QVariant(QMetaType::fromType<qint64>()) : QVariant(9));
        movement(2, 1, 10.0, 0.0, 7);
        account(3, 10.0, 0.0);
        account(2, 10.0, 0.0);
        movement(4, 1, 10.0, 0.0);
        account(4, 10.0, 0.0);      // his first account
        movement(5, 1, 10.0, 0.0);  // his first due of the month
        account(5, 10.0, 0.0);
        if (bare) {
            account(4, 10.0, 100.0);
            movement(5, 1, 12.0, 0.0);
        }
        // The second line of 100 is posted on what the first one saved,
        // wherever that moved the rows.
        useImportFile("no_tap;quota\n100;8.00\n200;7.00\n400;6.00\n500;5.00\n100;9.00\n");
        ScriptedBoxes boxes;
        QCOMPARE(run().posted, 5);
        const QStringList second = bare ? QStringList{"5|12|0", "4|10|100|1.11|0.015"} : QStringList{"", ""};
        QCOMPARE(rows("SELECT socio_id, quota, pago FROM tbQuotas_Movimentos ORDER BY socio_id, quota DESC")
                     + rows("SELECT socio_id, total_quotas, total_pago, ult_quota_sindicato, ult_perc_sindicato FROM tbQuotas_Socios ORDER BY socio_id, total_pago"),
                 QStringList({"1|9|9", "2|7|7", "3|10|0", "4|6|6", second[0], "5|5|5", "1|9|47.5|9|0.009", "2|7|7|7|0.007",
                              "3|10|0|1.11|0.015", "4|6|6|6|0.006", second[1], "5|5|5|5|0.005"})
                     .filter(QRegularExpression(".")));
    }

    // A list said to be in cents cannot hold "32,00": that line is rejected
    // with its reason (posting it would make it 0,32) and, when most lines
    // have a separator, the list was written with decimals and nothing at
    // all is written, in the dry run as in the import.
    void centsListsHaveNoSeparator_data()
    {
        QTest::addColumn<CentsList>("l");
        const QString refused =
            "Exclamation: O ficheiro parece ter separadores decimais: 2 das 3 linhas têm valores com \".\" ou \",\" (a linha 4 tem \"32,00\"), e a importação foi pedida com os valores em cêntimos, sem separador. Nada foi importado.\nSe os valores têm casas decimais, marque \"Os registos estão separados com um ponto (.)\" (na linha de comandos, importe sem --sem-separador) e volte a importar.";
        QTest::newRow("most with a separator") << CentsList{"1250", "32,00", "15.50", {refused, refused}, "0|0|0"};
        QTest::newRow("one with a separator") << CentsList{"32,00", "1250", "800", {kRejected.arg(1)}, "0|12.5|8"};
        QTest::newRow("none") << CentsList{"1250", "800", "3200", {}, "12.5|8|32"};
    }
    void centsListsHaveNoSeparator()
    {
        QFETCH(CentsList, l);
        chargedMembers(3);
        c().execute(QStringLiteral("INSERT INTO extras (Field0) VALUES ('antes')"));
        useImportFile("no_tap;quota\n100;" + l.first + "\n\n200;" + l.second + "\n300;" + l.third + "\n");
        shared().SemSeparadorDecimal = true;
        ScriptedBoxes boxes;
        ImportVerdicts dry;
        SimularImportacao(3, 2004, 1, dry);
        const QStringList before = everything();
        run();
        QCOMPARE(told(boxes), l.shown);
        QCOMPARE(rows("SELECT pago FROM tbQuotas_Movimentos ORDER BY socio_id").join(u'|'), l.paid);
        if (l.paid == "0|0|0")
            QCOMPARE(everything(), before);
        else if (!l.shown.isEmpty())
            QCOMPARE(rows("SELECT Field0, Field1 FROM extras") + shared().rejectReasons,
                     QStringList({"100|32,00", "valor com separador decimal numa lista em cêntimos"}));
    }

    // A write that fails stops the run at its line as the file numbers it;
    // what was posted stays, and the lines rejected before the stop go to
    // extras and the listing and are counted in the stop's message.
    void aFailedWriteStopsTheRunAndKeepsItsRejects()
    {
        chargedMembers(2);
        c().execute(QStringLiteral("INSERT INTO extras (Field0) VALUES ('antes')"));
        failWrites(c(), QStringLiteral("UPDATE"), QStringLiteral("tbQuotas_Movimentos"), QStringLiteral("NEW.pago = 7"));
        useImportFile("no_tap;quota\n999;1\n\n100;8.00\n998;2\n200;7.00\n");
        ScriptedBoxes boxes;
        const QString stop = failureOf([] { run(); });
        QVERIFY2(stop.startsWith("A importação das quotas de 3 / 2004 parou na linha 6 do ficheiro: ") && stop.contains("falha simulada")
                     && stop.contains("As 1 linhas lançadas até aí ficam gravadas.")
                     && stop.endsWith("\nDurante o processo de importação de dados não foram registados 2 associados. Estão na tabela extras e na listagem dos dados não importados."),
                 qPrintable(stop));
        failWrites(c(), QStringLiteral("UPDATE"), QStringLiteral("tbQuotas_Movimentos"));
        QVERIFY(boxes.shown.isEmpty());
        QCOMPARE(rows("SELECT Field0 FROM extras ORDER BY extra_id") + listings, QStringList({"999", "998", "2|1"}));
        QCOMPARE(rows("SELECT pago FROM tbQuotas_Movimentos ORDER BY socio_id"), QStringList({"8", "0"}));
    }

    // Regression: extras was emptied and refilled row by row outside any
    // transaction, so a failure could leave it half written.
    void extrasIsRewrittenWhollyOrNotAtAll()
    {
        c().execute(QStringLiteral("CREATE UNIQUE INDEX refuse ON extras (Field0)"));  // the second 998 fails
        charged(1, "100", 10.0);
        c().execute(QStringLiteral("INSERT INTO extras (Field0) VALUES ('a'), ('b')"));
        useImportFile("no_tap;quota\n998;1\n998;2\n100;8\n");
        ScriptedBoxes boxes;
        QVERIFY(!run().extrasSaved);
        c().execute(QStringLiteral("DROP INDEX refuse"));
        QCOMPARE(told(boxes).size(), 2);
        QVERIFY(told(boxes)[1].startsWith("Critical: Não foi possível gravar os registos não importados"));
        QCOMPARE(rows("SELECT Field0 FROM extras ORDER BY extra_id"), QStringList({"a", "b"}));
        QVERIFY(listings.isEmpty());
    }

    // The run's messages on stdout, the rejects listing to the PDF, and the
    // exit status: 3 with lines left out, 0 with none (a stale listing
    // removed), 1 with nothing imported or no file.
    void quotasImportar()
    {
        charged(1, "100", 10.0);
        const QString file = useImportFile("no_tap;quota\n100;800\n999;100\n");
        const QString pdf = db->scratch(QStringLiteral("rejeitados.pdf"));
        const auto importar = [&](const QStringList& args, const QString& on = QString()) {
            return quotas(QStringList{"importar"} + args + QStringList{on.isEmpty() ? file : on});
        };
        const QStringList march = {"--ano", "2004", "--mes", "3", "--tipo", "1", "--sem-separador", "--pdf", pdf};
        const CliRun done = importar(march);
        QVERIFY2(done.status == 3 && QFile::exists(pdf) && done.out.contains(pdf)
                     && done.out.startsWith("Durante o processo de importação de dados não foram registados 1 associados.\nLinhas lançadas: 1\nLinhas deixadas como estavam (já lançadas): 0\nLinhas rejeitadas: 1\n"),
                 qPrintable(done.out + done.err));
        QCOMPARE(rows("SELECT pago FROM tbQuotas_Movimentos"), QStringList{"8"});
        const CliRun none = importar(march, useImportFile("no_tap;quota\n100;800\n"));
        QVERIFY2(none.status == 0 && !QFile::exists(pdf) && none.out.contains(pdf), qPrintable(none.out + none.err));
        const CliRun notCharged = importar({"--ano", "2004", "--mes", "7", "--tipo", "2"});
        QCOMPARE(notCharged.out, QStringLiteral("Não foram processados os registos de quotas referente a 7 / 2004. Gere primeiro as quotas de Julho de 2004 (\"Gerar Quotas\").\n"));
        // Every refusal of the run leaves the same way; a missing file is the command's own.
        const std::pair<CliRun, QString> refusals[] = {{notCharged, "referente a 7 / 2004"}, {importar(march, file + "x"), "não existe"}};
        for (const auto& [refused, reason] : refusals)
            QVERIFY2(refused.status == 1 && refused.err.contains(reason), qPrintable(refused.err));
    }

    // The dry run: each verdict on a hand-made month, in the program and
    // as "quotas importar --simular" (one line of stdout per line of the
    // file, then the totals, and the exit status the import would have),
    // not a row of the database changed by either; then the import that
    // follows, agreeing line by line.
    void dryRunTellsEachVerdictWritesNothingAndAgreesWithTheImport()
    {
        const QString file = dryRunMonth();
        const QStringList before = everything();
        ScriptedBoxes boxes;
        ImportVerdicts dry;
        SimularImportacao(3, 2004, 1, dry);
        // Each line numbered as an editor shows it.
        QCOMPARE(described(dry), (QStringList{"2|101|registar|10.00|0.00|8.00|8.00|",
                                              "3|102|deixar|12.00|12.00|||já registada",
                                              "5|103|registar|5.00|5.00|7.50|7.50|",
                                              "7|999|rejeitar|||||sem quota gerada",
                                              "10|104|rejeitar|10.00|0.00|||sem conta",
                                              "11|105|rejeitar|10.00|0.00|||valor ilegível",
                                              "12|101|deixar|8.00|8.00|||já registada",
                                              "13|106|deixar|10.00|0.00|||desconto de 0,00"}));
        const QStringList simular{"importar", "--simular", "--ano", "2004", "--mes", "3", "--tipo", "1"};
        const CliRun r = quotas(simular + QStringList{file});
        const QStringList out = r.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(QString::number(r.status) + u'|' + QString::number(out.size()), u"3|9"_s);
        QCOMPARE(out[0], u"2\t101\tregistar\t10,00\t0,00\t8,00\t8,00\t"_s);
        QCOMPARE(out[5], u"11\t105\trejeitar\t10,00\t0,00\t\t\tvalor ilegível"_s);
        QCOMPARE(out[8], u"A registar: 2 linha(s), 15,50 €; a deixar (já registadas): 3; a rejeitar: 3."_s);
        QCOMPARE(everything(), before);
        QVERIFY(boxes.shown.isEmpty());
        // The import that follows does line for line what the dry run said.
        ImportVerdicts done;
        const ImportSummary summary = ProcessarImportacao(3, 2004, 1, &done);
        QCOMPARE(described(done), described(dry));
        QCOMPARE(summary.posted, dry.count(ImportVerdict::Kind::Post));
        QCOMPARE(rows(u"SELECT pago FROM tbQuotas_Movimentos ORDER BY socio_id"_s), (QStringList{"8", "12", "7.5", "0", "0", "0"}));
        QCOMPARE(quotas(simular + QStringList{useImportFile("no_tap;quota\n101;8.00\n")}).status, 0);  // nothing to reject
    }

    // Not modal, one at a time, on today's choices; the check box sets the
    // amounts' notation and is checked again on every opening.
    void dialogOpensOnTodaysChoices()
    {
        QWidget* dialog = open();
        QVERIFY(dialog->isVisible() && !dialog->isModal());
        QCOMPARE(items("List1"), QStringList({"1999", "2000", "2001", "2002", "2003", "[2004]", "2005"}));
        QCOMPARE(items("List2"), QStringList({"Janeiro", "Fevereiro", "[Março]", "Abril", "Maio", "Junho", "Julho", "Agosto",
                                              "Setembro", "Outubro", "Novembro", "Dezembro"}));
        QCOMPARE(items("List3"), QStringList({"[Sindicato]", "Plano de Saúde"}));
        QCOMPARE(open(), dialog);
        QVERIFY(dialog->findChild<QCheckBox*>("Check1")->isChecked());
        click("Check1");
        QVERIFY(shared().SemSeparadorDecimal);
        dialog->close();
        QTRY_VERIFY(!shared().frmImportarQuotas);  // unloaded
        QVERIFY(open()->findChild<QCheckBox*>("Check1")->isChecked() && !shared().SemSeparadorDecimal);
    }

    void dialogRunsOnTheSelectionAndCloses_data()
    {
        QTest::addColumn<Selection>("s");
        const QString none = QStringLiteral("None: Não foram processados os registos de quotas referente a %1 / %3.\n\nGere primeiro as quotas de %2 de %3 (\"Gerar Quotas\").");
        QTest::newRow("February 2003") << Selection{"2003", "Fevereiro", "Plano de Saúde", "5.00", none.arg("2", "Fevereiro", "2003")};
        // Month 0 has nothing to generate: the text as the run has it, never "de 0 de 2004".
        QTest::newRow("month name in other case: 0") << Selection{"2004", "março", "Plano de Saúde", "5.00", "None: Não foram processados os registos de quotas referente a 0 / 2004.\n\nO mês escolhido não é nenhum dos doze meses do ano: escolha-o de novo na lista."};
        QTest::newRow("union due, March 2004") << Selection{"2004", "Março", "Sindicato", "5.00", none.arg("3", "Março", "2004")};
        const QString posted = QStringLiteral("Information: Fim da importação de quotas.\n\nLinhas lançadas: 1\nLinhas deixadas como estavam (já lançadas): 0\nLinhas rejeitadas: 0");
        QTest::newRow("health plan, March 2004") << Selection{"2004", "Março", "Plano de Saúde", "5.00", posted, "5"};
        QTest::newRow("a file that cannot be read") << Selection{"2004", "Março", "Plano de Saúde", "\"5.00", "Critical: O ficheiro \"<file>\" não é um ficheiro CSV válido: um valor entre aspas começado na linha 2 não foi fechado."};
        QTest::newRow("Cancelar") << Selection{"2004", "Março", "Plano de Saúde", "5.00", "", "0", true};
    }
    void dialogRunsOnTheSelectionAndCloses()
    {
        QFETCH(Selection, s);
        charged(1, "100", 20.0, 0.0, 2);
        const QString path = useImportFile("no_tap;quota\n100;" + s.amount + "\n");
        open();
        if (s.month == "março")
            list("List2")->currentItem()->setText(s.month);
        pick("List1", s.year);
        pick("List2", s.month);
        pick("List3", s.type);
        ScriptedBoxes boxes;
        click(s.cancel ? "Command2" : "Command1");
        QTRY_VERIFY(!shared().frmImportarQuotas);  // closed after the run
        QCOMPARE(told(boxes), s.message.isEmpty() ? QStringList() : QStringList{s.message.replace("<file>", path)});
        QCOMPARE(rows("SELECT pago FROM tbQuotas_Movimentos"), QStringList{s.paid});
    }
};

QTEST_MAIN(ImportTest)
#include "tst_import.moc"
