#include "platform/dialog_layout.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <cmath>

namespace quotas {

namespace {

// A caption as it is drawn: "&Executar" shows "Executar", "&&" one "&".
QString shown(const QString& caption)
{
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;
        out += caption[i];
    }
    return out;
}

// Width and height of the text's widest line and of all its lines.
QSize textSize(const QFontMetrics& metrics, const QString& text)
{
    const QStringList lines = text.split(u'\n');
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    return QSize(width, metrics.height() + int(lines.size() - 1) * metrics.lineSpacing());
}

// The room the control needs for its text (or, a field, for a line of
// text), in its own coordinates; an empty size when it needs none.
QSize needed(const QWidget* w)
{
    const QFontMetrics metrics = w->fontMetrics();
    QStyle* style = w->style();
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->text().isEmpty() || label->wordWrap())
            return {};
        // The label's frame and margins stay around the text, and half a
        // letter after it, so that it does not run into the field it names.
        const QString text = label->buddy() ? shown(label->text()) : label->text();
        const QSize chrome = label->size() - label->contentsRect().size() + QSize(2 * label->margin(), 2 * label->margin());
        return textSize(metrics, text) + chrome + QSize(metrics.averageCharWidth() / 2, 0);
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
        if (button->text().isEmpty())
            return {};
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const bool push = qobject_cast<const QPushButton*>(button) != nullptr;
        const bool check = qobject_cast<const QCheckBox*>(button) != nullptr;
        const bool radio = qobject_cast<const QRadioButton*>(button) != nullptr;
        if (!push && !check && !radio)
            return {};
        const QRect contents = style->subElementRect(push    ? QStyle::SE_PushButtonContents
                                                     : check ? QStyle::SE_CheckBoxContents
                                                             : QStyle::SE_RadioButtonContents,
                                                     &option, button);
        QSize text = textSize(metrics, shown(button->text()));
        // A push button's caption keeps half a letter clear of its frame on
        // each side, so that it never reads as cut.
        if (push)
            text.rwidth() += metrics.averageCharWidth();
        return text + button->size() - contents.size();
    }
    if (const auto* box = qobject_cast<const QGroupBox*>(w)) {
        if (box->title().isEmpty())
            return {};
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.textAlignment = box->alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        option.lineWidth = 1;
        if (box->isFlat())
            option.features |= QStyleOptionFrame::Flat;
        const QRect title = style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
        // As far from the right edge as it stands from the left one.
        return QSize(2 * std::max(title.left(), 0) + metrics.horizontalAdvance(shown(box->title())), 0);
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(w))
        return QSize(0, edit->minimumSizeHint().height());
    return {};
}

// The controls the layout placed: the dialog's own, and those of its group boxes.
QList<QWidget*> placed(QWidget* parent)
{
    QList<QWidget*> out;
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow())
            continue;
        out << child;
        if (qobject_cast<QGroupBox*>(child) && !child->layout())
            out << placed(child);
    }
    return out;
}

QRect grown(const QRect& r, double across, double down)
{
    // Edges rather than sizes, so that controls that met still meet.
    const int left = int(std::lround(r.left() * across)), top = int(std::lround(r.top() * down));
    const int right = int(std::lround((r.left() + r.width()) * across));
    const int bottom = int(std::lround((r.top() + r.height()) * down));
    return QRect(left, top, right - left, bottom - top);
}

void fitLayout(QWidget* dialog)
{
    if (dialog->layout())
        return;  // a layout manager sizes its controls itself
    const QList<QWidget*> controls = placed(dialog);
    double across = 1, down = 1;
    for (const QWidget* w : controls) {
        const QSize need = needed(w);
        if (w->width() > 0)
            across = std::max(across, double(need.width()) / w->width());
        if (w->height() > 0)
            down = std::max(down, double(need.height()) / w->height());
    }
    if (across == 1 && down == 1)
        return;
    for (QWidget* w : controls)
        w->setGeometry(grown(w->geometry(), across, down));
    const QSize size = grown(QRect(QPoint(), dialog->size()), across, down).size();
    if (dialog->minimumSize() == dialog->maximumSize())
        dialog->setFixedSize(size);
    else
        dialog->resize(size);
}

// Fits the layout once, as the dialog is first shown (before it is placed
// on its owner, so that it is centred at its final size).
class LayoutFitter final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == parent()) {
            watched->removeEventFilter(this);
            fitLayout(static_cast<QWidget*>(watched));
            deleteLater();
        }
        return false;
    }
};

}  // namespace

void useDialogFont(QWidget* dialog)
{
    dialog->installEventFilter(new LayoutFitter(dialog));
}

}  // namespace quotas
