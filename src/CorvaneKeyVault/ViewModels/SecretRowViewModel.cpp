/*
 * Builds one secret row from a listing summary and forwards each row command to the owning vault
 * editor, which reads, saves and deletes and moves the row through its SecretValueView states. The
 * row holds the editor only through a weak pointer, so a command run after the editor is gone does
 * nothing. Commands are built on first request, parented to the row, and each wraps a pointer to
 * an editor member function. forget and cancel are the row's own way back to Hidden, dropping any
 * held value or edited text.
 */
#include "SecretRowViewModel.h"

#include "../Services/Labels.h"
#include "../Services/PrimarySelection.h"
#include "VaultEditorViewModel.h"

#include <Corvane.Core/OrdinalIgnoreCase.h>

namespace CorvaneKeyVault::ViewModels {

using Corvane::Desktop::ViewModels::AsyncRelayCommand;
using Corvane::Desktop::ViewModels::RelayCommand;
using Corvane::Vault::SecretAttention;
using Services::Labels;

// The tag and its tip are fixed here from the summary's attention; of the listing fields only the
// updated label can change later.
SecretRowViewModel::SecretRowViewModel(const Corvane::Vault::SecretSummary &summary,
                                       QWeakPointer<VaultEditorViewModel> owner)
    : m_name(summary.name)
    , m_upperName(Corvane::Core::OrdinalIgnoreCase::upper(summary.name))
    , m_contentType(summary.contentType)
    , m_attention(summary.attention)
    , m_owner(std::move(owner))
    , m_updated(Labels::date(summary.updatedOn))
{
    // The expiry date is formatted once for both texts, e.g. an ExpiresSoon secret gets the tag
    // "expires <date>" and the tip "Expires on <date>".
    const QString expires = Labels::date(summary.expiresOn);
    switch (m_attention) {
    // With no attention both tag fields stay empty, so hasTag is false.
    case SecretAttention::None:
        break;
    case SecretAttention::Stale:
        m_tag = QStringLiteral("stale");
        m_tagTip = QStringLiteral("Unchanged for over a year");
        break;
    case SecretAttention::ExpiresSoon:
        m_tag = QStringLiteral("expires ") + expires;
        m_tagTip = QStringLiteral("Expires on ") + expires;
        break;
    case SecretAttention::Expired:
        m_tag = QStringLiteral("expired ") + expires;
        m_tagTip = QStringLiteral("Expired on ") + expires;
        break;
    }
}

SecretRowViewModel::~SecretRowViewModel()
{
    // Nobody listens any more; only the memory's content matters here.
    m_value.reset();
    m_editText.clear();
}

void SecretRowViewModel::setUpdated(QString value)
{
    assign(m_updated, std::move(value), &SecretRowViewModel::updatedChanged);
}

bool SecretRowViewModel::isWarning() const noexcept
{
    return m_attention == SecretAttention::ExpiresSoon || m_attention == SecretAttention::Expired;
}

// masked must be worked out before assign stores the new view, because it reads the old one:
// Replacing masks, and Saving stays masked only when entered from Replacing, so saving after
// Editing leaves the text visible.
void SecretRowViewModel::setView(SecretValueView value)
{
    const bool masked = value == SecretValueView::Replacing
                        || (value == SecretValueView::Saving && m_view == SecretValueView::Replacing);
    assign(m_view, value, &SecretRowViewModel::viewChanged, [&] { m_editorMasked = masked; });
}

// Saving counts as open, so the inline editor stays on screen while a write is in flight.
bool SecretRowViewModel::isEditorOpen() const noexcept
{
    return m_view == SecretValueView::Editing || m_view == SecretValueView::Replacing
           || m_view == SecretValueView::Saving;
}

// Only Shown offers Hide; every other view, including Reading and the editor states, offers Show.
QString SecretRowViewModel::eyeText() const
{
    return m_view == SecretValueView::Shown ? QStringLiteral("Hide") : QStringLiteral("Show");
}

void SecretRowViewModel::setValue(std::optional<QString> value)
{
    assign(m_value, std::move(value), &SecretRowViewModel::valueChanged);
}

void SecretRowViewModel::setUnavailableText(std::optional<QString> value)
{
    assign(m_unavailableText, std::move(value), &SecretRowViewModel::unavailableTextChanged);
}

void SecretRowViewModel::setEditText(QString value)
{
    assign(m_editText, std::move(value), &SecretRowViewModel::editTextChanged);
}

void SecretRowViewModel::setError(std::optional<QString> value)
{
    assign(m_error, std::move(value), &SecretRowViewModel::errorChanged);
}

void SecretRowViewModel::setEditPending(bool value)
{
    assign(m_editPending, value, &SecretRowViewModel::editPendingChanged);
}

// held is taken before the setters empty both fields, since afterwards it could not be told. The
// unavailable text is left as it is.
bool SecretRowViewModel::forget()
{
    const bool held = m_value.has_value() || !m_editText.isEmpty();
    setValue(std::nullopt);
    setEditText(QString());
    setEditPending(false);
    setError(std::nullopt);
    setView(SecretValueView::Hidden);
    return held;
}

// The owned primary selection is cleared only when forget reports that the row held a value or
// edited text.
void SecretRowViewModel::cancel()
{
    if (forget())
        Services::PrimarySelection::clearOwned();
}

// Both pointers are made strong before the await, so neither the editor nor the row can be
// destroyed while the operation runs; sharedFromThis gives null when no QSharedPointer owns the
// row, and then nothing runs.
QCoro::Task<void> SecretRowViewModel::onOwnerAsync(OwnerTask operation)
{
    const QSharedPointer<VaultEditorViewModel> owner = m_owner.toStrongRef();
    QSharedPointer<SecretRowViewModel> self = sharedFromThis();
    if (!owner || !self)
        co_return;
    // Calls the editor's member function through the pointer, handing it the row's own shared
    // pointer.
    co_await (owner.data()->*operation)(std::move(self));
}

void SecretRowViewModel::onOwner(OwnerAction operation)
{
    const QSharedPointer<VaultEditorViewModel> owner = m_owner.toStrongRef();
    QSharedPointer<SecretRowViewModel> self = sharedFromThis();
    if (owner && self)
        (owner.data()->*operation)(std::move(self));
}

// slot refers to the row's own field, so the command is built once and the same object is returned
// on every later read. The lambda's captured this stays valid because the row is the command's
// parent and the command goes with it.
AsyncRelayCommand *SecretRowViewModel::asyncCommand(AsyncRelayCommand *&slot, OwnerTask operation, const char *what)
{
    if (!slot)
        slot = new AsyncRelayCommand([this, operation] { return onOwnerAsync(operation); }, {},
                                     QString::fromLatin1(what), this);
    return slot;
}

// Same lazy build as asyncCommand, for operations the editor runs at once without awaiting.
RelayCommand *SecretRowViewModel::command(RelayCommand *&slot, OwnerAction operation, const char *what)
{
    if (!slot)
        slot = new RelayCommand([this, operation] { onOwner(operation); }, {}, QString::fromLatin1(what), this);
    return slot;
}

AsyncRelayCommand *SecretRowViewModel::toggleValueCommand()
{
    return asyncCommand(m_toggleValueCommand, &VaultEditorViewModel::toggleValueAsync, "Showing a secret's value");
}

AsyncRelayCommand *SecretRowViewModel::copyValueCommand()
{
    return asyncCommand(m_copyValueCommand, &VaultEditorViewModel::copyValueAsync, "Copying a secret's value");
}

RelayCommand *SecretRowViewModel::copyNameCommand()
{
    return command(m_copyNameCommand, &VaultEditorViewModel::copyName, "Copying a secret's name");
}

AsyncRelayCommand *SecretRowViewModel::editCommand()
{
    return asyncCommand(m_editCommand, &VaultEditorViewModel::editAsync, "Editing a secret");
}

RelayCommand *SecretRowViewModel::replaceCommand()
{
    return command(m_replaceCommand, &VaultEditorViewModel::replace, "Replacing a secret's value");
}

AsyncRelayCommand *SecretRowViewModel::saveCommand()
{
    return asyncCommand(m_saveCommand, &VaultEditorViewModel::saveAsync, "Saving a secret");
}

RelayCommand *SecretRowViewModel::showHistoryCommand()
{
    return command(m_showHistoryCommand, &VaultEditorViewModel::showHistory, "Opening a secret's history");
}

AsyncRelayCommand *SecretRowViewModel::copyToVaultsCommand()
{
    return asyncCommand(m_copyToVaultsCommand, &VaultEditorViewModel::copyToVaultsAsync,
                        "Copying a secret to other vaults");
}

AsyncRelayCommand *SecretRowViewModel::deleteCommand()
{
    return asyncCommand(m_deleteCommand, &VaultEditorViewModel::deleteAsync, "Deleting a secret");
}

// Cancel is the row's own action, so this command calls it directly rather than going through the
// editor.
RelayCommand *SecretRowViewModel::cancelCommand()
{
    if (!m_cancelCommand)
        m_cancelCommand = new RelayCommand([this] { cancel(); }, {}, QStringLiteral("Closing a secret's editor"), this);
    return m_cancelCommand;
}

} // namespace CorvaneKeyVault::ViewModels
