import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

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
    Material.accent: Theme.accent
    font.family: Theme.fontFamily

    onClosing: backend.close()

    // Pushes the page of that file, connecting each of its signals named in
    // `handlers`. A page is compiled when it is first pushed: naming every
    // page's type here would compile them all before the window shows.
    function pushPage(file, handlers, properties) {
        const page = mystackview.push(Qt.resolvedUrl(file), properties || {});
        for (const signalName in handlers)
            page[signalName].connect(handlers[signalName]);
        return page;
    }

    function pushMainPage() {
        pushPage("MainPage.qml", {
                     "loggedOut": () => mystackview.pop(),
                     "settingsRequested": pushSettingsPage
                 });
    }

    function pushSettingsPage() {
        pushPage("SettingsPage.qml", {
                     "back": () => mystackview.pop(),
                     "deleteRequested": () => pushPage("DeletePage.qml", {
                                                           "back": () => mystackview.pop(),
                                                           "deleted": () => mystackview.pop(null)
                                                       })
                 });
    }

    function pushVerifyPage(email) {
        pushPage("VerifyEmailPage.qml", {
                     "back": () => mystackview.pop(),
                     "verified": () => {
                         mystackview.pop(null);
                         pushMainPage();
                     }
                 }, {
                     "username": email
                 });
    }

    function pushSignUpPage() {
        pushPage("SignUpPage.qml", {
                     "back": () => mystackview.pop(),
                     "signedUp": pushVerifyPage,
                     "signedUpWithGoogle": () => {
                         mystackview.pop();
                         pushMainPage();
                     }
                 });
    }

    function pushResetPage() {
        pushPage("ResetPage.qml", {
                     "back": () => mystackview.pop(),
                     "resetSent": () => pushPage("ResetDonePage.qml", {
                                                     "back": () => mystackview.pop(),
                                                     "returnToLogIn": () => mystackview.pop(null)
                                                 })
                 });
    }

    StackView {
        id: mystackview

        objectName: "mystackview"
        anchors.fill: parent
        initialItem: SplashScreen {
            onSignUpRequested: window.pushSignUpPage()
            onResetRequested: window.pushResetPage()
            onLoggedIn: window.pushMainPage()
        }
    }
}
