import QtQuick.Controls
import Corvane.Desktop

// A text box for a value, in the monospace value font. Give it an
// Accessible.name that says what it is for: a placeholder is not a name.
TextBox {
    font.family: Theme.valueFontFamily
}
