/*
 * Checks the crash window that CrashHandler shows: at start-up for a crash report left by the
 * previous run, and straight away for an error that ScreenErrors reports while the app keeps
 * running. initTestCase saves a report first, then creates a hidden main window and attaches the
 * handler to it, so the first test can see the report wait until that window shows. mailto and
 * file URLs are routed to openedUrl, so the email and logs buttons record URLs instead of starting
 * other programs. The crash window is found among top-level windows by its object name, and every
 * test closes it before the next one opens another.
 */
#include <Corvane.Core/CorvaneLinks.h>
#include <Corvane.Core/Diagnostics/ProgramInfo.h>
#include <Corvane.Core/Error.h>
#include <Corvane.Desktop/Diagnostics/CrashHandler.h>
#include <Corvane.Desktop/Diagnostics/LogsFolder.h>
#include <Corvane.Desktop/Diagnostics/ScreenErrors.h>
#include <support/Accessibility.h>
#include <support/DeclaredSize.h>
#include <support/Desktop.h>
#include <support/Screenshots.h>
#include <support/ScrollBars.h>
#include <support/Wait.h>

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

using namespace Qt::StringLiterals;
using Corvane::Core::CorvaneLinks;
using Corvane::Core::Error;
using Corvane::Core::Diagnostics::ProgramInfo;
using Corvane::Desktop::Diagnostics::CrashHandler;
using Corvane::Desktop::Diagnostics::LogsFolder;
using Corvane::Desktop::Diagnostics::ScreenErrors;
using Corvane::Desktop::Themes::Theme;

namespace {

// Passed to save and attach; the window's title and headings are built from it.
const QString AppName = u"Corvane Test"_s;

// Every visible top-level window named CrashWindow, so tests can check that none is open, or
// exactly one; the cast yields null for a window that is not a Qt Quick one.
QList<QQuickWindow *> visibleCrashWindows()
{
    QList<QQuickWindow *> found;
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (window->objectName() == u"CrashWindow"_s && window->isVisible())
            found << qobject_cast<QQuickWindow *>(window);
    return found;
}

// The single visible crash window, or null when there is none or more than one, so a duplicate
// window fails the tests that need it.
QQuickWindow *theCrashWindow()
{
    const QList<QQuickWindow *> found = visibleCrashWindows();
    return found.size() == 1 ? found.first() : nullptr;
}

template<typename T = QQuickItem>
T *part(QQuickWindow *window, const QString &name)
{
    // Null for a null window, so a missing crash window gives null parts instead of failing here.
    return window ? window->findChild<T *>(name) : nullptr;
}

void click(QQuickWindow *window, const QString &buttonName)
{
    QQuickItem *button = part(window, buttonName);
    QVERIFY2(button, qPrintable(buttonName));
    // The button must belong to this window, not to another window with a part of the same name;
    // the name doubles as the failure message.
    QVERIFY2(button->window() == window, qPrintable(buttonName));
    QVERIFY(CorvaneTest::click(button));
}

// Names of the crash-*.log files in the logs folder; tests compare counts before and after a
// report to see one file written per error.
QStringList crashFiles()
{
    return QDir(LogsFolder::path()).entryList({u"crash-*.log"_s}, QDir::Files);
}

} // namespace

// The crash window as the user meets it: over the window in front after an error
// the app survives, and over the main window at the start after one it did not.
class CrashWindowTest : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    // A public slot because QDesktopServices calls it by name for the schemes routed here; it
    // records every URL in the order opened.
    void openedUrl(const QUrl &url) { m_opened << url; }

