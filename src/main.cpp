#include "common/config.h"
#include "common/resources.h"
#include "common/utils.h"
#include "common/version.h"

#include <QCoreApplication>
#include <QString>

#include <exception>
#include <iostream>

namespace {

QString q(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

int run(int argc, char** argv)
{
    talvero::add_av_libs_to_path();
    talvero::register_resources();
    QCoreApplication::setOrganizationName(q(talvero::COMPANY_NAME));
    QCoreApplication::setOrganizationDomain(q(talvero::COMPANY_DOMAIN));
    QCoreApplication::setApplicationName(q(talvero::APP_NAME));
    const QCoreApplication application(argc, argv);

    talvero::init_logging();
    const auto logger = talvero::get_logger("application");
    SPDLOG_LOGGER_INFO(logger, "{} {}", talvero::APP_NAME, talvero::APP_VERSION);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "Start-up failed: " << error.what() << '\n';
        return 1;
    }
}
