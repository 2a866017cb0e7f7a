/*
 * Sends every message, input and choice box on a thread through one MessageBoxes object. The free
 * functions supply the application title when none is given, then ask boxes() for the object: the
 * replacement set by setBoxes, or else a QtMessageBoxes kept per thread. The Qt implementation
 * parents each dialog to the active modal widget or window, shows the text as plain text and gives
 * the buttons Portuguese labels. It also widens the margins before running the dialog modally.
 */
#include "platform/message_boxes.h"

#include <QApplication>
#include <QInputDialog>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <utility>

namespace quotas {

namespace {

// Per thread, so a replacement set on one thread leaves the other threads on Qt dialogs.
thread_local MessageBoxes* replaced = nullptr;

// An open modal dialog comes first, so the new box stacks above it rather than above the window
// beneath. With neither, the box has no parent.
QWidget* owner()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// The style's margins leave a box's text a few pixels from its edge, where
// it reads as cut: a line's height of room all round, at any font.
void keepTextClear(QDialog& box)
{
    if (QLayout* layout = box.layout()) {
        const QMargins margins = layout->contentsMargins();
        // For example, with a font 16 px high, a margin of 9 grows to 16 and a margin of 20 stays
        // as it is.
        const int room = box.fontMetrics().height();
        layout->setContentsMargins(std::max(margins.left(), room), std::max(margins.top(), room),
                                   std::max(margins.right(), room), std::max(margins.bottom(), room));
    }
}

QMessageBox::Icon qtIcon(Icon icon)
{
    switch (icon) {
    case Icon::None: return QMessageBox::NoIcon;
    case Icon::Critical: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Exclamation: return QMessageBox::Warning;
    case Icon::Information: return QMessageBox::Information;
    }
    // Reached only for a value outside the enumeration.
    return QMessageBox::NoIcon;
}

}  // namespace

// The base behaviour, for boxes that cannot offer choices: always cancels.
std::optional<int> MessageBoxes::choose(const QString&, const QStringList&, int, Icon, const QString&)
{
    return std::nullopt;
}

QString applicationTitle()
{
    return QStringLiteral("Quotas");
}

MessageBoxes& boxes()
{
    if (replaced)
        return *replaced;
    // Created on first use in each thread that has no replacement.
    thread_local QtMessageBoxes qt;
    return qt;
}

void setBoxes(MessageBoxes* replacement)
{
    replaced = replacement;
}

Answer msgBox(const QString& text, Buttons buttons, Icon icon, const QString& title)
{
    return boxes().message(text, buttons, icon, title.isEmpty() ? applicationTitle() : title);
}

std::optional<int> choiceBox(const QString& text, const QStringList& choices, int defaultChoice, Icon icon, const QString& title)
{
    return boxes().choose(text, choices, defaultChoice, icon, title.isEmpty() ? applicationTitle() : title);
}

std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText)
{
    return boxes().input(prompt, title.isEmpty() ? applicationTitle() : title, defaultText);
}

Answer QtMessageBoxes::message(const QString& text, Buttons buttons, Icon icon, const QString& title)
{
    QMessageBox box(owner());
    box.setWindowTitle(title);
    box.setText(text);
    // Plain text, so a message containing '<' or '&' shows as written instead of being read as
    // rich text.
    box.setTextFormat(Qt::PlainText);
    box.setIcon(qtIcon(icon));
    switch (buttons) {
    case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case Buttons::YesNoCancel: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    case Buttons::YesNoDefaultNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        // Escape also answers No, so leaving the box never counts as Yes.
        box.setEscapeButton(QMessageBox::No);
        break;
    }
    // Our own Portuguese, whatever translation of Qt is loaded.
    const std::pair<QMessageBox::StandardButton, const char*> texts[] = {
        {QMessageBox::Yes, "&Sim"}, {QMessageBox::No, "&Não"}, {QMessageBox::Cancel, "Cancelar"}, {QMessageBox::Ok, "OK"}};
    for (const auto& [button, text] : texts) {
        // button returns null for a standard button not in the box, so only the buttons set above
        // are relabelled.
        if (QAbstractButton* b = box.button(button))
            b->setText(QString::fromUtf8(text));
    }
    keepTextClear(box);
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Ok: return Answer::Ok;
    // Cancel, and any result that is not one of the three above, counts as Cancel.
    default: return Answer::Cancel;
    }
}

std::optional<QString> QtMessageBoxes::input(const QString& prompt, const QString& title, const QString& defaultText)
{
    QInputDialog dialog(owner());
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Cancelar"));
    keepTextClear(dialog);
    // Anything but OK, closing the window included, gives nothing rather than empty text, so
    // callers can tell a cancel from an empty answer.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

std::optional<int> QtMessageBoxes::choose(const QString& text, const QStringList& choices, int defaultChoice, Icon icon,
                                          const QString& title)
{
    QMessageBox box(owner());
    box.setWindowTitle(title);
    box.setText(text);
    box.setTextFormat(Qt::PlainText);
    box.setIcon(qtIcon(icon));
    QList<QAbstractButton*> buttons;
    for (const QString& choice : choices)
        buttons << box.addButton(choice, QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    // A defaultChoice out of range, such as -1 or the number of choices, leaves Enter on Cancelar.
    box.setDefaultButton(defaultChoice >= 0 && defaultChoice < buttons.size() ? qobject_cast<QPushButton*>(buttons[defaultChoice])
                                                                              : cancel);
    box.setEscapeButton(cancel);
    keepTextClear(box);
    box.exec();
    // clickedButton is Cancelar, or null when the box was closed otherwise. Neither is in buttons,
    // so indexOf gives -1 and the result is nothing.
    const qsizetype chosen = buttons.indexOf(box.clickedButton());
    return chosen >= 0 ? std::optional<int>(int(chosen)) : std::nullopt;
}

}  // namespace quotas
