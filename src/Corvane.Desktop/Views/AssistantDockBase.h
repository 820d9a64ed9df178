#pragma once

#include <Corvane.Desktop/ViewModels/AssistantViewModel.h>

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

namespace Corvane::Desktop::Views {

// The side dock the main window shows the assistant in (AssistantDock.qml):
// its width, which the user drags and which is kept between runs in
// "assistant-dock.txt" in the application data folder, and the pop-out window.
// The main window sets `assistant` and the dock's visibility; the dock takes the
// width it asks for as its implicit width (0 while the assistant is popped out).
class AssistantDockBase : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(AssistantDockBase)
    Q_PROPERTY(Corvane::Desktop::ViewModels::AssistantViewModel *assistant READ assistant WRITE setAssistant NOTIFY
                   assistantChanged)
    Q_PROPERTY(qreal dockWidth READ dockWidth NOTIFY dockWidthChanged)
    Q_PROPERTY(bool poppedOut READ isPoppedOut NOTIFY poppedOutChanged)
    Q_PROPERTY(QQuickWindow *popOutWindow READ popOutWindow NOTIFY poppedOutChanged)

public:
    static inline const QString fileName = QStringLiteral("assistant-dock.txt");
    static constexpr qreal defaultWidth = 400;
    // The narrowest a drag makes the dock.
    static constexpr qreal minimumWidth = 300;
    // What a drag always leaves to the rest of the window.
    static constexpr qreal roomLeft = 360;

    explicit AssistantDockBase(QQuickItem *parent = nullptr);
    // The pop-out window goes with the dock.
    ~AssistantDockBase() override;

    // The width file's full path.
    static QString widthFile();
    // The stored width when it is a finite number of at least 300, as stored;
    // otherwise (no file, unreadable, not a number, too small) 400.
    static qreal loadWidth();
    // Stores the width rounded to a whole number (halves to even); a file that
    // cannot be written is ignored: the width stays in effect for this run.
    static void saveWidth(qreal width);
    // The width one drag step gives: the current width minus the step (dragging
    // left widens), at least 300 and, in a window, at most its width minus 360
    // (but never under 300). windowWidth < 0: not in a window, no upper limit.
    static qreal draggedWidth(qreal current, qreal step, qreal windowWidth);

    ViewModels::AssistantViewModel *assistant() const { return m_assistant; }
    void setAssistant(ViewModels::AssistantViewModel *assistant);
    qreal dockWidth() const noexcept { return m_dockWidth; }
    bool isPoppedOut() const { return !m_window.isNull(); }
    QQuickWindow *popOutWindow() const { return m_window; }

    // The handle's drag step, the pointer's horizontal movement since the last one.
    Q_INVOKABLE void dragBy(qreal step);
    // The end of a drag (a click included): the width is stored.
    Q_INVOKABLE void dragFinished();
    // The panel's Pop out: a window of its own over the current assistant, or
    // the open one brought to the front.
    Q_INVOKABLE void popOut();

Q_SIGNALS:
    void assistantChanged();
    void dockWidthChanged();
    void poppedOutChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void setDockWidth(qreal width);
    void onWindowClosed();
    void closeWindow();

    QPointer<ViewModels::AssistantViewModel> m_assistant;
    qreal m_dockWidth = defaultWidth;
    qreal m_restoreWidth = defaultWidth;
    QPointer<QQuickWindow> m_window;
};

} // namespace Corvane::Desktop::Views
