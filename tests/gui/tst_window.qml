import QtQuick
import QtTest

PagesTestCase {
    name: "Window"

    function init() {
        openWindow();
    }

    function test_fixed_size_and_first_page() {
        compare(window.title, "TalveroAI");
        compare(window.width, 350);
        compare(window.height, 520);
        compare(window.minimumWidth, 350);
        compare(window.maximumWidth, 350);
        compare(window.minimumHeight, 520);
        compare(window.maximumHeight, 520);
        compare(stack.depth, 1);
        compare(control("versionLabel").text, "0.1.0.0");
    }

    // Each row: the steps from the sign-in page, then the page on top and
    // the depth of the stack.
    function test_moves_data() {
        return [
            {
                tag: "sign-up link and back",
                steps: ["signUpLink", "backButton"],
                page: "splash_screen",
                depth: 1
            },
            {
                tag: "log-in link of the sign-up page",
                steps: ["signUpLink", "logInLink"],
                page: "splash_screen",
                depth: 1
            },
            {
                tag: "reset request, confirmation, return to log in",
                steps: ["forgotLink", "=signalResetPassword", "returnButton"],
                page: "splash_screen",
                depth: 1
            },
            {
                tag: "back from the reset confirmation",
                steps: ["forgotLink", "=signalResetPassword", "backButton"],
                page: "reset_page",
                depth: 2
            },
            {
                tag: "sign-up, verification",
                steps: ["signUpLink", "=signalSignUp"],
                page: "verify_page",
                depth: 3
            },
            {
                tag: "verified e-mail opens the main page over the sign-in page",
                steps: ["signUpLink", "=signalSignUp", "=signalEMailVerified"],
                page: "starting_page",
                depth: 2
            },
            {
                tag: "Google sign-up replaces the sign-up page",
                steps: ["signUpLink", "=signalSignUpGoogle"],
                page: "starting_page",
                depth: 2
            },
            {
                tag: "sign-in, settings, deletion page",
                steps: ["=signalLogin", "settingsButton", "deleteLink"],
                page: "delete_page",
                depth: 4
            },
            {
                tag: "deleted account returns to the sign-in page",
                steps: ["=signalLogin", "settingsButton", "deleteLink", "=signalDeleteAccount"],
                page: "splash_screen",
                depth: 1
            },
            {
                tag: "No on the deletion page",
                steps: ["=signalLogin", "settingsButton", "deleteLink", "noButton"],
                page: "second_page",
                depth: 3
            },
            {
                tag: "back from the settings page",
                steps: ["=signalLogin", "settingsButton", "backButton"],
                page: "starting_page",
                depth: 2
            },
            {
                tag: "log out",
                steps: ["=signalLogin", "logoutButton"],
                page: "splash_screen",
                depth: 1
            }
        ];
    }

    function test_moves(data) {
        for (const step of data.steps) {
            if (step.startsWith("=")) {
                const signalName = step.substring(1);
                if (signalName === "signalDeleteAccount")
                    backend[signalName]();
                else
                    backend[signalName](true);
            } else {
                click(step);
            }
            tryVerify(() => !stack.busy);
        }
        waitForPage(data.page);
        compare(stack.depth, data.depth);
    }

    function test_false_results_change_nothing_data() {
        return [
            {
                tag: "sign-in",
                steps: [],
                signal: "signalLogin",
                page: "splash_screen"
            },
            {
                tag: "sign-up",
                steps: ["signUpLink"],
                signal: "signalSignUp",
                page: "sign_up_page"
            },
            {
                tag: "Google sign-up",
                steps: ["signUpLink"],
                signal: "signalSignUpGoogle",
                page: "sign_up_page"
            },
            {
                tag: "reset",
                steps: ["forgotLink"],
                signal: "signalResetPassword",
                page: "reset_page"
            }
        ];
    }

    function test_false_results_change_nothing(data) {
        for (const step of data.steps)
            click(step);
        waitForPage(data.page);
        const before = page();
        backend[data.signal](false);
        compare(stack.busy, false);
        compare(page(), before);
    }

    function test_window_title_follows_the_sign_in() {
        backend.username = "ann@example.com";
        backend.signalLogin(true);
        waitForPage("starting_page");
        compare(window.title, "ann@example.com");
        click("logoutButton");
        waitForPage("splash_screen");
        compare(window.title, "TalveroAI");
        compare(backend.count("logout"), 1);
    }

    function test_google_sign_up_keeps_the_title() {
        backend.username = "ann@example.com";
        click("signUpLink");
        waitForPage("sign_up_page");
        backend.signalSignUpGoogle(true);
        waitForPage("starting_page");
        compare(window.title, "TalveroAI");
    }

    function test_verification_page_gets_the_typed_address() {
        click("signUpLink");
        waitForPage("sign_up_page");
        typeInto("emailField", "new@example.com");
        backend.signalSignUp(true);
        waitForPage("verify_page");
        compare(page().username, "new@example.com");
    }

    function test_closing_the_window_closes_the_backend() {
        window.close();
        tryCompare(backend, "calls", ["close()"]);
    }
}
