#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QtQml/qqmlregistration.h>

namespace Corvane::Desktop::ViewModels {

// The one list model QML views show: rows are QObjects (row view models), read
// by a delegate as `required property RowViewModel item`.
//
// A refill is a model reset: lists here are mostly replaced whole by each load.
// A list that grows and shrinks while shown (a conversation) adds and removes
// single rows instead, so that the other rows keep their delegates. Rows are shared: the model holds one reference, and a
// selection or a running task may hold others. A row the model lets go of is
// deleted only after the reset has finished (so no delegate reads a dead row
// during it) and only once nothing else holds it.
class ObjectListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Lists are made by their view model.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { ItemRole = Qt::UserRole + 1 };

    using Row = QSharedPointer<QObject>;

    explicit ObjectListModel(QObject *parent = nullptr);
    ~ObjectListModel() override;

    // Makes a row for the model: shared, deleted through deleteLater (a row may be
    // the sender of the signal whose handler drops the last reference to it).
    template<typename T, typename... Args>
    static QSharedPointer<T> makeRow(Args &&...args)
    {
        return QSharedPointer<T>(new T(std::forward<Args>(args)...), &QObject::deleteLater);
    }

    int count() const { return static_cast<int>(m_rows.size()); }
    const QList<Row> &rows() const { return m_rows; }
    // Row `index`, or null; a view reads its rows' texts to fit its columns to them.
    Q_INVOKABLE QObject *at(int index) const;
    int indexOf(const QObject *row) const;

    // Row `index` as T, or null when out of range or of another type.
    template<typename T>
    QSharedPointer<T> rowAt(int index) const
    {
        return index >= 0 && index < m_rows.size() ? qSharedPointerObjectCast<T>(m_rows.at(index))
                                                   : QSharedPointer<T>();
    }
    // Every row as T (rows of another type are left out).
    template<typename T>
    QList<QSharedPointer<T>> rowsAs() const
    {
        QList<QSharedPointer<T>> out;
        out.reserve(m_rows.size());
        for (const Row &row : m_rows)
            if (auto typed = qSharedPointerObjectCast<T>(row))
                out.append(typed);
        return out;
    }

    void reset(QList<Row> rows);
    template<typename T>
    void reset(const QList<QSharedPointer<T>> &rows)
    {
        reset(QList<Row>(rows.cbegin(), rows.cend()));
    }
    void clear() { reset(QList<Row>()); }
    // Adds one row at the end.
    void append(Row row);
    template<typename T>
    void append(const QSharedPointer<T> &row)
    {
        append(qSharedPointerCast<QObject>(row));
    }
    // Removes the row at the index; nothing when out of range.
    void removeAt(int index);
    // Removes the row; false when it is not in the list.
    bool remove(const QObject *row);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<Row> m_rows;
};

} // namespace Corvane::Desktop::ViewModels
