#pragma once

#include "reports/report_layout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QStringList>

namespace quotas {

// A layout's font as the reports draw it: sized in twips (20 per point), so
// that the painter's scale to the device's resolution sizes text and boxes
// alike on every device, with its metrics.
struct PreparedFont {
    QFont font;
    QFontMetricsF metrics;
};
const PreparedFont& preparedFont(const ReportFont& font);

// The lines a text takes in a box of that width: one when it fits, else
// broken at words (inside a word only when the word alone is wider than the
// box) and at its own line breaks. The laying out measures a field with it
// and the drawing draws these lines, so the two never disagree.
QStringList reportLines(const ReportFont& font, const QString& text, int width);

// The height, in twips, of that many lines in that font.
int reportLinesHeight(const ReportFont& font, int lines);

}  // namespace quotas
