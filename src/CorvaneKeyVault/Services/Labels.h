#pragma once

#include <Corvane.Vault/ValueCell.h>

#include <QDateTime>
#include <QString>

#include <optional>

namespace CorvaneKeyVault::Services {

// How values, dates and audit operations read on screen. Pure functions.
class Labels
{
public:
    Labels() = delete;

    // A compared value: the first 26 distinct values are "A" to "Z", the ones
    // after that "#27", "#28", ..., so letters and numbers together count the
    // distinct values from 1. A value that is not there reads as a marker: "-"
    // missing, "off" disabled, "?" not readable with the user's access.
    static QString cell(const Corvane::Vault::ValueCell &cell);

    // True for exactly the three markers (case matters: "Off" is no marker).
    static bool isMarker(const QString &text);

    // Local time, "yyyy-MM-dd HH:mm"; "" for no value.
    static QString when(const std::optional<QDateTime> &value);
    // The local date, "yyyy-MM-dd"; "" for no value.
    static QString date(const std::optional<QDateTime> &value);

    // The short label of an audit operation ("SecretSet" in any case: "value
    // set"); a name without one comes back as given.
    static QString operation(const QString &name);
};

} // namespace CorvaneKeyVault::Services
