/*
 * Checks RegionNames::label against a table of rows, each pairing an input id with the label
 * expected back. The rows cover known ids in several spellings and cases, and inputs that must
 * come back unchanged.
 */
#include <Corvane.Desktop/Regions/RegionNames.h>

#include <support/TestMain.h>

using Corvane::Desktop::Regions::RegionNames;

class RegionNamesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Matching ignores case and ordinary spaces, so "  north  europe " gives "North Europe". Tabs,
    // non-breaking spaces, empty or all-space input, and ids one character off a known one are all
    // returned exactly as passed.
    void labels_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("label");

        QTest::newRow("first of the table") << "australiacentral" << "Australia Central";
        QTest::newRow("a number at the end") << "australiacentral2" << "Australia Central 2";
        QTest::newRow("last of the table") << "westus3" << "West US 3";
        QTest::newRow("letters kept upper") << "uaenorth" << "UAE North";
        QTest::newRow("UK") << "ukwest" << "UK West";
        QTest::newRow("the non-region") << "global" << "Global";
        QTest::newRow("upper case") << "WESTUS2" << "West US 2";
        QTest::newRow("a display name") << "West US 2" << "West US 2";
        QTest::newRow("spaces anywhere") << "  north  europe " << "North Europe";
        QTest::newRow("several words") << "New Zealand North" << "New Zealand North";
        QTest::newRow("an unknown id comes back as given") << "Mars  Base 1" << "Mars  Base 1";
        QTest::newRow("only spaces are removed, not tabs") << "west\tus" << "west\tus";
        QTest::newRow("a non-breaking space is not a space") << QStringLiteral("west\u00A0us") << QStringLiteral("west\u00A0us");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("only spaces") << "   " << "   ";
        QTest::newRow("a near miss") << "westus4" << "westus4";
    }

    void labels()
    {
        QFETCH(QString, id);
        QFETCH(QString, label);
        QCOMPARE(RegionNames::label(id), label);
    }
};

CORVANE_TEST_MAIN(RegionNamesTest)
#include "RegionNamesTest.moc"
