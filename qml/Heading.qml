import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A page's title, centred above its column.
Label {
    Layout.alignment: Qt.AlignHCenter
    textFormat: Text.RichText
    font.pixelSize: Theme.largeTextSize
    font.bold: true
}
