/*
 * Registers a progress window under the component name "Velumo.General" and drives it while long
 * work runs on the same thread. A caller may call Cancelavel, then Iniciar to reset and show the
 * bar, setvalor after each chunk of work, and terminar to hide it, polling Cancelado to learn of a
 * click or Escape. Because the thread stays busy between calls, refresh repaints and pumps events
 * itself, at most once every 40 ms unless forced.
 */
#include "common/progress_window.h"

#include "platform/components.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace quotas {

namespace {

// The lambda runs while this file's statics are initialised, so the factory is registered with no
// call needed; the bool only gives it a place to run.
[[maybe_unused]] const bool registered = [] {
    registerComponent(QStringLiteral("Velumo.General"), [] { return std::make_unique<ProgressWindow>(); });
    return true;
}();

}  // namespace

ProgressWindow::ProgressWindow(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      m_message(new QLabel(this)),
      m_bar(new QProgressBar(this)),
      m_count(new QLabel(this)),
      m_cancel(new QPushButton(QStringLiteral("Cancelar"), this))
{
    auto* layout = new QVBoxLayout(this);
    m_message->setWordWrap(true);
    m_message->setMinimumWidth(360);
    layout->addWidget(m_message);
    layout->addWidget(m_bar);
    auto* row = new QHBoxLayout;
    m_count->setObjectName(QStringLiteral("contagem"));
    m_cancel->setObjectName(QStringLiteral("cancelar"));
    row->addWidget(m_count, 1);
    row->addWidget(m_cancel);
    layout->addLayout(row);
    m_count->hide();
    m_cancel->hide();
    // A click only sets the flag; the running work has to poll Cancelado to stop.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelled = true; });
    setWindowModality(Qt::ApplicationModal);
}

// Must come before Iniciar, which reads this flag to show or hide the count and the button; the
// shown code never sets it back to false.
void ProgressWindow::Cancelavel()
{
    m_cancellable = true;
}

void ProgressWindow::Iniciar(int maximum, const QString& message, const QString& title)
{
    m_message->setText(message);
    setWindowTitle(title.isEmpty() ? QApplication::applicationDisplayName() : title);
    // A negative maximum is clamped, giving a range of 0 to 0.
    m_bar->setRange(0, std::max(maximum, 0));
    m_bar->setValue(0);
    m_cancelled = false;
    m_count->setVisible(m_cancellable);
    m_cancel->setVisible(m_cancellable);
    show();
    raise();
    // Forced so the first frame appears even when the last repaint was under 40 ms ago.
    refresh(true);
}

void ProgressWindow::setvalor(int done)
{
    // done is an increment, not a position: with maximum 768, value 700 and done 100, the bar
    // stops at 768.
    m_bar->setValue(std::min(m_bar->value() + done, m_bar->maximum()));
    refresh(false);
}

void ProgressWindow::terminar()
{
    hide();
}

void ProgressWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape does not close the window here; it sets the same flag as the button.
    if (m_cancellable && event->key() == Qt::Key_Escape)
        m_cancelled = true;
    else
        QWidget::keyPressEvent(event);
}

void ProgressWindow::refresh(bool force)
{
    // A repaint every few hundredths of a second is enough for the eye and
    // costs the run next to nothing.
    if (!force && m_sinceRepaint.isValid() && m_sinceRepaint.elapsed() < 40)
        return;
    m_sinceRepaint.start();
    if (m_cancellable) {
        static const QLocale portuguese(QLocale::Portuguese, QLocale::Portugal);
        m_count->setText(QStringLiteral("%1 de %2").arg(portuguese.toString(m_bar->value()), portuguese.toString(m_bar->maximum())));
    }
    // An immediate repaint, since no event loop runs between the caller's steps to deliver a
    // queued update.
    repaint();
    // Work that can be cancelled takes the click on Cancelar; the window is
    // modal, so no other input reaches the application meanwhile.
    QCoreApplication::processEvents(m_cancellable ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

}  // namespace quotas
