/*
 * Turns a backend error text into a log entry and a signal for one page. The show methods differ
 * only in the prefix and the signal that they pass to print(), which emits directly on the
 * object's own thread and otherwise puts the signal in held_. deliver_held() empties that list on
 * the object's thread, so the pages' receivers run there.
 */
#include "application/page_printers.h"

#include "common/utils.h"

#include <QMetaObject>
#include <QThread>

namespace talvero::application {

QString paragraph(const std::string& text)
{
    return QStringLiteral("<p align=\"center\">") + QString::fromStdString(text) + QStringLiteral("</p>");
}

PagePrinters::PagePrinters()
    : logger_(get_logger("application"))
{
}

void PagePrinters::print(const char* prefix, const std::string& text, Signal signal)
{
    SPDLOG_LOGGER_ERROR(logger_, "{}{}", prefix, text);
    if (QThread::currentThread() == thread()) {
        // Texts that other threads left earlier go out first, ahead of this newer one.
        deliver_held();
        Q_EMIT(this->*signal)(paragraph(text));
        return;
    }
    if (closed_) {
        return;
    }
    {
        const std::scoped_lock lock(held_mutex_);
        held_.push_back({signal, paragraph(text)});
    }
    // One call is queued per text: with two texts held, the first call emits both and the second
    // finds an empty list.
    QMetaObject::invokeMethod(this, &PagePrinters::deliver_held, Qt::QueuedConnection);
}

void PagePrinters::deliver_held()
{
    std::vector<Held> held;
    {
        const std::scoped_lock lock(held_mutex_);
        // The lock covers only the swap. Emitting under it would deadlock when a receiver calls a
        // printer, since held_mutex_ is not recursive.
        held.swap(held_);
    }
    if (closed_) {
        return;
    }
    for (const Held& each : held) {
        Q_EMIT(this->*each.signal)(each.text);
    }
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

void PagePrinters::show_delete_info(const std::string& text)
{
    print("Show delete account info: ", text, &PagePrinters::deleteAccountError);
}

} // namespace talvero::application
