#include <support/Accessibility.h>
#include <support/Contrast.h>
#include <support/Desktop.h>
#include <support/Screenshots.h>

#include <QQmlComponent>
#include <QQuickWindow>

// Every shared component, in both themes, as a user sees it and as a screen
// reader does.
class GalleryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_engine = CorvaneTest::makeEngine();
        QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/CorvaneDesktopGallery/Gallery.qml")));
        m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(m_window, qPrintable(component.errorString()));
    }

    void rendersInLightAndDark()
    {
        CORVANE_VERIFY_EMPTY(CorvaneTest::saveScreenshots(m_window.get(), QStringLiteral("gallery")));
        for (const char *suffix : {"light", "dark"})
            QVERIFY(QFile::exists(CorvaneTest::screenshotFolder() + QStringLiteral("/gallery-%1.png").arg(QLatin1String(suffix))));
    }

    void everyControlHasANameAndARole()
    {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        CORVANE_VERIFY_EMPTY(CorvaneTest::accessibilityProblems(m_window.get()));
    }

    // Every text of every component reaches its contrast in both themes: on
    // the window, in the header and status bar, on badges and buttons, and
    // under the pointer on a row and on a tab that is not the current one.
    void everyTextIsReadable()
    {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        CORVANE_VERIFY_EMPTY(CorvaneTest::contrastProblems(m_window.get()));

        QQuickItem *row = CorvaneTest::namedItem(m_window.get(), "ReadingRow");
        QQuickItem *tab = nullptr;
        for (QQuickItem *item : m_window->findChildren<QQuickItem *>())
            if (!tab && item->inherits("QQuickTabButton") && !item->property("checked").toBool())
                tab = item;
        QVERIFY(row && tab);
        QVERIFY(CorvaneTest::moveOnto(row));
        QTRY_VERIFY(row->property("lit").toBool());
        CORVANE_VERIFY_EMPTY(CorvaneTest::contrastProblems(m_window.get()));
        QVERIFY(CorvaneTest::moveOnto(tab));
        QTRY_VERIFY(tab->property("hovered").toBool());
        CORVANE_VERIFY_EMPTY(CorvaneTest::contrastProblems(m_window.get()));
        QTest::mouseMove(m_window.get(), QPoint(m_window->width() - 1, m_window->height() / 2));
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_engine.reset();
    }

private:
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};

CORVANE_DESKTOP_TEST_MAIN(GalleryTest)
#include "GalleryTest.moc"
