/*
 * Tests ObjectListModel, a list model that exposes QObject rows to QML through a single "item"
 * role and holds its rows as QSharedPointer. Rows are built with makeRow and fed in through reset,
 * append, remove, removeAt or clear. The tests watch the model's signals with QSignalSpy and watch
 * each row's lifetime with QPointer. flushDeletes runs the deferred deletes so the tests can see
 * the exact point where a dropped row dies: only after the change has been announced, and only
 * when no other shared pointer still holds it.
 */
#include <Corvane.Desktop/ViewModels/ObjectListModel.h>
#include <support/Desktop.h>

#include <QPointer>
#include <QQmlContext>
#include <QQuickItem>
#include <QSignalSpy>

using Corvane::Desktop::ViewModels::ObjectListModel;

namespace {

// A row whose name property is its objectName, fixed at construction.
class RowViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ objectName CONSTANT)

public:
    explicit RowViewModel(const QString &name) { setObjectName(name); }
};

// Builds one row per name, in order, through the model's own factory.
QList<QSharedPointer<RowViewModel>> makeRows(const QStringList &names)
{
    QList<QSharedPointer<RowViewModel>> rows;
    for (const QString &name : names)
        rows.append(ObjectListModel::makeRow<RowViewModel>(name));
    return rows;
}

void flushDeletes()
{
    // Delivers only the pending DeferredDelete events, for every object, so rows released through
    // deferred deletion die here and the QPointer checks run at a known point.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class ObjectListModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aRefillIsOneReset()
    {
        ObjectListModel model;
        QSignalSpy aboutToReset(&model, &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy count(&model, &ObjectListModel::countChanged);
        // Filling the model is a single reset, not a series of row insertions.
        model.reset(makeRows({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        QCOMPARE(aboutToReset.count(), 1);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(model.count(), 3);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.property("count").toInt(), 3);
        QCOMPARE(count.count(), 1);
        // Same number of rows: a reset, but the count did not change.
        model.reset(makeRows({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}));
        QCOMPARE(reset.count(), 2);
        // countChanged fires only when the number of rows changes: 3 to 3 sends nothing, while
        // clear, going to 0, sends the second.
        QCOMPARE(count.count(), 1);
        model.clear();
        QCOMPARE(model.count(), 0);
        QCOMPARE(count.count(), 2);
    }

    void rowsAreReadThroughTheItemRole()
    {
        ObjectListModel model;
        const auto rows = makeRows({QStringLiteral("a"), QStringLiteral("b")});
        model.reset(rows);
        // Rows are reachable only through the item role; DisplayRole gives an invalid QVariant.
        QCOMPARE(model.roleNames().value(ObjectListModel::ItemRole), QByteArrayLiteral("item"));
        QCOMPARE(model.data(model.index(1), ObjectListModel::ItemRole).value<QObject *>(), rows.at(1).data());
        QVERIFY(!model.data(model.index(1), Qt::DisplayRole).isValid());
        // An index past the end yields nullptr rather than failing.
        QCOMPARE(model.at(5), nullptr);
        QCOMPARE(model.indexOf(rows.at(1).data()), 1);
        // rowAt and rowsAs give shared pointers that share ownership with the originals, so they
        // compare equal to them.
        QCOMPARE(model.rowAt<RowViewModel>(0), rows.at(0));
        QCOMPARE(model.rowsAs<RowViewModel>(), rows);
    }

    void rowsLetGoAreDeletedAfterTheResetAndOnlyWhenNobodyHoldsThem()
    {
        ObjectListModel model;
        auto rows = makeRows({QStringLiteral("kept"), QStringLiteral("dropped")});
        model.reset(rows);
        QSharedPointer<RowViewModel> selection = rows.at(0);
        QPointer<RowViewModel> kept = rows.at(0).data();
        QPointer<RowViewModel> dropped = rows.at(1).data();
        // After this, the model and selection are the only holders of the rows.
        rows.clear();

        bool aliveDuringReset = false;
        // Records whether both old rows still exist when modelReset is emitted, that is, after the
        // rows are replaced but before any deletion.
        connect(&model, &QAbstractItemModel::modelReset, this, [&] { aliveDuringReset = kept && dropped; });
        model.reset(makeRows({QStringLiteral("new")}));
        QVERIFY(aliveDuringReset);
        // The dropped row dies on the flush; the kept row survives because selection still holds
        // it.
        flushDeletes();
        QVERIFY(!dropped);
        QVERIFY(kept);
        selection.reset();
        flushDeletes();
        QVERIFY(!kept);
    }

    void qmlNeverTakesTheRows()
    {
        // A delegate reads each row; a garbage collection afterwards must not
        // delete a row the model still shows.
        auto engine = CorvaneTest::makeEngine();
        ObjectListModel model;
        model.reset(makeRows({QStringLiteral("a"), QStringLiteral("b")}));
        engine->rootContext()->setContextProperty(QStringLiteral("rows"), &model);
        std::unique_ptr<QQuickItem> view(CorvaneTest::createFromQml<QQuickItem>(*engine, R"(
            import QtQuick
            ListView {
                width: 100; height: 100
                model: rows
                delegate: Text { required property QtObject item; text: item.objectName }
            })"));
        QVERIFY(view);
        QTRY_COMPARE(view->property("count").toInt(), 2);
        // Forces a JavaScript garbage collection after the delegates have read both rows; rows
        // owned by the JS engine would be queued for deletion here.
        engine->collectGarbage();
        flushDeletes();
        QVERIFY(model.at(0));
        QCOMPARE(model.at(0)->objectName(), QStringLiteral("a"));
        QCOMPARE(model.rowsAs<RowViewModel>().size(), 2);
    }

    // A growing list adds and removes single rows: no reset, so the other rows
    // keep their delegates; a removed row lives until the removal has ended.
    void singleRowsComeAndGo()
    {
        ObjectListModel model;
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy count(&model, &ObjectListModel::countChanged);
        // Only the model holds the first row.
        model.append(ObjectListModel::makeRow<RowViewModel>(QStringLiteral("a")));
        const QPointer<QObject> first = model.at(0);
        const auto second = ObjectListModel::makeRow<RowViewModel>(QStringLiteral("b"));
        model.append(second);
        QCOMPARE(inserted.count(), 2);
        // The second argument of rowsInserted is the first inserted row, so the second append
        // lands at row 1.
        QCOMPARE(inserted.last().at(1).toInt(), 1);

        bool aliveWhenRemoved = false;
        // Records whether the first row is still alive when rowsRemoved is emitted.
        connect(&model, &QAbstractItemModel::rowsRemoved, this, [&] { aliveWhenRemoved = !first.isNull(); });
        QVERIFY(model.remove(first.data()));
        QVERIFY(aliveWhenRemoved);
        flushDeletes();
        QVERIFY(first.isNull());
        // An out-of-range index is ignored: the count stays at 1.
        model.removeAt(5);
        QCOMPARE(model.count(), 1);
        QCOMPARE(model.at(0), second.data());
        QCOMPARE(reset.count(), 0);
        // Two appends and one removal give three count changes, with no reset along the way.
        QCOMPARE(count.count(), 3);
    }
};

CORVANE_DESKTOP_TEST_MAIN(ObjectListModelTest)
#include "ObjectListModelTest.moc"