private Q_SLOTS:
    void initTestCase()
    {
        // The last run ended with a crash: its report and the marker are there.
        CrashHandler::save(AppName, u"Corvane::Core::Error: The last run broke"_s, false);
        // The marker stays until the report is shown, which the first test relies on.
        QVERIFY(QFile::exists(CrashHandler::lastCrashFile()));

        m_engine = CorvaneTest::makeEngine();
        m_main.reset(CorvaneTest::createFromQml<QQuickWindow>(
            *m_engine, "import QtQuick\nWindow { width: 900; height: 700; title: \"Main\" }"));
        QVERIFY(m_main);
        // The handler asks this function for the window that crash windows are placed over; while
        // that window is hidden, the last run's report is held back.
        CrashHandler::attach(AppName, [this] { return m_main.get(); });
        // Routing these schemes here keeps a mail program and a file manager from opening; the
        // routes are removed in cleanupTestCase.
        QDesktopServices::setUrlHandler(u"mailto"_s, this, "openedUrl");
        QDesktopServices::setUrlHandler(u"file"_s, this, "openedUrl");
    }

    void theLastRunsCrashShowsOnceTheMainWindowIsOpen()
    {
        CorvaneTest::settle(); // the check posted at start-up has run: the main window is not open yet
        QVERIFY(visibleCrashWindows().isEmpty());
        QVERIFY(QFile::exists(CrashHandler::lastCrashFile()));

        m_main->show();
        QTRY_VERIFY(theCrashWindow());
        QQuickWindow *window = theCrashWindow();
        QCOMPARE(window->transientParent(), m_main.get());
        QCOMPARE(window->title(), AppName);
        QCOMPARE(part(window, u"heading"_s)->property("text").toString(),
                 AppName + u" closed unexpectedly last time"_s);
        QCOMPARE(part(window, u"note"_s)->property("text").toString(),
                 u"Here is what happened. To help us fix it, copy the details and send them to "_s
                     + CorvaneLinks::supportAddress() + u'.');
        QVERIFY(part(window, u"details"_s)->property("text").toString().contains(u"The last run broke"_s));
        // Showing the report removes the marker, which is why it appears only once.
        QVERIFY(!QFile::exists(CrashHandler::lastCrashFile()));

        QVERIFY(CorvaneTest::waitForFocus(window));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!CrashHandler::isShowing());

        // Taken once: the next start shows nothing.
        CrashHandler::showLastCrashWhenOpen();
        CorvaneTest::settle();
        QVERIFY(visibleCrashWindows().isEmpty());
    }

    void aScreenErrorIsShownAndTheAppGoesOn()
    {
        const QStringList before = crashFiles();
        // The message carries a connection string; the report must mask the password value while
        // keeping the rest.
        ScreenErrors::report(u"Saving the settings"_s,
                             std::make_exception_ptr(Error(u"The store refused: Server=db;Password=hunter2;"_s)));

        // Looked up without polling: report shows the window before it returns.
        QQuickWindow *window = theCrashWindow();
        QVERIFY(window);
        QCOMPARE(window->transientParent(), m_main.get());
        // Window-modal over the main window, so the user answers it before going on there.
        QCOMPARE(window->modality(), Qt::WindowModal);
        QCOMPARE(part(window, u"heading"_s)->property("text").toString(),
                 AppName + u" hit a problem it did not expect"_s);
        QCOMPARE(part(window, u"note"_s)->property("text").toString(),
                 u"You can keep working, but if something looks wrong, close the app and open it again. "
                 u"To help us fix it, copy the details and send them to "_s
                     + CorvaneLinks::supportAddress() + u'.');
        const QString report = part(window, u"details"_s)->property("text").toString();
        QVERIFY(report.contains(u"\nWhere: the screen's thread; the app kept going\n"_s));
        QVERIFY(report.contains(u"Password=***"_s));
        QVERIFY(!report.contains(u"hunter2"_s));
        // One crash log per report, even when the app goes on; errors it survives leave no marker
        // for the next start.
        QCOMPARE(crashFiles().size(), before.size() + 1);
        QVERIFY(!QFile::exists(CrashHandler::lastCrashFile()));

        // A second error while the window is open: saved, not shown again.
        ScreenErrors::report(u"Saving the settings"_s, std::make_exception_ptr(Error(u"Again"_s)));
        QCOMPARE(crashFiles().size(), before.size() + 2);
        CorvaneTest::settle();
        // The second report added a file but still leaves a single window open.
        QCOMPARE(visibleCrashWindows().size(), 1);

        CORVANE_VERIFY_EMPTY(CorvaneTest::saveScreenshots(window, u"crash-window"_s));
        CORVANE_VERIFY_EMPTY(CorvaneTest::accessibilityProblems(window));

        // Copy details: the scrubbed report on the desktop's clipboard.
        QGuiApplication::clipboard()->clear();
        click(window, u"copyButton"_s);
        // The clipboard gets exactly the shown report, with the password already masked.
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), report);
        QCOMPARE(part(window, u"status"_s)->property("text").toString(), u"Copied."_s);

        // Email support: the mail program, with the name and version as subject.
        m_opened.clear();
        click(window, u"emailButton"_s);
        QTRY_COMPARE(m_opened.size(), 1);
        // The URL must equal what supportMail builds from the subject; the suffix check shows the
        // space before crash arrives percent-encoded.
        QCOMPARE(m_opened.first().toString(QUrl::FullyEncoded),
                 CorvaneLinks::supportMail(AppName + u' ' + ProgramInfo::versionOrUnknown() + u" crash"_s));
        QVERIFY(m_opened.first().toString(QUrl::FullyEncoded).endsWith(u"%20crash"_s));

        // Open logs folder: the file manager, on the logs folder.
        m_opened.clear();
        click(window, u"logsButton"_s);
        QTRY_COMPARE(m_opened.size(), 1);
        // The logs button opens the logs folder as a local file URL.
        QCOMPARE(m_opened.first(), QUrl::fromLocalFile(LogsFolder::path()));

        click(window, u"closeButton"_s);
        QTRY_VERIFY(!CrashHandler::isShowing());
        QVERIFY(visibleCrashWindows().isEmpty());
        // Closing the crash window leaves the main window open.
        QVERIFY(m_main->isVisible());
    }

    // "Close" is both the default and the cancel button.
    void enterAndEscapeClose_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }

    void enterAndEscapeClose()
    {
        QFETCH(int, key);
        ScreenErrors::report(u"Doing"_s, std::make_exception_ptr(Error(u"Boom"_s)));
        QQuickWindow *window = theCrashWindow();
        QVERIFY(window);
        QVERIFY(CorvaneTest::waitForFocus(window));
        // Also with the details box focused.
        part(window, u"details"_s)->forceActiveFocus();
        // The key goes to the window while the details box has focus, so the box must pass Enter
        // and Escape on to the window.
        QTest::keyClick(window, Qt::Key(key));
        QTRY_VERIFY(!CrashHandler::isShowing());
    }

    // Long lines stay whole and scroll sideways.
    void longLinesScrollInsteadOfWrapping()
    {
        // 400 characters with no spaces cannot break at words; a contentWidth wider than the view
        // shows the line stayed whole.
        ScreenErrors::report(u"Doing"_s, std::make_exception_ptr(Error(QString(400, u'x'))));
        QQuickWindow *window = theCrashWindow();
        QVERIFY(window);
        QQuickItem *view = part(window, u"detailsView"_s);
        QQuickItem *details = part(window, u"details"_s);
        QVERIFY(details->property("contentWidth").toReal() > view->width());
        QVERIFY(details->implicitHeight() > 0);
        const QString text = details->property("text").toString();
        QVERIFY(text.contains(QString(400, u'x')));
        QVERIFY(CorvaneTest::waitForFocus(window));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!CrashHandler::isShowing());
    }

    // The line that says what went wrong is often longer than the box: the box
    // shows a scroll bar for it without the pointer on it, and dragging the bar
    // to its end brings the line's end into view, above the bar.
    void aLongLineShowsItsScrollBarAndCanBeReadToItsEnd()
    {
        const QString why = u"The settings file /home/jane.lopez/.local/share/Corvane/desktop.json could not be "
                            u"read: the disk answered with an input/output error"_s;
        ScreenErrors::report(u"Doing"_s, std::make_exception_ptr(Error(why)));
        QQuickWindow *window = theCrashWindow();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The pointer is parked in a corner away from the box, so the bar must show without
        // hovering.
        QTest::mouseMove(window, {window->width() - 10, 10});
        QQuickItem *view = part(window, u"detailsView"_s);
        QQuickItem *details = part(window, u"details"_s);
        QQuickItem *bar = CorvaneTest::scrollBar(view, Qt::Horizontal);
        QTRY_VERIFY(CorvaneTest::scrollBarShows(bar));
        // The report is short: nothing to scroll down to.
        QVERIFY(!CorvaneTest::scrollBarShows(CorvaneTest::scrollBar(view, Qt::Vertical)));

        // The character index just past the message in the report; for a message that starts at
        // index 100 with 150 characters, end is 250. positionToRectangle gives the caret there,
        // mapped to the scene.
        const int end = details->property("text").toString().indexOf(why) + why.size();
        const auto endOfLine = [&] {
            QRectF caret;
            QMetaObject::invokeMethod(details, "positionToRectangle", Q_RETURN_ARG(QRectF, caret), Q_ARG(int, end));
            return details->mapToScene(caret.center());
        };
        const QRectF shown = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
        const QRectF barRect = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
        // Before the drag the line's end lies outside the view; after it the end is inside the
        // view and above the bar, so the bar does not cover the line.
        QVERIFY(!shown.contains(endOfLine()));
        CorvaneTest::dragToEnd(bar);
        QTRY_VERIFY(shown.contains(endOfLine()));
        QVERIFY(endOfLine().y() < barRect.top());

        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!CrashHandler::isShowing());
    }

    // Whatever size a window manager hands it, the window declares the size its
    // content needs, the status after a copy included.
    void theDeclaredSizeHoldsTheContent_data()
    {
        CorvaneTest::addThemeRows();
    }

    void theDeclaredSizeHoldsTheContent()
    {
        QFETCH(bool, dark);
        CorvaneTest::useTheme(dark);
        ScreenErrors::report(u"Doing"_s, std::make_exception_ptr(Error(u"Boom"_s)));
        QQuickWindow *window = theCrashWindow();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        click(window, u"copyButton"_s);
        QTRY_COMPARE(part(window, u"status"_s)->property("text").toString(), u"Copied."_s);
        // The window is closed and the theme reset before the result is checked, so a failure here
        // does not leave them behind for the next test.
        const QString cut = CorvaneTest::cutAtDeclaredSize(window);
        window->close();
        QTRY_VERIFY(!CrashHandler::isShowing());
        Theme::instance()->setRequestedVariant(Theme::Variant::Default);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(u"mailto"_s);
        QDesktopServices::unsetUrlHandler(u"file"_s);
        // The main window goes before settle, and the engine only after it, so windows given to
        // deleteLater are destroyed while the engine still exists.
        m_main.reset();
        CorvaneTest::settle(); // windows given to deleteLater go now
        m_engine.reset();
    }

private:
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_main;
    // URLs received by openedUrl; cleared before each button that should open exactly one.
    QList<QUrl> m_opened;
};

CORVANE_DESKTOP_TEST_MAIN(CrashWindowTest)
#include "CrashWindowTest.moc"
