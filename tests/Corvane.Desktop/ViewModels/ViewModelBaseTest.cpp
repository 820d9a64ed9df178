/*
 * Tests ViewModelBase::assign through SampleViewModel, which holds the three kinds of field a view
 * model usually has: a QString with an after-change hook, an optional QString shown as error plus
 * hasError, and a selection held by QPointer. assign stores the new value, runs the hook, emits
 * the notify signal and returns true, in that order, or returns false and does nothing when the
 * value is equal. The tests check that order, what counts as equal for each type, and that none
 * stays distinct from an empty text.
 */
#include <Corvane.Desktop/ViewModels/ViewModelBase.h>
#include <support/TestMain.h>

#include <QPointer>
#include <QSignalSpy>

#include <optional>

using Corvane::Desktop::ViewModels::ViewModelBase;

namespace {

// A view model of the usual shape: a text with a hook, an optional text read
// as x + hasX, and a selected object.
class SampleViewModel : public ViewModelBase
{
    Q_OBJECT
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)

public:
    QString filter() const { return m_filter; }
    bool setFilter(QString value)
    {
        // On a change, the hook runs before filterChanged is emitted, so listeners see both the
        // new value and its effects.
        return assign(m_filter, std::move(value), &SampleViewModel::filterChanged, [this] {
            // The hook sees the new value, and its own effect is in place before
            // anyone hears of the change.
            events << QStringLiteral("hook:") + m_filter;
            // The match count is derived from the filter's length, for example "db" gives 2.
            m_matches = m_filter.size();
        });
    }
    int matches() const { return m_matches; }

    // Text shown to QML; hasError is what tells none apart from an empty text.
    QString error() const { return textOf(m_error); }
    bool hasError() const { return m_error.has_value(); }
    // The optional is compared as a whole: none differs from an empty QString, while QString() and
    // "" are equal.
    bool setError(std::optional<QString> value) { return assign(m_error, std::move(value), &SampleViewModel::errorChanged); }

    QObject *selected() const { return m_selected; }
    // The raw pointer is compared with the QPointer's address, so objects compare by identity.
    bool setSelected(QObject *value) { return assign(m_selected, value, &SampleViewModel::selectedChanged); }

    // A public log of hook and listener calls, in the order they happened.
    QStringList events;

Q_SIGNALS:
    void filterChanged();
    void errorChanged();
    void selectedChanged();

private:
    QString m_filter;
    int m_matches = 0;
    std::optional<QString> m_error;
    QPointer<QObject> m_selected;
};

} // namespace

class ViewModelBaseTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theHookRunsBeforeListenersHear()
    {
        SampleViewModel vm;
        connect(&vm, &SampleViewModel::filterChanged, &vm, [&vm] {
            vm.events << QStringLiteral("notified:%1:%2").arg(vm.filter()).arg(vm.matches());
        });
        QVERIFY(vm.setFilter(QStringLiteral("db")));
        // The hook's entry comes first, and the listener already sees matches at 2.
        QCOMPARE(vm.events, (QStringList{QStringLiteral("hook:db"), QStringLiteral("notified:db:2")}));
    }

    void anEqualValueChangesNothing_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("changes");
        QTest::newRow("same text") << QStringLiteral("db") << QStringLiteral("db") << false;
        QTest::newRow("other case is another text") << QStringLiteral("db") << QStringLiteral("DB") << true;
        QTest::newRow("trailing blank counts") << QStringLiteral("db") << QStringLiteral("db ") << true;
        // QString treats null and empty as equal, so this is not a change.
        QTest::newRow("null and empty are one text") << QStringLiteral("") << QString() << false;
    }

    void anEqualValueChangesNothing()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, changes);
        SampleViewModel vm;
        vm.setFilter(first);
        vm.events.clear();
        QSignalSpy spy(&vm, &SampleViewModel::filterChanged);
        QCOMPARE(vm.setFilter(second), changes);
        QCOMPARE(spy.count(), changes ? 1 : 0);
        // The hook runs only when the value actually changes.
        QCOMPARE(vm.events.size(), changes ? 1 : 0);
        QCOMPARE(vm.filter(), second);
    }

    void anOptionalTextKeepsNoneApartFromEmpty()
    {
        SampleViewModel vm;
        QSignalSpy spy(&vm, &SampleViewModel::errorChanged);
        QVERIFY(!vm.hasError());
        // Setting none over none is no change.
        QVERIFY(!vm.setError(std::nullopt));
        QVERIFY(vm.setError(QString()));
        QVERIFY(vm.hasError());
        QCOMPARE(vm.error(), QString());
        // "" equals the empty QString already stored.
        QVERIFY(!vm.setError(QStringLiteral("")));
        QVERIFY(vm.setError(std::nullopt));
        QVERIFY(!vm.hasError());
        // Two changes: from none to empty, and from empty back to none.
        QCOMPARE(spy.count(), 2);
        // QML sees both properties move with the one signal.
        QCOMPARE(vm.property("hasError").toBool(), false);
    }

    void objectsCompareByIdentity()
    {
        SampleViewModel vm;
        // Both objects have the same name, so only identity can tell them apart.
        QObject a, b;
        a.setObjectName(QStringLiteral("same"));
        b.setObjectName(QStringLiteral("same"));
        QSignalSpy spy(&vm, &SampleViewModel::selectedChanged);
        QVERIFY(vm.setSelected(&a));
        QVERIFY(!vm.setSelected(&a));
        QVERIFY(vm.setSelected(&b));
        // Both switches of object count as changes, even though the two objects look alike.
        QCOMPARE(spy.count(), 2);
    }
};

CORVANE_TEST_MAIN(ViewModelBaseTest)
#include "ViewModelBaseTest.moc"
