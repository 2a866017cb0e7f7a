// Reading the bank's statements: camt.053/.054, MT940 and CSV by profile,
// what each entry carries, which contents are recognised, which refused.

#include "bank/statement_formats.h"
#include "bank/statement_reader.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace quotas;

namespace {

// Samples are read in place from the source tree. QUOTAS_SOURCE_DIR is joined to the literal at
// compile time, so the path holds no matter which folder the test runs from.
const QString samples = QStringLiteral(QUOTAS_SOURCE_DIR "/tests/bank/data/");
// These are the profile folders handed to the reader. The shipped CSV profile in them is what lets
// cgd-movimentos.csv be read in readsSamples, and its name appears in the unrecognised message
// below.
const QStringList shippedProfiles = {QStringLiteral(QUOTAS_SOURCE_DIR "/data/bank-profiles")};

// An entry on one line: place, date, cents, C or D, bank reference,
// end-to-end id, remittance, IBAN, name, return reason.
QString line(const BankEntry& e)
{
    // Joins the ten fields with bars so that a whole entry compares as one string, and a failing
    // QCOMPARE shows every field side by side. Empty fields leave adjacent bars, as in
    // "3|2024-04-30|312|D|||Comissão de manutenção de conta|||". The last six strings go through
    // one multi-argument arg call, which fills %5 to %10 in a single pass, so a percent sign
    // inside a remittance is not taken for a placeholder.
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10")
        .arg(e.place)
        .arg(e.booked.toString(Qt::ISODate))
        .arg(e.cents)
        .arg(e.credit ? QStringLiteral("C") : QStringLiteral("D"))
        .arg(e.bankReference, e.endToEndId, e.remittance, e.counterpartyIban, e.counterpartyName, e.returnReason);
}

// Turns an outcome into one string: the StatementError message when the reader refuses the
// content, or "(read)" when it accepts it. Tests can then compare refusals with QCOMPARE instead
// of expecting a throw. The name matters because the messages quote it, as in "O ficheiro x ...".
QString refusal(const QByteArray& content, const QString& name)
{
    try {
        // The statement that is read is thrown away; only whether a StatementError is raised
        // counts. Any other exception is not caught here.
        readStatementData(content, name, shippedProfiles);
    } catch (const StatementError& error) {
        return error.message();
    }
    // No expected refusal message equals "(read)", so content that was wrongly accepted fails the
    // comparison and shows this value.
    return QStringLiteral("(read)");
}

// Reads a sample whole. qFatal stops the run on a missing file, so an absent sample never passes
// as empty content, which the reader refuses just like the "empty" row in recognises.
QByteArray sample(const QString& file)
{
    QFile f(samples + file);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing sample %s", qPrintable(file));
    return f.readAll();
}

// This is the refusal for content of no known kind. %1 is the name given to the reader, filled by
// recognises through unrecognised.arg(name). The text names the shipped CGD profile, so it matches
// only when shippedProfiles is passed.
const QString unrecognised = QStringLiteral(
    "O ficheiro %1 não é um extrato bancário reconhecido: esperava-se um extrato ISO 20022 (camt.053 ou camt.054), "
    "MT940 ou um CSV de um dos perfis (Caixa Geral de Depósitos).");

}  // namespace

