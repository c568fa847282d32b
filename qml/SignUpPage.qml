import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Sign-up page. The buttons follow the consent box and the fields in a state
// group of their own, so that showing feedback never enables them.
Page {
    id: page

    signal back
    signal signedUp(string email)
    signal signedUpWithGoogle

    // The build fills in the company's addresses.
    readonly property url termsUrl: "@TALVERO_TERMS_URL@"
    readonly property url privacyUrl: "@TALVERO_PRIVACY_URL@"
    readonly property bool fieldsInError: state === "error"

    objectName: "sign_up_page"
    state: "success"

    states: [
        State {
            name: "success"
        },
        State {
            name: "error"
            PropertyChanges {
                banner.visible: true
                orLabel.visible: false
            }
        },
        State {
            name: "error_social"
            PropertyChanges {
                banner.visible: true
                orLabel.visible: false
            }
        }
    ]

    StateGroup {
        objectName: "enablement"
        states: [
            State {
                name: "disabled"
                when: !consentBox.checked
                PropertyChanges {
                    signUpButton.enabled: false
                    googleButton.enabled: false
                }
            },
            State {
                name: "enabled_half"
                when: consentBox.checked && (emailField.text === "" || passwordField.text === ""
                                             || confirmField.text === "")
                PropertyChanges {
                    signUpButton.enabled: false
                    googleButton.enabled: true
                }
            },
            State {
                name: "enabled"
                when: consentBox.checked && emailField.text !== "" && passwordField.text !== ""
                      && confirmField.text !== ""
                PropertyChanges {
                    signUpButton.enabled: true
                    googleButton.enabled: true
                }
            }
        ]
    }

    Connections {
        target: backend

        function onSignalSignUpError(text) {
            page.state = "error";
            banner.text = text;
        }
        function onSignalSocialSignUpError(text) {
            page.state = "error_social";
            banner.text = text;
        }
        function onSignalSignUp(done) {
            if (done)
                page.signedUp(emailField.text);
        }
        function onSignalSignUpGoogle(done) {
            if (done)
                page.signedUpWithGoogle();
        }
    }

    BackButton {
        objectName: "backButton"
        onClicked: page.back()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.formMargin
        anchors.rightMargin: Theme.formMargin
        anchors.topMargin: Theme.belowBackButton
        anchors.bottomMargin: Theme.bottomMargin
        spacing: Theme.spacingTight

        Heading {
            objectName: "heading"
            text: qsTr("Sign up")
        }

        FormField {
            id: emailField

            objectName: "emailField"
            placeholderText: qsTr("E-mail")
            inError: page.fieldsInError
            onTextEdited: page.state = "success"
        }

        FormField {
            id: passwordField

            objectName: "passwordField"
            placeholderText: qsTr("Password")
            echoMode: TextInput.Password
            inError: page.fieldsInError
            onTextEdited: page.state = "success"
        }

        FormField {
            id: confirmField

            objectName: "confirmField"
            placeholderText: qsTr("Confirm password")
            echoMode: TextInput.Password
            inError: page.fieldsInError
            onTextEdited: page.state = "success"
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 0

            CheckBox {
                id: consentBox

                objectName: "consentBox"
                Layout.leftMargin: -8
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: Theme.spacingTight

                RowLayout {
                    spacing: 0

                    Label {
                        objectName: "consentLabel"
                        text: qsTr("I agree to the ")
                        // Plain text keeps the blank at its edge.
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.smallTextSize
                    }
                    LinkLabel {
                        objectName: "termsLink"
                        text: qsTr("Terms and Conditions")
                        font.pixelSize: Theme.smallTextSize
                        onClicked: Qt.openUrlExternally(page.termsUrl)
                    }
                    Label {
                        objectName: "consentAndLabel"
                        text: qsTr(" and")
                        // Plain text keeps the blank at its edge.
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.smallTextSize
                    }
                }

                LinkLabel {
                    objectName: "privacyLink"
                    text: qsTr("Privacy Policy")
                    font.pixelSize: Theme.smallTextSize
                    onClicked: Qt.openUrlExternally(page.privacyUrl)
                }
            }
        }

        PrimaryButton {
            id: signUpButton

            objectName: "signUpButton"
            Layout.fillWidth: true
            text: qsTr("Sign up")
            onClicked: backend.check_sign_up(emailField.text, passwordField.text, confirmField.text)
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
            Layout.fillWidth: true
            text: qsTr("There is no user record corresponding to this identifier")
        }

        Label {
            id: orLabel

            objectName: "orLabel"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("or")
            textFormat: Text.RichText
            font.pixelSize: Theme.smallTextSize
        }

        GoogleButton {
            id: googleButton

            objectName: "googleButton"
            Layout.fillWidth: true
            text: qsTr("Sign up with Google")
            icon.color: enabled ? "transparent" : Theme.disabledLogo
            onClicked: backend.check_sign_up_google()
        }

        Item {
            Layout.fillHeight: true
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 0

            Label {
                objectName: "logInLine"
                text: qsTr("Already have an account? ")
                // Plain text keeps the blank at its edge.
                textFormat: Text.PlainText
                font.pixelSize: Theme.textSize
            }
            LinkLabel {
                objectName: "logInLink"
                text: qsTr("Log in")
                onClicked: page.back()
            }
        }

        Label {
            objectName: "versionLabel"
            Layout.alignment: Qt.AlignHCenter
            text: backend.version
            font.pixelSize: Theme.smallTextSize
            color: Theme.mutedText
        }
    }
}
