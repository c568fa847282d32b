import QtQuick
import QtQuick.Controls

// A text that acts as a link: the pointing hand over it, `clicked` on a click.
Label {
    id: link

    signal clicked

    textFormat: Text.RichText
    color: Theme.link
    font.pixelSize: Theme.textSize

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: link.clicked()
    }
}
