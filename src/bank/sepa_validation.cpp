/*
 * Normalises and checks the SEPA fields a clerk types or a file carries: IBAN, BIC, creditor
 * identifier, mandate reference and creditor name. It also reads dates in two written forms. Each
 * check first cleans the text: compact drops every whitespace and upper-cases, while the others
 * trim. It then tests shape, country and length, and for IBANs and creditor identifiers the mod
 * 97-10 check digits. The check functions return a SepaValue with the cleaned text and, on
 * failure, a Portuguese reason; the first failing test decides that reason.
 */
#include "bank/sepa_validation.h"

#include <QRegularExpression>
#include <array>

namespace quotas {

namespace {

// One row of the country table: the two-letter code, the exact IBAN length for that country, and
// the name quoted in reasons.
struct SepaCountry {
    const char* code;
    int ibanLength;
    const char* name;
};

// The countries and territories of the SEPA schemes with IBANs of their own,
// and the length of their IBANs (the overseas territories of France, the
// Channel Islands and Åland use their mother country's).
constexpr std::array<SepaCountry, 41> kCountries = {{
    {"AD", 24, "Andorra"},
    {"AL", 28, "Albânia"},
    {"AT", 20, "Áustria"},
    {"BE", 16, "Bélgica"},
    {"BG", 22, "Bulgária"},
    {"CH", 21, "Suíça"},
    {"CY", 28, "Chipre"},
    {"CZ", 24, "Chéquia"},
    {"DE", 22, "Alemanha"},
    {"DK", 18, "Dinamarca"},
    {"EE", 20, "Estónia"},
    {"ES", 24, "Espanha"},
    {"FI", 18, "Finlândia"},
    {"FR", 27, "França"},
    {"GB", 22, "Reino Unido"},
    {"GI", 23, "Gibraltar"},
    {"GR", 27, "Grécia"},
    {"HR", 21, "Croácia"},
    {"HU", 28, "Hungria"},
    {"IE", 22, "Irlanda"},
    {"IS", 26, "Islândia"},
    {"IT", 27, "Itália"},
    {"LI", 21, "Listenstaine"},
    {"LT", 20, "Lituânia"},
    {"LU", 20, "Luxemburgo"},
    {"LV", 21, "Letónia"},
    {"MC", 27, "Mónaco"},
    {"MD", 24, "Moldávia"},
    {"ME", 22, "Montenegro"},
    {"MK", 19, "Macedónia do Norte"},
    {"MT", 31, "Malta"},
    {"NL", 18, "Países Baixos"},
    {"NO", 15, "Noruega"},
    {"PL", 28, "Polónia"},
    {"PT", 25, "Portugal"},
    {"RO", 24, "Roménia"},
    {"SE", 24, "Suécia"},
    {"SI", 19, "Eslovénia"},
    {"SK", 24, "Eslováquia"},
    {"SM", 27, "São Marinho"},
    {"VA", 22, "Vaticano"},
}};

// Linear, case-sensitive search of the table by exact code. Callers pass upper-cased text, and a
// code that is shorter than two characters or absent from the table gives nullptr.
const SepaCountry* countryOf(const QString& code)
{
    for (const SepaCountry& c : kCountries) {
        if (code == QLatin1String(c.code))
            return &c;
    }
    return nullptr;
}

// Drops every whitespace character, not only spaces, and upper-cases the rest, so " pt50 0002\t01
// " becomes "PT50000201".
QString compact(const QString& typed)
{
    QString out;
    out.reserve(typed.size());
    for (const QChar c : typed) {
        if (!c.isSpace())
            out += c.toUpper();
    }
    return out;
}

// Accepts only ASCII A–Z and 0–9, so accented or lower-case letters fail. An empty text passes, so
// callers test for emptiness first.
bool isUpperAlnum(const QString& text)
{
    for (const QChar c : text) {
        if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

bool isLetters(const QString& text)
{
    for (const QChar c : text) {
        if (c < u'A' || c > u'Z')
            return false;
    }
    return true;
}

// ISO 7064 mod 97-10 of a text of upper case letters and digits, a letter
// counting as the two digits of 10 to 35; the remainder is carried digit by
// digit, so a text of any length fits.
int mod97(const QString& text)
{
    // The running remainder always stays below 97, so rest * 100 + 35 is at most 9735 and an int
    // cannot overflow whatever the length of the text.
    int rest = 0;
    for (const QChar c : text) {
        if (c.isDigit()) {
            rest = (rest * 10 + (c.unicode() - u'0')) % 97;
        } else {
            // A letter counts as two digits, so the remainder is shifted by 100. After "1", an "A"
            // (10) gives (1 * 100 + 10) % 97 = 13. Only upper-case letters map to 10..35; callers
            // ensure the text is upper-case letters and digits.
            const int n = c.unicode() - u'A' + 10;
            rest = (rest * 100 + n) % 97;
        }
    }
    return rest;
}

// Builds a failed result; the non-empty problem is what makes ok() false.
SepaValue bad(const QString& value, const QString& problem)
{
    return SepaValue{value, problem};
}

}  // namespace

// Splits the text into runs of four joined by single spaces, and the last run may be shorter:
// "PT500002012" gives "PT50 0002 012". No compacting is done here, so callers pass an already
// compacted IBAN.
QString ibanGroups(const QString& iban)
{
    QString out;
    for (qsizetype i = 0; i < iban.size(); i += 4) {
        if (i > 0)
            out += u' ';
        out += iban.mid(i, 4);
    }
    return out;
}

SepaValue checkIban(const QString& typed)
{
    const QString iban = compact(typed);
    if (iban.isEmpty())
        return bad(iban, QStringLiteral("falta o IBAN"));
    // Every later reason quotes the IBAN in groups of four.
    const auto invalid = [&](const QString& why) {
        return bad(iban, QStringLiteral("o IBAN %1 não é válido: %2").arg(ibanGroups(iban), why));
    };
    if (!isUpperAlnum(iban))
        return invalid(QStringLiteral("só pode ter letras e algarismos"));
    // The country is looked up before the length is tested, because the required length comes from
    // the country's row.
    const SepaCountry* country = countryOf(iban.left(2));
    // A text starting with two letters that are not in the table is named as a non-SEPA country. A
    // one-character text, or one not starting with two letters, gets the generic reason.
    if (!country)
        return invalid(iban.size() >= 2 && isLetters(iban.left(2))
                           ? QStringLiteral("%1 não é um país da zona SEPA").arg(iban.left(2))
                           : QStringLiteral("não começa pelas duas letras de um país"));
    // Each country has one fixed length. PT needs 25, so "PT50" followed by 20 characters (24 in
    // all) fails here, and the reason quotes both counts.
    if (iban.size() != country->ibanLength)
        return invalid(QStringLiteral("um IBAN de %1 tem %2 caracteres e este tem %3")
                           .arg(QString::fromUtf8(country->name))
                           .arg(country->ibanLength)
                           .arg(iban.size()));
    // The length test above guarantees that positions 2 and 3 exist.
    if (!iban.at(2).isDigit() || !iban.at(3).isDigit())
        return invalid(QStringLiteral("os dígitos de controlo não conferem"));
    // Moving the first four characters to the end puts the country and check digits last:
    // "PT50ABC…" is checked as "ABC…PT50". A correct IBAN leaves remainder 1.
    if (mod97(iban.mid(4) + iban.left(4)) != 1)
        return invalid(QStringLiteral("os dígitos de controlo não conferem"));
    // On success the value is the compacted IBAN, without group spaces.
    return SepaValue{iban, {}};
}

SepaValue checkBic(const QString& typed)
{
    const QString bic = compact(typed);
    if (bic.isEmpty())
        return bad(bic, QStringLiteral("falta o BIC"));
    // Compiled once, on first use. It runs on compacted, upper-cased text, so a BIC typed in lower
    // case or with spaces still passes.
    static const QRegularExpression shape(QStringLiteral("^[A-Z]{6}[A-Z0-9]{2}([A-Z0-9]{3})?$"));
    if (!shape.match(bic).hasMatch())
        return bad(bic, QStringLiteral("o BIC %1 não é válido: tem 8 ou 11 caracteres, 6 letras (banco e país) seguidas de "
                                       "letras ou algarismos")
                            .arg(bic));
    return SepaValue{bic, {}};
}

SepaValue checkCreditorId(const QString& typed)
{
    const QString id = compact(typed);
    if (id.isEmpty())
        return bad(id, QStringLiteral("falta o identificador de credor"));
    const auto invalid = [&](const QString& why) {
        return bad(id, QStringLiteral("o identificador de credor %1 não é válido: %2").arg(id, why));
    };
    if (!isUpperAlnum(id))
        return invalid(QStringLiteral("só pode ter letras e algarismos"));
    // The upper limit is tested before the lower one, so an over-long identifier is reported by
    // its count.
    if (id.size() > 35)
        return invalid(QStringLiteral("tem %1 caracteres, mais do que 35").arg(id.size()));
    // Eight characters is the least that holds the country, two check digits, three business-code
    // characters and one national character.
    if (id.size() < 8)
        return invalid(QStringLiteral("é curto de mais: país, dígitos de controlo, código de actividade e identificação nacional"));
    const QString country = id.left(2);
    if (!countryOf(country))
        return invalid(isLetters(country) ? QStringLiteral("%1 não é um país da zona SEPA").arg(country)
                                          : QStringLiteral("não começa pelas duas letras de um país"));
    // The national identifier starts at position 7. The business code at positions 4 to 6 is
    // skipped and takes no part in the check digits.
    const QString national = id.mid(7);
    // Only Portugal has a fixed shape: PT, 2 digits, 3 business-code characters and exactly 6
    // digits, 13 characters in all.
    if (country == QLatin1String("PT")) {
        static const QRegularExpression portuguese(QStringLiteral("^PT[0-9]{2}[A-Z0-9]{3}[0-9]{6}$"));
        if (!portuguese.match(id).hasMatch())
            return invalid(QStringLiteral("o português tem a forma PTnnZZZnnnnnn: PT, 2 dígitos de controlo, 3 caracteres "
                                          "do código de actividade e 6 algarismos"));
    }
    // The check digits themselves are part of the checked text, and a correct identifier leaves
    // remainder 1. For "PT12ZZZ123456" the text checked is "123456PT12".
    if (!id.at(2).isDigit() || !id.at(3).isDigit() || mod97(national + country + id.mid(2, 2)) != 1)
        return invalid(QStringLiteral("os dígitos de controlo não conferem"));
    return SepaValue{id, {}};
}

SepaValue checkMandateReference(const QString& typed)
{
    // Only outer whitespace is trimmed. Inner spaces and letter case are kept, unlike the IBAN,
    // BIC and creditor identifier checks.
    const QString reference = typed.trimmed();
    if (reference.isEmpty())
        return bad(reference, QStringLiteral("falta a referência do mandato"));
    const auto invalid = [&](const QString& why) {
        return bad(reference, QStringLiteral("a referência de mandato \"%1\" não é válida: %2").arg(reference, why));
    };
    // The length is counted after trimming, so surrounding spaces do not count toward the 35.
    if (reference.size() > 35)
        return invalid(QStringLiteral("tem %1 caracteres, mais do que 35").arg(reference.size()));
    static const QString allowed = QStringLiteral("/-?:().,'+ ");
    // The first character outside ASCII letters, digits and the listed punctuation ends the check,
    // and the reason quotes it. This means accented letters and inner tabs are refused.
    for (const QChar c : reference) {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || allowed.contains(c);
        if (!ok)
            return invalid(QStringLiteral("o carácter \"%1\" não é aceite nos débitos diretos (só letras sem acentos, "
                                          "algarismos, espaço e / - ? : ( ) . , ' +)")
                               .arg(c));
    }
    // Slashes are tested only after the character set, so these reasons appear only for otherwise
    // acceptable text.
    if (reference.startsWith(u'/') || reference.endsWith(u'/'))
        return invalid(QStringLiteral("não pode começar nem acabar por \"/\""));
    if (reference.contains(QStringLiteral("//")))
        return invalid(QStringLiteral("não pode ter \"//\""));
    return SepaValue{reference, {}};
}

SepaValue checkCreditorName(const QString& typed)
{
    // simplified() trims the ends and turns each inner run of whitespace into one space, so the
    // 70-character limit counts the collapsed name. No character set is enforced here.
    const QString name = typed.simplified();
    if (name.isEmpty())
        return bad(name, QStringLiteral("falta o nome do credor"));
    if (name.size() > 70)
        return bad(name, QStringLiteral("o nome do credor tem %1 caracteres, mais do que 70").arg(name.size()));
    return SepaValue{name, {}};
}

QDate readSepaDate(const QString& text)
{
    // Both patterns require exact digit counts. The QDate built from the parts is invalid for a
    // day that does not exist, such as day 31 of a 30-day month.
    static const QRegularExpression iso(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})$"));
    static const QRegularExpression portuguese(QStringLiteral("^([0-9]{2})/([0-9]{2})/([0-9]{4})$"));
    const QString t = text.trimmed();
    if (const QRegularExpressionMatch m = iso.match(t); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The written form puts the day first, so the captures are reordered into year, month and day.
    if (const QRegularExpressionMatch m = portuguese.match(t); m.hasMatch())
        return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    // Neither form matched; an invalid date is the only failure signal.
    return QDate();
}

}  // namespace quotas
