/*
 * Drives the Apps tab's QML view in a real window over a fake hub and fake web apps, and checks
 * what a user sees after Refresh, after typing a filter and during and after restarts. Every test
 * slot gets a fresh hub, web-app fake and view model from init, and cleanup tears them down with
 * the window first, so no window outlives the model it shows. The QML engine is made once and kept
 * for the whole run. Tests seed apps with addApps before show and refresh, so the first listing
 * already holds them. Gates appended to the hub hold a web call open, so the busy states can be
 * checked before gate.open lets the call finish.
 */
#include "TabPage.h"

#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Desktop/Themes/Theme.h>
#include <CorvaneKeyVault/ViewModels/AppsViewModel.h>
#include <support/Accessibility.h>
#include <support/KeyVaultTestHub.h>
#include <support/Screenshots.h>
#include <support/WebApps.h>

#include <QColor>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>

using namespace CorvaneTest;
using namespace std::chrono_literals;
using Corvane::Desktop::Themes::Theme;
using Corvane::Fakes::FakeResponse;
using Corvane::Fakes::FakeWebApps;
using CorvaneKeyVault::ViewModels::AppsViewModel;

namespace {

// Resource group shared by the web site and the API; also used to build the resource id whose
// restart requests the No-answer check counts.
const QString web = QStringLiteral("rg-web");

// A null item gives an empty string, so a lookup that found nothing compares unequal to any
// non-empty name instead of being dereferenced.
QString textOf(const QQuickItem *item)
{
    return item ? item->property("text").toString() : QString();
}

// The entry of the app on show, or null.
QQuickItem *entry(QQuickWindow *window, const QString &name)
{
    // Walks up from the first visible name label with exactly this text to the nearest QQuickPane
    // ancestor, which is the entry that holds the app's buttons and lines; no such label, or no
    // pane above it, gives null.
    for (QQuickItem *label : visibleItems(window, QStringLiteral("AppName")))
        if (textOf(label) == name)
            for (QQuickItem *at = label; at; at = at->parentItem())
                if (at->inherits("QQuickPane"))
                    return at;
    return nullptr;
}

QStringList entryNames(QQuickWindow *window)
{
    // Names in the order visibleItems yields the labels; the tests compare this order against the
    // expected sorted list.
    QStringList names;
    for (QQuickItem *label : visibleItems(window, QStringLiteral("AppName")))
        names.append(textOf(label));
    return names;
}

QStringList buttonTexts(QQuickItem *entry)
{
    QStringList texts;
    for (QQuickItem *button : visibleItems(entry, QStringLiteral("RestartButton")))
        texts.append(textOf(button));
    return texts;
}

// Exact text match on the visible restart buttons of one entry only, so the same button text in
// another entry is never picked up.
QQuickItem *restartButton(QQuickItem *entry, const QString &text)
{
    for (QQuickItem *button : visibleItems(entry, QStringLiteral("RestartButton")))
        if (textOf(button) == text)
            return button;
    return nullptr;
}

// First visible descendant with the object name; the tests use a null result to assert that a
// result line or busy note is absent.
QQuickItem *child(QQuickItem *entry, const QString &name)
{
    const auto found = visibleItems(entry, name);
    return found.isEmpty() ? nullptr : found.first();
}

bool matches(const QString &text, const QString &pattern)
{
    // anchoredPattern makes the pattern match the whole text, so a result line with extra words
    // before or after the expected sentence fails.
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

} // namespace

// The Apps tab as a user meets it: the apps listed by Refresh and filtered by
// typing, restarts answered healthy and timed out, and the busy states of a
// load and of a restart, over the test cloud's web apps.
class AppsViewTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QQmlEngine> m_engine;
    // Owns the fake services, the dialog stub, the graph rows and the gate list that the other
    // members are built over, so it is reset after them.
    std::unique_ptr<KeyVaultTestHub> m_hub;
    // Built over the hub and used to seed web apps and their health answers.
    std::unique_ptr<WebApps> m_web;
    std::unique_ptr<AppsViewModel> m_apps;
    std::unique_ptr<QQuickWindow> m_window;

    void show()
    {
        // Called after seeding, so the view's first binding sees the seeded hub.
        m_window = showTabPage(*m_engine, "AppsView", m_apps.get());
        QVERIFY(m_window);
    }

