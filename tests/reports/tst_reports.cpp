// The reports: the banded engine without a database, then every report on
// both engines, read from the pages of the previews General shows, and
// written by the quotas program (PDF read back, CSV bytes).

#include "general/general.h"
#include "common/progress_window.h"
#include "common/shared_objects.h"
#include "import/rejects_listing.h"
#include "platform/errors.h"
#include "platform/recordset.h"
#include "reports/entry.h"
#include "reports/frm_resumo_mes.h"
#include "reports/member_statement.h"
#include "reports/month_summary.h"
#include "reports/report.h"
#include "reports/report_engine.h"
#include "reports/report_format.h"
#include "reports/report_preview.h"
#include "reports/report_progress.h"
#include "reports/report_text.h"
#include "support/database_fixture.h"
#include "support/scripted_boxes.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

using namespace quotas;
using namespace quotas::test;
using namespace Qt::StringLiterals;

namespace {

const QVariant null = QVariant(QMetaType::fromType<QString>());

// The items of that layout name, in page order (on one page when page >= 0).
std::vector<PlacedItem> placed(const ReportDocument& doc, const QString& name, int page = -1)
{
    std::vector<PlacedItem> found;
    for (int p = std::max(page, 0); p < (page < 0 ? doc.pageCount() : page + 1); ++p)
        for (const PlacedItem& item : doc.page(p).items)
            if (item.item->name == name)
                found.push_back(item);
    return found;
}

// The texts of the items of those names side by side, "a|b|c", one line per
// item of the first name (per detail, per letter); on one page when page >= 0.
QStringList texts(const ReportDocument& doc, const QStringList& names, int page = -1)
{
    QList<QStringList> columns(names.size());
    for (const QString& name : names)
        for (const PlacedItem& item : placed(doc, name, page))
            columns[names.indexOf(name)] << item.text;
    for (int n = 1; n < names.size(); ++n)
        for (qsizetype i = 0; i < std::min(columns[0].size(), columns[n].size()); ++i)
            columns[0][i] += u'|' + columns[n][i];
    return columns[0];
}

QList<int> countsPerPage(const ReportDocument& doc, const QString& name)
{
    QList<int> counts;
    for (int p = 0; p < doc.pageCount(); ++p)
        counts << int(texts(doc, {name}, p).size());
    return counts;
}

// The layout laid out over rows whose no_tap holds the values.
ReportDocument layOut(const std::shared_ptr<ReportLayout>& layout, const QStringList& values)
{
    Recordset rs;
    rs.openInMemory({u"no_tap"_s});
    for (const QString& value : values) {
        rs.addNew();
        rs.setValue(0, value);
        rs.update();
    }
    return layOutReport(layout, rs);
}

constexpr int kUsable = PaperSetup::kHeight - PaperSetup::kTopMargin - PaperSetup::kBottomMargin;

struct Pages {
    int rows, detail, reportFooter;
    bool breakAfter;
    QList<int> perPage;
};

struct Movement {
    const char* table;  // "", "Inactivos", "Historico"
    int socio, ano, mes, tipo;
    QVariant quota, pago;
    const char* doc;
};

struct StatementCase {
    StatementRequest request;
    QStringList lines;                    // mes/ano|ref|open|balance|origin
    QString totals;                       // charged|paid|open
    QVariantList account = {95.0, 40.0};  // total_quotas, total_pago; none when empty
    bool differs = false;
    bool bare = false;
};

QString cents(qint64 c)
{
    return formatCents(c, u"0.00"_s);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace
Q_DECLARE_METATYPE(Pages)
Q_DECLARE_METATYPE(StatementCase)

class ReportsTest : public QObject, DatabaseFixture {
    Q_OBJECT

    std::vector<ReportDocument> shown;

    void reject(QVariantList fields)
    {
        while (fields.size() < 5)
            fields << null;
        c().execute(u"INSERT INTO extras (Field0, Field1, Field2, Field3, Field4) VALUES (?, ?, ?, ?, ?)"_s, fields);
    }
    void letterhead(const QByteArray& text)
    {
        QFile head(db->scratch(u"data/letterhead.txt"_s));
        QVERIFY(head.open(QIODevice::WriteOnly) && head.write(text) == text.size());
    }

    // Shows "listing", "letters" or "rejects" as the host does, closing the
    // modal preview with Escape as a user would once it is up, and returns
    // the pages it showed.
    ReportDocument show(const QString& report)
    {
        shown.clear();
        QList<int> pageCounts;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<ReportPreview*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
                pageCounts << dialog->pageCount();
                QTest::keyClick(dialog, Qt::Key_Escape);
            }
        });
        closer.start(10);
        General general;
        report == "listing"_L1 ? general.ListagemDividas() : report == "letters"_L1 ? general.CartasDividas()
                                                                                    : showRejectsListing();
        if (shown.size() != 1 || pageCounts != QList<int>{shown.front().pageCount()})
            qFatal("expected one preview of all the pages, got %d documents and %d dialogs", int(shown.size()), int(pageCounts.size()));
        return shown.front();
    }

    // A member, in Lisbon unless the columns say otherwise, and his account
    // when charged is given.
    void member(int id, const QVariant& noTap, const QVariant& nome, const QVariant& charged = {}, const QVariant& paid = 0.0,
                const QVariantHash& columns = {}, Connection* on = nullptr)
    {
        QVariantHash row = {{"socio_id", id}, {"no_tap", noTap}, {"nome", nome}, {"nome_guerra", nome.toString().section(u' ', 0, 0)}, {"morada1", "Rua do Ouro, 5"}, {"code_postal1", "1100-053"}, {"localidade1", "Lisboa"}};
        row.insert(columns);
        Connection& to = on ? *on : c();
        to.execute(u"INSERT INTO tbSocios (%1) VALUES (%2)"_s.arg(row.keys().join(u", "_s), QStringList(row.size(), u"?"_s).join(u", "_s)), row.values());
        if (charged.isValid())
            to.execute(u"INSERT INTO tbQuotas_Socios (socio_id, ult_rend1, ult_rend2, total_quotas, total_pago) VALUES (?, 1000, 0, ?, ?)"_s, {id, charged, paid});
    }
    void move(const Movement& m)
    {
        const QString table = u"tbQuotas_Movimentos"_s + (*m.table ? u"_"_s + QLatin1String(m.table) : QString());
        c().execute(u"INSERT INTO %1 (socio_id, data, ano, mes, tipo, ref, quota_no, quota, pago, doc_no) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s.arg(table),
                    {m.socio, QDate(m.ano, m.mes, 1), m.ano, m.mes, m.tipo,
                     m.tipo == 1 ? u"Sindicato"_s : u"Seguro"_s, m.ano * 100 + m.mes, m.quota, m.pago,
                     *m.doc ? QVariant(QString::fromUtf8(m.doc)) : QVariant(QMetaType::fromType<QString>())});
    }
    // Member 1 with active movements over three months, one inactive and one in the history.
    void statementMember(const QVariantList& account)
    {
        member(1, u"100200"_s, u"Joaquim Gonçalves"_s, account.value(0), account.value(1));
        for (const Movement& m : {Movement{"", 1, 2004, 2, 2, 5.0, 0.0, ""}, Movement{"", 1, 2004, 1, 1, 30.0, 30.0, ""},
                                  Movement{"", 1, 2004, 2, 1, 30.0, 10.0, "R-17"}, Movement{"", 1, 2004, 3, 1, 30.0, kNullNumber, ""},
                                  Movement{"Inactivos", 1, 2004, 2, 1, 12.0, 0.0, ""},
                                  Movement{"Historico", 1, 2003, 12, 1, 25.0, 25.0, ""}})
            move(m);
    }

