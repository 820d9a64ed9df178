#pragma once

#include "AssistantBlocks.h"
#include "ViewModelBase.h"

#include <QVariantList>

namespace Corvane::Desktop::ViewModels {

// One prose or code block of a bubble. Updated in place while an answer grows,
// so that a view keeps its delegate for it.
class AssistantBlockViewModel : public ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Blocks are made by their bubble.")
    Q_PROPERTY(bool isCode READ isCode NOTIFY isCodeChanged)
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    // The text's inline code spans (AssistantSpan values), for prose shown with them.
    Q_PROPERTY(QVariantList spans READ spans NOTIFY textChanged)

public:
    explicit AssistantBlockViewModel(const AssistantBlock &block, QObject *parent = nullptr);

    bool isCode() const noexcept { return m_isCode; }
    const QString &language() const noexcept { return m_language; }
    const QString &text() const noexcept { return m_text; }
    QVariantList spans() const;

    void update(const AssistantBlock &block);

Q_SIGNALS:
    void isCodeChanged();
    void languageChanged();
    void textChanged();

private:
    bool m_isCode = false;
    QString m_language;
    QString m_text;
};

} // namespace Corvane::Desktop::ViewModels
