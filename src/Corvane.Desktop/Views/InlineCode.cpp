#include "InlineCode.h"

#include <Corvane.Desktop/Themes/Theme.h>
#include <Corvane.Desktop/ViewModels/AssistantBlocks.h>

#include <QQuickTextDocument>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace Corvane::Desktop::Views {

using Themes::Theme;
using ViewModels::AssistantBlocks;
using ViewModels::AssistantSpan;

InlineCode::InlineCode(QObject *textEdit)
    : QObject(textEdit)
{
    // A new theme reshades the code spans: the formats hold a colour, not a binding.
    connect(Theme::instance(), &Theme::darkChanged, this, [this] { show(parent(), m_text); });
}

InlineCode::~InlineCode() = default;

void InlineCode::setText(const QString &value)
{
    if (m_text == value)
        return;
    m_text = value;
    show(parent(), m_text);
    Q_EMIT textChanged();
}

void InlineCode::show(QObject *textEdit, const QString &text)
{
    auto *document = textEdit ? textEdit->property("textDocument").value<QQuickTextDocument *>() : nullptr;
    if (!document || !document->textDocument())
        return;
    const QList<AssistantSpan> spans = AssistantBlocks::spans(text);
    QString plain;
    for (const AssistantSpan &span : spans)
        plain += span.text;
    // Through the TextEdit's own property (PlainText format), so that its text
    // and its document agree; then the code spans are formatted in place.
    textEdit->setProperty("text", plain);
    QTextCharFormat code;
    code.setFontFamilies({Theme::valueFontFamily()});
    code.setBackground(Theme::instance()->chromeMediumLowColor());
    QTextCursor cursor(document->textDocument());
    int at = 0;
    for (const AssistantSpan &span : spans) {
        if (span.isCode && !span.text.isEmpty()) {
            cursor.setPosition(at);
            cursor.setPosition(at + int(span.text.size()), QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(code);
        }
        at += int(span.text.size());
    }
}

} // namespace Corvane::Desktop::Views
