/*
 * Holds shared QObject rows and serves each one through a single "item" role to QML views. Whole
 * refills go through a model reset, while append and removeAt signal single-row changes so the
 * other delegates stay. Each path that changes the size emits countChanged, and rows are marked
 * C++-owned before QML can reach them.
 */
#include "ObjectListModel.h"

#include <QJSEngine>

namespace Corvane::Desktop::ViewModels {

ObjectListModel::ObjectListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

ObjectListModel::~ObjectListModel() = default;

QObject *ObjectListModel::at(int index) const
{
    // An index of -1, or one equal to count(), gives null rather than touching the list.
    return index >= 0 && index < m_rows.size() ? m_rows.at(index).data() : nullptr;
}

int ObjectListModel::indexOf(const QObject *row) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).data() == row)
            return static_cast<int>(i);
    return -1;
}

void ObjectListModel::reset(QList<Row> rows)
{
    for (const Row &row : rows)
        if (row)
            // Rows reach QML through the "item" role: QML must never think it owns them.
            QJSEngine::setObjectOwnership(row.data(), QJSEngine::CppOwnership);
    // The count is taken before the reset so countChanged fires only when the size differs.
    // Replacing three rows with three others resets the view but leaves count silent.
    const int before = count();
    beginResetModel();
    // The old rows stay alive in `old` until the reset has ended.
    QList<Row> old = std::exchange(m_rows, std::move(rows));
    endResetModel();
    if (count() != before)
        Q_EMIT countChanged();
}

void ObjectListModel::append(Row row)
{
    if (row)
        QJSEngine::setObjectOwnership(row.data(), QJSEngine::CppOwnership);
    // The new row's index is the old count: with 4 rows it goes in at row 4.
    const int at = count();
    beginInsertRows(QModelIndex(), at, at);
    m_rows.append(std::move(row));
    endInsertRows();
    Q_EMIT countChanged();
}

void ObjectListModel::removeAt(int index)
{
    if (index < 0 || index >= count())
        return;
    beginRemoveRows(QModelIndex(), index, index);
    // The row stays alive until the removal has ended.
    const Row old = m_rows.takeAt(index);
    endRemoveRows();
    Q_EMIT countChanged();
}

bool ObjectListModel::remove(const QObject *row)
{
    const int index = indexOf(row);
    if (index < 0)
        return false;
    removeAt(index);
    return true;
}

int ObjectListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : count();
}

QVariant ObjectListModel::data(const QModelIndex &index, int role) const
{
    // Only the item role answers. checkIndex turns away an index from another model or past the
    // end, which then gets an empty QVariant.
    if (role != ItemRole || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return QVariant::fromValue(m_rows.at(index.row()).data());
}

QHash<int, QByteArray> ObjectListModel::roleNames() const
{
    return {{ItemRole, QByteArrayLiteral("item")}};
}

} // namespace Corvane::Desktop::ViewModels
