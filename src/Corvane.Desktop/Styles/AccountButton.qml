import QtQuick
import QtQuick.Controls

// The round account button of the header (34 across), its text centred; a row
// layout centres it vertically by itself.
RoundButton {
    implicitWidth: 34
    implicitHeight: 34
    radius: 17
    padding: 0

    // Qt 6.4's own press action reports success without clicking.
    Accessible.onPressAction: clicked()
}
