/*
 * Checks that the ListArea QML component swaps its list view for a busy note while its busy
 * property is set, then brings the list back with the same rows when it is cleared. The component
 * is built from inline QML inside a plain window, and its model, a two-string list model, is set
 * from C++.
 */
#include "support/KeyVaultDesktop.h"

#include <QQuickItem>
#include <QStringListModel>

using namespace CorvaneTest;

class ListAreaTest : public QObject
{
    Q_OBJECT

private slots:
    // The busy note takes the list's place while work runs, and the list comes
    // back, rows and all, when it ends.
    void busyNoteStandsInForTheList()
    {
        auto engine = makeEngine();
        QStringListModel rows({QStringLiteral("alpha"), QStringLiteral("beta")});
        // Declared after rows, so the window is destroyed first and never outlives the model it
        // shows.
        std::unique_ptr<QQuickWindow> window(createFromQml<QQuickWindow>(*engine,
            "import QtQuick\n"
            "import QtQuick.Controls\n"
            "import CorvaneKeyVault\n"
            "Window {\n"
            "    width: 300; height: 200\n"
            "    property alias area: area\n"
            "    ListArea {\n"
            "        id: area\n"
            "        objectName: \"Area\"\n"
            "        anchors.fill: parent\n"
            "        busyText: \"Reading...\"\n"
            "        accessibleName: \"Rows\"\n"
            "        delegate: Label { required property string display; text: display }\n"
            "    }\n"
            "}\n"));
        QVERIFY(window);
        QQuickItem *area = namedItem(window.get(), "Area");
        QVERIFY(area);
        // The model is passed as a QObject pointer; each row's required display property reads
        // that string's display role.
        area->setProperty("model", QVariant::fromValue(static_cast<QObject *>(&rows)));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        // view and the child named Note are the parts whose visibility the test follows.
        auto *list = area->property("view").value<QQuickItem *>();
        QVERIFY(list);
        auto *note = area->findChild<QQuickItem *>(QStringLiteral("Note"));
        QVERIFY(note);
        QVERIFY(list->isVisible());
        QCOMPARE(list->property("count").toInt(), 2);
        QVERIFY(!note->isVisible());

        area->setProperty("busy", true);
        // Checked without waiting: visibility follows busy at once through bindings.
        QVERIFY(!list->isVisible());
        QVERIFY(note->isVisible());
        QCOMPARE(note->property("text").toString(), QStringLiteral("Reading..."));

        area->setProperty("busy", false);
        QVERIFY(list->isVisible());
        // A count of 2 shows the rows were kept through the busy spell.
        QCOMPARE(list->property("count").toInt(), 2);
    }
};

CORVANE_DESKTOP_TEST_MAIN(ListAreaTest)
#include "ListAreaTest.moc"