private slots:
    void initTestCase()
    {
        openBothShapes();
        Report::setObserver([this](const ReportDocument& doc) { shown.push_back(doc); });
        qputenv("QUOTAS_DATA_DIR", db->scratch(u"data"_s).toUtf8());
        QDir().mkpath(db->scratch(u"data"_s));
    }
    void init()
    {
        useShape(false);
        shown.clear();
        QFile::remove(db->scratch(u"data/letterhead.txt"_s));
    }

    void formatsValuesAndDates()
    {
        // "#,##0.00 €" is the layouts' one format: grouping, two decimals, halves to even, no "-0,00".
        const QVariantList values = {1234.5, 1234567.891, 0.0, 0.125, -1234.5, -0.001, u"12.5"_s, u"abc"_s, QVariant(QMetaType::fromType<double>())};
        QStringList formatted;
        for (const QVariant& value : values)
            formatted << formatReportValue(value, u"#,##0.00 €"_s);
        QCOMPARE(formatted, (QStringList{"1.234,50 €", "1.234.567,89 €", "0,00 €", "0,12 €", "-1.234,50 €", "0,00 €", "12,50 €", "abc", ""}));
        // The date of printing, "%D".
        QCOMPARE(longPortugueseDate(QDate(2026, 12, 6)) + u", "_s + longPortugueseDate(QDate(2027, 3, 1)),
                 u"6 de dezembro de 2026, 1 de março de 2027"_s);
    }

    void paginates_data()
    {
        QTest::addColumn<Pages>("p");
        // Four details fill a page exactly: the fourth ends on the footer's edge and stays.
        QTest::newRow("exact fit") << Pages{8, kUsable / 4, 0, false, {4, 4}};
        QTest::newRow("one too many") << Pages{9, kUsable / 4, 0, false, {4, 4, 1}};
        QTest::newRow("footer that no longer fits") << Pages{8, kUsable / 4, 1, false, {4, 4, 0}};
        QTest::newRow("a hair too tall") << Pages{4, kUsable / 4 + 1, 0, false, {3, 1}};
        QTest::newRow("no rows") << Pages{0, 500, 100, false, {0}};
        QTest::newRow("break after each") << Pages{3, 1000, 0, true, {1, 1, 1}};
        QTest::newRow("break, then the report footer") << Pages{3, 1000, 300, true, {1, 1, 1, 0}};
    }
    void paginates()
    {
        QFETCH(Pages, p);
        auto layout = std::make_shared<ReportLayout>();
        layout->detail = reportBand(u"D"_s, p.detail, {field(u"d"_s, u"no_tap"_s, 0, 0, 1000, 200)}, p.breakAfter);
        layout->reportFooter = reportBand(u"RF"_s, p.reportFooter, {countOf(u"count"_s, u"no_tap"_s, 0, 0, 1000, 200)});
        QStringList order;
        for (int i = 1; i <= p.rows; ++i)
            order << QString::number(i);
        const ReportDocument doc = layOut(layout, order);
        QCOMPARE(countsPerPage(doc, u"d"_s), p.perPage);
        QCOMPARE(texts(doc, {u"d"_s}), order);
        QCOMPARE(countsPerPage(doc, u"count"_s).last(), p.reportFooter ? 1 : 0);
    }

    // A field whose text takes more lines than its box holds grows, and its
    // band with it: what stands below the field moves down, the next detail
    // starts lower, and fewer such details fit on a page.
    void aFieldThatWrapsGrowsItsBand()
    {
        auto layout = std::make_shared<ReportLayout>();
        layout->detail = reportBand(u"D"_s, 400, {field(u"f"_s, u"no_tap"_s, 0, 0, 1500, 270), label(u"beside"_s, u"-"_s, 1600, 0, 500, 200), label(u"below"_s, u"-"_s, 0, 300, 500, 100)});
        const QString wraps = u"Helena Soares Fernandes da Conceição"_s;
        const int grown = reportLinesHeight(arial(), int(reportLines(arial(), wraps, 1500).size())) - 270;
        QVERIFY(grown > 0);
        const ReportDocument doc = layOut(layout, {u"curta"_s, wraps, u"curta"_s});
        const auto f = placed(doc, u"f"_s), beside = placed(doc, u"beside"_s), below = placed(doc, u"below"_s);
        QCOMPARE((QList<int>{f[1].rect.top() - f[0].rect.top(), f[2].rect.top() - f[1].rect.top(), f[0].rect.height(), f[1].rect.height(),
                             beside[1].rect.top() - f[1].rect.top(), below[1].rect.top() - f[1].rect.top()}),
                 (QList<int>{400, 400 + grown, 270, 270 + grown, 0, 300 + grown}));
        QCOMPARE(countsPerPage(layOut(layout, QStringList(60, wraps)), u"f"_s).first(), kUsable / (400 + grown));
    }

    // On the schema's tables and on bare ones, whose accounts have no key on
    // SQLite and whose totals a server may keep in any type of number.
    void listsDebtsAboveOneEuroInOrderOfNameCountingStaffNumbers_data()
    {
        QTest::addColumn<bool>("onBare");
        QTest::addColumn<QString>("totals");  // their type on a server
        QTest::newRow("schema") << false << QString();
        QTest::newRow("bare tables") << true << QString();
        QTest::newRow("bare, totals in double precision") << true << "DOUBLE PRECISION";
        QTest::newRow("bare, totals in real") << true << "REAL";
    }
    void listsDebtsAboveOneEuroInOrderOfNameCountingStaffNumbers()
    {
        QFETCH(bool, onBare);
        QFETCH(QString, totals);
        useShape(onBare);
        if (!totals.isEmpty() && engineUnderTest() == Engine::PostgreSQL)
            c().execute(u"ALTER TABLE tbQuotas_Socios ALTER COLUMN total_quotas TYPE %1, ALTER COLUMN total_pago TYPE %1"_s.arg(totals));
        // 2.20 - 1.20 is a hair above 1 in REAL; equal names keep the accounts' order.
        const struct {
            int id;
            const char* name;
            double charged, paid;
        } accounts[] = {{1, "Rui", 50, 0}, {2, "Nuno", 1.00, 0}, {3, "Ivo", 2.2, 1.2}, {4, "Maria", 1.01, 0}, {5, "Carla", 0.7 + 0.41, 0.1}, {6, "Bruno", 10, 30}, {7, "Eva", 12345.67, 0.67}, {9, "Ana", 5, 0}, {8, "Ana", 5, 0}};
        for (const auto& a : accounts)
            member(a.id, QString::number(100 + a.id), QString::fromUtf8(a.name), a.charged, a.paid);
        member(10, null, u"Paulo"_s, 20);  // in the total, not in the number of records
        member(11, u""_s, u"Sara"_s, 30);  // an empty number counts
        c().execute(u"INSERT INTO tbQuotas_Socios (socio_id, total_quotas, total_pago) VALUES (99, 40.5, 0)"_s);
        const ReportDocument doc = show(u"listing"_s);
        // The account without a member row has a Null name: first, on both engines.
        QCOMPARE(texts(doc, {u"txtNoTap"_s, u"txtNome"_s, u"txtDivida"_s}), (QStringList{"||40,50 €", "109|Ana|5,00 €", "108|Ana|5,00 €", "105|Carla|1,01 €", "107|Eva|12.345,00 €", "104|Maria|1,01 €", "|Paulo|20,00 €", "101|Rui|50,00 €", "|Sara|30,00 €"}));
        QCOMPARE(texts(doc, {u"fnRegistos"_s, u"fnDividas"_s}), QStringList{"7|12.497,52 €"});
        QCOMPARE(texts(show(u"letters"_s), {u"txtNoTap"_s}), texts(doc, {u"txtNoTap"_s}));  // the same members in the same order
    }

    // A total an engine's arithmetic would misread: what reads is listed with
    // its exact amount; what does not is named and has neither a line nor a
    // letter, and the command line ends with 3.
    void unreadableTotalsAreNamedNotListed_data()
    {
        QTest::addColumn<QString>("stored");  // member 101's total_quotas
        QTest::addColumn<QString>("listed");  // his debt as listed, or what is said of it
        const bool lite = engineUnderTest() == Engine::SQLite;
        const char* const cases[][3] = {{"decimal comma", "1000,50", "1.000,50 €"}, {"grouped", "1.234,56", "valor ilegível (1.234,56)"}, {"word", "abc", "valor ilegível (abc)"}, {"hexadecimal", "0x10", "valor ilegível (0x10)"}, {"Infinity", "Infinity", "valor não finito (Infinity)"}};
        for (const auto& k : cases)  // text in a number column
            if (lite)
                QTest::newRow(k[0]) << k[1] << k[2];
        QTest::newRow("NaN") << "NaN" << (lite ? "valor não finito (NaN)" : "valor não finito (nan)");
    }
    void unreadableTotalsAreNamedNotListed()
    {
        QFETCH(QString, stored);
        QFETCH(QString, listed);
        const bool reads = listed.endsWith(u" €"_s);
        member(1, u"101"_s, u"Ana"_s, 0);
        c().execute(u"UPDATE tbQuotas_Socios SET total_quotas = ? WHERE socio_id = 1"_s, {stored});
        member(2, u"102"_s, u"Rui"_s, 20);
        ScriptedBoxes boxes;
        QCOMPARE(texts(show(u"listing"_s), {u"txtNoTap"_s, u"txtDivida"_s}), reads ? QStringList({"101|" + listed, "102|20,00 €"}) : QStringList{"102|20,00 €"});
        QCOMPARE(boxes.texts(), reads ? QStringList() : QStringList{"A listagem deixa de fora as contas cujos acumulados não se conseguem ler:\n  Nº 101: total_quotas com " + listed + "\nCorrija esses valores; a Manutenção de Dados refaz os acumulados a partir dos movimentos."});
        for (const QString command : {"listagem", "cartas"}) {
            const CliRun run = quotas({command, u"--pdf"_s, db->scratch(command + u".pdf"_s)});
            QCOMPARE(run.status, reads ? 0 : 3);
            QCOMPARE(run.err.contains(u"Nº 101: total_quotas com "_s + listed), !reads);
            if (command == "cartas"_L1)  // a letter a page
                QVERIFY2(run.out.startsWith(u"Cartas de Dívidas: %1 página(s)"_s.arg(reads ? 2 : 1)), qPrintable(run.out));
        }
    }

    // Printing them shows the progress window once it takes a while,
    // counting the pages; its Cancelar leaves the file being written as it was.
    void numbersAndCountsPagesOverSeveralPages()
    {
        for (int i = 1; i <= 100; ++i)
            member(i, QString::number(i), u"Associado %1"_s.arg(i, 3, 10, QLatin1Char('0')), 2 + i);
        const ReportDocument doc = show(u"listing"_s);
        // 43 rows under the title on page 1, 46 on page 2, 11 and the totals on page 3; the column heads on each.
        QCOMPARE(countsPerPage(doc, u"txtNome"_s) + countsPerPage(doc, u"lblNoTap"_s) + countsPerPage(doc, u"fnRegistos"_s), (QList<int>{43, 46, 11, 1, 1, 1, 0, 0, 1}));
        QCOMPARE(texts(doc, {u"lblPaginaNo"_s, u"lblPaginas"_s}) + texts(doc, {u"fnDividas"_s}), (QStringList{"1|3", "2|3", "3|3", "5.250,00 €"}));  // 100 x 2 + (1 + ... + 100)
        const QString pdf = db->scratch(u"listagem.pdf"_s);
        QCOMPARE(writeDebtListingPdf(pdf), 3);
        const QByteArray written = readFile(pdf);
        ReportProgress::setDelay(0);
        const auto later = qScopeGuard([] { ReportProgress::setDelay(1000); });
        QString seen;
        QTimer::singleShot(0, [&] {  // once the window shows
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* progress = qobject_cast<ProgressWindow*>(w); progress && progress->isVisible()) {
                    const QLabel* count = progress->findChild<QLabel*>(u"contagem"_s);
                    seen = progress->windowTitle() + u'|' + (count->isVisible() ? count->text() : QString());
                    QTest::mouseClick(progress->findChild<QPushButton*>(u"cancelar"_s), Qt::LeftButton);
                }
            }
        });
        QCOMPARE(writeDebtListingPdf(pdf), 0);
        QCOMPARE(seen, u"Listagem de Quotas em Dívida por Associado|0 de 3"_s);
        QCOMPARE(readFile(pdf), written);
    }

    // Without a letterhead file the union's name is the default one; a file
    // that cannot be read stops the letters.
    void writesOneLetterPerPageWithTheMembersAddress()
    {
        member(1, u"101"_s, u"Ana Silva"_s, 1334.56, 100, {{"morada1", u"Rua Augusta, 10"_s}});
        member(2, u"102"_s, u"Bruno Costa"_s, 20, 0, {{"code_postal1", null}, {"localidade1", u"Porto"_s}});
        member(3, u"103"_s, u"Carla Dias"_s, 30, 0, {{"morada1", null}, {"code_postal1", u"8000-164"_s}, {"localidade1", null}});
        QCOMPARE(texts(show(u"letters"_s), {u"lblSindicato"_s, u"lblMoradaSindicato"_s}), QStringList(3, u"Orbela|"_s));
        letterhead("# timbre\nnome = Sindicato de Teste\nmorada = Rua do Teste, 1, 1000-001 Lisboa\n");
        const ReportDocument doc = show(u"letters"_s);
        QCOMPARE(countsPerPage(doc, u"txtNome"_s), (QList<int>{1, 1, 1}));
        QCOMPARE(texts(doc, {u"lblSindicato"_s, u"lblMoradaSindicato"_s}), QStringList(3, u"Sindicato de Teste|Rua do Teste, 1, 1000-001 Lisboa"_s));
        // A Null postcode or town empties the whole line; a Null address its own.
        QCOMPARE(texts(doc, {u"lblNoEmpresa"_s, u"txtNoTap"_s, u"lblAssociado"_s, u"txtNome"_s, u"lblMorada"_s, u"txtMorada"_s, u"lblLocalidade"_s, u"txtCodigoPostal"_s, u"lblTexto2"_s, u"txtDivida"_s}),
                 (QStringList{"Nº Empresa:|101|Associado:|Ana Silva|Morada:|Rua Augusta, 10|Localidade:|1100-053 Lisboa| na presente data, de|1.234,56 €", "Nº Empresa:|102|Associado:|Bruno Costa|Morada:|Rua do Ouro, 5|Localidade:|| na presente data, de|20,00 €", "Nº Empresa:|103|Associado:|Carla Dias|Morada:||Localidade:|| na presente data, de|30,00 €"}));
        QFile::remove(db->scratch(u"data/letterhead.txt"_s));
        QVERIFY(QDir().mkpath(db->scratch(u"data/letterhead.txt"_s)));  // there, but not readable as a file
        QVERIFY_THROWS_EXCEPTION(QuotasError, General().CartasDividas());
        QDir(db->scratch(u"data/letterhead.txt"_s)).removeRecursively();
    }

    // Every showing reads the debts again and lets them go, even one that
    // fails once they are read.
    void showsAPaymentMadeBetweenTwoShowings()
    {
        QCOMPARE(texts(show(u"listing"_s), {u"fnRegistos"_s, u"fnDividas"_s, u"lblPaginaNo"_s, u"lblPaginas"_s}), QStringList{"0|0,00 €|1|1"});
        member(1, u"101"_s, u"Ana"_s, 100);
        member(2, u"102"_s, u"Bruno"_s, 30);
        QCOMPARE(texts(show(u"letters"_s), {u"txtDivida"_s}), (QStringList{"100,00 €", "30,00 €"}));
        const auto elsewhere = db->openAnother();
        elsewhere->execute(u"UPDATE tbQuotas_Socios SET total_pago = total_pago + 40 WHERE socio_id = 1"_s);
        elsewhere->execute(u"UPDATE tbQuotas_Socios SET total_pago = 30 WHERE socio_id = 2"_s);
        const ReportDocument after = show(u"listing"_s);
        QCOMPARE(texts(after, {u"txtDivida"_s}) + texts(after, {u"fnDividas"_s}), (QStringList{"60,00 €", "60,00 €"}));
        QCOMPARE(texts(show(u"letters"_s), {u"txtDivida"_s}), QStringList{"60,00 €"});
        QVERIFY_THROWS_EXCEPTION(QuotasError, writeDebtListingPdf(db->scratch(u"missing/out.pdf"_s)));
        QVERIFY(!Data().Dividas.recordset().isOpen());
    }

    void preparesTheReportsConnection_data()
    {
        QTest::addColumn<bool>("aligned");
        QTest::addColumn<bool>("open");
        QTest::newRow("aligned and open: used as it stands") << true << true;
        QTest::newRow("aligned and closed: opened") << true << false;
        QTest::newRow("elsewhere and open: closed, aligned, reopened") << false << true;
        QTest::newRow("elsewhere and closed: aligned, opened") << false << false;
    }
    void preparesTheReportsConnection()
    {
        QFETCH(bool, aligned);
        QFETCH(bool, open);
        member(1, u"1"_s, u"Principal"_s, 10);
        TestDatabase other;
        member(1, u"1"_s, u"Outra"_s, 10, 0.0, {}, &other.connection());
        Connection& prints = Data().SqlServer_Prints;
        prints.close();
        prints.setConnectionString(aligned ? Data().SqlServer.connectionString() : other.connectionString());
        prints.open();
        prints.execute(u"CREATE TEMPORARY TABLE marca (x INTEGER)"_s);  // marks the session
        if (open)
            Data().Dividas.execute();  // rows read there are never shown as those of the database it moves to
        else
            prints.close();
        QCOMPARE(texts(show(u"listing"_s), {u"txtNome"_s}), QStringList{"Principal"});
        QCOMPARE(prints.connectionString(), Data().SqlServer.connectionString());
        if (aligned && open)
            prints.scalar(u"SELECT COUNT(*) FROM marca"_s);
        else
            QVERIFY_THROWS_EXCEPTION(DbError, prints.scalar(u"SELECT COUNT(*) FROM marca"_s));
    }

    // Table extras as it stands: every line in the database's order, the
    // first four columns and the reasons the last import kept beside them,
    // an empty first column counted and a Null one not.
    void listsTheRejectsAfreshAtEveryShowing()
    {
        reject({null, u"sem número"_s});
        reject({u""_s, u"vazio"_s});
        reject({u"300"_s, u"Rui"_s, u"12,50"_s});
        reject({u"100"_s, u"Ana"_s, u"c"_s, u"d"_s, u"quinta coluna"_s});
        shared().rejectReasons = {u"sem conta"_s, u"valor ilegível"_s};  // known for the first two only
        const ReportDocument doc = show(u"rejects"_s);
        shared().rejectReasons.clear();
        QCOMPARE(texts(doc, {u"Text2"_s, u"Text1"_s, u"Text8"_s, u"Text3"_s, u"Text7"_s}) + texts(doc, {u"Function1"_s}),
                 (QStringList{"|sem número|sem conta||", "|vazio|valor ilegível||", "300|Rui||12,50|", "100|Ana||c|d", "3"}));
        QVERIFY(!Data().Extras.recordset().isOpen());
        reject({u"200"_s, u"Eva"_s});
        QCOMPARE(texts(show(u"rejects"_s), {u"Text2"_s}).last(), u"200"_s);
    }

    // The account is compared with every active movement, whatever months
    // and tables the statement shows.
    void statementRunsTheBalanceInOrder_data()
    {
        QTest::addColumn<StatementCase>("k");
        const QStringList active = {"01/2004|Sindicato|0,00|0,00|", "02/2004|Sindicato|20,00|20,00|", "02/2004|Seguro|5,00|25,00|", "03/2004|Sindicato|30,00|55,00|"};
        const QStringList toFebruary = {"12/2003|Sindicato|0,00|0,00|Histórico", "01/2004|Sindicato|0,00|0,00|", "02/2004|Sindicato|20,00|20,00|", "02/2004|Sindicato|12,00|32,00|Inactivo", "02/2004|Seguro|5,00|37,00|"};
        QTest::newRow("active, every month") << StatementCase{{1, 0, 0, false}, active, "95,00|40,00|55,00"};
        QTest::newRow("from February") << StatementCase{{1, 200402, 0, false}, active.mid(1), "65,00|10,00|55,00"};
        QTest::newRow("every table, to February") << StatementCase{{1, 0, 200402, true}, toFebruary, "102,00|65,00|37,00"};
        QTest::newRow("a cent more charged") << StatementCase{{1, 0, 200402, true}, toFebruary, "102,00|65,00|37,00", {95.01, 40.0}, true};
        QTest::newRow("paid differs") << StatementCase{{1, 0, 200402, true}, toFebruary, "102,00|65,00|37,00", {95.0, 30.0}, true};
        QTest::newRow("Null totals") << StatementCase{{1, 0, 200402, true}, toFebruary, "102,00|65,00|37,00", {kNullNumber, kNullNumber}, true};
        QTest::newRow("no account") << StatementCase{{1, 0, 200402, true}, toFebruary, "102,00|65,00|37,00", {}, true};
        // An account without a key (SQLite) is an account.
        QTest::newRow("agrees, bare tables") << StatementCase{{1, 0, 200402, true}, toFebruary, "102,00|65,00|37,00", {95.0, 40.0}, false, true};
    }
    void statementRunsTheBalanceInOrder()
    {
        QFETCH(StatementCase, k);
        useShape(k.bare);
        statementMember(k.account);
        const MemberStatement s = readMemberStatement(c(), k.request);
        QStringList lines;
        for (const StatementLine& l : s.lines)
            lines << u"%1/%2|%3|%4|%5|%6"_s.arg(l.mes, 2, 10, QLatin1Char('0')).arg(l.ano).arg(l.ref, cents(l.open()), cents(l.balance), l.origin);
        QCOMPARE(lines, k.lines);
        QCOMPARE(u"%1|%2|%3"_s.arg(cents(s.charged), cents(s.paid), cents(s.open())), k.totals);
        const ReportDocument doc = layOutMemberStatement(s, Letterhead{});
        bool told = false;
        for (const PlacedItem& item : doc.page(doc.pageCount() - 1).items)
            told = told || item.text.endsWith(u"os acumulados da conta diferem: corra a Manutenção de Dados."_s);
        QCOMPARE(QList<bool>({s.accountDiffers, told}), QList<bool>({k.differs, k.differs}));
    }

    // A hand-made month: the sums per type, what needs attention, and the
    // agreement with the statements and with the debt listing.
    void summaryAddsUpTheMonthAndAgrees()
    {
        c().execute(u"INSERT INTO tbEmpresas (code, percent_sindicato) VALUES ('TAP', 0.015), ('SEM', NULL)"_s);
        member(1, u"101"_s, u"Ana Silva"_s, 40.0, 0.0, {{"empresa", u"TAP"_s}, {"seguro", 1}});
        member(2, u"102"_s, u"Bruno Costa"_s, 33.33, 0.0, {{"empresa", u"TAP"_s}});
        member(3, u"103"_s, u"Carla Dias"_s, 25.1, 0.0, {{"empresa", u"SEM"_s}, {"seguro", 1}});  // insured; her insurance cannot be computed
        member(4, u"104"_s, u"Duarte Reis"_s);                                                    // no account
        member(5, u"105"_s, u"Eva Lopes"_s, 0.0, 0.0, {{"empresa", u"TAP"_s}});                   // a total the generation cannot add to
        for (const Movement& m : {Movement{"", 1, 2004, 3, 1, 30.0, 30.0, ""},                    // deducted by the list
                                  Movement{"", 1, 2004, 3, 2, 10.0, 4.0, "R-1"},                  // paid at the desk
                                  Movement{"", 2, 2004, 3, 1, 33.33, 0.01, ""},
                                  Movement{"", 2, 2004, 2, 1, 99.0, 0.0, ""},           // another month
                                  Movement{"", 3, 2004, 3, 1, 25.1, kNullNumber, ""}})  // unpaid, before maintenance
            move(m);
        c().execute(u"INSERT INTO extras (Field0) VALUES ('999'), ('998')"_s);
        c().execute(u"UPDATE tbQuotas_Socios SET total_quotas = 10 WHERE socio_id = 1"_s);
        // Member 3's account lost its remunerations after this month was charged.
        c().execute(u"UPDATE tbQuotas_Socios SET ult_rend1 = NULL WHERE socio_id = 3"_s);
        c().execute(u"UPDATE tbQuotas_Socios SET total_quotas = 'NaN' WHERE socio_id = 5"_s);

        const MonthSummary s = readMonthSummary(c(), 2004, 3);
        QStringList figures;
        for (const MonthTypeFigures& f : {s.types[0], s.types[1], s.total()})
            figures << u"%1|%2|%3|%4|%5|%6|%7"_s.arg(f.ref).arg(f.members).arg(f.dues).arg(cents(f.charged), cents(f.deducted), cents(f.paidOtherwise), cents(f.open));
        QCOMPARE(figures, (QStringList{"Sindicato|3|3|88,43|30,01|0,00|58,42", "Seguro|1|1|10,00|0,00|4,00|6,00", "Total|4|4|98,43|30,01|4,00|64,42"}));
        // Member 3's insurance (no remunerations) and member 5's due, and nobody else's.
        QCOMPARE(u"%1|%2|%3"_s.arg(s.rejectedLines).arg(s.membersWithoutAccount).arg(s.duesNotComputed), u"2|1|2"_s);

        qint64 statementsOpen = 0;
        for (int socio : {1, 2, 3})
            statementsOpen += readMemberStatement(c(), {socio, 200403, 200403, false}).open();
        QCOMPARE(statementsOpen, s.total().open);

        // Once the accounts hold this month only, the debt listing totals the same open amount.
        c().execute(u"DELETE FROM tbQuotas_Movimentos WHERE mes = 2"_s);
        QCOMPARE(quotas({u"manutencao"_s}).status, 0);
        writeDebtListingPdf(db->scratch(u"listagem.pdf"_s));
        QCOMPARE(texts(shown.back(), {u"fnDividas"_s}), QStringList{formatCents(readMonthSummary(c(), 2004, 3).total().open, kMoneyEuro)});
    }

    // A member with two accounts (tables without init-db's unique index) is
    // counted once, and so are his dues: the insurance that cannot be
    // computed for him counts once, not per account.
    void summaryCountsAMemberWithTwoAccountsOnce()
    {
        useShape(true);
        c().execute(u"INSERT INTO tbEmpresas (code, percent_sindicato) VALUES ('SEM', NULL)"_s);
        member(1, u"101"_s, u"Ana Silva"_s, 30.0, 0.0, {{"empresa", u"SEM"_s}, {"seguro", 1}});
        c().execute(u"INSERT INTO tbQuotas_Socios (socio_id, ult_rend1, ult_rend2, total_quotas, total_pago) VALUES (1, 1000, 0, 0, 0)"_s);
        move({"", 1, 2004, 3, 1, 30.0, 0.0, ""});
        const MonthSummary s = readMonthSummary(c(), 2004, 3);
        const MonthTypeFigures t = s.total();
        QCOMPARE(u"%1|%2|%3|%4|%5"_s.arg(t.members).arg(t.dues).arg(cents(t.charged)).arg(s.membersWithoutAccount).arg(s.duesNotComputed),
                 u"1|1|30,00|0|1"_s);
    }

    // Every report the quotas program writes to PDF, read back with
    // poppler's pdftotext (spaces squeezed) and pdffonts, page by page; the
    // summary also to CSV, as its window writes the month chosen there.
    void theCommandsWriteThePagesToPdf_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("pages");  // lines that each page holds
        QTest::newRow("listagem") << QStringList{"listagem"}
                                  << QStringList{"Listagem de Quotas em Dívida por Associado\nNº TAP Nome Dívida\n100300 Ana Conceição 12,50 €\n100200 Joaquim "
                                                 "Gonçalves 1.300,25 €\nTotal de registos listados: 2\nTotal de Dívidas: 1.312,75 €\nProcessado por Computador Página: 1 / 1"};
        const QString letter = u"Sindicato de Ensaio\nRua Direita, 7, 3000-001 Coimbra\nAssociado: %1\nLocalidade: 1100-053 Lisboa\n"
                               "Assunto: Regularização de Débitos\nna presente data, de %2\nA Direcção"_s;
        QTest::newRow("cartas") << QStringList{"cartas"} << QStringList{letter.arg("Ana Conceição", "12,50 €"), letter.arg("Joaquim Gonçalves", "1.300,25 €")};
        QTest::newRow("rejeitados") << QStringList{"rejeitados"}
                                    << QStringList{"Listagem de Dados não Importados para a Base de Dados\nCampo 1 Campo 2 Motivo Campo 3 Campo 4\n999001 Linha Rejeitada 12,50 TAP"};
        QTest::newRow("extrato") << QStringList{"extrato", "--no-tap", "100200", "--ate", "2004-02"}
                                 << QStringList{"Extrato de Quotas\nNº Empresa: 100200\nNome: Joaquim Gonçalves\nLocalidade: 1100-053 Lisboa\nMovimentos: activos, até "
                                                "02 / 2004\nData Mês / Ano Tipo Nº Quota Quota Pago Em Aberto Documento Saldo Origem\n01-02-2004 02 / 2004 Sindicato 200402 "
                                                "30,00 10,00 20,00 R-17 20,00\nTotal em aberto: 25,00 €\nPágina: 1"};
        QTest::newRow("resumo") << QStringList{"resumo", "--ano", "2004", "--mes", "2", "--csv", "resumo.csv"}
                                << QStringList{"Resumo do Mês\nFevereiro de 2004\nSindicato 1 1 30,00 € 0,00 € 10,00 € 20,00 €\nTotal 2 2 35,00 € 0,00 € 10,00 € "
                                               "25,00 €\nAssociados sem conta de quotas: 0"};
    }
    void theCommandsWriteThePagesToPdf()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, pages);
        letterhead("nome = Sindicato de Ensaio\nmorada = Rua Direita, 7, 3000-001 Coimbra\n");
        statementMember({1500.25, 200.0});
        member(2, u"100300"_s, u"Ana Conceição"_s, 12.5, 0.0);
        member(3, u"100300"_s, u"Rui Sá"_s, 0.0, 0.0);
        reject({u"999001"_s, u"Linha Rejeitada"_s, u"12,50"_s, u"TAP"_s});
        const QString pdf = db->scratch(args[0] + u".pdf"_s);
        args.replaceInStrings(u"resumo.csv"_s, db->scratch(u"resumo.csv"_s));
        const CliRun r = quotas(args + QStringList{u"--pdf"_s, pdf});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QProcess fonts;
        fonts.start(u"pdffonts"_s, {pdf});
        QVERIFY(fonts.waitForFinished());
        QStringList printed = pdfText(pdf).replace(QRegularExpression(u" ?/ ?"_s), u" / "_s).split(u'\f');
        printed.removeIf([](const QString& page) { return page.trimmed().isEmpty(); });
        QCOMPARE(printed.size(), pages.size());
        for (int i = 0; i < pages.size(); ++i) {
            for (const QString& line : pages[i].split(u'\n'))
                QVERIFY2(printed[i].contains(line), qPrintable(line + u"\n--- not on this page:\n"_s + printed[i]));
        }
        // Arial and Times New Roman are printed in their metric twins.
        const QString used = QString::fromUtf8(fonts.readAllStandardOutput());
        QVERIFY2(used.contains(u"LiberationSans"_s) && (args[0] == "cartas"_L1 || used.contains(u"LiberationSerif-Bold"_s)), qPrintable(used));
        // A usage problem exits with 2, a file that cannot be written with 1, each with a message.
        const CliRun usage = quotas({args[0]}), unwritable = quotas(args + QStringList{u"--pdf"_s, u"/nonexistent/out.pdf"_s});
        QCOMPARE((QList<int>{usage.status, unwritable.status}), (QList<int>{2, 1}));
        QVERIFY(!usage.err.isEmpty() && !unwritable.err.isEmpty());
        if (args[0] == "resumo"_L1) {
            frmResumoMes dialog(QDate(2004, 7, 1));
            dialog.List2->setCurrentRow(1);
            QString suggested;
            dialog.chooseCsvFile = [&](const QString& name) { return db->scratch(suggested = name); };
            QTest::mouseClick(dialog.findChild<QPushButton*>(u"Command3"_s), Qt::LeftButton);
            QCOMPARE(suggested, u"resumo-2004-02.csv"_s);
            const QByteArray csv("\xEF\xBB\xBFResumo do Mês;Fevereiro de 2004\r\nTipo;Sócios cobrados;Nº de quotas;Valor das quotas;Descontado na lista;Pago de outra forma;Em aberto\r\n"
                                 "Sindicato;1;1;30,00;0,00;10,00;20,00\r\nSeguro;1;1;5,00;0,00;0,00;5,00\r\nTotal;2;2;35,00;0,00;10,00;25,00\r\n\r\n"
                                 "Linhas rejeitadas na última importação;1\r\nAssociados sem conta de quotas;0\r\nQuotas do mês que a geração não pôde calcular;0\r\n");
            QCOMPARE(readFile(db->scratch(u"resumo.csv"_s)) + readFile(db->scratch(suggested)), csv + csv);
        }
        if (args[0] != "extrato"_L1)
            return;
        // An unknown or shared staff number, a bad month: usage, with a message.
        for (const QStringList& bad : {QStringList{u"--no-tap"_s, u"999"_s}, QStringList{u"--no-tap"_s, u"100300"_s},
                                       QStringList{u"--no-tap"_s, u"100200"_s, u"--desde"_s, u"2004-13"_s}}) {
            const CliRun refused = quotas(QStringList{u"extrato"_s} + bad + QStringList{u"--pdf"_s, pdf});
            QVERIFY2(refused.status == 2 && !refused.err.isEmpty(), qPrintable(bad.join(u' ') + u": "_s + refused.err));
        }
    }
};

QTEST_MAIN(ReportsTest)
#include "tst_reports.moc"
