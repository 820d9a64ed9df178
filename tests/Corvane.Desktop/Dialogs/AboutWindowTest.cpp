#include <Corvane.Core/CorvaneLinks.h>
#include <Corvane.Desktop/Dialogs/AboutWindow.h>

#include <support/Accessibility.h>
#include <support/DeclaredSize.h>
#include <support/Desktop.h>
#include <support/Screenshots.h>

#include <QDesktopServices>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <optional>

using Corvane::Core::CorvaneLinks;
using Corvane::Desktop::Dialogs::AboutWindow;
using Corvane::Desktop::Themes::Theme;

namespace {

const QString Name = QStringLiteral("Corvane Key Vault");
const QString Note = QStringLiteral("Look after the secrets of every Azure Key Vault you can reach: compare them, "
                                    "check them against your rules and see who changed what.");

QString textOf(QQuickWindow *window, const char *name)
{
    const QQuickItem *item = CorvaneTest::namedItem(window, name);
    return item ? item->property("text").toString() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

void click(QQuickWindow *window, const char *name)
{
    QVERIFY(CorvaneTest::clickItem(window, name));
}

} // namespace

// Stands in for the desktop's browser and mail program.
class OpenedLinks : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl &url) { urls.append(url); }
};

class AboutWindowTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_owner;
    OpenedLinks m_links;

private Q_SLOTS:
    void initTestCase()
    {
        m_engine = CorvaneTest::makeEngine();
        m_owner = CorvaneTest::showOwnerWindow(*m_engine, QRect(60, 40, 1000, 700));
        QVERIFY(m_owner);
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_links, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &m_links, "open");
    }

    void init()
    {
        m_links.urls.clear();
    }

    void showsNameVersionNoteAndLinks()
    {
        QPointer<QQuickWindow> window = AboutWindow::show(m_owner.get(), Name, Note);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QString version = AboutWindow::buildVersion().value_or(QString());
        QCOMPARE(version.count(u'.'), 2);

        QCOMPARE(window->title(), QStringLiteral("About Corvane Key Vault"));
        QCOMPARE(textOf(window, "NameText"), Name);
        QCOMPARE(textOf(window, "VersionText"), QStringLiteral("Version ") + version);
        QCOMPARE(textOf(window, "NoteText"), Note);
        QCOMPARE(textOf(window, "WebsiteLink"), CorvaneLinks::websiteDomain());
        QCOMPARE(textOf(window, "SupportLink"), CorvaneLinks::supportAddress());
        QCOMPARE(window->width(), 480);
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QCOMPARE(window->transientParent(), m_owner.get());
        QCOMPARE(window->modality(), Qt::WindowModal);
        QTRY_COMPARE(window->geometry().center(), m_owner->geometry().center());

        CORVANE_VERIFY_EMPTY(CorvaneTest::saveScreenshots(window.data(), QStringLiteral("about-window")));
        CORVANE_VERIFY_EMPTY(CorvaneTest::accessibilityProblems(window.data()));

        click(window, "WebsiteLink");
        click(window, "SupportLink");
        QCOMPARE(m_links.urls,
                 (QList<QUrl>{QUrl(QStringLiteral("https://") + CorvaneLinks::websiteDomain()),
                              QUrl(CorvaneLinks::supportMail(Name + u' ' + version))}));
        QVERIFY(m_links.urls.last().toString(QUrl::FullyEncoded).contains(QStringLiteral("?subject=Corvane%20Key%20Vault%20")));

        click(window, "CloseButton");
        QTRY_VERIFY(!window);
    }

    // Whatever size a window manager hands it, the box declares the size its
    // content needs.
    void theDeclaredSizeHoldsTheContent_data()
    {
        CorvaneTest::addThemeRows();
    }

    void theDeclaredSizeHoldsTheContent()
    {
        QFETCH(bool, dark);
        CorvaneTest::useTheme(dark);
        QPointer<QQuickWindow> window = AboutWindow::show(m_owner.get(), Name, Note);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QString cut = CorvaneTest::cutAtDeclaredSize(window.data());
        window->close();
        QTRY_VERIFY(!window);
        Theme::instance()->setRequestedVariant(Theme::Variant::Default);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }

    void anUnknownVersionSaysSo()
    {
        QPointer<QQuickWindow> window = AboutWindow::show(m_owner.get(), Name, Note, std::nullopt);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(textOf(window, "VersionText"), QStringLiteral("Version unknown"));
        click(window, "SupportLink");
        // The subject is the name alone: the trailing space is trimmed away.
        QCOMPARE(m_links.urls, QList<QUrl>{QUrl(CorvaneLinks::supportMail(Name))});
        QVERIFY(m_links.urls.first().toString(QUrl::FullyEncoded).endsWith(QStringLiteral("?subject=Corvane%20Key%20Vault")));
        window->close();
        QTRY_VERIFY(!window);
    }

    void keysClose_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Escape") << int(Qt::Key_Escape);
        QTest::newRow("Enter") << int(Qt::Key_Return);
    }

    void keysClose()
    {
        QFETCH(int, key);
        QPointer<QQuickWindow> window = AboutWindow::show(m_owner.get(), Name, Note);
        QVERIFY(CorvaneTest::waitForFocus(window));
        QTest::keyClick(window, Qt::Key(key));
        QTRY_VERIFY(!window);
        QVERIFY(m_links.urls.isEmpty());
    }

    void versionsHaveThreeParts_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("three") << "26.12.0" << std::optional<QString>(QStringLiteral("26.12.0"));
        QTest::newRow("two") << "26.12" << std::optional<QString>(QStringLiteral("26.12.0"));
        QTest::newRow("one") << "3" << std::optional<QString>(QStringLiteral("3.0.0"));
        QTest::newRow("four") << "1.2.3.4" << std::optional<QString>(QStringLiteral("1.2.3"));
        QTest::newRow("empty") << "" << std::optional<QString>();
        QTest::newRow("not a version") << "beta" << std::optional<QString>();
        QTest::newRow("a suffix") << "1.2.3-rc1" << std::optional<QString>();
    }

    void versionsHaveThreeParts()
    {
        QFETCH(QString, version);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(AboutWindow::threeParts(version), expected);
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        m_owner.reset();
        m_engine.reset();
    }
};

CORVANE_DESKTOP_TEST_MAIN(AboutWindowTest)
#include "AboutWindowTest.moc"
