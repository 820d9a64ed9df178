#include "MainWindowBench.h"

// How the main window lays out and reads: every tab within the window at each
// size, with and without the assistant, its scroll bars, and its tabs and menus
// in both themes.
class MainWindowLayoutTest : public QObject, private MainWindowBench
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpEngine(); }
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }

    void theVaultsTabFitsTheWindow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("assistant");
        QTest::addColumn<qreal>("dockWidth");
        QTest::addColumn<bool>("sideways");
        QTest::addColumn<bool>("down");
        QTest::newRow("1280") << 1280 << false << 0.0 << false << false;
        QTest::newRow("1280 beside the assistant") << 1280 << true << 400.0 << false << false;
        QTest::newRow("720") << 720 << false << 0.0 << false << true;
        QTest::newRow("720 beside the assistant") << 720 << true << 300.0 << true << true;
    }
    void theVaultsTabFitsTheWindow()
    {
        QFETCH(int, width);
        QFETCH(bool, assistant);
        QFETCH(qreal, dockWidth);
        QFETCH(bool, sideways);
        QFETCH(bool, down);
        // The dock at its first width of 400.
        QFile::remove(Corvane::Desktop::Views::AssistantDockBase::widthFile());
        signIn();
        openVault(QStringLiteral("kv-contoso-dev"));
        // The smallest window is 720 by 420.
        QVERIFY(resizeAndWait(m_window.get(), {width, width == 720 ? 420 : 780}));
        if (assistant) {
            QTest::keyClick(m_window.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
            QTRY_VERIFY(part("AssistantDock") && part("AssistantDock")->isVisible());
            QTRY_COMPARE(part("AssistantDock")->width(), dockWidth);
        }
        // A value shown and a name too long for its column.
        for (const auto &row : m_main->editor()->allRows())
            if (row->name() == QStringLiteral("ConnectionStrings--Main"))
                CorvaneTest::wait(row->toggleValueCommand()->executeAsync());
        QVERIFY(QQuickTest::qWaitForPolish(m_window.get()));

        // The editor keeps the room its page needs, and shows it whole.
        QQuickItem *editor = part("Editor");
        QVERIFY(editor->width() >= editor->property("minimumWidth").toReal());
        CORVANE_VERIFY_EMPTY(partsOutside(editor, sceneRect(editor).left(), sceneRect(editor).right())
                                 .join(QStringLiteral("; ")));
        const qreal tabsRight = sceneRect(part("Tabs")).right();
        for (const char *tab : {"VaultsTab", "FindTab", "CompareTab", "RulesCheckTab", "AppsTab"})
            QVERIFY2(sceneRect(part(tab)).right() <= tabsRight, tab);
        // Everything on the tab lies inside it, or inside what it scrolls through.
        QQuickItem *pane = part("VaultPane");
        QVERIFY(sceneRect(pane).right() <= tabsRight);
        QQuickItem *scroller = part("VaultPaneScroller");
        QVERIFY(scroller || !sideways);
        QQuickItem *content = sideways ? scroller->property("contentItem").value<QQuickItem *>() : pane;
        CORVANE_VERIFY_EMPTY(partsOutside(pane, sceneRect(content).left(), sceneRect(content).right())
                                 .join(QStringLiteral("; ")));
        QVERIFY(scroller);
        QCOMPARE(part("VaultPaneScrollBar")->isVisible(), sideways);
        // Room for two rows of the open vault, above its foot.
        QQuickItem *rows = part("Rows");
        QVERIFY2(rows->height() >= 100, qPrintable(QString::number(rows->height())));
        QVERIFY(sceneRect(rows).bottom() <= sceneRect(part("footerText")).top());
        QQuickItem *downwards = part("VaultPaneDownwardsBar");
        QCOMPARE(downwards && downwards->isVisible(), down);

        if (width == 720)
            CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), assistant ? QStringLiteral("main-window-720-assistant")
                                                                           : QStringLiteral("main-window-720")));
    }

    // With more vaults than the list shows (17), the list draws its scroll bar
    // without the pointer on it, all of it inside the window and the part of
    // the pane on show, and dragging it brings the last vault into view, in the
    // smallest window and the default one, with a vault open.
    void aLongVaultListShowsItsScrollBar_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280 by 780") << QSize(1280, 780);
        QTest::newRow("720 by 420") << QSize(720, 420);
    }
    void aLongVaultListShowsItsScrollBar()
    {
        QFETCH(QSize, size);
        for (int number = 4; number <= 17; ++number)
            m_hub->addVault(QStringLiteral("kv-team-%1").arg(number, 2, 10, QLatin1Char('0')));
        signIn();
        openVault(QStringLiteral("kv-contoso-dev"));
        QVERIFY(resizeAndWait(m_window.get(), size));
        QVERIFY(QQuickTest::qWaitForPolish(m_window.get()));

        QQuickItem *list = part("VaultList");
        QTRY_COMPARE(list->property("count").toInt(), 17);
        QVERIFY(list->property("contentHeight").toReal() > list->height());
        QQuickItem *bar = scrollBar(list, Qt::Vertical);
        QTRY_VERIFY(scrollBarShows(bar));
        QQuickItem *scroller = part("VaultPaneScroller");
        // The part of the pane on show, inside the window and above its sideways bar.
        auto onShow = [&] {
            QRectF shown = sceneRect(scroller).intersected(QRectF(0, 0, m_window->width(), m_window->height()));
            if (QQuickItem *sideways = part("VaultPaneScrollBar"); sideways->isVisible())
                shown.setBottom(sceneRect(sideways).top());
            return shown;
        };
        auto where = [](const QRectF &rect) {
            return QStringLiteral("%1,%2 to %3,%4").arg(rect.left()).arg(rect.top()).arg(rect.right()).arg(rect.bottom());
        };
        QTRY_VERIFY2(onShow().contains(sceneRect(bar)),
                 qPrintable(QStringLiteral("the bar %1, the pane on show %2").arg(where(sceneRect(bar)), where(onShow()))));

        dragToEnd(bar);
        const QString last = QStringLiteral("kv-team-17");
        QTRY_VERIFY(vaultRow(last) && onShow().contains(sceneRect(vaultRow(last)))
                    && sceneRect(list).contains(sceneRect(vaultRow(last))));
    }

    // The editor's column captions stand over the rows' cells after the page's
    // width changed while another tab was on show.
    void theCaptionsFollowTheRowsAfterTheAssistantClosedOnAnotherTab()
    {
        signIn();
        openVault(QStringLiteral("kv-contoso-dev"));
        QTest::keyClick(m_window.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(part("AssistantDock") && part("AssistantDock")->isVisible());
        click(part("FindTab"));
        QTRY_VERIFY(!part("VaultPane")->isVisible());
        QTest::keyClick(m_window.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(!part("AssistantDock")->isVisible());
        click(part("VaultsTab"));
        QTRY_VERIFY(part("VaultPane")->isVisible());
        QVERIFY(QQuickTest::qWaitForPolish(m_window.get()));

        const QList<QQuickItem *> captions = part("columnHeader")->childItems();
        auto *list = part("Rows")->property("view").value<QQuickItem *>();
        int rows = 0;
        for (QQuickItem *row : list->property("contentItem").value<QQuickItem *>()->childItems()) {
            QQuickItem *bullets = row->findChild<QQuickItem *>(QStringLiteral("bullets"));
            if (!bullets || !row->isVisible())
                continue;
            ++rows;
            QCOMPARE(sceneLeft(captions.at(0)), sceneLeft(row->findChild<QQuickItem *>(QStringLiteral("nameCell"))));
            QCOMPARE(sceneLeft(captions.at(1)), sceneLeft(bullets->parentItem()));
            QCOMPARE(sceneLeft(captions.at(2)), sceneLeft(row->findChild<QQuickItem *>(QStringLiteral("updatedText"))));
        }
        QCOMPARE(rows, 2);
    }

    // The same on the other tabs, each with something to show: Find's columns
    // give way and then its page scrolls sideways; an app's restart buttons go
    // over more lines; Compare's switches go under its filter box and the
    // ticked rows' card over more lines.
    void theOtherTabsFitTheWindow_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("assistant");
        QTest::addColumn<bool>("scrolls"); // Find's page
        for (const QString &tab : {QStringLiteral("Find"), QStringLiteral("Compare"), QStringLiteral("Apps")}) {
            QTest::addRow("%s, 1280 beside the assistant", qPrintable(tab)) << tab << 1280 << true << false;
            QTest::addRow("%s, 720", qPrintable(tab)) << tab << 720 << false << false;
            // Narrower, Compare's matrix and tick list need more than the tab has.
            if (tab == QLatin1String("Compare"))
                continue;
            QTest::addRow("%s, 1024 beside the assistant", qPrintable(tab)) << tab << 1024 << true << false;
            QTest::addRow("%s, 720 beside the assistant", qPrintable(tab)) << tab << 720 << true << true;
        }
    }
    void theOtherTabsFitTheWindow()
    {
        QFETCH(QString, tab);
        QFETCH(int, width);
        QFETCH(bool, assistant);
        QFETCH(bool, scrolls);
        WebApps web(*m_hub);
        web.apps.add(QStringLiteral("rg-web"), QStringLiteral("app-orders-api-westeurope"));
        for (const QString &slot : {QStringLiteral("staging"), QStringLiteral("canary"), QStringLiteral("qa")})
            web.apps.add(QStringLiteral("rg-web"), QStringLiteral("app-orders-api-westeurope"), slot);
        QFile::remove(Corvane::Desktop::Views::AssistantDockBase::widthFile());
        signIn();
        QVERIFY(resizeAndWait(m_window.get(), {width, width == 720 ? 420 : 780}));
        if (assistant) {
            QTest::keyClick(m_window.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
            QTRY_VERIFY(part("AssistantDock") && part("AssistantDock")->isVisible());
        }

        QQuickItem *page = nullptr;
        QStringList names; // the parts to look at; none: every part of the page
        if (tab == QLatin1String("Find")) {
            click(part("FindTab"));
            QTRY_VERIFY((page = part("FindView")) && page->isVisible());
            m_main->find()->setText(QStringLiteral("Key"));
            CorvaneTest::wait(m_main->find()->searchCommand()->executeAsync());
            QTRY_VERIFY(m_main->find()->results()->count() > 0);
        } else if (tab == QLatin1String("Compare")) {
            click(part("CompareTab"));
            QTRY_VERIFY((page = part("CompareView")) && page->isVisible());
            for (const auto &choice : m_main->compare()->choices()->rowsAs<VaultChoiceViewModel>())
                choice->setIsChecked(true);
            CorvaneTest::wait(m_main->compare()->compareCommand()->executeAsync());
            QTRY_VERIFY(!m_main->compare()->isBusy());
            m_main->compare()->rows()->rowsAs<CompareRowViewModel>().first()->setIsTicked(true);
            QTRY_VERIFY(part("tickedCard") && part("tickedCard")->isVisible());
            // The matrix below has rules of its own.
            names = QStringList{QStringLiteral("compareFilter"), QStringLiteral("compareValuesSwitch"),
                                QStringLiteral("showAllSwitch"), QStringLiteral("legend"),
                                QStringLiteral("tickedCount"), QStringLiteral("sourceBox"),
                                QStringLiteral("syncButton"), QStringLiteral("clearTicksButton"),
                                QStringLiteral("compareButton")};
        } else {
            click(part("AppsTab"));
            QTRY_VERIFY((page = part("AppsView")) && page->isVisible());
            settle(*m_main);
            QTRY_COMPARE(m_main->apps()->apps()->count(), 1);
        }
        QVERIFY(QQuickTest::qWaitForPolish(m_window.get()));

        const qreal tabsRight = sceneRect(part("Tabs")).right();
        QVERIFY(sceneRect(page).right() <= tabsRight);
        QRectF room = sceneRect(page);
        if (tab == QLatin1String("Find") && scrolls) {
            QQuickItem *scroller = part("FindScroller");
            QVERIFY(scroller);
            QVERIFY(part("FindScrollBar")->isVisible());
            room = sceneRect(scroller->property("contentItem").value<QQuickItem *>());
        }
        if (names.isEmpty()) {
            CORVANE_VERIFY_EMPTY(partsOutside(page, room.left(), room.right()).join(QStringLiteral("; ")));
            if (tab == QLatin1String("Find"))
                QCOMPARE(part("FindScrollBar") && part("FindScrollBar")->isVisible(), scrolls);
            // An app's restart buttons stand clear of its texts.
            if (tab == QLatin1String("Apps")) {
                const QList<QQuickItem *> names = shownNamed(page, QStringLiteral("AppName"));
                QCOMPARE(names.size(), 1);
                const QList<QQuickItem *> buttons = shownNamed(page, QStringLiteral("RestartButton"));
                QCOMPARE(buttons.size(), 4);
                for (const QQuickItem *button : buttons)
                    QVERIFY2(!sceneRect(button).intersects(sceneRect(names.first())),
                             qPrintable(button->property("text").toString()));
            }
        } else {
            QStringList outside;
            for (const QString &name : names) {
                QQuickItem *item = page->findChild<QQuickItem *>(name);
                QVERIFY2(item && item->isVisible(), qPrintable(name));
                const QRectF rect = sceneRect(item);
                if (rect.left() < room.left() - 0.5 || rect.right() > room.right() + 0.5)
                    outside << QStringLiteral("%1 (%2 to %3)").arg(name).arg(rect.left()).arg(rect.right());
            }
            CORVANE_VERIFY_EMPTY(outside.join(QStringLiteral("; ")));
            // The switches stand under the filter box or beside it, never on it.
            const QRectF filter = sceneRect(page->findChild<QQuickItem *>(QStringLiteral("compareFilter")));
            for (const char *name : {"compareValuesSwitch", "showAllSwitch"})
                QVERIFY2(!sceneRect(page->findChild<QQuickItem *>(QLatin1String(name))).intersects(filter), name);
        }

        if (width == 720)
            CORVANE_VERIFY_EMPTY(saveScreenshots(
                m_window.get(),
                QStringLiteral("main-window-720%1-%2").arg(assistant ? QStringLiteral("-assistant") : QString(), tab.toLower())));
    }

    void themes_data()
    {
        QTest::addColumn<Theme::Variant>("variant");
        QTest::newRow("light") << Theme::Variant::Light;
        QTest::newRow("dark") << Theme::Variant::Dark;
    }

    // Read from the rendered pixels: the tabs that are not the current one read
    // at 4.5:1 (they must not look disabled), and the current one is marked by
    // more than its text: beside its caption it has pixels that stand out from
    // the tab bar at 3:1 (a bar, a fill), which the others have not.
    void theTabsReadAndTheCurrentOneIsMarked_data() { themes_data(); }

    void theTabsReadAndTheCurrentOneIsMarked()
    {
        QFETCH(Theme::Variant, variant);
        signIn();
        click(part("CompareTab"));
        QTest::mouseMove(m_window.get(), QPoint(m_window->width() / 2, m_window->height() / 2));
        QTRY_VERIFY(!part("CompareTab")->property("hovered").toBool());
        const QImage image = renderIn(variant);
        QQuickItem *bar = part("TabBar");
        const QColor background = dominantColour(image, drawnRect(bar, bar->boundingRect(), image));
        QCOMPARE(background, Theme::instance()->backgroundColor());

        for (const char *name : {"VaultsTab", "FindTab", "CompareTab", "RulesCheckTab", "AppsTab"}) {
            QQuickItem *tab = part(name);
            const bool current = tab == part("CompareTab");
            QQuickItem *caption = textIn(tab, tab->property("text").toString());
            QVERIFY2(caption, name);
            const QRect text = drawnRect(caption, caption->boundingRect(), image);
            const double ink = inkContrast(image, text, background);
            QVERIFY2(ink >= normalTextContrast, qPrintable(QStringLiteral("%1: %2:1").arg(QLatin1String(name)).arg(ink)));

            int marked = 0;
            const QRect whole = drawnRect(tab, tab->boundingRect(), image);
            const QRect around = text.adjusted(-2, -2, 2, 2);
            for (int y = whole.top(); y <= whole.bottom(); ++y)
                for (int x = whole.left(); x <= whole.right(); ++x)
                    if (!around.contains(x, y)
                        && contrastRatio(QColor::fromRgb(image.pixel(x, y)), background) >= largeTextContrast)
                        ++marked;
            if (current)
                QVERIFY2(marked >= 2 * text.width(), qPrintable(QString::number(marked)));
            else
                QVERIFY2(marked == 0, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name)).arg(marked)));
        }
    }

    // With no vault open, "Recent changes" and "Deleted secrets" are disabled:
    // fainter than an entry that can be chosen, yet read at 3:1 on the menu.
    void disabledMenuEntriesRead_data() { themes_data(); }

    void disabledMenuEntriesRead()
    {
        QFETCH(Theme::Variant, variant);
        signIn();
        openMenu(QStringLiteral("Vault"), "VaultMenu");
        QVERIFY(part("FindItem")->isEnabled());
        const QImage image = renderIn(variant);
        const auto inkOf = [&](const char *name) {
            QQuickItem *entry = part(name);
            QQuickItem *caption = textIn(entry, entry->property("text").toString());
            if (!caption)
                return 0.0;
            const QColor background = dominantColour(image, drawnRect(entry, entry->boundingRect(), image));
            return inkContrast(image, drawnRect(caption, caption->boundingRect(), image), background);
        };
        const double enabled = inkOf("FindItem");
        for (const char *name : {"ChangesItem", "DeletedItem"}) {
            QVERIFY(!part(name)->isEnabled());
            const double disabled = inkOf(name);
            QVERIFY2(disabled >= disabledTextContrast, qPrintable(QStringLiteral("%1: %2:1").arg(QLatin1String(name)).arg(disabled)));
            QVERIFY2(disabled < enabled / 2, qPrintable(QStringLiteral("%1: %2:1 against %3:1").arg(QLatin1String(name)).arg(disabled).arg(enabled)));
        }
        CORVANE_VERIFY_EMPTY(contrastProblemsNow(m_window.get()));
    }

    // The tab bar and the open menu, every text of them, in both themes, at the
    // smallest window and the default one, and beside the assistant.
    void tabsAndMenuPassTheContrastCheck_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("assistant");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("smallest") << QSize(720, 420) << false << QStringLiteral("-smallest");
        QTest::newRow("default") << QSize(1280, 780) << false << QString();
        QTest::newRow("smallest, assistant open") << QSize(720, 420) << true << QStringLiteral("-smallest-assistant");
    }

    void tabsAndMenuPassTheContrastCheck()
    {
        QFETCH(QSize, size);
        QFETCH(bool, assistant);
        QFETCH(QString, suffix);
        QVERIFY(resizeAndWait(m_window.get(), size));
        signIn();
        if (assistant) {
            click(part("AssistantToggle"));
            QTRY_VERIFY(part("AssistantDock") && part("AssistantDock")->isVisible());
        }
        click(part("FindTab"));
        QTest::mouseMove(m_window.get(), QPoint(size.width() / 2, size.height() - 40));
        QTRY_VERIFY(!part("FindTab")->property("hovered").toBool());
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), QStringLiteral("main-window-tabs") + suffix));
        openMenu(QStringLiteral("Vault"), "VaultMenu");
        auto *menu = m_window->findChild<QObject *>(QStringLiteral("VaultMenu"));
        QVERIFY(menu);
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), QStringLiteral("main-window-vault-menu") + suffix));
    }

    // Clicks and the arrow keys choose the vault; a refill of the list does not.
};

CORVANE_DESKTOP_TEST_MAIN(MainWindowLayoutTest)
#include "MainWindowLayoutTest.moc"
