import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import "qrc:qml"

// The one window: a fixed-size page stack. Pages ask for their moves through
// signals, so that every move on the stack is decided here.
ApplicationWindow {
    id: window

    objectName: "window"
    visible: true
    width: 350
    height: 520
    minimumWidth: 350
    minimumHeight: 520
    maximumWidth: 350
    maximumHeight: 520
    title: qsTr("TalveroAI")
    flags: Qt.Window | Qt.WindowSystemMenuHint | Qt.WindowCloseButtonHint | Qt.WindowTitleHint
           | Qt.CustomizeWindowHint

    Material.theme: Material.Light
    Material.accent: Material.LightBlue
    font.family: "Roboto"

    onClosing: backend.close()

    StackView {
        id: mystackview

        objectName: "mystackview"
        anchors.fill: parent
        initialItem: splash_screen
    }

    // The linter of this Qt release does not see the document's ids inside
    // a Component and reports each use of them as unqualified.
    // qmllint disable unqualified
    Component {
        id: splash_screen

        SplashScreen {
            onSignUpRequested: mystackview.push(sign_up_page)
            onResetRequested: mystackview.push(reset_page)
            onLoggedIn: mystackview.push(starting_page)
        }
    }

    Component {
        id: starting_page

        MainPage {
            onLoggedOut: mystackview.pop()
            onSettingsRequested: mystackview.push(second_page)
        }
    }

    Component {
        id: second_page

        SettingsPage {
            onBack: mystackview.pop()
            onDeleteRequested: mystackview.push(delete_page)
        }
    }

    Component {
        id: sign_up_page

        SignUpPage {
            onBack: mystackview.pop()
            onSignedUp: email => mystackview.push(verify_page, {
                                                      "username": email
                                                  })
            onSignedUpWithGoogle: {
                mystackview.pop();
                mystackview.push(starting_page);
            }
        }
    }

    Component {
        id: reset_page

        ResetPage {
            onBack: mystackview.pop()
            onResetSent: mystackview.push(reset_done_page)
        }
    }

    Component {
        id: reset_done_page

        ResetDonePage {
            onBack: mystackview.pop()
            onReturnToLogIn: mystackview.pop(null)
        }
    }

    Component {
        id: delete_page

        DeletePage {
            onBack: mystackview.pop()
            onDeleted: mystackview.pop(null)
        }
    }

    Component {
        id: verify_page

        VerifyEmailPage {
            onBack: mystackview.pop()
            onVerified: {
                mystackview.pop(null);
                mystackview.push(starting_page);
            }
        }
    }
    // qmllint enable unqualified
}
