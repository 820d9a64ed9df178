#pragma once

#include "CompareCellViewModel.h"

#include <Corvane.Desktop/ViewModels/ViewModelBase.h>

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace CorvaneKeyVault::ViewModels {

class CompareViewModel;

// One secret name across the compared vaults, with one cell per vault in
// column order. Its tick chooses it for a copy; the owner re-picks the source
// column on every tick change.
class CompareRowViewModel : public Corvane::Desktop::ViewModels::ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Compare rows are made by their comparison.")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QVariantList cells READ cellValues CONSTANT)
    Q_PROPERTY(bool hasDrift READ hasDrift CONSTANT)
    Q_PROPERTY(bool expectedToDiffer READ expectedToDiffer CONSTANT)
    Q_PROPERTY(bool isTicked READ isTicked WRITE setIsTicked NOTIFY isTickedChanged)

public:
    CompareRowViewModel(QString name, const QStringList &cellTexts, bool hasDrift, bool expectedToDiffer,
                        CompareViewModel *owner, QObject *parent = nullptr);
    ~CompareRowViewModel() override;

    const QString &name() const noexcept { return m_name; }
    const QList<CompareCellViewModel> &cells() const noexcept { return m_cells; }
    QVariantList cellValues() const;
    bool hasDrift() const noexcept { return m_hasDrift; }
    bool expectedToDiffer() const noexcept { return m_expectedToDiffer; }
    bool isTicked() const noexcept { return m_isTicked; }
    // The owner learns of the change before anyone else does.
    void setIsTicked(bool value);

Q_SIGNALS:
    void isTickedChanged();

private:
    QString m_name;
    QList<CompareCellViewModel> m_cells;
    bool m_hasDrift;
    bool m_expectedToDiffer;
    bool m_isTicked = false;
    QPointer<CompareViewModel> m_owner;
};

} // namespace CorvaneKeyVault::ViewModels
