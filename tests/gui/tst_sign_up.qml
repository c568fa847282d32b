import QtQuick
import QtTest

PagesTestCase {
    name: "SignUp"

    function init() {
        openWindow();
        click("signUpLink");
        waitForPage("sign_up_page");
    }

    function fillIn(fields) {
        const names = ["emailField", "passwordField", "confirmField"];
        for (let i = 0; i < names.length; ++i) {
            if (fields[i] !== "")
                typeInto(names[i], fields[i]);
        }
    }

    function checkButtons(signUp, google) {
        compare(control("signUpButton").enabled, signUp, "Sign up enabled");
        compare(control("googleButton").enabled, google, "Google enabled");
        compare(String(control("googleButton").icon.color), google ? "#00000000" : "#8c8c8c", "Google icon");
    }

    // The buttons follow the consent box and the fields, also once feedback
    // is shown and a field is edited again.
    function test_buttons_follow_consent_and_fields_data() {
        return [
            {
                tag: "nothing",
                consent: false,
                fields: ["", "", ""],
                signUp: false,
                google: false
            },
            {
                tag: "all fields, no consent",
                consent: false,
                fields: ["a@example.com", "pw1", "pw1"],
                signUp: false,
                google: false
            },
            {
                tag: "consent, no fields",
                consent: true,
                fields: ["", "", ""],
                signUp: false,
                google: true
            },
            {
                tag: "consent, confirmation empty",
                consent: true,
                fields: ["a@example.com", "pw1", ""],
                signUp: false,
                google: true
            },
            {
                tag: "consent, e-mail empty",
                consent: true,
                fields: ["", "pw1", "pw1"],
                signUp: false,
                google: true
            },
            {
                tag: "consent, all fields",
                consent: true,
                fields: ["a@example.com", "pw1", "pw1"],
                signUp: true,
                google: true
            }
        ];
    }

    function test_buttons_follow_consent_and_fields(data) {
        if (data.consent)
            click("consentBox");
        fillIn(data.fields);
        checkButtons(data.signUp, data.google);

        for (const feedback of ["signalSignUpError", "signalSocialSignUpError"]) {
            backend[feedback]("<p align=\"center\">Refused</p>");
            checkButtons(data.signUp, data.google);
            // Editing a field replaces the feedback by "success".
            typeInto("passwordField", "x");
            compare(page().state, "success");
            checkButtons(data.consent && data.fields[0] !== "" && data.fields[2] !== "", data.consent);
            eraseAll("passwordField");
            if (data.fields[1] !== "")
                typeInto("passwordField", data.fields[1]);
            checkButtons(data.signUp, data.google);
        }

        // A disabled button does nothing when clicked.
        click("signUpButton");
        click("googleButton");
        compare(backend.count("check_sign_up"), data.signUp ? 1 : 0);
        compare(backend.count("check_sign_up_google"), data.google ? 1 : 0);
    }

    function test_unchecking_consent_disables_both() {
        click("consentBox");
        fillIn(["a@example.com", "pw1", "pw1"]);
        checkButtons(true, true);
        click("consentBox");
        checkButtons(false, false);
    }

    function test_sign_up_passes_the_three_texts() {
        click("consentBox");
        fillIn(["a@example.com", "pw1", "pw2"]);
        click("signUpButton");
        compare(backend.calls, ["check_sign_up(a@example.com, pw1, pw2)"]);
    }

    function test_error_signals_data() {
        return [
            {
                tag: "sign-up",
                signal: "signalSignUpError",
                state: "error",
                fieldsInError: true
            },
            {
                tag: "Google sign-up",
                signal: "signalSocialSignUpError",
                state: "error_social",
                fieldsInError: false
            }
        ];
    }

    function test_error_signals(data) {
        const text = "<p align=\"center\">The e-mail address is already in use by another account.</p>";
        const normalColour = String(control("emailField").color);
        backend[data.signal](text);
        compare(page().state, data.state);
        verify(control("banner").visible);
        verify(!control("orLabel").visible);
        compare(control("banner").text, text);
        for (const name of ["emailField", "passwordField", "confirmField"])
            compare(!Qt.colorEqual(control(name).color, normalColour), data.fieldsInError, name);

        typeInto("emailField", "a");
        verify(!control("banner").visible);
        verify(control("orLabel").visible);
    }

    function test_links_open_the_build_addresses() {
        opened_urls.reset();
        click("termsLink");
        click("privacyLink");
        compare(opened_urls.urls, [opened_urls.terms_url, opened_urls.privacy_url]);
    }
}
