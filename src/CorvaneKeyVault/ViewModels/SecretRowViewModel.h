#pragma once

#include "SecretValueView.h"

#include <Corvane.Desktop/ViewModels/AsyncRelayCommand.h>
#include <Corvane.Desktop/ViewModels/RelayCommand.h>
#include <Corvane.Desktop/ViewModels/ViewModelBase.h>
#include <Corvane.Vault/SecretSummary.h>

#include <QCoroTask>
#include <QSharedPointer>
#include <QString>
#include <QWeakPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace CorvaneKeyVault::ViewModels {

class VaultEditorViewModel;

// One secret of the open vault: its name, its age tag, and its value once the
// user asks for it. The value lives here only while it is shown or edited;
// `forget` drops it. Made by the editor's load as a shared row
// (ObjectListModel::makeRow); each command hands the row to the editor.
class SecretRowViewModel : public Corvane::Desktop::ViewModels::ViewModelBase,
                           public QEnableSharedFromThis<SecretRowViewModel>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Secret rows are made by the vault editor.")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString updated READ updated NOTIFY updatedChanged)
    Q_PROPERTY(QString tag READ tag CONSTANT)
    Q_PROPERTY(bool hasTag READ hasTag CONSTANT)
    Q_PROPERTY(QString tagTip READ tagTip CONSTANT)
    Q_PROPERTY(bool isWarning READ isWarning CONSTANT)
    // A SecretValueView, as its number.
    Q_PROPERTY(int view READ viewNumber NOTIFY viewChanged)
    Q_PROPERTY(bool isHidden READ isHidden NOTIFY viewChanged)
    Q_PROPERTY(bool isReading READ isReading NOTIFY viewChanged)
    Q_PROPERTY(bool isShown READ isShown NOTIFY viewChanged)
    Q_PROPERTY(bool isUnavailable READ isUnavailable NOTIFY viewChanged)
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY viewChanged)
    Q_PROPERTY(bool isReplacing READ isReplacing NOTIFY viewChanged)
    Q_PROPERTY(bool isEditorOpen READ isEditorOpen NOTIFY viewChanged)
    Q_PROPERTY(bool isEditorMasked READ isEditorMasked NOTIFY viewChanged)
    Q_PROPERTY(QString eyeText READ eyeText NOTIFY viewChanged)
    Q_PROPERTY(QString value READ value NOTIFY valueChanged)
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY valueChanged)
    Q_PROPERTY(QString unavailableText READ unavailableText NOTIFY unavailableTextChanged)
    Q_PROPERTY(bool hasUnavailableText READ hasUnavailableText NOTIFY unavailableTextChanged)
    Q_PROPERTY(QString editText READ editText WRITE setEditText NOTIFY editTextChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(bool editPending READ editPending WRITE setEditPending NOTIFY editPendingChanged)
    Q_PROPERTY(Corvane::Desktop::ViewModels::AsyncRelayCommand *toggleValueCommand READ toggleValueCommand CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::AsyncRelayCommand *copyValueCommand READ copyValueCommand CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::RelayCommand *copyNameCommand READ copyNameCommand CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::AsyncRelayCommand *editCommand READ editCommand CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::RelayCommand *replaceCommand READ replaceCommand CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::AsyncRelayCommand *saveCommand READ saveCommand CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::RelayCommand *showHistoryCommand READ showHistoryCommand CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::AsyncRelayCommand *copyToVaultsCommand READ copyToVaultsCommand CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::AsyncRelayCommand *deleteCommand READ deleteCommand CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::RelayCommand *cancelCommand READ cancelCommand CONSTANT)

public:
    SecretRowViewModel(const Corvane::Vault::SecretSummary &summary, QWeakPointer<VaultEditorViewModel> owner);
    // The value goes with the row, whoever held on to it last.
    ~SecretRowViewModel() override;

    const QString &name() const noexcept { return m_name; }
    // The name upper-cased once, for the editor's filter.
    const QString &upperName() const noexcept { return m_upperName; }
    // The content type as listed; none when the listing had none.
    const std::optional<QString> &contentType() const noexcept { return m_contentType; }
    Corvane::Vault::SecretAttention attention() const noexcept { return m_attention; }

    const QString &updated() const noexcept { return m_updated; }
    void setUpdated(QString value);
    QString tag() const { return textOf(m_tag); }
    bool hasTag() const noexcept { return m_tag.has_value(); }
    const std::optional<QString> &tagValue() const noexcept { return m_tag; }
    QString tagTip() const { return textOf(m_tagTip); }
    const std::optional<QString> &tagTipValue() const noexcept { return m_tagTip; }
    bool isWarning() const noexcept;

    SecretValueView view() const noexcept { return m_view; }
    int viewNumber() const noexcept { return int(m_view); }
    void setView(SecretValueView value);
    bool isHidden() const noexcept { return m_view == SecretValueView::Hidden; }
    bool isReading() const noexcept { return m_view == SecretValueView::Reading; }
    bool isShown() const noexcept { return m_view == SecretValueView::Shown; }
    bool isUnavailable() const noexcept { return m_view == SecretValueView::Unavailable; }
    bool isEditing() const noexcept { return m_view == SecretValueView::Editing; }
    bool isReplacing() const noexcept { return m_view == SecretValueView::Replacing; }
    bool isEditorOpen() const noexcept;
    // The open editor is the masked box: while replacing, and while a
    // replacement is being saved, so a new value typed unseen stays unseen.
    bool isEditorMasked() const noexcept { return m_editorMasked; }
    QString eyeText() const;

    QString value() const { return textOf(m_value); }
    bool hasValue() const noexcept { return m_value.has_value(); }
    const std::optional<QString> &valueValue() const noexcept { return m_value; }
    void setValue(std::optional<QString> value);
    QString unavailableText() const { return textOf(m_unavailableText); }
    bool hasUnavailableText() const noexcept { return m_unavailableText.has_value(); }
    const std::optional<QString> &unavailableTextValue() const noexcept { return m_unavailableText; }
    void setUnavailableText(std::optional<QString> value);
    const QString &editText() const noexcept { return m_editText; }
    void setEditText(QString value);
    QString error() const { return textOf(m_error); }
    bool hasError() const noexcept { return m_error.has_value(); }
    const std::optional<QString> &errorValue() const noexcept { return m_error; }
    void setError(std::optional<QString> value);
    bool editPending() const noexcept { return m_editPending; }
    void setEditPending(bool value);

    // Whether the editor's filter shows the row; kept by the editor.
    bool isOnShow() const noexcept { return m_onShow; }
    void setOnShow(bool value) noexcept { m_onShow = value; }

    // Made on first read and kept.
    Corvane::Desktop::ViewModels::AsyncRelayCommand *toggleValueCommand();
    Corvane::Desktop::ViewModels::AsyncRelayCommand *copyValueCommand();
    Corvane::Desktop::ViewModels::RelayCommand *copyNameCommand();
    Corvane::Desktop::ViewModels::AsyncRelayCommand *editCommand();
    Corvane::Desktop::ViewModels::RelayCommand *replaceCommand();
    Corvane::Desktop::ViewModels::AsyncRelayCommand *saveCommand();
    Corvane::Desktop::ViewModels::RelayCommand *showHistoryCommand();
    Corvane::Desktop::ViewModels::AsyncRelayCommand *copyToVaultsCommand();
    Corvane::Desktop::ViewModels::AsyncRelayCommand *deleteCommand();
    Corvane::Desktop::ViewModels::RelayCommand *cancelCommand();

    // Drops the value and the edited text: hidden, no row error, nothing pending.
    // True when the row held a value or an edited text.
    bool forget();
    // Closes the inline editor (or hides the value) and gives up a primary
    // selection the application owns, which may hold the text.
    void cancel();

Q_SIGNALS:
    void updatedChanged();
    void viewChanged();
    void valueChanged();
    void unavailableTextChanged();
    void editTextChanged();
    void errorChanged();
    void editPendingChanged();

private:
    using OwnerTask = QCoro::Task<void> (VaultEditorViewModel::*)(QSharedPointer<SecretRowViewModel>);
    using OwnerAction = void (VaultEditorViewModel::*)(QSharedPointer<SecretRowViewModel>);

    // Runs the editor's operation on this row, the row and the editor held for
    // the whole run; nothing when either is gone.
    QCoro::Task<void> onOwnerAsync(OwnerTask operation);
    void onOwner(OwnerAction operation);
    Corvane::Desktop::ViewModels::AsyncRelayCommand *asyncCommand(Corvane::Desktop::ViewModels::AsyncRelayCommand *&slot,
                                                                  OwnerTask operation, const char *what);
    Corvane::Desktop::ViewModels::RelayCommand *command(Corvane::Desktop::ViewModels::RelayCommand *&slot,
                                                        OwnerAction operation, const char *what);

    QString m_name;
    QString m_upperName;
    std::optional<QString> m_contentType;
    Corvane::Vault::SecretAttention m_attention;
    QWeakPointer<VaultEditorViewModel> m_owner;
    QString m_updated;
    std::optional<QString> m_tag;
    std::optional<QString> m_tagTip;
    SecretValueView m_view = SecretValueView::Hidden;
    bool m_editorMasked = false;
    std::optional<QString> m_value;
    std::optional<QString> m_unavailableText;
    QString m_editText;
    std::optional<QString> m_error;
    bool m_editPending = false;
    bool m_onShow = false;

    Corvane::Desktop::ViewModels::AsyncRelayCommand *m_toggleValueCommand = nullptr;
    Corvane::Desktop::ViewModels::AsyncRelayCommand *m_copyValueCommand = nullptr;
    Corvane::Desktop::ViewModels::RelayCommand *m_copyNameCommand = nullptr;
    Corvane::Desktop::ViewModels::AsyncRelayCommand *m_editCommand = nullptr;
    Corvane::Desktop::ViewModels::RelayCommand *m_replaceCommand = nullptr;
    Corvane::Desktop::ViewModels::AsyncRelayCommand *m_saveCommand = nullptr;
    Corvane::Desktop::ViewModels::RelayCommand *m_showHistoryCommand = nullptr;
    Corvane::Desktop::ViewModels::AsyncRelayCommand *m_copyToVaultsCommand = nullptr;
    Corvane::Desktop::ViewModels::AsyncRelayCommand *m_deleteCommand = nullptr;
    Corvane::Desktop::ViewModels::RelayCommand *m_cancelCommand = nullptr;
};

} // namespace CorvaneKeyVault::ViewModels
