import QtQuick
import QtQuick.Controls

// What went wrong, on the banner's yellow, hidden until a page shows it.
// The text is markup: whoever sets it escapes what came from outside.
Label {
    visible: false
    textFormat: Text.RichText
    wrapMode: Text.Wrap
    horizontalAlignment: Text.AlignHCenter
    font.pixelSize: Theme.smallTextSize
    padding: Theme.spacingSmall
    background: Rectangle {
        color: Theme.bannerBackground
    }
}
