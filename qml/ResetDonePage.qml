import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// Confirmation that the reset link is on its way.
Page {
    id: page

    signal back
    signal returnToLogIn

    objectName: "reset_done_page"

    ToolButton {
        objectName: "backButton"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: 4
        text: qsTr("Back")
        font.pixelSize: 14
        font.capitalization: Font.MixedCase
        icon.source: "qrc:/images/arrow-back.svg"
        icon.width: 20
        icon.height: 20
        icon.color: "#0e0e0e"
        onClicked: page.back()
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        spacing: 2

        Label {
            objectName: "heading"
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 12
            text: qsTr("Reset password")
            textFormat: Text.RichText
            font.pixelSize: 18
            font.bold: true
        }

        Repeater {
            model: [qsTr("Check your e-mail for a link to reset your password."), qsTr(
                    "If it doesn't appear in a few minutes,"), qsTr("check spam folder.")]

            Label {
                required property string modelData
                required property int index

                objectName: "helpLine" + (index + 1)
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: modelData
                textFormat: Text.RichText
                font.pixelSize: 12
            }
        }

        RoundButton {
            objectName: "returnButton"
            Layout.fillWidth: true
            Layout.topMargin: 12
            text: qsTr("Return to log in")
            font.pixelSize: 14
            font.bold: true
            font.capitalization: Font.MixedCase
            Material.background: Material.LightBlue
            Material.foreground: "white"
            onClicked: page.returnToLogIn()
        }
    }
}
