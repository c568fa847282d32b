import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// Signing in or up with a Google account: the logo in its own colours, on white.
RoundButton {
    font.pixelSize: Theme.textSize
    font.capitalization: Font.MixedCase
    icon.source: "qrc:/images/logo_google.svg"
    icon.width: 22
    icon.height: 22
    icon.color: "transparent"
    Material.background: Theme.plainButton
    Material.foreground: Theme.mutedText
}
