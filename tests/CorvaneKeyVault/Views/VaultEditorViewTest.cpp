/*
 * Drives the vault editor page with simulated mouse and keyboard input, and checks two things:
 * what the user does reaches the editor's view model, and the view model's own changes show back
 * in the page. Each test adds vaults and secrets to m_hub, opens an editor on the page and finds
 * QML items by object name. It then acts on them with QTest events and compares the view model,
 * the vault's stored values, the clipboard and the recorded dialogs. A slow operation can be held
 * by a Gate appended to m_hub->gates, so a test can catch a row mid-read or mid-copy and then
 * release it. Data-driven tests pair a _data function of rows with the test body that fetches
 * them.
 */
#include "VaultEditorPage.h"

// The vault editor's page and its rows, driven as a user does: typing, switches,
// clicks and double-clicks, menus and keys, over the loopback test cloud.
class VaultEditorViewTest : public QObject, private VaultEditorPage
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so the engine outlives every page that init builds and
    // cleanup removes.
    void initTestCase() { setUpEngine(); }
    // Qt Test calls init and cleanup around each test function and each data row, so every row
    // starts on a page of its own.
    void init() { setUpPage(); }
    void cleanup() { tearDownPage(); }
    void cleanupTestCase() { tearDownEngine(); }

    // Three secrets are set; only "abc-key" contains "abc", while "abd" still matches "a" and
    // "ab". So after three keys the footer must read "Showing 1 of 3 secrets."
    void theFilterBoxWritesEveryKeystroke()
    {
        auto &vault = m_hub->addVault(u"kv-dev"_s);
        for (const auto &name : {u"abc-key"_s, u"abd"_s, u"other"_s})
            vault.setSecret(name, u"x"_s);
        const Editor editor = openOnPage(vault);
        // The main window's Ctrl+F finds the box by this name.
        QQuickItem *filter = part(m_window.get(), "SecretFilter");
        QVERIFY(filter);

        // Key clicks go to the window's focus item, so the box must hold active focus before any
        // key is sent.
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centreOf(filter));
        QTRY_VERIFY(filter->hasActiveFocus());
        QStringList seen;
        for (const char key : {'a', 'b', 'c'}) {
            QTest::keyClick(m_window.get(), key);
            // Reading the filter after each key, not only at the end, proves that each keystroke
            // reached the view model before the next one was typed.
            seen << editor->filter();
        }
        QCOMPARE(seen, (QStringList{u"a"_s, u"ab"_s, u"abc"_s}));
        QCOMPARE(editor->secrets()->count(), 1);
        QCOMPARE(part(m_window.get(), "footerText")->property("text").toString(), u"Showing 1 of 3 secrets."_s);

        // Ctrl+A selects the whole text and Backspace removes it, so the filter returns to empty
        // and all three secrets count again.
        QTest::keyClick(m_window.get(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_window.get(), Qt::Key_Backspace);
        QCOMPARE(editor->filter(), QString());
        QCOMPARE(editor->secrets()->count(), 3);

        // A filter set elsewhere (Find's "open in editor") shows in the box.
        editor->setFilter(u"oth"_s);
        // Compared without waiting: the view model's filter must reach the box's text at once.
        QCOMPARE(filter->property("text").toString(), u"oth"_s);
    }

    void theSwitchesWriteBackAndKeepTheirCaptions_data()
    {
        // The switch's object name, and the caption it must keep whether it is on or off.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::newRow("needs attention") << u"needsAttentionSwitch"_s << u"Needs attention"_s;
        QTest::newRow("show values") << u"showValuesSwitch"_s << u"Show values"_s;
    }
    void theSwitchesWriteBackAndKeepTheirCaptions()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        auto &vault = m_hub->addVault(u"kv-dev"_s);
        vault.setSecret(u"fresh"_s, u"f"_s);
        // The two secrets' update dates differ by 400 days; with the needs-attention switch on,
        // the test expects only one of the two to remain.
        vault.setSecret(u"old"_s, u"o"_s, {.updated = QDateTime::currentDateTimeUtc().addDays(-400)});
        const Editor editor = openOnPage(vault);
        // part takes a C string, so the object name is converted to Latin-1 first.
        QQuickItem *toggle = part(m_window.get(), name.toLatin1().constData());
        QVERIFY(toggle);
        // Reads the view-model flag that the switch under test controls, so one body serves both
        // data rows.
        const auto state = [&] {
            return name == u"showValuesSwitch"_s ? editor->showValues() : editor->needsAttentionOnly();
        };

        // First click turns the switch on. Showing values is checked with QTRY, since the row may
        // become shown only after its value arrives.
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centreOf(toggle));
        QVERIFY(state());
        QCOMPARE(toggle->property("text").toString(), caption);
        if (name == u"showValuesSwitch"_s)
            QTRY_VERIFY(rowOf(editor, u"fresh"_s)->isShown());
        else
            QCOMPARE(editor->secrets()->count(), 1);

        // Second click turns it off again, and the caption must not change with the state.
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centreOf(toggle));
        QVERIFY(!state());
        QCOMPARE(toggle->property("text").toString(), caption);

        // The view model's own change shows too (a reload turns "Show values" off).
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centreOf(toggle));
        QVERIFY(state());
        // For "Show values" the test first waits until "old" is shown, so hideAllValues has a
        // shown row to hide.
        if (name == u"showValuesSwitch"_s) {
            QTRY_VERIFY(rowOf(editor, u"old"_s)->isShown());
            editor->hideAllValues();
        }
        else
            editor->setNeedsAttentionOnly(false);
        // After the view model's own change the switch must read unchecked, proving it follows the
        // view model and not only its clicks.
        QCOMPARE(toggle->property("text").toString(), caption);
        QVERIFY(!toggle->property("checked").toBool());
    }

    // Where a double-click lands decides whether it edits the secret.
    void doubleClickEditsOnlyOnThePlainPartsOfARow_data()
    {
        QTest::addColumn<QString>("state");  // what the row shows first
        QTest::addColumn<QString>("target"); // the part of the row clicked
        // Example: 4 puts the click 4 pixels left of the eye button, on the row's plain area, and
        // it edits. -2 puts it 2 pixels inside the button's left edge, and it does not.
        QTest::addColumn<int>("leftOf");     // how far left of the part's left edge; 0: its middle
        QTest::addColumn<bool>("edits");
        QTest::newRow("name") << u"hidden"_s << u"nameText"_s << 0 << true;
        QTest::newRow("date") << u"hidden"_s << u"updatedText"_s << 0 << true;
        QTest::newRow("bullets") << u"hidden"_s << u"bullets"_s << 0 << true;
        QTest::newRow("tag") << u"hidden"_s << u"tag"_s << 0 << true;
        QTest::newRow("just before the buttons") << u"hidden"_s << u"eyeButton"_s << 4 << true;
        // The secret is disabled in this row's data, so the eye click fails to read and the row
        // shows its reason text.
        QTest::newRow("unavailable reason") << u"unavailable"_s << u"unavailableText"_s << 0 << true;
        QTest::newRow("copy button") << u"hidden"_s << u"copyButton"_s << 0 << false;
        QTest::newRow("disabled copy button") << u"copying"_s << u"copyButton"_s << 0 << false;
        QTest::newRow("eye button's left edge") << u"hidden"_s << u"eyeButton"_s << -2 << false;
        QTest::newRow("more button") << u"hidden"_s << u"moreButton"_s << 0 << false;
        QTest::newRow("shown value") << u"shown"_s << u"shownValue"_s << 0 << false;
        QTest::newRow("open editor") << u"editing"_s << u"editBox"_s << 0 << false;
        QTest::newRow("open editor's name") << u"editing"_s << u"nameText"_s << 0 << false;
        QTest::newRow("name while reading") << u"reading"_s << u"nameText"_s << 0 << false;
    }
    void doubleClickEditsOnlyOnThePlainPartsOfARow()
    {
        QFETCH(QString, state);
        QFETCH(QString, target);
        QFETCH(int, leftOf);
        QFETCH(bool, edits);
        // The secret is 400 days old in every data row, and is disabled only for the "unavailable"
        // state.
        const auto [vault, editor, db, row] = showOneSecret(
            u"s3cret"_s,
            {.enabled = state != u"unavailable"_s, .updated = QDateTime::currentDateTimeUtc().addDays(-400)});
        QVERIFY(row);
        Gate gate;
        // Opens the gate on every exit from the test, including a failed check that returns early,
        // so no held operation stays blocked after the test.
        const auto release = qScopeGuard([&] { gate.open(); });
        // These branches put the row into its starting state before the double-click. For "shown"
        // and "unavailable" the test waits until the eye click's read has ended.
        if (state == u"shown"_s || state == u"unavailable"_s) {
            clickPart(row, "eyeButton");
            QTRY_VERIFY(!db->isReading());
        } else if (state == u"editing"_s) {
            clickPart(row, "editButton");
            QTRY_VERIFY(db->isEditing());
        } else if (state == u"reading"_s) {
            // The gate holds the read started by the eye, and waiting() == 1 confirms exactly one
            // operation is held. The row is therefore still reading when the double-click lands.
            m_hub->gates.append(&gate);
            clickPart(row, "eyeButton");
            QTRY_COMPARE(gate.waiting(), 1);
        } else if (state == u"copying"_s) {
            // A disabled button takes no clicks: the row sees them.
            m_hub->gates.append(&gate);
            clickPart(row, "copyButton");
            QTRY_COMPARE(gate.waiting(), 1);
            QVERIFY(!part(row, "copyButton")->isEnabled());
        }
        // Counts isRunningChanged on the edit command: 2 means it started and finished, 0 means it
        // never started.
        QSignalSpy ran(db->editCommand(), &Corvane::Desktop::ViewModels::AsyncRelayCommand::isRunningChanged);

        QQuickItem *spot = part(row, target.toLatin1().constData());
        QVERIFY(spot && spot->isVisible());
        // With leftOf 0 the click goes to the part's centre; otherwise pointOn takes x = -leftOf
        // in the part's own coordinates, at half its height.
        const QPoint point = leftOf == 0 ? centreOf(spot) : pointOn(spot, QPointF(-leftOf, spot->height() / 2));
        QTest::mouseDClick(m_window.get(), Qt::LeftButton, {}, point);
        // Releases any held read or copy, then closes a menu the clicks may have opened, such as
        // the more button's, before the outcome is checked.
        gate.open();
        closeMenus(row);

        if (edits) {
            // Started and ended: the value was read for the editor.
            QTRY_COMPARE(ran.size(), 2);
            // A hidden row that edits reads its value into the editor. For the disabled secret the
            // read fails, and the error is matched by its prefix.
            if (state == u"hidden"_s) {
                QVERIFY(db->isEditing());
                QCOMPARE(db->editText(), u"s3cret"_s);
            } else {
                QVERIFY(db->error().startsWith(u"The current value cannot be read."_s));
            }
        } else {
            // What the clicks did start (a copy, a value shown) ends first.
            CorvaneTest::settle();
            QTRY_VERIFY(!db->copyValueCommand()->isRunning() && !db->toggleValueCommand()->isRunning());
            // Checked only after the copy and toggle commands have stopped, so an edit that began
            // late would still be counted. The editor is open only in the "editing" row, where it
            // was open before the double-click.
            QCOMPARE(ran.size(), 0);
            QCOMPARE(db->editPending(), false);
            QCOMPARE(db->isEditorOpen(), state == u"editing"_s);
        }
    }

    void editorKeys_data()
    {
        // Each row also gives the key, its modifiers as an int, and the expected result.
        QTest::addColumn<bool>("replace"); // the password box, else the multi-line box
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("outcome"); // "saved", "cancelled" or the text left in the box
        QTest::newRow("edit, Ctrl+Enter") << false << int(Qt::Key_Return) << int(Qt::ControlModifier) << u"saved"_s;
        QTest::newRow("edit, Ctrl+keypad Enter")
            << false << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier) << u"saved"_s;
        // Plain Enter in the multi-line box inserts a line break instead of saving: "old" plus "!"
        // plus "\n" is left in the box.
        QTest::newRow("edit, Enter") << false << int(Qt::Key_Return) << 0 << u"old!\n"_s;
        QTest::newRow("edit, Escape") << false << int(Qt::Key_Escape) << 0 << u"cancelled"_s;
        QTest::newRow("replace, Enter") << true << int(Qt::Key_Return) << 0 << u"saved"_s;
        QTest::newRow("replace, Escape") << true << int(Qt::Key_Escape) << 0 << u"cancelled"_s;
    }
    void editorKeys()
    {
        QFETCH(bool, replace);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, outcome);
        const auto [vault, editor, db, row] = showOneSecret(u"old"_s);
        // Replacing opens the password box from the more menu; editing opens the multi-line box
        // with the current value.
        if (replace)
            runMenuEntry(row, "moreMenu", u"Replace without reading"_s);
        else
            clickPart(row, "editButton");
        QQuickItem *box = madePart(row, replace ? "passwordBox" : "editBox");
        QVERIFY(box);
        QTRY_VERIFY(box->hasActiveFocus());

        // The edit box starts with "old" and the typed "!" lands at its end. The password box
        // starts empty, so it holds only "!", as the next lines expect.
        QTest::keyClick(m_window.get(), '!');
        QTest::keyClick(m_window.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        const QString written = replace ? u"!"_s : u"old!"_s;
        if (outcome == u"saved"_s) {
            // Saving first asks a question, which the hub's dialogs record. The new value is
            // stored, and the row goes back to hidden.
            QTRY_COMPARE(vault->latestValue(u"db"_s), written);
            QTRY_VERIFY(db->isHidden());
            QCOMPARE(m_hub->dialogs->lastQuestion(), u"Save db in kv-dev?"_s);
        } else if (outcome == u"cancelled"_s) {
            // Escape hides the row and clears the edit text; the stored value is still "old".
            QVERIFY(db->isHidden());
            QCOMPARE(db->editText(), QString());
            QCOMPARE(vault->latestValue(u"db"_s), u"old"_s);
        } else {
            QVERIFY(db->isEditorOpen());
            QCOMPARE(db->editText(), outcome);
            QCOMPARE(vault->latestValue(u"db"_s), u"old"_s);
        }
    }

    // Keys in the inline editor's boxes do nothing to a row whose box has no focus.
    void keysWithoutTheFocusLeaveTheEditorOpen()
    {
        const auto [vault, editor, db, row] = showOneSecret(u"old"_s);
        clickPart(row, "editButton");
        QTRY_VERIFY(focusIsOn(row, "editBox"));
        QQuickItem *filter = part(m_window.get(), "SecretFilter");
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centreOf(filter));
        QTRY_VERIFY(filter->hasActiveFocus());

        // These keys reach the filter box, which has the focus, so the editor must stay open and
        // no save question may be asked.
        QTest::keyClick(m_window.get(), Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QVERIFY(db->isEditing());
        QCOMPARE(m_hub->dialogs->asked.size(), 0);
    }

    void theFocusGoesIntoTheOpenedEditor_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("box");
        // Expected cursor position: after the 6 characters of "s3cret" in the edit box, and 0 in
        // the empty password box.
        QTest::addColumn<int>("caret");
        QTest::newRow("edit button") << u"editButton"_s << u"editBox"_s << 6;
        QTest::newRow("context menu, edit") << u"contextMenu:Edit"_s << u"editBox"_s << 6;
        QTest::newRow("more menu, replace") << u"moreMenu:Replace without reading"_s << u"passwordBox"_s << 0;
        QTest::newRow("context menu, replace")
            << u"contextMenu:Replace without reading"_s << u"passwordBox"_s << 0;
    }
    void theFocusGoesIntoTheOpenedEditor()
    {
        QFETCH(QString, how);
        QFETCH(QString, box);
        QFETCH(int, caret);
        const auto [vault, editor, db, row] = showOneSecret(u"s3cret"_s);
        // A "menu:entry" value opens that menu and runs the entry; a plain value is the name of a
        // part to click.
        if (how.contains(u':')) {
            const QStringList parts = how.split(u':');
            runMenuEntry(row, parts[0].toLatin1().constData(), parts[1]);
        } else {
            clickPart(row, how.toLatin1().constData());
        }

        QQuickItem *focused = madePart(row, box.toLatin1().constData());
        QVERIFY(focused);
        // QTRY: the box is made when the editor opens, and focus moves into it only after that.
        QTRY_VERIFY(focused->hasActiveFocus());
        QCOMPARE(focused->property("cursorPosition").toInt(), caret);
        QVERIFY(focused->isVisible());
    }

    // An editor opening for a row the user has scrolled away from leaves the
    // focus where it is.
    void noFocusMovesForARowScrolledAway()
    {
        auto &vault = m_hub->addVault(u"kv-dev"_s);
        // Makes 60 secrets with two-digit numbers, so 7 gives "secret-07", enough rows for
        // secret-00 to scroll out of view.
        for (int i = 0; i < 60; ++i)
            vault.setSecret(u"secret-%1"_s.arg(i, 2, 10, QLatin1Char('0')), u"v"_s);
        const Editor editor = openOnPage(vault);
        // The row's view model is kept, so it can still be checked after its item is gone from the
        // list.
        const Row first = rowOf(editor, u"secret-00"_s);
        Gate gate;
        const auto release = qScopeGuard([&] { gate.open(); });
        // The gate holds the edit that the click starts. Focus moves to the filter and the list
        // scrolls to its end while the edit waits.
        m_hub->gates.append(&gate);
        clickPart(rowItem(editor, u"secret-00"_s), "editButton");
        QTRY_COMPARE(gate.waiting(), 1);
        QQuickItem *filter = part(m_window.get(), "SecretFilter");
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centreOf(filter));
        QTRY_VERIFY(filter->hasActiveFocus());
        QMetaObject::invokeMethod(list(), "positionViewAtEnd");
        QTRY_VERIFY(!rowItem(editor, u"secret-00"_s));

        QSignalSpy opened(editor.data(), &VaultEditorViewModel::editorOpened);
        gate.open();
        // Opening the gate emits editorOpened before gate.open returns, so the count is checked
        // without waiting.
        QCOMPARE(opened.size(), 1);
        QVERIFY(first->isEditing());
        // Settling runs any queued focus change, so the last check sees where the focus finally
        // stays.
        CorvaneTest::settle();
        QVERIFY(filter->hasActiveFocus());
    }

    // The page follows the editor it is given, and only that editor's openings
    // move the focus.
    void aSecondEditorTakesOverTheView()
    {
        auto &dev = m_hub->addVault(u"kv-dev"_s);
        dev.setSecret(u"db"_s, u"d"_s);
        auto &prod = m_hub->addVault(u"kv-prod"_s);
        prod.setSecret(u"db"_s, u"p"_s);
        prod.setSecret(u"api"_s, u"a"_s);
        const Editor first = open(dev);
        const Editor second = open(prod);
        // The page starts on the first editor; its title shows the dev vault.
        show(first);
        QCOMPARE(part(m_window.get(), "titleText")->property("text").toString(), u"kv-dev"_s);

        // Setting the view's vm property alone switches the page. The title changes at once, and
        // the list reaches prod's two secrets.
        view()->setProperty("vm", QVariant::fromValue(second.data()));
        QCOMPARE(part(m_window.get(), "titleText")->property("text").toString(), u"kv-prod"_s);
        QTRY_COMPARE(list()->property("count").toInt(), 2);
        QQuickItem *filter = part(m_window.get(), "SecretFilter");
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centreOf(filter));
        QTRY_VERIFY(filter->hasActiveFocus());

        // The first editor announcing one of the page's rows moves nothing.
        const Row shownRow = rowOf(second, u"db"_s);
        // The second editor's row is put into the editing state by hand, so that editorOpened has
        // an open editor to focus.
        shownRow->setEditText(u"p"_s);
        shownRow->setView(SecretValueView::Editing);
        Q_EMIT first->editorOpened(shownRow.data());
        CorvaneTest::settle();
        QVERIFY(filter->hasActiveFocus());
        // The page's own editor does.
        Q_EMIT second->editorOpened(shownRow.data());
        QTRY_VERIFY(focusIsOn(rowItem(second, u"db"_s), "editBox"));

        // No vault: nothing shows, and nothing breaks.
        view()->setProperty("vm", QVariant::fromValue(static_cast<VaultEditorViewModel *>(nullptr)));
        QVERIFY(!part(m_window.get(), "SecretFilter")->isVisible());
        Q_EMIT second->editorOpened(shownRow.data());
        CorvaneTest::settle();
    }

    void theMenusOfferTheirEntries()
    {
        const auto [vault, editor, db, row] = showOneSecret(u"s3cret"_s);

        // A right-click anywhere on the row opens its menu there.
        QTest::mouseClick(m_window.get(), Qt::RightButton, {}, centreOf(part(row, "updatedText")));
        QObject *context = nullptr;
        QTRY_VERIFY((context = row->findChild<QObject *>(u"contextMenu"_s)) && context->property("opened").toBool());
        // In menuTexts output, "-" marks a separator between groups of entries.
        QCOMPARE(menuTexts(context), (QStringList{u"Show"_s, u"Copy value"_s, u"Copy name"_s, u"-"_s, u"Edit"_s,
                                                  u"Replace without reading"_s, u"-"_s, u"History"_s,
                                                  u"Copy to other vaults..."_s, u"-"_s, u"Delete..."_s}));
        // Checked while the context menu is open, so its entries are included in the accessibility
        // check.
        CORVANE_VERIFY_EMPTY(accessibilityProblems(m_window.get()));
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!context->property("opened").toBool());

        // The "..." button opens the other menu under it.
        clickPart(row, "moreButton");
        QObject *more = nullptr;
        // The more menu lists the same actions as the context menu, in a different order.
        QTRY_VERIFY((more = row->findChild<QObject *>(u"moreMenu"_s)) && more->property("opened").toBool());
        // Every row action: the strip's own first, then the others.
        QCOMPARE(menuTexts(more), (QStringList{u"Show"_s, u"Copy value"_s, u"Edit"_s, u"-"_s, u"History"_s,
                                               u"Copy to other vaults..."_s, u"Copy name"_s,
                                               u"Replace without reading"_s, u"-"_s, u"Delete..."_s}));
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!more->property("opened").toBool());

        // Shown, the eye and the first entry say "Hide".
        clickPart(row, "eyeButton");
        QTRY_VERIFY(rowOf(editor, u"db"_s)->isShown());
        QCOMPARE(part(row, "eyeButton")->property("text").toString(), u"Hide"_s);
        QCOMPARE(menuTexts(context).first(), u"Hide"_s);
        QCOMPARE(menuTexts(more).first(), u"Hide"_s);
    }

    void menuEntriesRunTheirCommands_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("effect");
        // Five entries with the same check in both menus, plus three per menu below: 16 rows in
        // all, named like "moreMenu, History".
        const QList<std::pair<QString, QString>> shared{{u"Copy name"_s, u"name copied"_s},
                                                        {u"Replace without reading"_s, u"replacing"_s},
                                                        {u"History"_s, u"history"_s},
                                                        {u"Copy to other vaults..."_s, u"copy dialog"_s},
                                                        {u"Delete..."_s, u"deleted"_s}};
        for (const auto &menu : {u"contextMenu"_s, u"moreMenu"_s})
            for (const auto &[entry, effect] : shared)
                QTest::addRow("%s, %s", qPrintable(menu), qPrintable(entry)) << menu << entry << effect;
        for (const auto &menu : {u"contextMenu"_s, u"moreMenu"_s}) {
            QTest::addRow("%s, Show", qPrintable(menu)) << menu << u"Show"_s << u"shown"_s;
            QTest::addRow("%s, Copy value", qPrintable(menu)) << menu << u"Copy value"_s << u"value copied"_s;
            QTest::addRow("%s, Edit", qPrintable(menu)) << menu << u"Edit"_s << u"editing"_s;
        }
    }
    void menuEntriesRunTheirCommands()
    {
        QFETCH(QString, menu);
        QFETCH(QString, entry);
        QFETCH(QString, effect);
        auto &vault = m_hub->addVault(u"kv-dev"_s);
        vault.setSecret(u"db"_s, u"s3cret"_s);
        // A second secret lets the last check prove that only the row whose menu was used acted.
        vault.setSecret(u"other"_s, u"o"_s);
        // A second vault, empty, for "Copy to other vaults..." to offer.
        m_hub->addVault(u"kv-prod"_s);
        const Editor editor = openOnPage(vault);
        const Row db = rowOf(editor, u"db"_s);
        Gate dialog;
        const auto release = qScopeGuard([&] { dialog.open(); });
        // The hub's copy dialog is held by this gate until the test opens it, so the dialog's busy
        // state can be checked first.
        m_hub->windows->copyDialog = &dialog;

        runMenuEntry(rowItem(editor, u"db"_s), menu.toLatin1().constData(), entry);

        if (effect == u"name copied"_s) {
            QCOMPARE(m_hub->clipboard.texts, QStringList{u"db"_s});
            QCOMPARE(part(m_window.get(), "statusText")->property("text").toString(), u"Copied the name db."_s);
        } else if (effect == u"value copied"_s) {
            // Copying the value puts it on the clipboard and shows the clear link, while the row
            // itself stays hidden.
            QTRY_COMPARE(m_hub->clipboard.texts, QStringList{u"s3cret"_s});
            QVERIFY(part(m_window.get(), "clearClipboardLink")->isVisible());
            QVERIFY(db->isHidden());
        } else if (effect == u"replacing"_s) {
            QVERIFY(db->isReplacing());
        } else if (effect == u"editing"_s) {
            QTRY_VERIFY(db->isEditing());
        } else if (effect == u"shown"_s) {
            QTRY_VERIFY(db->isShown());
            QCOMPARE(part(rowItem(editor, u"db"_s), "shownValue")->property("text").toString(), u"s3cret"_s);
        } else if (effect == u"history"_s) {
            QCOMPARE(m_hub->windows->history.size(), 1);
            QCOMPARE(m_hub->windows->history.first()->secretName(), u"db"_s);
            QTRY_VERIFY(!m_hub->windows->history.first()->isLoading());
        } else if (effect == u"copy dialog"_s) {
            QTRY_COMPARE(m_hub->windows->copies.size(), 1);
            QTRY_VERIFY(!m_hub->windows->copies.first()->isBusy());
            // Releasing the gate lets the copy dialog close, and the hub counts exactly one close.
            dialog.open();
            QTRY_COMPARE(m_hub->windows->copiesClosed, 1);
        } else if (effect == u"deleted"_s) {
            // Deleting asks first. The list drops to the one remaining secret, and an undo link
            // appears.
            QTRY_VERIFY(vault.isDeleted(u"db"_s));
            QCOMPARE(m_hub->dialogs->lastQuestion(), u"Delete db from kv-dev?"_s);
            QTRY_COMPARE(list()->property("count").toInt(), 1);
            QTRY_VERIFY(part(m_window.get(), "undoLink")->isVisible());
        }
        // Only the row the menu was opened on acted.
        QVERIFY(rowOf(editor, u"other"_s)->isHidden());
    }

    // The message area: each line shows exactly while its text exists, and the
    // links only inside a shown status line.
};

// The test class is declared in this .cpp file, so its moc output is included at the end of the
// file for the Q_OBJECT code.
CORVANE_DESKTOP_TEST_MAIN(VaultEditorViewTest)
#include "VaultEditorViewTest.moc"
