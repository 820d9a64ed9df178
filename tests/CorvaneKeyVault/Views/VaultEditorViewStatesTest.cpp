#include "VaultEditorPage.h"

// What the vault editor's page shows: its message lines, the busy note, every
// state of a value, and every part within the page at each width.
class VaultEditorViewStatesTest : public QObject, private VaultEditorPage
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpEngine(); }
    void init() { setUpPage(); }
    void cleanup() { tearDownPage(); }
    void cleanupTestCase() { tearDownEngine(); }

    void theMessageLinesFollowTheirTexts()
    {
        auto &vault = m_hub->addVault(u"kv-dev"_s);
        vault.setSecret(u"db"_s, u"s3cret"_s);
        vault.setSecret(u"locked"_s, u"l"_s);
        vault.forbid(u"locked"_s);
        const Editor editor = openOnPage(vault);
        QQuickItem *error = part(m_window.get(), "errorLine");
        QQuickItem *status = part(m_window.get(), "statusLine");
        QQuickItem *clear = part(m_window.get(), "clearClipboardLink");
        QQuickItem *undo = part(m_window.get(), "undoLink");
        QVERIFY(!error->isVisible());
        QVERIFY(!status->isVisible());
        QVERIFY(part(m_window.get(), "noteText")->isVisible());
        QCOMPARE(part(m_window.get(), "footerText")->property("text").toString(), u"Showing 2 of 2 secrets."_s);

        clickPart(rowItem(editor, u"db"_s), "copyButton");
        QTRY_VERIFY(clear->isVisible());
        QVERIFY(status->isVisible());
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centreOf(clear));
        QCOMPARE(m_hub->clipboard.texts.last(), QString());
        QCOMPARE(part(m_window.get(), "statusText")->property("text").toString(), u"Clipboard cleared."_s);
        QVERIFY(status->isVisible());
        QVERIFY(!clear->isVisible());

        runMenuEntry(rowItem(editor, u"db"_s), "moreMenu", u"Delete..."_s);
        QTRY_VERIFY(undo->isVisible());
        QVERIFY(undo->isEnabled());
        QVERIFY(!clear->isVisible());

        clickPart(rowItem(editor, u"locked"_s), "copyButton");
        QTRY_VERIFY(error->isVisible());
        QVERIFY(error->property("text").toString().startsWith(u"Could not copy locked: "_s));
        QVERIFY(undo->isVisible());
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), u"vault-editor-messages"_s));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centreOf(undo));
        QTRY_COMPARE(part(m_window.get(), "statusText")->property("text").toString(),
                     u"Recovered db with all its versions."_s);
        QTRY_COMPARE(list()->property("count").toInt(), 2);
        QVERIFY(!undo->isVisible());
    }

    // While the secrets are read, the note stands where the list was and the
    // rest of the page stays usable.
    void theBusyNoteStandsInForTheRows()
    {
        auto &vault = m_hub->addVault(u"kv-dev"_s);
        vault.setSecret(u"db"_s, u"s3cret"_s);
        const Editor editor = create(vault);
        Gate gate;
        const auto release = qScopeGuard([&] { gate.open(); });
        m_hub->gates.append(&gate);
        auto loading = editor->loadAsync();
        show(editor);
        QTRY_COMPARE(gate.waiting(), 1);

        QQuickItem *note = m_window->findChild<QQuickItem *>(u"Note"_s);
        QVERIFY(note && note->isVisible());
        QCOMPARE(note->property("text").toString(), u"Reading the secrets..."_s);
        QVERIFY(!list()->isVisible());
        QCOMPARE(part(m_window.get(), "titleText")->property("text").toString(), u"kv-dev"_s);
        QVERIFY(part(m_window.get(), "SecretFilter")->isEnabled());
        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), u"vault-editor-busy"_s));

        gate.open();
        wait(std::move(loading));
        QVERIFY(list()->isVisible());
        QVERIFY(!note->isVisible());
        QTRY_COMPARE(list()->property("count").toInt(), 1);
    }

    // Every value state at once, for the screenshots and the accessibility check;
    // the replacement typed unseen never reaches assistive technology.
    void everyValueState()
    {
        auto &vault = m_hub->addVault(u"kv-dev"_s);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QString longName = u"storage-account-connection-string-for-the-nightly-reports"_s;
        vault.setSecret(u"api-key"_s, u"k-1"_s, {.expires = now.addDays(-3)});
        vault.setSecret(u"cache-password"_s, u"c"_s);
        vault.setSecret(u"db-connection"_s, u"Server=db.example.com;Database=orders;User Id=app;Password=Tr0ub4dor&3;"_s);
        vault.setSecret(u"legacy-token"_s, u"t"_s, {.enabled = false});
        vault.setSecret(u"mail-password"_s, u"m"_s, {.updated = now.addDays(-400)});
        vault.setSecret(u"queue-key"_s, u"line one\nline two"_s);
        vault.setSecret(u"signing-key"_s, u"s"_s);
        vault.setSecret(u"webhook-secret"_s, u"w"_s);
        vault.setSecret(longName, u"l"_s);
        const Editor editor = open(vault);
        // Tall enough for every row with its editor open.
        m_window->resize(1100, 1000);
        show(editor);

        clickPart(rowItem(editor, u"db-connection"_s), "eyeButton");
        clickPart(rowItem(editor, u"legacy-token"_s), "eyeButton");
        QTRY_VERIFY(rowOf(editor, u"db-connection"_s)->isShown());
        QTRY_VERIFY(rowOf(editor, u"legacy-token"_s)->isUnavailable());
        clickPart(rowItem(editor, u"queue-key"_s), "editButton");
        QTRY_VERIFY(rowOf(editor, u"queue-key"_s)->isEditing());

        // A replacement typed unseen, then shown with the reveal button.
        QQuickItem *cache = rowItem(editor, u"cache-password"_s);
        runMenuEntry(cache, "contextMenu", u"Replace without reading"_s);
        QQuickItem *password = madePart(cache, "passwordBox");
        QVERIFY(password);
        QTRY_VERIFY(password->hasActiveFocus());
        for (const char c : QByteArray("hunter2"))
            QTest::keyClick(m_window.get(), c);
        QCOMPARE(rowOf(editor, u"cache-password"_s)->editText(), u"hunter2"_s);
        QCOMPARE(password->property("displayText").toString(), QString(7, QChar(0x2022)));
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(password);
        QVERIFY(face);
        QCOMPARE(face->text(QAccessible::Name), u"New value"_s);
        QVERIFY(face->state().passwordEdit);
        // Several rows may have their box open: each says whose it is.
        QCOMPARE(face->text(QAccessible::Description), u"cache-password"_s);
        QVERIFY(!face->textInterface());
        clickPart(cache, "revealButton");
        QCOMPARE(password->property("displayText").toString(), u"hunter2"_s);
        QCOMPARE(QAccessible::queryAccessibleInterface(password), face);
        for (const auto kind : {QAccessible::Name, QAccessible::Value, QAccessible::Description})
            QVERIFY(!face->text(kind).contains(u"hunter"_s));
        // The hidden multi-line box never held it.
        QCOMPARE(part(cache, "editBox")->property("text").toString(), QString());

        // Saving an empty replacement is refused under the box.
        QQuickItem *mail = rowItem(editor, u"mail-password"_s);
        runMenuEntry(mail, "moreMenu", u"Replace without reading"_s);
        clickPart(mail, "saveButton");
        QTRY_VERIFY(part(mail, "rowError")->isVisible());
        QCOMPARE(part(mail, "rowError")->property("text").toString(), u"The value is empty. Nothing was changed."_s);

        // A replacement held while it is written stays masked.
        QQuickItem *signing = rowItem(editor, u"signing-key"_s);
        runMenuEntry(signing, "moreMenu", u"Replace without reading"_s);
        QTRY_VERIFY(focusIsOn(signing, "passwordBox"));
        for (const char c : QByteArray("n3w"))
            QTest::keyClick(m_window.get(), c);
        Gate saving;
        Gate reading;
        const auto release = qScopeGuard([&] {
            saving.open();
            reading.open();
        });
        m_hub->gates.append(&saving);
        clickPart(signing, "saveButton");
        QTRY_COMPARE(saving.waiting(), 1);
        QCOMPARE(rowOf(editor, u"signing-key"_s)->view(), SecretValueView::Saving);
        QVERIFY(part(signing, "passwordBox")->isVisible());
        QVERIFY(!part(signing, "editScroll")->isVisible());
        QVERIFY(!part(signing, "saveButton")->isEnabled());
        QVERIFY(part(signing, "cancelButton")->isEnabled());

        // An edit waiting for its value offers to replace instead.
        m_hub->gates.append(&reading);
        QQuickItem *webhook = rowItem(editor, u"webhook-secret"_s);
        clickPart(webhook, "editButton");
        QTRY_COMPARE(reading.waiting(), 1);
        QVERIFY(part(webhook, "readingLine")->isVisible());
        QVERIFY(part(webhook, "readingReplaceLink")->isVisible());

        // The long name is cut, and its tool tip holds it whole.
        QQuickItem *longText = part(rowItem(editor, longName), "nameText");
        QVERIFY(longText->property("truncated").toBool());
        QVERIFY(longText->width() <= 200);
        QQuickItem *expired = part(rowItem(editor, u"api-key"_s), "tag");
        QVERIFY(expired->isVisible());
        QCOMPARE(expired->property("kind").toString(), u"warn"_s);
        QCOMPARE(part(rowItem(editor, u"mail-password"_s), "tag")->property("kind").toString(), QString());
        QVERIFY(!part(rowItem(editor, u"webhook-secret"_s), "tag")->isVisible());
        QCOMPARE(part(rowItem(editor, u"signing-key"_s), "bullets")->property("text").toString(),
                 QString(16, QChar(0x2022)));

        // The header's captions stand over their columns.
        QQuickItem *header = part(m_window.get(), "columnHeader");
        const auto left = [](QQuickItem *item) { return qRound(item->mapToScene({0, 0}).x()); };
        QQuickItem *apiRow = rowItem(editor, u"api-key"_s);
        QCOMPARE(left(header->childItems().at(0)), left(part(apiRow, "nameCell")));
        QCOMPARE(left(header->childItems().at(2)), left(part(apiRow, "updatedText")));

        // A screen reader hears each row by its secret, and each of its buttons
        // with the secret it acts on.
        QVERIFY(accessibilityIsActive());
        QCOMPARE(QAccessible::queryAccessibleInterface(apiRow)->text(QAccessible::Name), u"api-key"_s);
        for (const char *button : {"eyeButton", "copyButton", "editButton", "moreButton"})
            QCOMPARE(QAccessible::queryAccessibleInterface(part(apiRow, button))->text(QAccessible::Description),
                     u"api-key"_s);

        CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), u"vault-editor-rows"_s));
        CORVANE_VERIFY_EMPTY(accessibilityProblems(m_window.get()));
        saving.open();
        reading.open();
        QTRY_VERIFY(rowOf(editor, u"signing-key"_s)->isHidden());
        QCOMPARE(vault.latestValue(u"signing-key"_s), u"n3w"_s);
    }

    // The widths the "Vaults" tab gives the page: at each, every control and text
    // of the page lies inside it, the columns stand apart in their order under
    // their captions, and the switches keep their captions.
    void everyPartFitsThePage_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("allButtons"); // the strip keeps "Copy" and "Edit"
        // The tab's width less the vault list (300, giving way to 200), its line
        // and the margins of 12 around the page.
        QTest::newRow("a 1280 window") << 1272 - 301 - 24 << true;
        QTest::newRow("a 1024 window") << 1016 - 301 - 24 << true;
        QTest::newRow("a 1280 window beside the assistant") << 872 - 301 - 24 << false;
        QTest::newRow("a 720 window") << 712 - 208 - 24 << false;
    }
    void everyPartFitsThePage()
    {
        QFETCH(int, width);
        QFETCH(bool, allButtons);
        auto &vault = m_hub->addVault(u"kv-dev"_s);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        vault.setSecret(u"api-key"_s, u"k-1"_s, {.expires = now.addDays(-3)});
        vault.setSecret(u"db-connection"_s, u"Server=db.example.com;Database=orders;User Id=app;Password=Tr0ub4dor&3;"_s);
        vault.setSecret(u"legacy-token"_s, u"t"_s, {.enabled = false});
        vault.setSecret(u"mail-password"_s, u"m"_s, {.updated = now.addDays(-400)});
        vault.setSecret(u"queue-key"_s, u"q"_s);
        vault.setSecret(u"signing-key"_s, u"s"_s);
        vault.setSecret(u"storage-account-connection-string-for-the-nightly-reports"_s, u"l"_s);
        vault.setSecret(u"webhook-secret"_s, u"w"_s);
        const Editor editor = open(vault);
        // Tall enough for every row with its editor open.
        m_window->resize(width + 32, 1000);
        show(editor);
        QCOMPARE(view()->width(), qreal(width));
        QVERIFY(view()->property("minimumWidth").toReal() <= width);

        // Every state that widens a row: a value shown, one unavailable, an
        // editor open, a replacement, a read for an edit.
        Gate reading;
        const auto release = qScopeGuard([&] { reading.open(); });
        clickPart(rowItem(editor, u"db-connection"_s), "eyeButton");
        clickPart(rowItem(editor, u"legacy-token"_s), "eyeButton");
        QTRY_VERIFY(rowOf(editor, u"db-connection"_s)->isShown());
        QTRY_VERIFY(rowOf(editor, u"legacy-token"_s)->isUnavailable());
        runMenuEntry(rowItem(editor, u"queue-key"_s), "contextMenu", u"Edit"_s);
        QTRY_VERIFY(rowOf(editor, u"queue-key"_s)->isEditing());
        runMenuEntry(rowItem(editor, u"signing-key"_s), "moreMenu", u"Replace without reading"_s);
        QTRY_VERIFY(rowOf(editor, u"signing-key"_s)->isReplacing());
        m_hub->gates.append(&reading);
        runMenuEntry(rowItem(editor, u"api-key"_s), "contextMenu", u"Edit"_s);
        QTRY_COMPARE(reading.waiting(), 1);
        QVERIFY(QQuickTest::qWaitForPolish(m_window.get()));

        const qreal left = view()->mapToScene({0, 0}).x();
        CORVANE_VERIFY_EMPTY(partsOutside(view(), left, left + width).join(u"; "_s));

        // The filter box and the switches stand apart, each caption whole.
        const QQuickItem *filter = part(m_window.get(), "SecretFilter");
        QList<const QQuickItem *> switches;
        for (const char *name : {"needsAttentionSwitch", "showValuesSwitch"}) {
            const QQuickItem *toggle = part(m_window.get(), name);
            QVERIFY2(toggle->isVisible(), name);
            QVERIFY2(toggle->width() >= toggle->implicitWidth(), name);
            QVERIFY2(!sceneRect(toggle).intersects(sceneRect(filter)), name);
            switches << toggle;
        }
        QVERIFY(!sceneRect(switches[0]).intersects(sceneRect(switches[1])));
        QVERIFY(filter->width() >= 200);
        // The header stands below them.
        const qreal headerTop = sceneRect(part(m_window.get(), "columnHeader")).top();
        for (const QQuickItem *item : {filter, switches[0], switches[1]})
            QVERIFY(sceneRect(item).bottom() <= headerTop);

        // Each row's columns in their order, apart, under their captions.
        const QList<QQuickItem *> captions = part(m_window.get(), "columnHeader")->childItems();
        for (const auto &secret : editor->allRows()) {
            QQuickItem *row = rowItem(editor, secret->name());
            QVERIFY2(row, qPrintable(secret->name()));
            const QQuickItem *name = part(row, "nameCell");
            const QQuickItem *value = part(row, "bullets")->parentItem();
            const QQuickItem *date = part(row, "updatedText");
            const QQuickItem *eye = part(row, "eyeButton");
            QVERIFY(sceneRect(name).right() <= sceneRect(value).left());
            QVERIFY(sceneRect(value).right() <= sceneRect(date).left());
            QVERIFY(sceneRect(date).right() <= sceneRect(eye).left());
            // What each cell holds stays in its column: the tag, the editor's buttons.
            for (const QQuickItem *cell : {name, value})
                CORVANE_VERIFY_EMPTY(partsOutside(cell, sceneRect(cell).left(), sceneRect(cell).right()).join(u"; "_s));
            QCOMPARE(sceneLeft(captions.at(0)), sceneLeft(name));
            QCOMPARE(sceneLeft(captions.at(1)), sceneLeft(value));
            QCOMPARE(sceneLeft(captions.at(2)), sceneLeft(date));
            // Each cell within the row's height.
            for (const QQuickItem *cell : {name, value, date, eye})
                QVERIFY(sceneRect(cell).bottom() <= sceneRect(row).bottom());
            QCOMPARE(part(row, "copyButton")->isVisible(), allButtons);
            QCOMPARE(part(row, "editButton")->isVisible(), allButtons);
            QVERIFY(part(row, "moreButton")->isVisible());
        }
        // A cut name is shown whole in its tool tip.
        QVERIFY(part(rowItem(editor, u"storage-account-connection-string-for-the-nightly-reports"_s), "nameText")
                    ->property("truncated")
                    .toBool());

        if (width < 500)
            CORVANE_VERIFY_EMPTY(saveScreenshots(m_window.get(), u"vault-editor-narrow"_s));
    }

    // A shown value is as tall as its line, and its first line stands on the
    // line of the secret's name.
    void aShownValueStandsOnItsNamesLine()
    {
        const auto [vault, editor, db, row] = showOneSecret(u"Server=sql;Password=two"_s);
        clickPart(row, "eyeButton");
        QTRY_VERIFY(db->isShown());
        QVERIFY(QQuickTest::qWaitForPolish(m_window.get()));

        const QQuickItem *value = part(row, "shownValue");
        const QQuickItem *name = part(row, "nameText");
        QVERIFY(value->isVisible());
        const QFontMetricsF metrics(value->property("font").value<QFont>());
        QVERIFY2(value->height() >= metrics.height(), qPrintable(u"%1 < %2"_s.arg(value->height()).arg(metrics.height())));
        const auto baseline = [](const QQuickItem *item) {
            return qRound(item->mapToScene({0, item->baselineOffset()}).y());
        };
        QCOMPARE(baseline(value), baseline(name));
        QCOMPARE(baseline(part(row, "updatedText")), baseline(name));
    }
};

CORVANE_DESKTOP_TEST_MAIN(VaultEditorViewStatesTest)
#include "VaultEditorViewStatesTest.moc"
