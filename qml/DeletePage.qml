import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// Asks before the account is deleted.
Page {
    id: page

    signal back
    signal deleted

    objectName: "delete_page"

    Connections {
        target: backend

        function onSignalDeleteAccount() {
            page.deleted();
        }
        function onSignalDeleteAccountError(text) {
            banner.text = text;
            banner.visible = true;
        }
    }

    StackView.onActivated: banner.visible = false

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

    Rectangle {
        objectName: "panel"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        height: 150 + (banner.visible ? banner.implicitHeight + 16 : 0)
        radius: 10
        color: "#f7f7f7"

        ColumnLayout {
            anchors.centerIn: parent
            spacing: 16

            Label {
                objectName: "question"
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Do you want to delete your account?")
                textFormat: Text.RichText
                font.pixelSize: 14
            }

            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 16

                RoundButton {
                    objectName: "yesButton"
                    text: qsTr("        Yes        ")
                    font.pixelSize: 14
                    font.bold: true
                    font.capitalization: Font.MixedCase
                    Material.background: "#FFFFFF"
                    Material.foreground: Material.color(Material.Red)
                    enabled: !backend.busy
                    onClicked: backend.delete_user()
                }

                RoundButton {
                    objectName: "noButton"
                    text: qsTr("         No         ")
                    font.pixelSize: 14
                    font.bold: true
                    font.capitalization: Font.MixedCase
                    Material.background: Material.LightBlue
                    Material.foreground: "white"
                    onClicked: page.back()
                }
            }

            BusyIndicator {
                objectName: "busyIndicator"
                Layout.alignment: Qt.AlignHCenter
                running: backend.busy
                visible: running
            }

            Label {
                id: banner

                objectName: "banner"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: page.width - 40
                visible: false
                textFormat: Text.RichText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 12
                padding: 4
                background: Rectangle {
                    color: "#ffffae"
                }
            }
        }
    }
}
