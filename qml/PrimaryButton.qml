import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A page's main action: bold text on the accent colour.
RoundButton {
    font.pixelSize: Theme.textSize
    font.bold: true
    font.capitalization: Font.MixedCase
    Material.background: Theme.accent
    Material.foreground: Theme.accentText
}
