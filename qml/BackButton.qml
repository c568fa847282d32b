import QtQuick
import QtQuick.Controls

// The way back from a page, in its top left corner.
ToolButton {
    anchors.left: parent.left
    anchors.top: parent.top
    anchors.leftMargin: Theme.spacingSmall
    text: qsTr("Back")
    font.pixelSize: Theme.textSize
    font.capitalization: Font.MixedCase
    icon.source: "qrc:/images/arrow-back.svg"
    icon.width: 20
    icon.height: 20
    icon.color: Theme.icon
}
