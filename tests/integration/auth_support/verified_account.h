#pragma once

#include "auth/hub.h"
#include "auth_support/recorded_printers.h"
#include "auth_support/stand_ins.h"
#include "auth_support/test_secrets.h"
#include "platform/http/session.h"

#include <gtest/gtest.h>

#include <string>

namespace talvero::test {

// A signed-up account with a verified address, made beside the program
// under test through a session of its own.
inline void make_verified_account(const std::string& address)
{
    http::Session session;
    auth::AuthorizationHub hub(auth::IdentityTransport{session});
    RecordedPrinters printers;
    printers.install(hub);
    ASSERT_TRUE(hub.register_(address, account_password));
    identity_emulator::verify_email(address);
}

} // namespace talvero::test
