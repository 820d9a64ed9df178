#include "InlineCode.h"

#include <Corvane.Desktop/Themes/Theme.h>
#include <Corvane.Desktop/ViewModels/AssistantBlocks.h>

#include <QQuickTextDocument>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace Corvane::Desktop::Views {

using Themes::Theme;
using ViewModels::AssistantBlocks;
using ViewModels::AssistantSpan;

InlineCode::InlineCode(QObject *textEdit)
    : QObject(textEdit)
{
    // A new theme reshades the code spans: the formats hold a colour, not a binding.
    connect(Theme::instance(), &Theme::darkChanged, this, &InlineCode::apply);
}

InlineCode::~InlineCode() = default;

void InlineCode::setText(const QString &value)
{
    if (m_text == value)
        return;
    m_text = value;
    apply();
    Q_EMIT textChanged();
}

void InlineCode::apply()
{
    // While QML still builds the TextEdit it keeps its text aside: try again
    // once it has finished.
    if (!show(parent(), m_text))
        QTimer::singleShot(0, this, [this] { show(parent(), m_text); });
}

bool InlineCode::show(QObject *textEdit, const QString &text)
{
    auto *document = textEdit ? textEdit->property("textDocument").value<QQuickTextDocument *>() : nullptr;
    if (!document || !document->textDocument())
        return true;
    const QList<AssistantSpan> spans = AssistantBlocks::spans(text);
    QString plain;
    for (const AssistantSpan &span : spans)
        plain += span.text;
    // Through the TextEdit's own property (PlainText format), so that its text
    // and its document agree; then the code spans are formatted in place.
    textEdit->setProperty("text", plain);
    // A document always ends in one paragraph separator of its own.
    if (document->textDocument()->characterCount() != plain.size() + 1)
        return false;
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
    return true;
}

} // namespace Corvane::Desktop::Views
