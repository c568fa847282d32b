/*
 * Holds a table of scripted cases for CredentialLayout and the runner that plays them against a
 * real or substitute store from a StoreFixture. A case is a list of steps, and std::visit hands
 * each one to the matching operator() of CaseRun. Some steps go through the layout, others read or
 * write the store directly, so that both the stored entries and the loaded passwords are checked.
 * Failures are collected as text and returned, and a failed step does not stop the ones after it.
 */
#include "layout_cases.h"

#include "platform/credentials/credential_layout.h"
#include "platform/credentials/utf_text.h"

#include <exception>
#include <set>
#include <string_view>

namespace talvero::credentials::test {
namespace {

// Passed to the layout as the service in every case; it is also the target under which the latest
// saved account is expected.
constexpr std::u16string_view service = u"system";

// The blob of an ASCII password: each character followed by a zero byte.
Blob ascii_blob(std::string_view password)
{
    Blob blob;
    for (const char character : password) {
        blob.push_back(static_cast<std::uint8_t>(character));
        blob.push_back(0);
    }
    return blob;
}

Blob bytes_of(std::string_view text)
{
    return {text.begin(), text.end()};
}

GenericCredential credential(std::u16string user_name, Blob blob)
{
    return {std::move(user_name), std::move(blob)};
}

// Steps run in the order written and build on each other. A trailing false on Save, Load or Remove
// means that the step must end in a CredentialStoreError, whereas Load with std::nullopt alone
// must succeed and find nothing.
std::vector<LayoutCase> make_cases()
{
    const std::u16string ann = u"ann@example.com";
    const std::u16string bob = u"bob@example.com";
    // The blobs are chosen by length and content. U+1F3A4 is the pair D83C DFA4, stored as 3C D8
    // A4 DF. The blob 00 D8 FF has an odd length, so it is not UTF-16, and D8 followed by FF is
    // not UTF-8 either.
    return {
        {"second_account_displaces_the_first",
            {Save{ann, u"ann-pass"}, Save{bob, u"bob-pass"},
                Entry{u"system", credential(bob, ascii_blob("bob-pass"))},
                Entry{u"ann@example.com@system", credential(ann, ascii_blob("ann-pass"))},
                Load{ann, u"ann-pass"}, Load{bob, u"bob-pass"}}},
        {"saving_twice_moves_the_older_entry_to_the_account",
            {Save{ann, u"first"}, Save{ann, u"second"},
                Entry{u"system", credential(ann, ascii_blob("second"))},
                Entry{u"ann@example.com@system", credential(ann, ascii_blob("first"))},
                Load{ann, u"second"}}},
        {"delete_removes_both_entries_of_the_account",
            {Save{ann, u"first"}, Save{ann, u"second"}, Remove{ann}, Entry{u"system", std::nullopt},
                Entry{u"ann@example.com@system", std::nullopt}, Load{ann, std::nullopt}}},
        {"delete_of_a_displaced_account_keeps_the_latest",
            {Save{ann, u"ann-pass"}, Save{bob, u"bob-pass"}, Remove{ann},
                Entry{u"ann@example.com@system", std::nullopt},
                Entry{u"system", credential(bob, ascii_blob("bob-pass"))}, Load{ann, std::nullopt},
                Load{bob, u"bob-pass"}}},
        {"delete_without_an_entry_fails_and_changes_nothing",
            {Save{ann, u"ann-pass"}, Remove{bob, false}, Load{bob, std::nullopt},
                Entry{u"system", credential(ann, ascii_blob("ann-pass"))}}},
        {"a_third_account_displaces_the_second",
            {Save{ann, u"ann-pass"}, Save{bob, u"bob-pass"}, Save{u"cy@example.com", u"cy-pass"},
                Entry{u"bob@example.com@system", credential(bob, ascii_blob("bob-pass"))},
                Load{ann, u"ann-pass"}, Load{bob, u"bob-pass"}, Load{u"cy@example.com", u"cy-pass"}}},
        // U+00E4 and U+1F3A4 (a surrogate pair), little-endian, no terminating zero.
        {"password_and_account_beyond_ascii",
            {Save{u"j\u00f6rg@example.com", u"p\u00e4\U0001F3A4"},
                Entry{u"system",
                    credential(u"j\u00f6rg@example.com", {0x70, 0x00, 0xE4, 0x00, 0x3C, 0xD8, 0xA4, 0xDF})},
                Save{bob, u"bob-pass"}, Load{u"j\u00f6rg@example.com", u"p\u00e4\U0001F3A4"}}},
        {"blobs_with_a_byte_order_mark",
            {Put{u"system", credential(ann, {0xFF, 0xFE, 'p', 0, 'w', 0})},
                Put{u"bob@example.com@system", credential(bob, {0xFE, 0xFF, 0, 'p', 0, 'w', 0, '2'})},
                Load{ann, u"pw"}, Load{bob, u"pw2"}, Warnings{0}}},
        {"a_displaced_entry_is_found_by_its_target_alone",
            {Put{u"ann@example.com@system", credential(u"someone else", ascii_blob("ann-pass"))},
                Load{ann, u"ann-pass"}}},
        // Nine bytes cannot be UTF-16.
        {"a_blob_that_is_not_utf16_is_read_as_utf8",
            {Put{u"system", credential(ann, bytes_of("p\xc3\xa4sswort"))}, Load{ann, u"p\u00e4sswort"},
                Warnings{1}}},
        {"a_blob_that_is_neither_utf16_nor_utf8_fails_to_load",
            {Put{u"system", credential(ann, {0x00, 0xD8, 0xFF})}, Load{ann, std::nullopt, false}}},
        {"a_refusing_store_fails_every_operation",
            {Save{ann, u"ann-pass"}, Refuse{}, Save{bob, u"bob-secret", false},
                Load{ann, std::nullopt, false}, Remove{ann, false}}},
    };
}

std::string text(const std::optional<std::u16string>& value)
{
    // The quotes tell an empty password, shown as "", from a missing one, shown as nothing.
    return value ? "\"" + to_utf8(*value) + "\"" : "nothing";
}

std::string text(const std::optional<GenericCredential>& value)
{
    if (!value) {
        return "nothing";
    }
    constexpr std::string_view digits = "0123456789abcdef";
    std::string blob;
    for (const auto byte : value->blob) {
        // High half first, so the byte 0x3C is written as "3c".
        blob += digits[byte >> 4];
        blob += digits[byte & 0xF];
    }
    return "user \"" + to_utf8(value->user_name) + "\", blob " + blob;
}

// Plays one case and keeps its warnings, step number and failures. The warning callback given to
// layout_ holds this object's address, so a CaseRun must stay where it was made while the layout
// is in use.
class CaseRun {
public:
    CaseRun(const LayoutCase& layout_case, StoreFixture& fixture)
        : fixture_(fixture)
        , layout_(fixture.store(), [this](const std::string&) { ++warnings_; })
    {
        // Runs after all members are initialised, which it needs because it may already add to
        // failures_.
        clear_entries_of(layout_case);
    }

