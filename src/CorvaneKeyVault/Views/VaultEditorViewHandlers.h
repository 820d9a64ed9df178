#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace CorvaneKeyVault::ViewModels {
class SecretRowViewModel;
class VaultEditorViewModel;
} // namespace CorvaneKeyVault::ViewModels

namespace CorvaneKeyVault::Views {

// What the vault editor's page does beyond its bindings:
//     VaultEditorViewHandlers { id: handlers; editor: root.vm; rows: area.view }
// It moves the keyboard focus into a row's inline editor when the editor reports
// one opened, and turns a double-click on a row into the row's edit command
// (rows call onRowDoubleTapped). It listens to one editor only, the one it is
// given last.
class VaultEditorViewHandlers : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CorvaneKeyVault::ViewModels::VaultEditorViewModel *editor READ editor WRITE setEditor NOTIFY
                   editorChanged)
    // The ListView of the secret rows, its model the editor's secrets.
    Q_PROPERTY(QQuickItem *rows READ rows WRITE setRows NOTIFY rowsChanged)

public:
    explicit VaultEditorViewHandlers(QObject *parent = nullptr);
    ~VaultEditorViewHandlers() override;

    ViewModels::VaultEditorViewModel *editor() const;
    void setEditor(ViewModels::VaultEditorViewModel *editor);
    QQuickItem *rows() const { return m_rows; }
    void setRows(QQuickItem *rows);

    // A double-click at `position` (in the row's own coordinates) on the row
    // item, whose `item` property holds its SecretRowViewModel: runs the row's
    // edit command unless the row is being read or has its editor open, or the
    // click landed on a button, a text box or a selectable text.
    Q_INVOKABLE void onRowDoubleTapped(QQuickItem *row, QPointF position);

Q_SIGNALS:
    void editorChanged();
    void rowsChanged();

private:
    void onEditorOpened(ViewModels::SecretRowViewModel *row);
    void focusEditorOf(ViewModels::SecretRowViewModel *row);
    // The first text box (editable text input or text edit) shown under the
    // item, in the order of the item tree; null when there is none.
    static QQuickItem *firstShownTextBox(QQuickItem *item);

    QPointer<ViewModels::VaultEditorViewModel> m_editor;
    QMetaObject::Connection m_opened;
    QPointer<QQuickItem> m_rows;
};

} // namespace CorvaneKeyVault::Views