    // A web app with two slots, an API that never gets healthy, and a function
    // app in another group (listed, never restarted here).
    void addApps()
    {
        // Three rows for one site: slot "staging", the production site with no slot, and slot
        // "Canary"; the buttons later come out Production, Canary, staging, which is not the order
        // added here.
        m_web->apps.add(web, QStringLiteral("app-corvane-web"), QStringLiteral("staging"));
        m_web->apps.add(web, QStringLiteral("app-corvane-web"));
        m_web->apps.add(web, QStringLiteral("app-corvane-web"), QStringLiteral("Canary"));
        m_web->apps.add(web, QStringLiteral("app-corvane-api"));
        // The API's health check answers 503 with an empty body, so its restart is never reported
        // healthy and ends in the timed-out message.
        m_web->apps.setHealth(QStringLiteral("app-corvane-api"), {FakeResponse::empty(503)});
        m_web->apps.add(QStringLiteral("rg-jobs"), QStringLiteral("func-corvane-jobs"));
        // Rewrites the function app's graph row after it was added; the "north europe" filter
        // below is shown to match this "northeurope" location.
        for (auto &row : m_hub->graph.rows())
            if (row.value("name", std::string()) == "func-corvane-jobs") {
                row["kind"] = "functionapp,linux";
                row["location"] = "northeurope";
            }
    }

    void refresh()
    {
        clickOn(m_window.get(), visibleItem(m_window.get(), QStringLiteral("RefreshButton")));
        // Polls until the model reports a finished load and no load running, so the checks that
        // follow read the completed list.
        QTRY_VERIFY(m_apps->isLoaded() && !m_apps->isLoading());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Logging is turned on once for the whole run, and the run stops if that fails.
        QVERIFY(Corvane::Core::Diagnostics::DiagnosticLog::turnOn());
        // One engine shared by every slot's window.
        m_engine = makeEngine();
    }

    void init()
    {
        m_hub = std::make_unique<KeyVaultTestHub>();
        // Built over the fresh hub, so apps seeded in one slot never reach the next.
        m_web = std::make_unique<WebApps>(*m_hub);
        // Health checks a few milliseconds apart, given up after a moment.
        m_apps = std::make_unique<AppsViewModel>(m_hub->services, 0ms, 10ms, 300ms);
    }

    void cleanup()
    {
        // Window first, since it shows the model, then the model, then the web fake, then the hub
        // they were built over.
        m_window.reset();
        m_apps.reset();
        m_web.reset();
        m_hub.reset();
        // Puts the theme back to the default variant so a slot that changed it does not colour the
        // next one.
        Theme::instance()->setRequestedVariant(Theme::Variant::Default);
    }

    // Released last, after every window that used it is gone.
    void cleanupTestCase() { m_engine.reset(); }