    void operator()(const Save& step)
    {
        // The password is passed along so that the text of an expected error can be searched for
        // it. The other steps have no such secret and pass an empty one.
        expect_outcome(
            step.succeeds, step.password, [&] { layout_.set(service, step.account, step.password); });
    }

    void operator()(const Load& step)
    {
        expect_outcome(step.succeeds, {}, [&] {
            const auto password = layout_.get(service, step.account);
            // Compared inside the operation, so when get() throws, the comparison is skipped and
            // expect_outcome() judges the exception instead.
            if (password != step.password) {
                fail("loaded " + text(password) + ", expected " + text(step.password));
            }
        });
    }

    void operator()(const Remove& step)
    {
        expect_outcome(step.succeeds, {}, [&] { layout_.remove(service, step.account); });
    }

    // Writes past the layout, to set up entries in forms that the Save cases do not produce, such
    // as a big-endian blob with a byte-order mark.
    void operator()(const Put& step)
    {
        expect_outcome(true, {}, [&] { fixture_.store().write(step.target, step.credential); });
    }

    void operator()(const Entry& step)
    {
        expect_outcome(true, {}, [&] {
            const auto found = fixture_.store().read(step.target);
            // Both sides are optional: std::nullopt in the step demands that the target has no
            // entry, otherwise user name and blob are compared together.
            if (found != step.credential) {
                fail("\"" + to_utf8(step.target) + "\" holds " + text(found) + ", expected "
                    + text(step.credential));
            }
        });
    }

