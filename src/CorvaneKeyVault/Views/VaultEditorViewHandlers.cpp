#include "VaultEditorViewHandlers.h"

#include "../ViewModels/SecretRowViewModel.h"
#include "../ViewModels/VaultEditorViewModel.h"

#include <Corvane.Desktop/ViewModels/ObjectListModel.h>

#include <algorithm>

namespace CorvaneKeyVault::Views {

using Corvane::Desktop::ViewModels::ObjectListModel;
using ViewModels::SecretRowViewModel;
using ViewModels::VaultEditorViewModel;

namespace {

bool isTextBox(const QQuickItem *item)
{
    return (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
           && !item->property("readOnly").toBool();
}

// Where a double-click starts nothing: buttons of every kind, text boxes, and
// selectable texts (whose own double-click selects a word).
bool keepsItsDoubleClick(const QQuickItem *item)
{
    return item->inherits("QQuickAbstractButton") || item->inherits("QQuickTextInput")
           || item->inherits("QQuickTextEdit");
}

// The child drawn on top at the point (QQuickItem::childAt ignores z, and a
// control's background comes after its content).
QQuickItem *topChildAt(const QQuickItem *item, QPointF point)
{
    QList<QQuickItem *> children = item->childItems();
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        QQuickItem *child = *it;
        if (child->isVisible() && child->contains(item->mapToItem(child, point)))
            return child;
    }
    return nullptr;
}

} // namespace

VaultEditorViewHandlers::VaultEditorViewHandlers(QObject *parent)
    : QObject(parent)
{
}

VaultEditorViewHandlers::~VaultEditorViewHandlers() = default;

VaultEditorViewModel *VaultEditorViewHandlers::editor() const
{
    return m_editor.data();
}

void VaultEditorViewHandlers::setEditor(VaultEditorViewModel *editor)
{
    if (m_editor == editor)
        return;
    disconnect(m_opened);
    m_editor = editor;
    if (editor)
        m_opened = connect(editor, &VaultEditorViewModel::editorOpened, this, &VaultEditorViewHandlers::onEditorOpened);
    Q_EMIT editorChanged();
}

void VaultEditorViewHandlers::setRows(QQuickItem *rows)
{
    if (m_rows == rows)
        return;
    m_rows = rows;
    Q_EMIT rowsChanged();
}

void VaultEditorViewHandlers::onEditorOpened(SecretRowViewModel *row)
{
    // The row's state has only just changed: its editor boxes are shown, and the
    // list lays the row out again, once the bindings and the pending polish have
    // run, a turn of the event loop later.
    QPointer<SecretRowViewModel> opened(row);
    QMetaObject::invokeMethod(
        this,
        [this, opened] {
            if (opened)
                focusEditorOf(opened.data());
        },
        Qt::QueuedConnection);
}

void VaultEditorViewHandlers::focusEditorOf(SecretRowViewModel *row)
{
    if (!m_rows)
        return;
    auto *model = qobject_cast<ObjectListModel *>(m_rows->property("model").value<QObject *>());
    const int index = model ? model->indexOf(row) : -1;
    if (index < 0)
        return; // filtered away, or another vault's
    QQuickItem *container = nullptr;
    QMetaObject::invokeMethod(m_rows, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, container), Q_ARG(int, index));
    if (!container)
        return; // scrolled away: the list made no item for it
    QQuickItem *box = firstShownTextBox(container);
    if (!box)
        return;
    box->forceActiveFocus(Qt::OtherFocusReason);
    box->setProperty("cursorPosition", box->property("text").toString().size());
}

QQuickItem *VaultEditorViewHandlers::firstShownTextBox(QQuickItem *item)
{
    if (!item || !item->isVisible())
        return nullptr;
    if (isTextBox(item))
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *box = firstShownTextBox(child))
            return box;
    return nullptr;
}

void VaultEditorViewHandlers::onRowDoubleTapped(QQuickItem *row, QPointF position)
{
    if (!row)
        return;
    auto *secret = qobject_cast<SecretRowViewModel *>(row->property("item").value<QObject *>());
    if (!secret || secret->isEditorOpen() || secret->isReading())
        return;
    // The innermost item under the pointer, then every item from it up to the row.
    QQuickItem *at = row;
    QPointF point = position;
    while (QQuickItem *child = topChildAt(at, point)) {
        point = at->mapToItem(child, point);
        at = child;
    }
    for (; at && at != row; at = at->parentItem())
        if (keepsItsDoubleClick(at))
            return;
    secret->editCommand()->execute();
}

} // namespace CorvaneKeyVault::Views
