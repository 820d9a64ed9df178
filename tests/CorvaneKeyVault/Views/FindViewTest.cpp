#include "TabPage.h"

#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Desktop/Themes/Theme.h>
#include <CorvaneKeyVault/ViewModels/FindViewModel.h>
#include <CorvaneKeyVault/ViewModels/HistoryViewModel.h>
#include <support/Accessibility.h>
#include <support/KeyVaultTestHub.h>
#include <support/Screenshots.h>

#include <QQuickItem>
#include <QQuickWindow>

using namespace CorvaneTest;
using CorvaneKeyVault::ViewModels::FindViewModel;
using Corvane::Vault::VaultInfo;

namespace {

QString textOf(const QQuickItem *item)
{
    return item ? item->property("text").toString() : QString();
}

// "secret @ vault (region)" for every row on show.
QStringList shownRows(QQuickWindow *window)
{
    const auto names = visibleItems(window, QStringLiteral("SecretName"));
    const auto vaults = visibleItems(window, QStringLiteral("VaultName"));
    const auto regions = visibleItems(window, QStringLiteral("Region"));
    QStringList rows;
    for (qsizetype i = 0; i < names.size() && i < vaults.size() && i < regions.size(); ++i)
        rows.append(textOf(names[i]) + QStringLiteral(" @ ") + textOf(vaults[i]) + QStringLiteral(" (")
                    + textOf(regions[i]) + u')');
    return rows;
}

// The button of that name in the row of the secret.
QQuickItem *rowButton(QQuickWindow *window, const QString &secret, const QString &button)
{
    const auto names = visibleItems(window, QStringLiteral("SecretName"));
    const auto buttons = visibleItems(window, button);
    for (qsizetype i = 0; i < names.size() && i < buttons.size(); ++i)
        if (textOf(names[i]) == secret)
            return buttons[i];
    return nullptr;
}

} // namespace

// The Find tab as a user meets it: a search typed and run with Enter or the
// Search button, the busy state while it runs, and each row's Open, Copy and
// History buttons, over the test cloud's vaults.
class FindViewTest : public QObject
{
    Q_OBJECT

    struct Opened
    {
        VaultInfo vault;
        QString filter;
    };

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<KeyVaultTestHub> m_hub;
    std::vector<VaultInfo> m_vaults;
    QList<Opened> m_opened;
    std::unique_ptr<FindViewModel> m_find;
    std::unique_ptr<QQuickWindow> m_window;

    void show()
    {
        m_window = showTabPage(*m_engine, "FindView", m_find.get());
        QVERIFY(m_window);
    }

    // Two vaults in two regions; the search sees what `m_vaults` holds then.
    void addVaults()
    {
        auto &dev = m_hub->addVault(QStringLiteral("kv-corvane-dev"));
        auto &prod = m_hub->addVault(QStringLiteral("kv-corvane-prod"), QStringLiteral("eastus"));
        dev.setSecret(QStringLiteral("ConnectionStrings--Main"), QStringLiteral("Server=dev"));
        dev.setSecret(QStringLiteral("Api--Key"), QStringLiteral("dev-key"));
        prod.setSecret(QStringLiteral("ConnectionStrings--Main"), QStringLiteral("Server=prod"));
        prod.setSecret(QStringLiteral("ConnectionStrings--Replica"), QStringLiteral("Server=replica"));
        m_vaults = m_hub->infos();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(Corvane::Core::Diagnostics::DiagnosticLog::turnOn());
        m_engine = makeEngine();
    }

    void init()
    {
        m_hub = std::make_unique<KeyVaultTestHub>();
        m_vaults.clear();
        m_opened.clear();
        m_find = std::make_unique<FindViewModel>(
            m_hub->services, [this] { return m_vaults; },
            [this](const VaultInfo &vault, const QString &filter) { m_opened.append({vault, filter}); });
    }

    void cleanup()
    {
        m_window.reset();
        m_find.reset();
        m_hub.reset();
        Corvane::Desktop::Themes::Theme::instance()->setRequestedVariant(
            Corvane::Desktop::Themes::Theme::Variant::Default);
    }

