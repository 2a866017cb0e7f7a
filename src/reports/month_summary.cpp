/*
 * Gathers one month's figures for the summary from the active movements, type by type, and lays
 * them out as the prtResumoMes report or as CSV rows. readMonthSummary sums the month's movements
 * in cents into two MonthTypeFigures, Sindicato and Seguro, and keeps the ids of the members
 * charged for each type. duesNotComputed then goes through every member, counting the members with
 * no account and, for each type not yet charged, the dues that decideDue leaves out. The report
 * and the CSV use the same figures, with the total from MonthSummary::total() and the attention
 * lines from attentionOf.
 */
#include "reports/month_summary.h"

#include "common/month_names.h"
#include "generation/due_rules.h"
#include "platform/connection.h"
#include "platform/recordset.h"
#include "reports/report.h"
#include "reports/report_format.h"
#include "reports/spreadsheet_csv.h"
#include "reports/stored_amount.h"

#include <QHash>
#include <QSet>

namespace quotas {

namespace {

struct Attention {
    QString caption;
    int count;
};

std::vector<Attention> attentionOf(const MonthSummary& s)
{
    // The three counts always appear, even at 0. The unreadable line is added only when the
    // month's total has some.
    std::vector<Attention> lines = {
        {QStringLiteral("Linhas rejeitadas na última importação:"), s.rejectedLines},
        {QStringLiteral("Associados sem conta de quotas:"), s.membersWithoutAccount},
        {QStringLiteral("Quotas do mês que a geração não pôde calcular:"), s.duesNotComputed},
    };
    if (const int unreadable = s.total().unreadable)
        lines.push_back({QStringLiteral("Valores ilegíveis nas quotas do mês (fora das somas):"), unreadable});
    return lines;
}

QString monthTitle(const MonthSummary& s)
{
    // The month indexes monthNames() from 0, so month 1 takes the first name.
    return QStringLiteral("%1 de %2").arg(monthNames().value(s.month - 1)).arg(s.year);
}

// Dues generation would have to post this month but leaves out, as it
// decides: the account lacks a remuneration, the employer's rate is empty,
// or a value it is computed from cannot be read.
int duesNotComputed(Connection& connection, int year, int month, const std::array<QSet<qint64>, 2>& charged,
                    int* withoutAccount)
{
    // Employer rates are read once into a hash keyed by code, so each member's lookup needs no
    // further query.
    QHash<QString, QVariant> employerRates;
    Recordset employers;
    employers.open(QStringLiteral("SELECT code, percent_sindicato FROM tbEmpresas"), connection, Cursor::ForwardOnly,
                   Lock::ReadOnly);
    for (; !employers.eof(); employers.moveNext())
        employerRates.insert(employers.value(0).toString(), employers.value(1));

    Recordset members;
    // Ordered by member, so each member's rows are adjacent and the skip below can compare with
    // the previous id. The dialect's key-then-address order decides which account comes first.
    members.open(QStringLiteral("SELECT tbSocios.socio_id, tbSocios.empresa, tbSocios.seguro, tbSocios.seguro_data_rescisao, "
                                "tbQuotas_Socios.socio_id AS conta, tbQuotas_Socios.ult_rend1, tbQuotas_Socios.ult_rend2, "
                                "tbQuotas_Socios.ult_perc_sindicato, tbQuotas_Socios.ult_perc_seguro, "
                                "tbQuotas_Socios.total_quotas FROM tbSocios LEFT OUTER JOIN tbQuotas_Socios ON "
                                "tbSocios.socio_id = tbQuotas_Socios.socio_id ORDER BY tbSocios.socio_id, ")
                     + connection.dialect().keyThenAddress(QStringLiteral("squota_id"), QStringLiteral("tbQuotas_Socios")),
                 connection, Cursor::ForwardOnly, Lock::ReadOnly);
    int count = 0;
    qint64 previous = 0;
    // first stops a member id of 0 on the first row from being taken as a repeat of previous,
    // which also starts at 0.
    for (bool first = true; !members.eof(); members.moveNext(), first = false) {
        const qint64 socio = members.value(0).toLongLong();
        // A member with two accounts is charged on the first, as the generation does.
        if (!first && socio == previous)
            continue;
        previous = socio;
        // An account made by hand may have no key: the join's own column
        // says whether there is one.
        if (members.value(4).isNull()) {
            // withoutAccount is added to rather than set, so the counter it points at must start
            // where counting should begin.
            ++*withoutAccount;
            continue;
        }
        const QString employer = members.value(1).toString();
        DueInputs in;
        in.seguro = readStoredNumber(members.value(2));
        in.insuranceEnd = readStoredDate(members.value(3));
        in.rend1 = readStoredAmount(members.value(5));
        in.rend2 = readStoredAmount(members.value(6));
        in.total = readStoredAmount(members.value(9));
        // An employer counts as found only when the member names one and its code is in
        // tbEmpresas. Otherwise the rate is read from a null value.
        in.employerFound = !members.value(1).isNull() && employerRates.contains(employer);
        in.employerRate = readStoredNumber(in.employerFound ? employerRates.value(employer) : QVariant());
        // in is shared by both types. Only personalRate changes between them, taken from
        // ult_perc_sindicato or ult_perc_seguro.
        for (const DueType type : {DueType::Sindicato, DueType::Seguro}) {
            // A member already charged for this type in this month is skipped. charged is indexed
            // by the type's value less one, which matches the index 0 that readMonthSummary gives
            // tipo 1.
            if (charged[size_t(type) - 1].contains(socio))
                continue;
            in.personalRate = readStoredNumber(members.value(type == DueType::Sindicato ? 7 : 8));
            count += int(decideDue(type, in, year, month).leftOut());
        }
    }
    return count;
}

// How the in-memory rows carry an amount to a formatted field.
QString dotted(qint64 cents)
{
    // Dot, two decimals and a sign: 123456 gives "1234.56" and -250 gives "-2.50".
    return QString::number(double(cents) / 100.0, 'f', 2);
}

}  // namespace

MonthTypeFigures& MonthTypeFigures::operator+=(const MonthTypeFigures& o)
{
    // Every figure is summed; tipo and ref stay as the left-hand side had them.
    members += o.members;
    dues += o.dues;
    charged += o.charged;
    deducted += o.deducted;
    paidOtherwise += o.paidOtherwise;
    open += o.open;
    unreadable += o.unreadable;
    return *this;
}

MonthTypeFigures MonthSummary::total() const
{
    // tipo is left at its default. Only ref is set, and it is what the total row prints.
    MonthTypeFigures t;
    t.ref = QStringLiteral("Total");
    for (const MonthTypeFigures& type : types)
        t += type;
    return t;
}

MonthSummary readMonthSummary(Connection& connection, int year, int month)
{
    MonthSummary s;
    s.year = year;
    s.month = month;
    s.types[0].tipo = 1;
    s.types[0].ref = QStringLiteral("Sindicato");
    s.types[1].tipo = 2;
    s.types[1].ref = QStringLiteral("Seguro");

    // The sums are taken here in whole cents, one movement at a time, so that
    // they are exact on both engines and read each amount as the statement does.
    std::array<QSet<qint64>, 2> charged;
    Recordset rs;
    rs.open(QStringLiteral("SELECT socio_id, tipo, quota, pago, doc_no FROM tbQuotas_Movimentos WHERE ano = ? AND mes = ?"),
            connection, Cursor::ForwardOnly, Lock::ReadOnly, {year, month});
    for (; !rs.eof(); rs.moveNext()) {
        // tipo 1 goes to Sindicato. Any other tipo, including Null or 0, is counted under Seguro.
        const int t = rs.value(1).toInt() == 1 ? 0 : 1;
        MonthTypeFigures& f = s.types[size_t(t)];
        // There is one set per type, so members counts distinct members while dues counts
        // movements. A member with two movements of one type adds 1 to members and 2 to dues.
        charged[size_t(t)].insert(rs.value(0).toLongLong());
        ++f.dues;
        const StoredAmount due = readReportAmount(rs.value(2));
        const StoredAmount paid = readReportAmount(rs.value(3));
        f.unreadable += int(due.unreadable()) + int(paid.unreadable());
        f.charged += due.centsOrZero();
        // A blank or Null doc_no counts the payment as Descontado na lista. Any document number
        // puts it under Pago de outra forma.
        if (rs.value(4).toString().trimmed().isEmpty())
            f.deducted += paid.centsOrZero();
        else
            f.paidOtherwise += paid.centsOrZero();
        // The open amount needs both amounts readable. Due 1000 and paid 400 cents add 1000 to
        // charged, 400 to deducted when doc_no is blank, and 600 to open. An unreadable paid still
        // adds its due to charged but adds nothing to open.
        if (!due.unreadable() && !paid.unreadable())
            f.open += due.centsOrZero() - paid.centsOrZero();
    }
    for (int t = 0; t < 2; ++t)
        s.types[size_t(t)].members = int(charged[size_t(t)].size());

    // extras is counted whole, whatever year and month were asked for.
    s.rejectedLines = connection.scalar(QStringLiteral("SELECT COUNT(*) FROM extras")).toInt();
    // Called after the loop because it needs the charged sets complete.
    s.duesNotComputed = duesNotComputed(connection, year, month, charged, &s.membersWithoutAccount);
    return s;
}

ReportDocument layOutMonthSummary(const MonthSummary& s, const QDate& printed)
{
    auto layout = std::make_shared<ReportLayout>();
    ReportLayout& r = *layout;
    r.name = QStringLiteral("prtResumoMes");
    r.title = QStringLiteral("Resumo do Mês");
    r.width = 10575;
    const ReportFont bold = arial(8.25, true);

    r.reportHeader = reportBand(
        QStringLiteral("Cabecalho"), 1000,
        {label(QStringLiteral("lblTitulo"), QStringLiteral("Resumo do Mês"), 90, 135, 10470, 255, timesNewRoman(12, true),
               Align::Center),
         label(QStringLiteral("lblMes"), monthTitle(s), 90, 420, 10470, 255, timesNewRoman(11), Align::Center),
         label(QStringLiteral("lblData"), QStringLiteral("%D"), 5880, 720, 4665, 240, arial(8.25, false, true),
               Align::Right)});

    // Captions on two lines, so that each fits over its column.
    const auto caption = [&](const QString& name, const QString& first, const QString& second, int left, int width,
                             Align align) {
        // The names get 1 and 2 appended, such as lblValor1 at 60 above lblValor2 at 290.
        return std::vector<ReportItem>{label(name + u'1', first, left, 60, width, 240, bold, align),
                                       label(name + u'2', second, left, 290, width, 240, bold, align)};
    };
    struct Column {
        const char* name;
        QString first, second;
        const char* field;
        int left, width;
    };
    // Each column gives its caption, its detail field and its total label the same left edge and
    // width, which keeps the three aligned.
    const std::vector<Column> columns = {
        {"Tipo", QStringLiteral("Tipo"), QString(), "ref", 120, 1300},
        {"Socios", QStringLiteral("Sócios"), QStringLiteral("cobrados"), "socios", 1440, 900},
        {"Quotas", QStringLiteral("Nº de"), QStringLiteral("quotas"), "quotas", 2380, 800},
        {"Valor", QStringLiteral("Valor das"), QStringLiteral("quotas"), "valor", 3220, 1780},
        {"Descontado", QStringLiteral("Descontado"), QStringLiteral("na lista"), "descontado", 5040, 1780},
        {"Outros", QStringLiteral("Pago de"), QStringLiteral("outra forma"), "outros", 6860, 1780},
        {"Aberto", QStringLiteral("Em"), QStringLiteral("aberto"), "aberto", 8680, 1780},
    };
    std::vector<ReportItem> head = {
        box(QStringLiteral("shpCabecalho"), 15, 30, 10515, 540, QColor(192, 192, 192), QColor(64, 64, 64))};
    std::vector<ReportItem> detail;
    std::vector<ReportItem> footer = {hline(QStringLiteral("linTotais"), 75, 15, 10500)};
    for (const Column& c : columns) {
        // Only ref aligns left; every other field and caption aligns right.
        const bool text = QLatin1String(c.field) == QLatin1String("ref");
        const bool amount = c.width > 1000;
        const Align align = text ? Align::Left : Align::Right;
        for (ReportItem& i : caption(QStringLiteral("lbl") + QLatin1String(c.name), c.first, c.second, c.left, c.width, align))
            head.push_back(std::move(i));
        detail.push_back(field(QStringLiteral("txt") + QLatin1String(c.name), QLatin1String(c.field), c.left, 45, c.width,
                               240, arial(), align, amount ? kMoneyEuro : QString()));
    }
    r.pageHeader = reportBand(QStringLiteral("CabecalhoPagina"), 620, std::move(head));
    r.detail = reportBand(QStringLiteral("Detalhe"), 330, std::move(detail));

    // The totals line, then what needs attention.
    const MonthTypeFigures t = s.total();
    // Listed in column order, because the total labels are matched to the columns by index.
    const QStringList totals = {QStringLiteral("Total"),
                                QString::number(t.members),
                                QString::number(t.dues),
                                formatCents(t.charged, kMoneyEuro),
                                formatCents(t.deducted, kMoneyEuro),
                                formatCents(t.paidOtherwise, kMoneyEuro),
                                formatCents(t.open, kMoneyEuro)};
    for (size_t i = 0; i < columns.size(); ++i)
        footer.push_back(label(QStringLiteral("tot") + QLatin1String(columns[i].name), totals[qsizetype(i)], columns[i].left,
                               75, columns[i].width, 240, bold, i == 0 ? Align::Left : Align::Right));
    // Attention lines sit 290 apart below 600, and the band ends 400 under the last one. Three
    // lines put top at 1470 and the band at 1870; four put them at 1760 and 2160.
    int top = 600;
    footer.push_back(label(QStringLiteral("lblAtencao"), QStringLiteral("A verificar:"), 120, top, 3000, 240, bold));
    int n = 0;
    for (const Attention& a : attentionOf(s)) {
        top += 290;
        footer.push_back(label(QStringLiteral("lblAtencao%1").arg(++n), a.caption, 420, top, 6000, 240));
        footer.push_back(label(QStringLiteral("txtAtencao%1").arg(n), QString::number(a.count), 6480, top, 1000, 240,
                               arial(), Align::Right));
    }
    r.reportFooter = reportBand(QStringLiteral("Totais"), top + 400, std::move(footer));
    r.pageFooter = numberedPageFooter(QStringLiteral("RodapePagina"));

    Recordset rows;
    rows.openInMemory({QStringLiteral("ref"), QStringLiteral("socios"), QStringLiteral("quotas"), QStringLiteral("valor"),
                       QStringLiteral("descontado"), QStringLiteral("outros"), QStringLiteral("aberto")});
    // Only the two types become rows. The total is printed by the footer labels, not as a row.
    for (const MonthTypeFigures& f : s.types) {
        rows.addNew();
        rows.setValue(0, f.ref);
        rows.setValue(1, QString::number(f.members));
        rows.setValue(2, QString::number(f.dues));
        rows.setValue(3, dotted(f.charged));
        rows.setValue(4, dotted(f.deducted));
        rows.setValue(5, dotted(f.paidOtherwise));
        rows.setValue(6, dotted(f.open));
        rows.update();
    }
    return layOutObservedReport(layout, rows, printed);
}

QByteArray monthSummaryCsv(const MonthSummary& s)
{
    QList<QStringList> lines;
    lines << QStringList{QStringLiteral("Resumo do Mês"), monthTitle(s)};
    lines << QStringList{QStringLiteral("Tipo"),
                         QStringLiteral("Sócios cobrados"),
                         QStringLiteral("Nº de quotas"),
                         QStringLiteral("Valor das quotas"),
                         QStringLiteral("Descontado na lista"),
                         QStringLiteral("Pago de outra forma"),
                         QStringLiteral("Em aberto")};
    std::vector<MonthTypeFigures> rows(s.types.begin(), s.types.end());
    rows.push_back(s.total());
    // The CSV amounts use plain 0.00 without kMoneyEuro, and the total follows the two types as a
    // third row.
    for (const MonthTypeFigures& f : rows)
        lines << QStringList{f.ref,
                             QString::number(f.members),
                             QString::number(f.dues),
                             formatCents(f.charged, QStringLiteral("0.00")),
                             formatCents(f.deducted, QStringLiteral("0.00")),
                             formatCents(f.paidOtherwise, QStringLiteral("0.00")),
                             formatCents(f.open, QStringLiteral("0.00"))};
    // An empty line separates the figures from the attention counts.
    lines << QStringList{QString()};
    for (const Attention& a : attentionOf(s))
        lines << QStringList{a.caption.chopped(1), QString::number(a.count)};
    return spreadsheetCsv(lines);
}

}  // namespace quotas
