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

    BackButton {
        objectName: "backButton"
        onClicked: page.back()
    }

    Rectangle {
        objectName: "panel"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: Theme.panelMargin
        anchors.rightMargin: Theme.panelMargin
        height: 150 + (banner.visible ? banner.implicitHeight + Theme.spacingWide : 0)
        radius: 10
        color: Theme.panel

        ColumnLayout {
            anchors.centerIn: parent
            spacing: Theme.spacingWide

            Label {
                objectName: "question"
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Do you want to delete your account?")
                textFormat: Text.RichText
                font.pixelSize: Theme.textSize
            }

            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: Theme.spacingWide

                RoundButton {
                    objectName: "yesButton"
                    text: qsTr("        Yes        ")
                    font.pixelSize: Theme.textSize
                    font.bold: true
                    font.capitalization: Font.MixedCase
                    Material.background: Theme.plainButton
                    Material.foreground: Material.color(Theme.danger)
                    enabled: !backend.busy
                    onClicked: backend.delete_user()
                }

                PrimaryButton {
                    objectName: "noButton"
                    text: qsTr("         No         ")
                    onClicked: page.back()
                }
            }

            BusyIndicator {
                objectName: "busyIndicator"
                Layout.alignment: Qt.AlignHCenter
                running: backend.busy
                visible: running
            }

            ErrorBanner {
                id: banner

                objectName: "banner"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: page.width - 40
            }
        }
    }
}
