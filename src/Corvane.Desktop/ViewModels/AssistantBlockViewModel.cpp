#include "AssistantBlockViewModel.h"

namespace Corvane::Desktop::ViewModels {

AssistantBlockViewModel::AssistantBlockViewModel(const AssistantBlock &block, QObject *parent)
    : ViewModelBase(parent)
    , m_isCode(block.isCode)
    , m_language(block.language)
    , m_text(block.text)
{
}

QVariantList AssistantBlockViewModel::spans() const
{
    QVariantList spans;
    for (const AssistantSpan &span : AssistantBlocks::spans(m_text))
        spans.append(QVariant::fromValue(span));
    return spans;
}

void AssistantBlockViewModel::update(const AssistantBlock &block)
{
    // Announced on every update, even unchanged: cheap, and a view that switches
    // its look on it can never miss a change.
    m_isCode = block.isCode;
    Q_EMIT isCodeChanged();
    assign(m_language, block.language, &AssistantBlockViewModel::languageChanged);
    assign(m_text, block.text, &AssistantBlockViewModel::textChanged);
}

} // namespace Corvane::Desktop::ViewModels
