import QtQuick
import QtTest

PagesTestCase {
    name: "SignIn"

    readonly property string errorText: "<p align=\"center\">Wrong password</p>"

    function test_error_signals_data() {
        return [
            {
                tag: "password sign-in",
                signal: "signalLoginError",
                state: "error",
                fieldsInError: true
            },
            {
                tag: "Google sign-in",
                signal: "signalSocialLoginError",
                state: "error_social",
                fieldsInError: false
            },
            {
                tag: "streaming client set-up",
                signal: "signalInitClientError",
                state: "error_server",
                fieldsInError: false
            }
        ];
    }

    function test_error_signals(data) {
        openWindow();
        const banner = control("banner");
        const email = control("emailField");
        const password = control("passwordField");
        const normalColour = String(email.color);
        verify(!banner.visible);
        verify(control("orLabel").visible);

        backend[data.signal](errorText);
        compare(page().state, data.state);
        verify(banner.visible);
        verify(!control("orLabel").visible);
        compare(banner.text, errorText);
        compare(!Qt.colorEqual(email.color, normalColour), data.fieldsInError);
        compare(!Qt.colorEqual(password.color, normalColour), data.fieldsInError);

        // Typing takes the feedback away.
        typeInto("passwordField", "x");
        compare(page().state, "success");
        verify(!banner.visible);
        verify(control("orLabel").visible);
        verify(Qt.colorEqual(email.color, normalColour));
    }

    function test_log_in_passes_the_typed_texts() {
        openWindow();
        typeInto("emailField", "ann@example.com");
        typeInto("passwordField", "secret");
        click("loginButton");
        compare(backend.calls, ["check_login(ann@example.com, secret)"]);
        click("googleButton");
        compare(backend.count("check_login_google"), 1);
    }

    function test_empty_texts_reach_the_backend() {
        openWindow();
        click("loginButton");
        compare(backend.calls, ["check_login(, )"]);
    }

    function test_remember_me_box() {
        openWindow(() => backend.save_password = true);
        const box = control("rememberBox");
        verify(box.checked);
        click("rememberBox");
        verify(!box.checked);
        verify(!backend.save_password);
        click("rememberBox");
        verify(backend.save_password);
    }

    // Covering the page by any push saves or forgets what was typed.
    function test_covering_the_page_data() {
        return [
            {
                tag: "remembered, sign-up link",
                remember: true,
                email: "ann@example.com",
                password: "secret",
                push: "signUpLink",
                call: "save(ann@example.com, secret)"
            },
            {
                tag: "remembered, empty texts",
                remember: true,
                email: "",
                password: "",
                push: "forgotLink",
                call: "save(, )"
            },
            {
                tag: "not remembered, reset link",
                remember: false,
                email: "ann@example.com",
                password: "secret",
                push: "forgotLink",
                call: "remove(ann@example.com)"
            },
            {
                tag: "not remembered, signed in",
                remember: false,
                email: "bob@example.com",
                password: "pw",
                push: "=signalLogin",
                call: "remove(bob@example.com)"
            }
        ];
    }

    function test_covering_the_page(data) {
        openWindow(() => backend.save_password = data.remember);
        if (data.email !== "")
            typeInto("emailField", data.email);
        if (data.password !== "")
            typeInto("passwordField", data.password);
        if (data.push === "=signalLogin")
            backend.signalLogin(true);
        else
            click(data.push);
        tryVerify(() => !stack.busy);
        compare(user_credentials.calls.filter(call => !call.startsWith("load")), [data.call]);
    }

    function test_remembered_texts_fill_the_fields_when_shown() {
        openWindow(() => {
                       backend.save_password = true;
                       user_credentials.save("ann@example.com", "secret");
                   });
        compare(control("emailField").text, "ann@example.com");
        compare(control("passwordField").text, "secret");

        // Coming back to the page loads them again.
        click("signUpLink");
        waitForPage("sign_up_page");
        click("backButton");
        waitForPage("splash_screen");
        compare(user_credentials.calls.filter(call => call === "load()").length, 2);
    }

    function test_nothing_is_loaded_without_remember_me() {
        openWindow(() => user_credentials.save("ann@example.com", "secret"));
        compare(control("emailField").text, "");
        compare(control("passwordField").text, "");
        verify(!user_credentials.calls.includes("load()"));
    }

    function test_a_running_flow_shows_busy_and_takes_no_second_press() {
        openWindow();
        const busy = control("busyIndicator");
        verify(!busy.visible);
        backend.set_busy(true);
        verify(busy.running);
        verify(!control("loginButton").enabled);
        verify(!control("googleButton").enabled);
        mouseClick(control("loginButton"));
        compare(backend.calls, []);
        backend.set_busy(false);
        verify(!busy.visible);
        click("loginButton");
        compare(backend.count("check_login"), 1);
    }
}
