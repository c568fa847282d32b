import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// A text field of a form, in the error colour while the page says that what
// was typed in it was refused.
TextField {
    property bool inError: false

    Layout.fillWidth: true
    color: inError ? Material.color(Theme.error) : Material.foreground
    Material.accent: inError ? Theme.error : Theme.accent
}