    void cleanupTestCase() { m_engine.reset(); }

    // Before the first search: the box, the button and the explanation, an empty
    // list under its captions and none of the message lines.
    void theFirstState()
    {
        show();
        QVERIFY(visibleItem(m_window.get(), QStringLiteral("FindText")));
        QVERIFY(visibleItem(m_window.get(), QStringLiteral("SearchButton"))->isEnabled());
        for (const char *line : {"ErrorLine", "ProblemsLine", "StatusNote", "SummaryLine"})
            QVERIFY2(!visibleItem(m_window.get(), QLatin1String(line)), line);
        QCOMPARE(shownRows(m_window.get()), QStringList());
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), QStringLiteral("find-empty")));
        CORVANE_VERIFY_EMPTY(accessibilityProblems(m_window.get()));
    }

    // Enter in the box runs the search with what was typed, and so does the
    // Search button after the text changed.
    void enterAndTheButtonSearch()
    {
        addVaults();
        show();
        QVERIFY(typeInto(m_window.get(), QStringLiteral("FindText"), QStringLiteral("  connectionstrings:main ")));
        QCOMPARE(m_find->text(), QStringLiteral("  connectionstrings:main "));
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QTRY_COMPARE(shownRows(m_window.get()),
                     (QStringList{"ConnectionStrings--Main @ kv-corvane-dev (West Europe)",
                                  "ConnectionStrings--Main @ kv-corvane-prod (East US)"}));
        QCOMPARE(textOf(visibleItem(m_window.get(), QStringLiteral("SummaryLine"))),
                 QStringLiteral("2 matches in 2 vaults."));

        QVERIFY(typeInto(m_window.get(), QStringLiteral("FindText"), QStringLiteral("Replica")));
        clickOn(m_window.get(), visibleItem(m_window.get(), QStringLiteral("SearchButton")));
        QTRY_COMPARE(shownRows(m_window.get()),
                     QStringList{"ConnectionStrings--Replica @ kv-corvane-prod (East US)"});
        QCOMPARE(textOf(visibleItem(m_window.get(), QStringLiteral("SummaryLine"))),
                 QStringLiteral("1 match in 1 vault."));

        // The keypad's Enter too.
        QVERIFY(typeInto(m_window.get(), QStringLiteral("FindText"), QString()));
        QTest::keyClick(m_window.get(), Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_COMPARE(shownRows(m_window.get()).size(), 4);
    }

    // While a search runs the busy note stands in for the list, the button is
    // off and Enter starts no second search.
    void theBusyState()
    {
        addVaults();
        show();
        Gate gate;
        m_hub->gates.append(&gate);
        QVERIFY(typeInto(m_window.get(), QStringLiteral("FindText"), QStringLiteral("Main")));
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QTRY_COMPARE(gate.waiting(), 1);
        QVERIFY(m_find->isSearching());
        QQuickItem *list = m_window->findChild<QQuickItem *>(QStringLiteral("Results"))->property("view").value<QQuickItem *>();
        QVERIFY(!list->isVisible());
        QCOMPARE(textOf(visibleItem(m_window.get(), QStringLiteral("Note"))), QStringLiteral("Searching every vault..."));
        QVERIFY(!visibleItem(m_window.get(), QStringLiteral("SearchButton"))->isEnabled());
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        clickOn(m_window.get(), visibleItem(m_window.get(), QStringLiteral("SearchButton")));
        QCOMPARE(m_hub->vaultServicesMade, 1);
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), QStringLiteral("find-busy")));

        gate.open();
        QTRY_VERIFY(!m_find->isSearching());
        QVERIFY(list->isVisible());
        QVERIFY(visibleItem(m_window.get(), QStringLiteral("SearchButton"))->isEnabled());
        QCOMPARE(shownRows(m_window.get()).size(), 2);
        QCOMPARE(m_hub->vaultServicesMade, 1);
    }

    // Open hands the row's vault and name to the editor, Copy puts the value on
    // the clipboard and says so, History opens a window for each click.
    void theRowButtons()
    {
        addVaults();
        show();
        QVERIFY(typeInto(m_window.get(), QStringLiteral("FindText"), QStringLiteral("Main")));
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QTRY_COMPARE(shownRows(m_window.get()).size(), 2);

        // The second row is the one in the production vault.
        const auto opens = visibleItems(m_window.get(), QStringLiteral("OpenButton"));
        QCOMPARE(opens.size(), 2);
        clickOn(m_window.get(), opens[1]);
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened[0].vault.name, QStringLiteral("kv-corvane-prod"));
        QCOMPARE(m_opened[0].filter, QStringLiteral("ConnectionStrings--Main"));

        clickOn(m_window.get(), visibleItems(m_window.get(), QStringLiteral("CopyButton"))[1]);
        QTRY_COMPARE(m_hub->clipboard.texts, QStringList{"Server=prod"});
        QTRY_COMPARE(textOf(visibleItem(m_window.get(), QStringLiteral("StatusNote"))),
                     QStringLiteral("Copied ConnectionStrings--Main from kv-corvane-prod. Clear the clipboard when "
                                    "you are done."));
        // The value itself is shown nowhere on the page.
        for (QQuickItem *item : m_window->contentItem()->findChildren<QQuickItem *>())
            QVERIFY(!item->property("text").toString().contains(QStringLiteral("Server=prod")));

        const auto histories = visibleItems(m_window.get(), QStringLiteral("HistoryButton"));
        clickOn(m_window.get(), histories[0]);
        clickOn(m_window.get(), histories[0]);
        QCOMPARE(m_hub->windows->history.size(), 2);
        QCOMPARE(m_hub->windows->history[0]->secretName(), QStringLiteral("ConnectionStrings--Main"));
        QCOMPARE(m_hub->windows->history[0]->vaultName(), QStringLiteral("kv-corvane-dev"));
        QVERIFY(m_hub->windows->history[0] != m_hub->windows->history[1]);
        // Each window reads the versions by itself; the test cloud must outlive those reads.
        for (const auto &history : m_hub->windows->history)
            QTRY_VERIFY(!history->isLoading());

        // A failed copy is the error line.
        m_hub->clipboard.failure = QStringLiteral("No clipboard tool found. Install wl-clipboard (Wayland) or xclip (X11).");
        clickOn(m_window.get(), rowButton(m_window.get(), QStringLiteral("ConnectionStrings--Main"), QStringLiteral("CopyButton")));
        QTRY_COMPARE(textOf(visibleItem(m_window.get(), QStringLiteral("ErrorLine"))),
                     QStringLiteral("Could not copy ConnectionStrings--Main: No clipboard tool found. Install "
                                    "wl-clipboard (Wayland) or xclip (X11)."));
    }

    // Searching with no vault listed says so and leaves the rows on show.
    void noVaultsIsTheErrorLine()
    {
        addVaults();
        show();
        clickOn(m_window.get(), visibleItem(m_window.get(), QStringLiteral("SearchButton")));
        QTRY_COMPARE(shownRows(m_window.get()).size(), 4);

        m_vaults.clear();
        clickOn(m_window.get(), visibleItem(m_window.get(), QStringLiteral("SearchButton")));
        QTRY_COMPARE(textOf(visibleItem(m_window.get(), QStringLiteral("ErrorLine"))),
                     QStringLiteral("There are no vaults to search yet. Sign in, or refresh the vault list."));
        QCOMPARE(shownRows(m_window.get()).size(), 4);
    }

    // Vaults that could not be listed are named on one line, and hovering it
    // tells why; long names end in an ellipsis inside their columns, whose
    // captions stand over them.
    void problemsLongNamesAndTheFullPage()
    {
        addVaults();
        m_hub->addVault(QStringLiteral("kv-corvane-walled")).setFirewall(true);
        auto &longOne = m_hub->addVault(QStringLiteral("kv-a-vault-with-a-name-long-enough-to-be-cut-short"),
                                        QStringLiteral("australiaeast"));
        longOne.setSecret(QStringLiteral("ConnectionStrings--Main--ForTheReportingServiceThatRunsEveryNightAndNeeds"
                                         "AVeryLongNameToSayWhatItIsFor"),
                          QStringLiteral("x"));
        m_vaults = m_hub->infos();
        show();
        QVERIFY(typeInto(m_window.get(), QStringLiteral("FindText"), QStringLiteral("ConnectionStrings:")));
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QTRY_COMPARE(shownRows(m_window.get()).size(), 4);

        QQuickItem *problems = visibleItem(m_window.get(), QStringLiteral("ProblemsLine"));
        QVERIFY(problems);
        QCOMPARE(textOf(problems),
                 QStringLiteral("Not searched, because they could not be listed: kv-corvane-walled. Hover for why."));
        QCOMPARE(hoverToolTip(m_window.get(), problems), m_find->problemsDetail());
        QVERIFY(m_find->problemsDetail().startsWith(QStringLiteral("kv-corvane-walled: ")));
        // A screen reader, which cannot hover, hears the reason as the line's description.
        QCOMPARE(accessibleText(problems, QAccessible::Description), m_find->problemsDetail());
        // Rows of several vaults mix: each row is named by its secret and vault,
        // and its buttons say which row they act on.
        QQuickItem *firstName = visibleItems(m_window.get(), QStringLiteral("SecretName"))[0];
        const QString firstRow = textOf(firstName) + QStringLiteral(" in ")
                                 + textOf(visibleItems(m_window.get(), QStringLiteral("VaultName"))[0]);
        QQuickItem *row = firstName;
        while (row && !row->inherits("QQuickPane"))
            row = row->parentItem();
        QCOMPARE(accessibleText(row, QAccessible::Name), firstRow);
        for (const QString &button : {QStringLiteral("OpenButton"), QStringLiteral("CopyButton"), QStringLiteral("HistoryButton")})
            QVERIFY(accessibleText(visibleItems(m_window.get(), button)[0], QAccessible::Description).startsWith(firstRow));

        // The long row is the third: rows come by name, then by vault.
        QQuickItem *name = visibleItems(m_window.get(), QStringLiteral("SecretName"))[2];
        QQuickItem *vault = visibleItems(m_window.get(), QStringLiteral("VaultName"))[2];
        QVERIFY(name->property("truncated").toBool());
        QVERIFY(vault->property("truncated").toBool());
        QCOMPARE(hoverToolTip(m_window.get(), name), textOf(name));
        QCOMPARE(hoverToolTip(m_window.get(), vault), textOf(vault));
        QVERIFY(!visibleItems(m_window.get(), QStringLiteral("VaultName"))[1]->property("truncated").toBool());
        // Each caption stands over its column.
        const auto captions = visibleItems(m_window.get(), QStringLiteral("Caption"));
        QCOMPARE(captions.size(), 3);
        QCOMPARE(captions[0]->mapToScene({0, 0}).x(), name->mapToScene({0, 0}).x());
        QCOMPARE(captions[1]->mapToScene({0, 0}).x(), vault->mapToScene({0, 0}).x());
        QCOMPARE(captions[2]->mapToScene({0, 0}).x(),
                 visibleItems(m_window.get(), QStringLiteral("Region"))[2]->mapToScene({0, 0}).x());

        // The copy's status line with the rest.
        clickOn(m_window.get(), visibleItems(m_window.get(), QStringLiteral("CopyButton"))[3]);
        QTRY_VERIFY(visibleItem(m_window.get(), QStringLiteral("StatusNote")));
        QVERIFY(pointerAway(m_window.get()));
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), QStringLiteral("find-results")));
        CORVANE_VERIFY_EMPTY(accessibilityProblems(m_window.get()));
    }
};

CORVANE_DESKTOP_TEST_MAIN(FindViewTest)
#include "FindViewTest.moc"
