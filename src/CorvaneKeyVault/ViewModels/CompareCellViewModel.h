#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace CorvaneKeyVault::ViewModels {

// One compared vault's cell of a compare row: "yes" or "-" by name, a value
// letter or a marker by value. A plain value; the view draws markers muted.
class CompareCellViewModel
{
    Q_GADGET
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(bool isMarker READ isMarker CONSTANT)

public:
    CompareCellViewModel() = default;
    explicit CompareCellViewModel(QString text);

    const QString &text() const noexcept { return m_text; }
    // "-", "off" or "?": the vault does not hold a value the user can read.
    bool isMarker() const;

    bool operator==(const CompareCellViewModel &) const = default;

private:
    QString m_text;
};

} // namespace CorvaneKeyVault::ViewModels
