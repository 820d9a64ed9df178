#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Corvane::Desktop::Views {

// Shows a prose text in a read-only TextEdit with its back-tick code spans in
// the monospace family on a shaded background:
//     TextEdit { textFormat: TextEdit.PlainText; InlineCode.text: block.text }
// The text is always set as plain text and the spans are formats laid over it,
// so nothing in it is ever read as markup. The shade follows the theme.
class InlineCode : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("InlineCode is an attached property of a TextEdit.")
    QML_ATTACHED(Corvane::Desktop::Views::InlineCode)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    explicit InlineCode(QObject *textEdit);
    ~InlineCode() override;

    static InlineCode *qmlAttachedProperties(QObject *object) { return new InlineCode(object); }

    const QString &text() const noexcept { return m_text; }
    void setText(const QString &value);

    // Fills the TextEdit from the text: the spans' texts in order, the code ones
    // formatted. Anything but a TextEdit is left alone. False when the TextEdit
    // does not hold the text yet (it takes it only once it is complete).
    static bool show(QObject *textEdit, const QString &text);

Q_SIGNALS:
    void textChanged();

private:
    void apply();

    QString m_text;
};

} // namespace Corvane::Desktop::Views
