/*
 * Serves Qt's own texts in European Portuguese through a QTranslator subclass that holds Qt's
 * Brazilian translation. For each lookup it first answers standard buttons and command-line errors
 * from fixed tables, and otherwise takes the Brazilian text and swaps whole words through a
 * regular expression built once. installPortugueseTranslation loads the Brazilian file into one
 * static translator and installs it whether or not the file was found, so the fixed tables still
 * answer without it.
 */
#include "platform/portuguese.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTranslator>
#include <utility>

namespace quotas {

namespace {

// Brazilian words of Qt's translation and their European equivalents, as
// whole words, with their capitalised and plural forms.
const std::pair<const char*, const char*> kEuropean[] = {
    {"arquivo", "ficheiro"},
    {"arquivos", "ficheiros"},
    {"salvar", "guardar"},
    {"excluir", "eliminar"},
    {"tela", "ecrã"},
    {"telas", "ecrãs"},
    {"usuário", "utilizador"},
    {"usuários", "utilizadores"},
    {"visualizar", "pré-visualizar"},
    {"visualização", "pré-visualização"},
    {"baixar", "transferir"},
    {"deletar", "eliminar"},
    {"registro", "registo"},
    {"registros", "registos"},
    {"contato", "contacto"},
};

// Qt's standard buttons, whatever the Brazilian file says of them.
const std::pair<const char*, const char*> kButtons[] = {
    {"&Yes", "&Sim"},
    {"&No", "&Não"},
    {"Cancel", "Cancelar"},
    {"&Cancel", "&Cancelar"},
    {"Yes to &All", "Sim para &todos"},
    {"N&o to All", "Não para t&odos"},
    {"Close", "Fechar"},
    {"&OK", "&OK"},
    {"Apply", "Aplicar"},
    {"&Save", "&Guardar"},
    {"Save", "Guardar"},
    {"Open", "Abrir"},
    {"&Open", "&Abrir"},
    {"Discard", "Descartar"},
    {"Help", "Ajuda"},
    {"Reset", "Repor"},
    {"Restore Defaults", "Repor predefinições"},
    {"Abort", "Abortar"},
    {"Retry", "Repetir"},
    {"Ignore", "Ignorar"},
};

// The command line's errors, worded here: the Brazilian file's differ from
// ours, and without it they would be English.
const std::pair<const char*, const char*> kCommandLine[] = {
    {"Unknown option '%1'.", "Opção desconhecida '%1'."},
    {"Unknown options: %1.", "Opções desconhecidas: %1."},
    {"Missing value after '%1'.", "Falta o valor depois de '%1'."},
    {"Unexpected value after '%1'.", "'%1' não leva valor."},
};

// Linear search by exact C-string equality; a miss returns a null QString, which translate() tests
// with isEmpty() to fall through to the Brazilian file.
template <std::size_t N>
QString ours(const std::pair<const char*, const char*> (&table)[N], const char* source)
{
    for (const auto& [english, text] : table) {
        if (qstrcmp(source, english) == 0)
            return QString::fromUtf8(text);
    }
    return {};
}

QString european(const QString& text)
{
    // Built once, on the first call: one alternation of every Brazilian word between \b
    // boundaries, and a map keyed by the lowercase word. Unicode properties make \b and the
    // case-insensitive match treat accented letters as letters.
    static const auto [words, replacements] = [] {
        QStringList alternatives;
        QHash<QString, QString> map;
        for (const auto& [brazilian, ours] : kEuropean) {
            alternatives << QString::fromUtf8(brazilian);
            map.insert(QString::fromUtf8(brazilian), QString::fromUtf8(ours));
        }
        return std::pair{QRegularExpression(QStringLiteral("\\b(%1)\\b").arg(alternatives.join(u'|')),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::UseUnicodePropertiesOption),
                         map};
    }();
    QString out;
    qsizetype last = 0;
    for (auto it = words.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString word = m.captured(1);
        // Looking up the lowercased match fits the map's keys. Only the first letter's case
        // carries over: "Arquivo" and "ARQUIVO" both become "Ficheiro", and "Visualizar" becomes
        // "Pré-visualizar".
        QString replacement = replacements.value(word.toLower());
        if (word.front().isUpper())
            replacement.front() = replacement.front().toUpper();
        // Copies the untouched text between the previous match and this one, then the replacement.
        out += QStringView(text).mid(last, m.capturedStart(1) - last);
        out += replacement;
        last = m.capturedEnd(1);
    }
    // No match: the input is returned as it is rather than rebuilt from pieces.
    if (last == 0)
        return text;
    out += QStringView(text).mid(last);
    return out;
}

class EuropeanPortuguese final : public QTranslator {
public:
    QTranslator brazilian;

    // Never reports itself empty, since its own tables answer even when no Brazilian file was
    // loaded.
    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* source, const char* disambiguation, int n) const override
    {
        QString fixed;
        // Button texts are taken from kButtons in these two contexts only; every other context
        // goes straight to the Brazilian file.
        if (qstrcmp(context, "QPlatformTheme") == 0 || qstrcmp(context, "QDialogButtonBox") == 0)
            fixed = ours(kButtons, source);
        else if (qstrcmp(context, "QCommandLineParser") == 0)
            fixed = ours(kCommandLine, source);
        if (!fixed.isEmpty())
            return fixed;
        const QString text = brazilian.translate(context, source, disambiguation, n);
        // An empty result means "not translated", so Qt shows the English source; it is passed on
        // unchanged.
        return text.isEmpty() ? text : european(text);
    }
};

}  // namespace

bool installPortugueseTranslation(QCoreApplication& app)
{
    // Static, so the object lives as long as the application that holds a pointer to it.
    static EuropeanPortuguese translator;
    const bool found = translator.brazilian.load(QStringLiteral("qtbase_pt_BR"),
                                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // Installed even when loading failed, so buttons and command-line errors are still worded from
    // the tables.
    app.installTranslator(&translator);
    return found;
}

}  // namespace quotas
