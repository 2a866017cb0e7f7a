/*
 * Stands in for the message boxes while an instance lives. It records every box in shown and
 * answers each kind from its own queue through shownAndAnswered.
 */
#include "support/scripted_boxes.h"

namespace quotas::test {

ScriptedBoxes::ScriptedBoxes()
{
    // Registered on construction and cleared on destruction, so boxes reach this object only
    // during its lifetime.
    setBoxes(this);
}

ScriptedBoxes::~ScriptedBoxes()
{
    setBoxes(nullptr);
}

QStringList ScriptedBoxes::texts() const
{
    QStringList out;
    for (const ShownBox& box : shown)
        out << box.text;
    return out;
}

Answer ScriptedBoxes::message(const QString& text, Buttons buttons, Icon icon, const QString& title)
{
    // Unscripted answers are Ok for a plain Ok box, Cancel for Ok/Cancel, and No for any other
    // buttons.
    const Answer otherwise = buttons == Buttons::Ok ? Answer::Ok : buttons == Buttons::OkCancel ? Answer::Cancel
                                                                                                : Answer::No;
    return shownAndAnswered({text, buttons, icon, title, false, QString(), {}, -1}, m_answers, otherwise);
}

std::optional<QString> ScriptedBoxes::input(const QString& prompt, const QString& title, const QString& defaultText)
{
    // Input boxes are recorded as Ok/Cancel with no icon; an empty optional means cancelled.
    return shownAndAnswered({prompt, Buttons::OkCancel, Icon::None, title, true, defaultText, {}, -1}, m_inputs, std::optional<QString>());
}

std::optional<int> ScriptedBoxes::choose(const QString& text, const QStringList& choices, int defaultChoice, Icon icon,
                                         const QString& title)
{
    return shownAndAnswered({text, Buttons::OkCancel, icon, title, false, QString(), choices, defaultChoice}, m_choices, std::optional<int>());
}

}  // namespace quotas::test