// Data-driven Qt tests of the statement reader. Each _data slot adds rows that the slot of the
// same name fetches with QFETCH, and all of them compare entries through line() or refusals
// through refusal().
class StatementFormatsTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a sample file, the format and account the reader must report, and every entry
    // in order as line() renders it. The first field is the entry's number in camt, and for MT940
    // and CSV it is the file line the entry came from, as the refusal messages in
    // refusesBadEntries confirm.
    void readsSamples_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QStringList>("entries");
        // The two entries with place 4 come from one bank entry split into its parts. Both keep
        // the entry's booking date and each has its own amount. Entry 3 has no end-to-end id, so
        // its sixth field is empty.
        QTest::newRow("camt.053.001.02: credit, debit, DtTm without AcctSvcrRef, batch of two")
            << "camt053-v02.xml"
            << "camt.053.001.02"
            << "PT50003501230001234567818"
            << QStringList{
                   "1|2024-03-04|1250|C|2024030400012345|QUOTA-0421-2024-03|Quota sindical março sócio "
                   "0421|PT50003300004512345678954|José Conceição Gonçalves|",
                   "2|2024-03-08|104500|D|2024030800077001|RENDA-SEDE-2024-03|Renda da sede março "
                   "2024|PT50000700110009876543256|Imobiliária Estrela do Tejo, Lda.|",
                   "3|2024-03-11|2500|C|0003||QUOTAS FEV MAR 1187|PT50001800030123456789042|Maria Inês Antunes Gião|",
                   "4|2024-03-15|2450|C|2024031500055120/1|E2E-0733-0324|Quota 0733|PT50001000005234567890137|António "
                   "Simões Araújo|",
                   "4|2024-03-15|1250|C|2024031500055121|E2E-1502-0324|Quota 1502|PT50003600429910002345635|Célia "
                   "Brandão|"};
        // The batch of three under entry 1 becomes three lines, numbered /1 to /3 after the bank
        // reference. The returned debit carries AC04 in the last field. The fee has only an
        // amount, a direction and a remittance. Amounts are always in cents, so 55.39 gives 5539.
        QTest::newRow("camt.053.001.04 prefixed: batch of three with TxDtls/Amt, a return AC04, a fee")
            << "camt053-v04.xml"
            << "camt.053.001.04"
            << "PT50003300004512345678954"
            << QStringList{"1|2024-04-02|123450000|C|BCP240402XK0098/1|TAP-ABR-0099|Quotas descontadas "
                           "abril|PT50004531404002315123420|Transportes Aéreos Portugueses, S.A.|",
                           "1|2024-04-02|5539|C|BCP240402XK0098/2||0618||Luís Estêvão Pêgo|",
                           "1|2024-04-02|1250|C|BCP240402XK0098/3|E2E-2210-04|Quota abril 2210|||",
                           "2|2024-04-09|1250|D|BCP240409RT0007|STA-2024-04-0421|Quota abril "
                           "2024|PT50026901250020014567876|Rui Magalhães Fonseca|AC04",
                           "3|2024-04-30|312|D|||Comissão de manutenção de conta|||"};
        // The file writes its amount as 150 with no decimals, which reads as 15000 cents, the same
        // rule as the "camt no fraction" row of readsCents.
        QTest::newRow("camt.054.001.02: whole amount without decimals, InstdAmt")
            << "camt054-v02.xml"
            << "camt.054.001.02"
            << "PT50003501230001234567818"
            << QStringList{"1|2024-05-16|15000|C|NTF0311-01|ANUAL-2024-0088|Quotas 2024 socia "
                           "0088|PT50000700110009876543256|Ana Sofia Vasconcelos Brás|"};
        // Places 6 to 24 are the :61: lines of the file. Entries from both statements in the
        // envelope end up in one list, with their end-to-end ids and remittances taken from the
        // ?-subfields where those exist.
        QTest::newRow("MT940 in envelopes, CRLF, two statements, ?-subfields, RC and RD")
            << "mt940-envelope.sta"
            << "MT940"
            << "PT50003501230001234567818"
            << QStringList{"6|2024-05-02|1250|C|2405020001234||EREF+QUOTA-0421-2024-05 SVWZ+Quota maio sócio "
                           "0421|PT50003300004512345678954|José Conceição Gonçalves|",
                           "9|2024-05-06|104500|D|2405060007700|RENDA-05|Renda da sede maio 2024 Imobiliária Estrela "
                           "do Tejo|||",
                           "11|2024-05-10|1250|C|2405100009901|STA-0733-05|Anulação de débito direto cobrado em "
                           "duplicado|||",
                           "21|2024-06-03|2500|D|2406030004411||Estorno de transferência recebida por erro do "
                           "ordenante|||",
                           "24|2024-06-03|123400|C|||Quota 1187|||"};
        // The account is reported exactly as :25: writes it, which here is not an IBAN. The :86:
        // text spread over two lines ends up as one remittance.
        QTest::newRow("MT940 plain, LF, free :86: over two lines")
            << "mt940-plain.txt"
            << "MT940"
            << "00330000/45123456789"
            << QStringList{"5|2024-07-01|1250|C||0618 QUOTA JUL|TRF DE LUIS ESTEVAO PEGO QUOTA JULHO SOCIO 0618|||"};
        // A CSV read through a profile reports no account, and its format carries the profile's
        // name in parentheses. "RENDA SEDE; MAIO" keeps its separator because the field is quoted
        // in the file, and the Windows-1252 accents decode to Ç and Ã.
        QTest::newRow("CSV by the shipped profile: Windows-1252, account lines, totals line")
            << "cgd-movimentos.csv"
            << "CSV (Caixa Geral de Depósitos)"
            << ""
            << QStringList{"8|2024-05-02|1250|C|||TRF 0421 JOSÉ C GONÇALVES|||",
                           "9|2024-05-06|104500|D|||RENDA SEDE; MAIO|||",
                           "10|2024-05-14|115000|C|||TRF QUOTAS 2024 SÓCIA 0088|||",
                           "11|2024-05-31|312|D|||COMISSÃO MANUTENÇÃO|||"};
    }
    // Unlike the other tests, this one goes through readStatement with a path rather than bytes.
    // Comparing the whole list checks the count, the order and every field at once.
    void readsSamples()
    {
        QFETCH(QString, file);
        QFETCH(QString, format);
        QFETCH(QString, account);
        QFETCH(QStringList, entries);
        const Statement statement = readStatement(samples + file, shippedProfiles);
        QCOMPARE(statement.format, format);
        QCOMPARE(statement.account, account);
        QStringList read;
        for (const BankEntry& entry : statement.entries)
            read.append(line(entry));
        QCOMPARE(read, entries);
    }

    // Rules seen on one entry: dates across a new year, a date and time,
    // entries not booked, a batch whose parts do not add up.
    void readsEdgeEntries_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("entries");
        const QByteArray mt940(":20:X\n:25:PT50003501230001234567818\n:60F:C231229EUR0,\n:61:%1\n-\n");
        QTest::newRow("MT940 booked in the next year")
            << QByteArray(mt940).replace("%1", "2312290102C1,NTRFNONREF//B1") << "4|2024-01-02|100|C|B1|||||";
        QTest::newRow("MT940 booked in the last year")
            << QByteArray(mt940).replace("%1", "2401021231D1,NTRFNONREF") << "4|2023-12-31|100|D||||||";
        // A camt.053 with no account or header: %1 takes the status and booking date, and %2 the
        // parts. The entry totals 3.00, and LOTE is its remittance whenever it stays whole.
        const QByteArray camt("<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.04\"><BkToCstmrStmt><Stmt>"
                              "<Ntry><Amt Ccy=\"EUR\">3.00</Amt><CdtDbtInd>CRDT</CdtDbtInd>%1<NtryDtls>%2</NtryDtls>"
                              "<AddtlNtryInf>LOTE</AddtlNtryInf></Ntry></Stmt></BkToCstmrStmt></Document>");
        // NtryRef N becomes the bank reference. When the entry is split it gains /1 and /2.
        const QByteArray booked("<Sts>BOOK</Sts><BookgDt><Dt>2024-03-04</Dt></BookgDt><NtryRef>N</NtryRef>");
        // The two parts add up to 1.00 + 2.00 = 3.00, the entry's own amount, which is the
        // condition for splitting.
        const QByteArray parts("<TxDtls><Amt Ccy=\"EUR\">1.00</Amt><RmtInf><Ustrd>A</Ustrd></RmtInf></TxDtls>"
                               "<TxDtls><Amt Ccy=\"EUR\">2.00</Amt><RmtInf><Ustrd>B</Ustrd></RmtInf></TxDtls>");
        // This entry has no Sts element and is still read. The booked day is the day written in
        // DtTm, 2024-03-31, whatever zone the test runs in.
        QTest::newRow("camt date and time late at night keeps its day")
            << QByteArray(camt)
                   .replace("%1", "<BookgDt><DtTm>2024-03-31T23:30:00+01:00</DtTm></BookgDt>")
                   .replace("%2", "")
            << "1|2024-03-31|300|C|||LOTE|||";
        // A PDNG entry yields no entry, and an empty list joins to "".
        QTest::newRow("camt pending entry left out")
            << QByteArray(camt).replace("%1", "<Sts>PDNG</Sts><BookgDt><Dt>2024-03-04</Dt></BookgDt>").replace("%2", "")
            << "";
        QTest::newRow("camt batch split") << QByteArray(camt).replace("%1", booked).replace("%2", parts)
                                          << "1|2024-03-04|100|C|N/1||A|||;1|2024-03-04|200|C|N/2||B|||";
        // Here the parts sum to 1.00 + 2.50 = 3.50, not 3.00, so the entry stays one line of 300
        // cents with reference N and remittance LOTE.
        QTest::newRow("camt batch that does not add up stays whole")
            << QByteArray(camt).replace("%1", booked).replace("%2", QByteArray(parts).replace("2.00", "2.50"))
            << "1|2024-03-04|300|C|N||LOTE|||";
    }
    // No profile folders are passed, so only camt and MT940 can be read here. Joining with ';'
    // lets an empty result compare as "".
    void readsEdgeEntries()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, entries);
        QStringList read;
        for (const BankEntry& entry : readStatementData(content, QStringLiteral("x"), {}).entries)
            read.append(line(entry));
        QCOMPARE(read.join(QLatin1Char(';')), entries);
    }

    // The content decides, never the name; anything else is refused with
    // what was expected.
    void recognises_data()
    {
        // An empty format column means the row expects the unrecognised refusal with that row's
        // name in it.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("format");
        const QByteArray camt = sample(QStringLiteral("camt054-v02.xml"));
        // With camt content under a CSV name, the row checks that the content, not the extension,
        // decides the format.
        QTest::newRow("camt under a CSV name") << camt << "extrato.csv"
                                               << "camt.054.001.02";
        QTest::newRow("MT940 under an XML name") << sample(QStringLiteral("mt940-plain.txt")) << "a.xml"
                                                 << "MT940";
        // A UTF-8 byte order mark before the XML still reads as the same camt.054.
        QTest::newRow("camt with a byte order mark") << "\xEF\xBB\xBF" + camt << "a"
                                                     << "camt.054.001.02";
        QByteArray otherVersion = camt;
        // Only the version in the namespace changes, and v08 is refused even though the body is
        // identical.
        otherVersion.replace("camt.054.001.02", "camt.054.001.08");
        QTest::newRow("camt of another version") << otherVersion << "v8.xml"
                                                 << "";
        QByteArray wrongBody = camt;
        // The camt.054 namespace with a camt.053 root is refused, so the namespace and the root
        // element must agree.
        wrongBody.replace("BkToCstmrDbtCdtNtfctn", "BkToCstmrStmt");
        QTest::newRow("camt.054 namespace around a camt.053 body") << wrongBody << "x.xml"
                                                                   << "";
        QTest::newRow("a direct debit collection")
            << QByteArray("<?xml version=\"1.0\"?><Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.008.001.02\">"
                          "<CstmrDrctDbtInitn/></Document>")
            << "cobranca.xml"
            << "";
        QTest::newRow("camt.052 account report")
            << QByteArray("<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.052.001.02\"><BkToCstmrAcctRpt/></Document>")
            << "r.xml"
            << "";
        QTest::newRow("empty") << QByteArray() << "vazio.txt"
                               << "";
        QTest::newRow("spaces only") << QByteArray(" \r\n\n") << "branco.txt"
                                     << "";
        // MT942 content shares :20: and :25: with MT940 and is still refused.
        QTest::newRow("MT942 interim report")
            << QByteArray(":20:X\n:25:PT50003501230001234567818\n:28C:1/1\n:34F:EURC0,\n:13D:2405021200+0100\n")
            << "m942.txt"
            << "";
        QTest::newRow("a CSV of another bank")
            << QByteArray("Data;Descritivo;Montante\n02-05-2024;TRF 0421;12,50\n") << "outro.csv"
            << "";
        // The path climbs out of tests/bank/data to the project's data folder; an employer's list
        // is a CSV but not a statement.
        QTest::newRow("the employer's list")
            << sample(QStringLiteral("../../../data/importar-quotas-exemplo.csv")) << "lista.csv"
            << "";
    }
    void recognises()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QFETCH(QString, format);
        // The same name is substituted into the expected message, so a refusal that quotes some
        // other name fails.
        if (format.isEmpty())
            QCOMPARE(refusal(content, name), unrecognised.arg(name));
        else
            QCOMPARE(readStatementData(content, name, shippedProfiles).format, format);
    }

    // A recognised file with one bad entry is refused whole, naming where.
    void refusesBadEntries_data()
    {
        // Each row patches one sample and expects the whole file to be refused with a message
        // naming the entry or line. QByteArray::replace changes every occurrence, so each pattern
        // is chosen to change only the intended spot.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QString>("message");
        // Every message shares the wrapper "O ficheiro x não pode ser lido: ...", where x is the
        // name refusesBadEntries gives the reader.
        const auto row = [](const char* tag, const char* file, const char* from, const char* to, const QString& what) {
            QTest::newRow(tag) << file << QByteArray(from) << QByteArray(to)
                               << QStringLiteral("O ficheiro x não pode ser lido: %1.").arg(what);
        };
        row("camt amount with a comma", "camt053-v02.xml", "<Amt Ccy=\"EUR\">25.00", "<Amt Ccy=\"EUR\">25,00",
            "o movimento 3 (linha 171) tem um valor ilegível: \"25,00\"");
        // 25.005 is refused in a file just as "7.125" is in readsCents: a third decimal that is
        // not zero makes no whole cent.
        row("camt fraction of a cent", "camt053-v02.xml", "<Amt Ccy=\"EUR\">25.00", "<Amt Ccy=\"EUR\">25.005",
            "o movimento 3 (linha 171) tem um valor ilegível: \"25.005\"");
        row("camt negative amount", "camt054-v02.xml", ">150<", ">-150<",
            "o movimento 1 (linha 17) tem um valor ilegível: \"-150\"");
        // A bad amount in one batch part refuses the whole file. The message names entry 1, not
        // the part.
        row("camt batch part unreadable", "camt053-v04.xml", ">55.39<", ">55.3x<",
            "o movimento 1 (linha 34) tem um valor ilegível: \"55.3x\"");
        // The pattern includes the closing </BookgDt> so that only the booking date is changed.
        // 2024-02-30 does not exist and is quoted back as written.
        row("camt date", "camt053-v02.xml", "<Dt>2024-03-08</Dt>\n        </BookgDt>",
            "<Dt>2024-02-30</Dt>\n        </BookgDt>", "o movimento 2 (linha 121) tem uma data ilegível: \"2024-02-30\"");
        row("camt direction", "camt054-v02.xml", "<CdtDbtInd>CRDT", "<CdtDbtInd>CRED",
            "o movimento 1 (linha 17) tem um sentido ilegível: \"CRED\"");
        row("camt in dollars", "camt054-v02.xml", "Ccy=\"EUR\">150<", "Ccy=\"USD\">150<",
            "o movimento 1 (linha 17) está em USD e não em euros");
        // Deleting </Ntfctn> leaves the XML malformed. The message gives the line and then the XML
        // parser's own text.
        row("camt cut short", "camt054-v02.xml", "</Ntfctn>", "", "o XML está mal formado na linha 64 (Opening and ending tag mismatch: Ntfctn line 8 and BkToCstmrDbtCdtNtfctn)");
        // In MT940 a thousands point makes an amount unreadable, matching the "MT940 point" row of
        // readsCents.
        row("MT940 amount with thousands", "mt940-plain.txt", "C12,5N", "C1.012,5N",
            "a linha 5 (:61:) tem um valor ilegível: \"1.012,5\"");
        row("MT940 value date", "mt940-plain.txt", ":61:240701", ":61:240231",
            "a linha 5 (:61:) tem uma data ilegível: \"240231\"");
        // Month 13 in the four-digit entry date is refused, and only those four digits are quoted.
        row("MT940 entry date", "mt940-envelope.sta", "2405020502CR", "2405021302CR",
            "a linha 6 (:61:) tem uma data ilegível: \"1302\"");
        // Without C or D the whole :61: body is quoted as an invalid entry, not a single field.
        row("MT940 no direction", "mt940-plain.txt", "240701C12", "240701X12",
            "a linha 5 (:61:) não é um movimento válido: \"240701X12,5NMSC0618 QUOTA JUL\"");
        row("MT940 in dollars", "mt940-plain.txt", "C240701EUR0,00", "C240701USD0,00",
            "a linha 4 (:60F:) é de uma conta em USD e não em euros");
        // "1.15,00" has a group of two digits after the thousands point, like the "csv group of
        // two" row. The message names the profile's column.
        row("CSV amount", "cgd-movimentos.csv", ";;1.150,00;", ";;1.15,00;",
            "a linha 10 tem um valor ilegível em \"Crédito\": \"1.15,00\"");
        // The leading newline pins the pattern to the date at the start of a line; the message
        // repeats the profile's dd-MM-yyyy format.
        row("CSV date", "cgd-movimentos.csv", "\n06-05-2024;", "\n2024-05-06;",
            "a linha 9 tem uma data ilegível: \"2024-05-06\" (esperava-se dd-MM-yyyy)");
        row("CSV both sides", "cgd-movimentos.csv", ";1.045,00;;", ";1.045,00;2,00;", "a linha 9 tem valor a crédito e a débito");
        row("CSV no amount", "cgd-movimentos.csv", ";1.045,00;;", ";;;",
            "a linha 9 não tem valor em \"Crédito\" nem em \"Débito\"");
        row("CSV open quote", "cgd-movimentos.csv", "\"RENDA SEDE; MAIO\"", "\"RENDA SEDE; MAIO",
            "a linha 9 não é CSV válido (aspas fora do lugar)");
    }
    void refusesBadEntries()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, message);
        QByteArray content = sample(file);
        // CSV samples are single-byte Windows-1252, so UTF-8 patterns are turned into Latin-1
        // bytes before searching. Accented letters such as é have the same code in both.
        if (file.endsWith(QLatin1String(".csv")))
            from = QString::fromUtf8(from).toLatin1(), to = QString::fromUtf8(to).toLatin1();
        // If the pattern were missing, replace would do nothing and an unchanged file would be
        // checked, so the test stops here and prints the pattern.
        QVERIFY2(content.contains(from), from.constData());
        content.replace(from, to);
        QCOMPARE(refusal(content, QStringLiteral("x")), message);
    }

    // The amounts of bank files, whole cents exactly, and what is not one.
    void readsCents_data()
    {
        QTest::addColumn<QString>("text");
        // "." and "," set only the decimal separator. "csv" sets a decimal comma, a thousands
        // point and an allowed sign.
        QTest::addColumn<QString>("grammar");  // "." camt, "," MT940, "csv" decimal comma, "." thousands, signed
        QTest::addColumn<qint64>("cents");     // -1: not an amount
        QTest::newRow("camt") << "12.50"
                              << "." << qint64(1250);
        QTest::newRow("camt no fraction") << "150"
                                          << "." << qint64(15000);
        QTest::newRow("camt one decimal") << "0.5"
                                          << "." << qint64(50);
        QTest::newRow("camt trailing zeros") << "7.12000"
                                             << "." << qint64(712);
        // 12345678901234567 is above 2^53, about 9.007e15, so a double could not hold it exactly.
        // The row demands an exact integer result.
        QTest::newRow("camt beyond doubles' cents") << "123456789012345.67"
                                                    << "." << qint64(12345678901234567);
        // Trailing zeros past the cents are accepted, as 7.12000 shows, but a nonzero third
        // decimal is refused.
        QTest::newRow("camt fraction of a cent") << "7.125"
                                                 << "." << qint64(-1);
        QTest::newRow("camt sign") << "-1.00"
                                   << "." << qint64(-1);
        QTest::newRow("camt two points") << "1.2.3"
                                         << "." << qint64(-1);
        QTest::newRow("camt no whole part") << ".50"
                                            << "." << qint64(-1);
        // Read as a whole number this would be 123456789012345600 cents, which still fits in
        // qint64. The refusal therefore comes from the grammar's own limit on digits, not from
        // overflow.
        QTest::newRow("camt too long") << "1234567890123456"
                                       << "." << qint64(-1);
        // MT940 allows nothing after the comma: "1045," gives 104500.
        QTest::newRow("MT940 nothing after the comma") << "1045,"
                                                       << "," << qint64(104500);
        QTest::newRow("MT940 point") << "10.45"
                                     << "," << qint64(-1);
        QTest::newRow("csv grouped") << "1.234.567,89"
                                     << "csv" << qint64(123456789);
        QTest::newRow("csv negative") << "-3,12"
                                      << "csv" << qint64(-312);
        // A minus sign is accepted either before or after the number, and both give -312.
        QTest::newRow("csv trailing minus") << "3,12-"
                                            << "csv" << qint64(-312);
        // After the first group every group must have exactly three digits, and a separator cannot
        // come first.
        QTest::newRow("csv group of two") << "1.23,00"
                                          << "csv" << qint64(-1);
        QTest::newRow("csv group of four") << "1.2345,00"
                                           << "csv" << qint64(-1);
        QTest::newRow("csv leading separator") << ".123,00"
                                               << "csv" << qint64(-1);
        QTest::newRow("csv letters") << "12,5O"
                                     << "csv" << qint64(-1);
        QTest::newRow("csv empty") << ""
                                   << "csv" << qint64(-1);
    }
    void readsCents()
    {
        QFETCH(QString, text);
        QFETCH(QString, grammar);
        QFETCH(qint64, cents);
        // CentsGrammar is built as the decimal separator, the thousands separator, and whether a
        // sign is allowed. A null QChar means no thousands separator, and the one-character
        // grammars use their own character as the decimal.
        const bank::CentsGrammar rules = grammar == QLatin1String("csv")
                                             ? bank::CentsGrammar{QLatin1Char(','), QLatin1Char('.'), true}
                                             : bank::CentsGrammar{grammar[0], QChar(), false};
        const std::optional<qint64> read = bank::readCents(text, rules);
        // value_or(-1) maps a refused amount onto the column's -1.
        QCOMPARE(read.value_or(-1), cents);
    }

    // A profile a clerk copied: a wrong line is named, an administrator's
    // copy replaces the shipped one, a profile with a signed amount reads.
    void readsProfiles_data()
    {
        // Each row writes one profile and reads the same tab-separated content with only that
        // folder, so the result is either a statement, a profile error, or "não reconhecido".
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("outcome");
        const QString columns = QStringLiteral("coluna_data = Data\ncoluna_descricao = Descritivo\n");
        // A single signed column gives 12,50 as 1250 credit and -1.000,00 as 100000 debit. The
        // places 2 and 3 are content lines, and with no nome key the format takes "outro" from the
        // file name.
        QTest::newRow("signed amount, tab, UTF-8")
            << columns + "codificacao = UTF-8\nseparador = tab\nlinhas_antes = 0\ncoluna_valor = Montante\n"
            << "CSV (outro)|2|2024-05-02|1250|C|||TRF 0421|||;3|2024-05-03|100000|D|||RENDA|||";
        // A declared header that differs from the content does not raise a profile error; the
        // content simply goes unrecognised.
        QTest::newRow("exact header that differs")
            << columns + "separador = tab\ncoluna_valor = Montante\ncabecalho = Data\tDescritivo\tValor\n"
            << "não reconhecido";
        QTest::newRow("unknown key") << columns + "coluna_valr = Montante\n"
                                     << "O perfil de extrato P tem um erro na linha 3: chave desconhecida: coluna_valr.";
        QTest::newRow("no amount column")
            << columns << "O perfil de extrato P tem um erro na linha 3: falta coluna_valor, ou coluna_credito e coluna_debito.";
        QTest::newRow("unknown encoding") << columns + "codificacao = klingon\ncoluna_valor = M\n"
                                          << "O perfil de extrato P tem um erro na linha 3: codificação desconhecida: klingon.";
        // Setting the thousands separator to "," collides with the decimal separator left at its
        // default, so that default is also ",".
        QTest::newRow("same separators") << columns + "coluna_valor = M\nseparador_milhares = ,\n"
                                         << "O perfil de extrato P tem um erro na linha 5: os separadores decimal e de "
                                            "milhares são iguais.";
    }
    void readsProfiles()
    {
        QFETCH(QString, profile);
        QFETCH(QString, outcome);
        // The temporary folder and the profile inside it are removed when the test returns.
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("outro.perfil")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(profile.toUtf8());
        file.close();
        const QByteArray content("Data\tDescritivo\tMontante\n02-05-2024\tTRF 0421\t12,50\n03-05-2024\tRENDA\t-1.000,00\n");
        QString result;
        try {
            const Statement statement = readStatementData(content, QStringLiteral("x"), {dir.path()});
            QStringList lines;
            for (const BankEntry& entry : statement.entries)
                lines.append(line(entry));
            result = statement.format + QLatin1Char('|') + lines.join(QLatin1Char(';'));
        } catch (const StatementError& error) {
            result = error.message();
            // The message quotes the profile's full temporary path, which is replaced by P so the
            // expected strings stay fixed.
            result.replace(file.fileName(), QStringLiteral("P"));
            // The unrecognised message lists profile names, so it is reduced to one fixed phrase
            // for comparison.
            if (result.contains(QStringLiteral("não é um extrato bancário reconhecido")))
                result = QStringLiteral("não reconhecido");
        }
        QCOMPARE(result, outcome);
    }

    // A profile in a later folder with the same file name replaces the shipped one. Only the copy
    // survives, under the name its nome key gives it.
    void replacesShippedProfileByName()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("cgd.perfil")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("nome = Cópia\ncoluna_data = Data\ncoluna_valor = Montante\n");
        file.close();
        // The order of the folders decides which profile wins: the administrator's folder comes
        // after the shipped one.
        const QList<bank::CsvProfile> profiles = bank::loadCsvProfiles({shippedProfiles.front(), dir.path()});
        QCOMPARE(profiles.size(), 1);
        QCOMPARE(profiles.front().name, QStringLiteral("Cópia"));
    }

    // Read as a stream, entry by entry: a long statement takes linear time.
    void readsLongStatementQuickly()
    {
        // A statement header with one account, followed by 20000 entries that are all booked
        // credits.
        QByteArray content("<?xml version=\"1.0\"?><Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02\">"
                           "<BkToCstmrStmt><GrpHdr><MsgId>M</MsgId></GrpHdr><Stmt><Id>S</Id><Acct><Id><IBAN>"
                           "PT50003501230001234567818</IBAN></Id></Acct>\n");
        // Entry i has amount i%100 + 0.50, so the last one, i = 19999, is 99.50, that is 9950
        // cents, at place 20000.
        for (int i = 0; i < 20000; ++i)
            content += QStringLiteral("<Ntry><NtryRef>%1</NtryRef><Amt Ccy=\"EUR\">%2.50</Amt><CdtDbtInd>CRDT</CdtDbtInd>"
                                      "<Sts>BOOK</Sts><BookgDt><Dt>2024-03-04</Dt></BookgDt><AcctSvcrRef>R%1</AcctSvcrRef>"
                                      "<NtryDtls><TxDtls><Refs><EndToEndId>E%1</EndToEndId></Refs><RltdPties><Dbtr><Nm>"
                                      "Sócio %1</Nm></Dbtr><DbtrAcct><Id><IBAN>PT50003300004512345678954</IBAN></Id>"
                                      "</DbtrAcct></RltdPties><RmtInf><Ustrd>Quota %1</Ustrd></RmtInf></TxDtls>"
                                      "</NtryDtls></Ntry>\n")
                           .arg(i)
                           .arg(i % 100)
                           .toUtf8();
        content += "</Stmt></BkToCstmrStmt></Document>\n";
        QElapsedTimer clock;
        clock.start();
        // No profile folders are passed; only the time spent reading is measured, not the time
        // spent building the content.
        const Statement statement = readStatementData(content, QStringLiteral("longo.xml"), {});
        const qint64 elapsed = clock.elapsed();
        // Checking both the count and the last entry's fields shows that no entry was dropped or
        // merged across the whole stream.
        QCOMPARE(statement.entries.size(), 20000);
        QCOMPARE(line(statement.entries.last()),
                 QStringLiteral("20000|2024-03-04|9950|C|R19999|E19999|Quota 19999|PT50003300004512345678954|Sócio 19999|"));
        qInfo("20000 camt entries read in %lld ms", elapsed);
        // About 0.1 s in an optimised build; the bound leaves room for the
        // sanitizer build, and a read that goes back over the entries for
        // each one takes many seconds.
        QVERIFY2(elapsed < 2000, qPrintable(QString::number(elapsed)));
    }
};

QTEST_GUILESS_MAIN(StatementFormatsTest)
#include "tst_statement_formats.moc"