    void operator()(const Refuse& /*step*/) { fixture_.refuse(); }

    void operator()(const Warnings& step)
    {
        // Counts from the start of the case and is not reset between steps. Clearing the store
        // beforehand adds nothing, since it does not go through the layout.
        if (warnings_ != step.count) {
            fail(std::to_string(warnings_) + " warnings, expected " + std::to_string(step.count));
        }
    }

    void next_step() { ++step_; }
    // Moves the list out, and can be called only on an object that is being given up.
    [[nodiscard]] std::vector<std::string> failures() && { return std::move(failures_); }

private:
    void fail(const std::string& description)
    {
        // step_ counts from zero, the message from one.
        failures_.push_back("step " + std::to_string(step_ + 1) + ": " + description);
    }

    // Every failure of the store is a CredentialStoreError whose text never
    // holds the password that was being stored.
    template <typename Operation>
    void expect_outcome(bool succeeds, std::u16string_view secret, Operation&& operation)
    {
        // Only a CredentialStoreError can satisfy a step that should fail. Another standard
        // exception is reported even then, so a wrong error type does not pass as the expected
        // failure.
        try {
            operation();
            if (!succeeds) {
                fail("succeeded, but should have failed");
            }
        } catch (const CredentialStoreError& error) {
            const std::string_view what = error.what();
            if (succeeds) {
                // The empty secret has to be excluded, because a search for an empty string
                // succeeds in every text.
                fail(std::string("failed: ") + error.what());
            } else if (!secret.empty() && what.find(to_utf8(secret)) != std::string_view::npos) {
                fail("the error text holds the password");
            }
        } catch (const std::exception& error) {
            fail(std::string("failed with another kind of error: ") + error.what());
        }
    }

    void clear_entries_of(const LayoutCase& layout_case)
    {
        // Entries left by an earlier case or run would change the result, so each target the steps
        // can touch is removed first. The set drops duplicates when several steps name the same
        // account.
        std::set<std::u16string> targets{std::u16string(service)};
        for (const Step& step : layout_case.steps) {
            std::visit(
                [&](const auto& named) {
                    if constexpr (requires { named.account; }) {
                        targets.insert(displaced_target(named.account, service));
                    } else if constexpr (requires { named.target; }) {
                        targets.insert(named.target);
                    }
                },
                step);
        }
        try {
            for (const auto& target : targets) {
                fixture_.store().remove(target);
            }
        } catch (const std::exception& error) {
            // Carries no step number, as no step has run yet. The remaining targets are left
            // uncleared, but the steps still run and the case counts as failed.
            failures_.push_back(std::string("could not clear the store: ") + error.what());
        }
    }

    StoreFixture& fixture_;
    CredentialLayout layout_;
    std::size_t warnings_ = 0;
    std::size_t step_ = 0;
    std::vector<std::string> failures_;
};

} // namespace

const std::vector<LayoutCase>& layout_cases()
{
    // Built on the first call and kept until the program ends, so references to the cases stay
    // valid.
    static const std::vector<LayoutCase> cases = make_cases();
    return cases;
}

std::vector<std::string> run_layout_case(const LayoutCase& layout_case, StoreFixture& fixture)
{
    CaseRun run(layout_case, fixture);
    for (const Step& step : layout_case.steps) {
        std::visit(run, step);
        // Advanced after the visit, so a failure inside a step is reported under that step's own
        // number.
        run.next_step();
    }
    return std::move(run).failures();
}

} // namespace talvero::credentials::test
