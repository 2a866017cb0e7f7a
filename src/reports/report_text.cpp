#include "reports/report_text.h"

#include <QHash>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>
#include <memory>

namespace quotas {

namespace {

// Arial and Times New Roman are asked for by name; where they are missing the
// metric-compatible Liberation fonts take their place, so that every text
// keeps the width its box was drawn for.
QStringList familiesFor(const QString& family)
{
    if (family.compare(QStringLiteral("Arial"), Qt::CaseInsensitive) == 0)
        return {family, QStringLiteral("Liberation Sans")};
    if (family.compare(QStringLiteral("Times New Roman"), Qt::CaseInsensitive) == 0)
        return {family, QStringLiteral("Liberation Serif")};
    return {family};
}

struct FontKey {
    QString family;
    int twips;
    bool bold;
    bool italic;
    bool operator==(const FontKey&) const = default;
};

size_t qHash(const FontKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.family, k.twips, k.bold, k.italic);
}

}  // namespace

const PreparedFont& preparedFont(const ReportFont& f)
{
    thread_local QHash<FontKey, std::shared_ptr<PreparedFont>> cache;
    const FontKey key{f.family, qRound(f.pointSize * 20.0), f.bold, f.italic};
    auto it = cache.constFind(key);
    if (it == cache.constEnd()) {
        QFont font;
        font.setFamilies(familiesFor(f.family));
        font.setPixelSize(key.twips);
        font.setBold(f.bold);
        font.setItalic(f.italic);
        font.setHintingPreference(QFont::PreferNoHinting);
        it = cache.insert(key, std::make_shared<PreparedFont>(PreparedFont{font, QFontMetricsF(font)}));
    }
    return **it;
}

QStringList reportLines(const ReportFont& f, const QString& text, int width)
{
    const PreparedFont& prepared = preparedFont(f);
    const bool breaks = text.contains(u'\n');
    // Most texts are short: no wider than their box even in the font's
    // widest character, so not measured at all.
    if (!breaks && (text.size() * prepared.metrics.maxWidth() <= width || prepared.metrics.horizontalAdvance(text) <= width))
        return {text};
    QStringList lines;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString& paragraph : text.split(u'\n')) {
        if (paragraph.isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(paragraph, prepared.font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // The space a line was broken at is not drawn.
            QString part = paragraph.mid(line.textStart(), line.textLength());
            while (!part.isEmpty() && part.back().isSpace())
                part.chop(1);
            lines << part;
        }
        layout.endLayout();
    }
    return lines;
}

int reportLinesHeight(const ReportFont& f, int lines)
{
    const QFontMetricsF& m = preparedFont(f).metrics;
    return int(std::ceil(m.height() + std::max(lines - 1, 0) * m.lineSpacing()));
}

}  // namespace quotas
