#include "eventually.h"
#include "platform/webrtc/dtls_warm_up.h"
#include "platform/webrtc/gst_handles.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace talvero::webrtc {
namespace {

bool finishes(const DtlsCertificateWarmUp& warm_up)
{
    return test::eventually([&warm_up] { return warm_up.finished(); }, std::chrono::seconds(20));
}

// The certificate a DTLS element of this process uses.
std::string certificate_of_a_new_element()
{
    const GstElementHandle element = adopt_floating(gst_element_factory_make("dtlsdec", nullptr));
    gchar* raw_pem = nullptr;
    g_object_get(element.get(), "pem", &raw_pem, nullptr);
    const GCharHandle pem(raw_pem);
    return pem ? pem.get() : "";
}

TEST(DtlsCertificateWarmUp, LeavesTheCertificateThatLaterElementsShare)
{
    const DtlsCertificateWarmUp warm_up;
    ASSERT_TRUE(finishes(warm_up));
    const auto certificate = certificate_of_a_new_element();
    EXPECT_NE(certificate.find("BEGIN CERTIFICATE"), std::string::npos);
    EXPECT_EQ(certificate_of_a_new_element(), certificate);
}

TEST(DtlsCertificateWarmUp, EndsCleanlyWhenDroppedAtOnce)
{
    for (int round = 0; round < 3; ++round) {
        const DtlsCertificateWarmUp warm_up;
    }
    const DtlsCertificateWarmUp last;
    EXPECT_TRUE(finishes(last));
}

} // namespace
} // namespace talvero::webrtc