    // Before the first load: the inputs and the note, an empty list and the
    // count line with nothing counted.
    void theFirstState()
    {
        show();
        QVERIFY(visibleItem(m_window.get(), QStringLiteral("AppFilter")));
        QVERIFY(!visibleItem(m_window.get(), QStringLiteral("ErrorLine")));
        QVERIFY(!visibleItem(m_window.get(), QStringLiteral("LoadingNote")));
        // Nothing loaded yet, so the count reads zero.
        QCOMPARE(textOf(visibleItem(m_window.get(), QStringLiteral("SummaryLine"))), QStringLiteral("0 apps"));
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), QStringLiteral("apps-empty")));
        CORVANE_VERIFY_EMPTY(accessibilityProblems(m_window.get()));
    }

    // Refresh lists one entry per site with a button for the site first and one
    // per slot in slot order, each telling its host name; typing filters.
    void refreshListsTheAppsAndTypingFilters()
    {
        addApps();
        show();
        refresh();
        // One entry per site, sorted by name, although app-corvane-web has three rows.
        QCOMPARE(entryNames(m_window.get()),
                 (QStringList{"app-corvane-api", "app-corvane-web", "func-corvane-jobs"}));
        // The count is of sites, not slots: five rows seeded give "3 apps".
        QCOMPARE(textOf(visibleItem(m_window.get(), QStringLiteral("SummaryLine"))), QStringLiteral("3 apps"));
        QQuickItem *site = entry(m_window.get(), QStringLiteral("app-corvane-web"));
        // Production comes first, then the slots, with Canary ahead of staging although it was
        // added after it.
        QCOMPARE(buttonTexts(site), (QStringList{"Restart Production", "Restart Canary", "Restart staging"}));
        QVERIFY(!child(site, QStringLiteral("ResultLine")));
        QVERIFY(!child(site, QStringLiteral("RestartNote")));

        // Row 1 of the sorted list is app-corvane-web, and its target 1 is the first slot after
        // production; the hovered tool tip must equal that target's tip, whose host is the fake
        // server's loopback address.
        const auto target = m_apps->apps()->rowAt<CorvaneKeyVault::ViewModels::AppGroupViewModel>(1)
                                ->targets()
                                ->rowAt<CorvaneKeyVault::ViewModels::RestartTargetViewModel>(1);
        QCOMPARE(target->label(), QStringLiteral("Canary"));
        QCOMPARE(hoverToolTip(m_window.get(), restartButton(site, QStringLiteral("Restart Canary"))), target->tip());
        QVERIFY(target->tip().startsWith(QStringLiteral("127.0.0.1:")));

        // Upper-case "CANARY" matches the slot "Canary", so the filter ignores case and looks at
        // slot names; the count then reads "1 of 3".
        QVERIFY(typeInto(m_window.get(), QStringLiteral("AppFilter"), QStringLiteral("CANARY")));
        QCOMPARE(m_apps->filter(), QStringLiteral("CANARY"));
        QCOMPARE(entryNames(m_window.get()), QStringList{"app-corvane-web"});
        QCOMPARE(textOf(visibleItem(m_window.get(), QStringLiteral("SummaryLine"))), QStringLiteral("1 of 3 apps"));
        QVERIFY(typeInto(m_window.get(), QStringLiteral("AppFilter"), QStringLiteral("north europe")));
        QCOMPARE(entryNames(m_window.get()), QStringList{"func-corvane-jobs"});
        // An empty filter brings back all three entries.
        QVERIFY(typeInto(m_window.get(), QStringLiteral("AppFilter"), QString()));
        QCOMPARE(m_apps->filter(), QString());
        QCOMPARE(entryNames(m_window.get()).size(), 3);
    }

    // While the apps load again, the note stands under the inputs, the list on
    // show stays, and Refresh waits; a failed listing is the error line.
    void aLoadKeepsTheListOnShow()
    {
        addApps();
        show();
        refresh();

        // The next web call waits at this gate; waiting() reaching 1 shows the reload is parked
        // there.
        Gate gate;
        m_hub->webAppGates.append(&gate);
        clickOn(m_window.get(), visibleItem(m_window.get(), QStringLiteral("RefreshButton")));
        QTRY_COMPARE(gate.waiting(), 1);
        QQuickItem *note = visibleItem(m_window.get(), QStringLiteral("LoadingNote"));
        QVERIFY(note);
        QCOMPARE(textOf(note), QStringLiteral("Finding your apps..."));
        // The three entries from the previous load stay on show during the reload.
        QCOMPARE(entryNames(m_window.get()).size(), 3);
        QVERIFY(!visibleItem(m_window.get(), QStringLiteral("RefreshButton"))->isEnabled());
        QVERIFY(pointerAway(m_window.get()));
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), QStringLiteral("apps-loading")));
        // Opening the gate lets the load finish, which takes the note away and enables Refresh
        // again.
        gate.open();
        QTRY_VERIFY(!visibleItem(m_window.get(), QStringLiteral("LoadingNote")));
        QVERIFY(visibleItem(m_window.get(), QStringLiteral("RefreshButton"))->isEnabled());

        // Scripts the next Resource Graph POST to fail with 403; the error line then carries the
        // status, code and message, and the list keeps the three entries of the last good load.
        m_hub->azure.cloud.script("POST", Corvane::Fakes::FakeResourceGraph::path,
                                  FakeResponse::azureError(403, QStringLiteral("AuthorizationFailed"),
                                                           QStringLiteral("No access.")));
        clickOn(m_window.get(), visibleItem(m_window.get(), QStringLiteral("RefreshButton")));
        QTRY_COMPARE(textOf(visibleItem(m_window.get(), QStringLiteral("ErrorLine"))),
                     QStringLiteral("Resource Graph query failed (403): AuthorizationFailed: No access."));
        QCOMPARE(entryNames(m_window.get()).size(), 3);
    }

    // A restart asks first; while it runs the entry says so with a busy note and
    // all of its buttons wait, other entries' do not. Healthy is a plain line,
    // not healthy in time an error line; No changes nothing.
    void restartsHealthyAndTimedOut()
    {
        addApps();
        show();
        refresh();
        QQuickItem *site = entry(m_window.get(), QStringLiteral("app-corvane-web"));
        QQuickItem *api = entry(m_window.get(), QStringLiteral("app-corvane-api"));

        // The dialog stub answers No: the question is asked once, the button comes back enabled,
        // no result line appears and no restart request reaches the fake cloud.
        m_hub->dialogs->answer = false;
        clickOn(m_window.get(), restartButton(site, QStringLiteral("Restart Production")));
        QTRY_COMPARE(m_hub->dialogs->asked.size(), 1);
        QCOMPARE(m_hub->dialogs->lastQuestion(), QStringLiteral("Restart app-corvane-web in production?"));
        QTRY_VERIFY(restartButton(site, QStringLiteral("Restart Production"))->isEnabled());
        QVERIFY(!child(site, QStringLiteral("ResultLine")));
        QCOMPARE(m_hub->azure.cloud.requests("POST", FakeWebApps::resourceId(web, "app-corvane-web") + "/restart").size(), 0);

        // Yes, and the restart is gated so the running state can be checked.
        m_hub->dialogs->answer = true;
        Gate gate;
        m_hub->webAppGates.append(&gate);
        clickOn(m_window.get(), restartButton(site, QStringLiteral("Restart staging")));
        QTRY_COMPARE(gate.waiting(), 1);
        // A slot's question names site/slot; the production question above said "in production"
        // instead.
        QCOMPARE(m_hub->dialogs->lastQuestion(), QStringLiteral("Restart app-corvane-web/staging?"));
        QQuickItem *result = child(site, QStringLiteral("ResultLine"));
        QVERIFY(result);
        QCOMPARE(textOf(result), QStringLiteral("Restarting app-corvane-web/staging and waiting for its health check..."));
        // While running, the line is in the plain foreground colour.
        QCOMPARE(result->property("color").value<QColor>(), Theme::instance()->foregroundColor());
        QVERIFY(child(site, QStringLiteral("RestartNote")));
        // Every button of the busy entry waits, while the API entry's button stays usable.
        for (const QString &text : buttonTexts(site))
            QVERIFY2(!restartButton(site, text)->isEnabled(), qPrintable(text));
        QVERIFY(restartButton(api, QStringLiteral("Restart Production"))->isEnabled());
        QVERIFY(pointerAway(m_window.get()));
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), QStringLiteral("apps-restarting")));
        CORVANE_VERIFY_EMPTY(accessibilityProblems(m_window.get()));

        gate.open();
        // The busy note going is the sign that the restart finished; the result then reports
        // status 200 after one check and any whole number of seconds.
        QTRY_VERIFY(!child(site, QStringLiteral("RestartNote")));
        QVERIFY2(matches(textOf(result), QStringLiteral("Restarted app-corvane-web/staging\\. Healthy: status 200 after "
                                                        "\\d+ seconds \\(1 check\\)\\.")),
                 qPrintable(textOf(result)));
        QCOMPARE(result->property("color").value<QColor>(), Theme::instance()->foregroundColor());
        for (const QString &text : buttonTexts(site))
            QVERIFY2(restartButton(site, text)->isEnabled(), qPrintable(text));

        // Not gated: the wait ends only when the line starts "Restarted ", which the interim
        // "Restarting ..." line does not.
        clickOn(m_window.get(), restartButton(api, QStringLiteral("Restart Production")));
        QTRY_VERIFY(child(api, QStringLiteral("ResultLine"))
                    && textOf(child(api, QStringLiteral("ResultLine"))).startsWith(QStringLiteral("Restarted ")));
        QQuickItem *apiResult = child(api, QStringLiteral("ResultLine"));
        // With health answering 503, the restart ends in the not-healthy message with the last
        // status, shown in the error colour.
        QVERIFY2(matches(textOf(apiResult), QStringLiteral("Restarted app-corvane-api, but it was not healthy after \\d+ "
                                                           "seconds: last status 503\\.")),
                 qPrintable(textOf(apiResult)));
        QCOMPARE(apiResult->property("color").value<QColor>(), Theme::instance()->errorTextColor());
        QVERIFY(restartButton(api, QStringLiteral("Restart Production"))->isEnabled());
        // The other entry keeps its own outcome.
        QVERIFY(textOf(result).startsWith(QStringLiteral("Restarted app-corvane-web/staging. Healthy")));

        QVERIFY(pointerAway(m_window.get()));
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), QStringLiteral("apps-results")));
        CORVANE_VERIFY_EMPTY(accessibilityProblems(m_window.get()));
    }
};

CORVANE_DESKTOP_TEST_MAIN(AppsViewTest)
#include "AppsViewTest.moc"
