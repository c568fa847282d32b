#include "application/page_printers.h"

#include "common/utils.h"

namespace talvero::application {

QString paragraph(const std::string& text)
{
    return QStringLiteral("<p align=\"center\">") + QString::fromStdString(text) + QStringLiteral("</p>");
}

PagePrinters::PagePrinters()
    : logger_(get_logger("application"))
{
}

void PagePrinters::print(
    const char* prefix, const std::string& text, void (PagePrinters::*signal)(const QString&))
{
    SPDLOG_LOGGER_ERROR(logger_, "{}{}", prefix, text);
    Q_EMIT(this->*signal)(paragraph(text));
}

void PagePrinters::show_client_info(const std::string& text)
{
    print("Show client info: ", text, &PagePrinters::clientError);
}

void PagePrinters::show_init_client_info(const std::string& text)
{
    print("Show init client info: ", text, &PagePrinters::initClientError);
}

void PagePrinters::show_login_info(const std::string& text)
{
    print("Show login info: ", text, &PagePrinters::loginError);
}

void PagePrinters::show_signup_info(const std::string& text)
{
    print("Show signup info: ", text, &PagePrinters::signUpError);
}

void PagePrinters::show_social_login_info(const std::string& text)
{
    print("Show login info: ", text, &PagePrinters::socialLoginError);
}

void PagePrinters::show_social_signup_info(const std::string& text)
{
    print("Show social signup info: ", text, &PagePrinters::socialSignUpError);
}

void PagePrinters::show_reset_pwd_info(const std::string& text)
{
    print("Show reset password info: ", text, &PagePrinters::resetPasswordError);
}

void PagePrinters::show_settings_info(const std::string& text)
{
    print("Show settings info: ", text, &PagePrinters::settingsError);
}

} // namespace talvero::application
