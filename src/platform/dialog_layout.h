#pragma once

#include <QRect>
#include <QWidget>

namespace quotas {

// The dialogs keep their layouts in twips, as they were drawn: 15 twips to
// the pixel at 96 DPI.
constexpr int kTwipsPerPixel = 15;

inline QRect twips(int left, int top, int width, int height)
{
    return QRect(left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel, height / kTwipsPerPixel);
}

// Those layouts were drawn for a narrow 8-point font, and the desktop's is
// larger and wider (Debian's DejaVu Sans at 9 points, more on a screen of
// 120 DPI or for a clerk who reads better with a bigger one). So the dialog
// keeps the desktop's font, and when it is first shown its layout grows as a
// whole, never shrinks: across until every caption fits its box, down until
// every line of text and every field does. Growing every position and size
// by the same factors keeps the layout as it was drawn, only larger.
// Call it once the dialog's controls are placed or before: it acts on the
// controls the dialog holds when it is shown (and those of its group boxes).
void useDialogFont(QWidget* dialog);

}  // namespace quotas
