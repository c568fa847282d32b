import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Confirmation that the reset link is on its way.
Page {
    id: page

    signal back
    signal returnToLogIn

    objectName: "reset_done_page"

    BackButton {
        objectName: "backButton"
        onClicked: page.back()
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: Theme.pageMargin
        anchors.rightMargin: Theme.pageMargin
        spacing: Theme.spacingTight

        Heading {
            objectName: "heading"
            Layout.bottomMargin: Theme.spacingLarge
            text: qsTr("Reset password")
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
                font.pixelSize: Theme.smallTextSize
            }
        }

        PrimaryButton {
            objectName: "returnButton"
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacingLarge
            text: qsTr("Return to log in")
            onClicked: page.returnToLogIn()
        }
    }
}
