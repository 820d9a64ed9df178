#pragma once

// The vault editor's page as the "Vaults" tab holds it, in a window of a tab's
// size over the loopback test cloud, and what its tests use to drive it as a
// user does. VaultEditorViewTest drives it; VaultEditorViewStatesTest looks at
// what it shows in each state and how it fits.

#include <CorvaneKeyVault/ViewModels/CopyToVaultsViewModel.h>
#include <CorvaneKeyVault/ViewModels/HistoryViewModel.h>
#include <CorvaneKeyVault/ViewModels/SecretRowViewModel.h>
#include <CorvaneKeyVault/ViewModels/VaultEditorViewModel.h>
#include <fakes/FakeKeyVault.h>
#include <support/Accessibility.h>
#include <support/KeyVaultDesktop.h>
#include <support/KeyVaultTestHub.h>
#include <support/PartsOutside.h>
#include <support/Screenshots.h>
#include <support/Wait.h>

#include <QAccessible>
#include <QFontMetricsF>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtQuickTest/quicktest.h>

using namespace CorvaneTest;
using namespace Qt::StringLiterals;
using CorvaneKeyVault::ViewModels::SecretRowViewModel;
using CorvaneKeyVault::ViewModels::SecretValueView;
using CorvaneKeyVault::ViewModels::VaultEditorViewModel;
using Corvane::Desktop::Themes::Theme;
using Corvane::Fakes::FakeKeyVault;

namespace {

// The page as the "Vaults" tab holds it, in a window of a tab's size.
const QByteArray WindowQml = "import QtQuick\n"
                             "import QtQuick.Controls.Universal\n"
                             "import Corvane.Desktop\n"
                             "import CorvaneKeyVault\n"
                             "Window {\n"
                             "    width: 1100; height: 640\n"
                             "    color: Theme.backgroundColor\n"
                             "    Universal.theme: Theme.universalTheme\n"
                             "    VaultEditorView { objectName: \"editorView\"; anchors.fill: parent; anchors.margins: 16 }\n"
                             "}\n";

using Editor = QSharedPointer<VaultEditorViewModel>;
using Row = QSharedPointer<SecretRowViewModel>;

// The item of that name under the item (a row's parts are its QObject children).
inline QQuickItem *part(const QObject *under, const char *name)
{
    return under ? under->findChild<QQuickItem *>(QLatin1String(name)) : nullptr;
}

// The part once it is made: a row makes its inline editor the first time the
// editor opens, and a value is read before an edit opens.
inline QQuickItem *madePart(const QObject *under, const char *name)
{
    QQuickItem *item = nullptr;
    (void)QTest::qWaitFor([&] { return (item = part(under, name)) != nullptr; }, 5000);
    return item;
}

inline bool focusIsOn(const QObject *under, const char *name)
{
    const QQuickItem *item = part(under, name);
    return item && item->hasActiveFocus();
}

inline Row rowOf(const Editor &editor, const QString &name)
{
    for (const auto &row : editor->allRows())
        if (row->name() == name)
            return row;
    return {};
}

// The texts of a menu's entries, "-" for a separator line.
inline QStringList menuTexts(QObject *menu)
{
    QStringList texts;
    const int count = menu->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem *entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, i));
        texts << (entry && entry->inherits("QQuickMenuSeparator") ? u"-"_s : entry->property("text").toString());
    }
    return texts;
}

inline QQuickItem *menuEntry(QObject *menu, const QString &text)
{
    const int count = menu->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem *entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, i));
        if (entry && entry->property("text").toString() == text)
            return entry;
    }
    return nullptr;
}

inline QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

inline int sceneLeft(const QQuickItem *item)
{
    return qRound(item->mapToScene({0, 0}).x());
}

} // namespace

class VaultEditorPage
{
protected:
    void setUpEngine() { m_engine = makeEngine(); }

    void setUpPage()
    {
        m_hub = std::make_unique<KeyVaultTestHub>();
        m_window.reset(createFromQml<QQuickWindow>(*m_engine, WindowQml));
        QVERIFY(m_window);
    }

