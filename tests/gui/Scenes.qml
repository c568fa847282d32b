import QtQuick

// The scenes that scripts/screenshots shows: each brings the window into one
// page and state through the pages' own requests and the backend's signals.
QtObject {
    function play(stack, scene) {
        const steps = {
            "sign_in": [],
            "sign_in_error": [() => backend.signalLoginError(
                                  "<p align=\"center\">The e-mail and/or password are incorrect.</p>")],
            "sign_up": [() => stack.currentItem.signUpRequested()],
            "sign_up_error": [() => stack.currentItem.signUpRequested(), () => backend.signalSignUpError(
                                  "<p align=\"center\">The password must be 6 characters long or more.</p>")],
            "verify_email": [() => stack.currentItem.signUpRequested(), () => stack.currentItem.signedUp(
                                 "new.user@example.com")],
            "reset": [() => stack.currentItem.resetRequested()],
            "reset_done": [() => stack.currentItem.resetRequested(), () => stack.currentItem.resetSent()],
            "main": [signIn],
            "main_on": [() => backend.hear_myself = true, signIn, () => backend.signalWarmedUp()],
            "main_error": [signIn, () => backend.signalClientError(
                               "<p align=\"center\">The conversion service closed the connection: "
                               + "&lt;b&gt;server restarting&lt;/b&gt;</p>")],
            "settings": [signIn, () => stack.currentItem.settingsRequested()],
            "settings_error": [signIn, () => stack.currentItem.settingsRequested(), () => backend.signalSettingsError(
                                   "<p align=\"center\">Connection error occurred</p>")],
            "delete_account": [signIn, () => stack.currentItem.settingsRequested(),
                () => stack.currentItem.deleteRequested()]
        };
        if (!(scene in steps))
            return false;
        for (const step of steps[scene])
            step();
        return true;
    }

    function signIn() {
        backend.username = "ann@example.com";
        backend.signalLogin(true);
    }
}
