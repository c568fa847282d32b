import QtQuick
import QtQuick.Controls

// An entry of a list whose labels come from outside (the service, the audio
// library): shown as plain text, never as markup.
ItemDelegate {
    id: entry

    property string label

    width: ListView.view ? ListView.view.width : implicitWidth
    highlighted: ListView.isCurrentItem
    contentItem: Label {
        text: entry.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
}