    void tearDownPage()
    {
        m_window.reset();
        m_editors.clear();
        m_hub.reset();
        Theme::instance()->setRequestedVariant(Theme::Variant::Default);
    }

    void tearDownEngine() { m_engine.reset(); }

    // An editor of the vault, not loaded yet; kept until the test ends.
    Editor create(const FakeKeyVault &vault)
    {
        auto editor = VaultEditorViewModel::create(m_hub->info(vault), m_hub->services,
                                                   [infos = m_hub->infos()] { return infos; });
        QQmlEngine::setObjectOwnership(editor.data(), QQmlEngine::CppOwnership);
        m_editors.append(editor);
        return editor;
    }

    Editor open(const FakeKeyVault &vault)
    {
        Editor editor = create(vault);
        wait(editor->loadAsync());
        return editor;
    }

    // The vault's editor, loaded, on the page in the window.
    Editor openOnPage(const FakeKeyVault &vault)
    {
        Editor editor = open(vault);
        show(editor);
        return editor;
    }

    struct OneSecret
    {
        FakeKeyVault *vault = nullptr;
        Editor editor;
        Row db;
        QQuickItem *row = nullptr;
    };

    // The page over the vault kv-dev, which holds the one secret "db".
    OneSecret showOneSecret(const QString &value, FakeKeyVault::Attributes attributes = {})
    {
        OneSecret page;
        page.vault = &m_hub->addVault(u"kv-dev"_s);
        page.vault->setSecret(u"db"_s, value, attributes);
        page.editor = openOnPage(*page.vault);
        page.db = rowOf(page.editor, u"db"_s);
        page.row = rowItem(page.editor, u"db"_s);
        return page;
    }

    QQuickItem *view() const { return part(m_window.get(), "editorView"); }

    QQuickItem *list() const
    {
        return part(m_window.get(), "Rows")->property("view").value<QQuickItem *>();
    }

    void show(const Editor &editor)
    {
        view()->setProperty("vm", QVariant::fromValue(editor.data()));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    // The row's item in the list; null while the list has made none for it.
    QQuickItem *rowItem(const Editor &editor, const QString &name) const
    {
        const int index = editor->secrets()->indexOf(rowOf(editor, name).data());
        QQuickItem *item = nullptr;
        if (index >= 0)
            QMetaObject::invokeMethod(list(), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
        return item;
    }

    void clickPart(QQuickItem *row, const char *name)
    {
        QVERIFY(row);
        QQuickItem *item = madePart(row, name);
        QVERIFY2(item && item->isVisible(), name);
        QTRY_VERIFY2(item->isEnabled(), name);
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centreOf(item));
    }

    // Opens the row's menu (a right-click on its date, or the "..." button) and
    // clicks the entry.
    void runMenuEntry(QQuickItem *row, const char *menuName, const QString &text)
    {
        QVERIFY(row);
        if (qstrcmp(menuName, "contextMenu") == 0)
            QTest::mouseClick(m_window.get(), Qt::RightButton, {}, centreOf(part(row, "updatedText")));
        else
            clickPart(row, "moreButton");
        // Each menu is made the first time it opens.
        QObject *menu = nullptr;
        QTRY_VERIFY((menu = row->findChild<QObject *>(QLatin1String(menuName))) && menu->property("opened").toBool());
        QQuickItem *entry = menuEntry(menu, text);
        QVERIFY2(entry, qPrintable(text));
        QTRY_VERIFY2(entry->isEnabled(), qPrintable(text));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centreOf(entry));
        QTRY_VERIFY(!menu->property("visible").toBool());
    }

    void closeMenus(QQuickItem *row)
    {
        for (const char *name : {"contextMenu", "moreMenu"})
            if (QObject *menu = row->findChild<QObject *>(QLatin1String(name)))
                QMetaObject::invokeMethod(menu, "close");
    }

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<KeyVaultTestHub> m_hub;
    std::unique_ptr<QQuickWindow> m_window;
    QList<Editor> m_editors;
};
