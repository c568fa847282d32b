#include "application/voice_templates.h"

#include "application/flow_call.h"
#include "application/page_printers.h"
#include "application/voice_settings.h"
#include "auth/token_auth.h"
#include "common/exceptions.h"
#include "common/markup.h"
#include "common/utils.h"
#include "platform/http/session.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <exception>
#include <system_error>

namespace talvero::application {

namespace {

// A template is a few seconds of voice.
constexpr std::size_t largest_template_bytes = std::size_t{32} * 1024 * 1024;

bool is_wave_file(const std::string& body)
{
    return body.size() >= 12 && body.compare(0, 4, "RIFF") == 0 && body.compare(8, 4, "WAVE") == 0;
}

QString qt_path(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

} // namespace

VoiceTemplates::VoiceTemplates(Collaborators collaborators)
    : runner_(collaborators.runner)
    , session_(collaborators.session)
    , token_(std::move(collaborators.token))
    , voice_(collaborators.voice)
    , printers_(collaborators.printers)
    , service_url_(std::move(collaborators.service_url))
    , cache_folder_(std::move(collaborators.cache_folder))
{
}

VoiceTemplates::~VoiceTemplates() = default;

std::filesystem::path VoiceTemplates::default_cache_folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation).toStdString();
}

std::filesystem::path VoiceTemplates::cached_file(const std::string& template_name) const
{
    // Encodes "/", "\\", ":", "." and "%" among others: no name can climb out
    // of the folder, name another drive or pass for a hidden file.
    const QByteArray safe = QUrl::toPercentEncoding(QString::fromStdString(template_name), "_-", ".~");
    return cache_folder_ / (safe.toStdString() + ".wav");
}

void VoiceTemplates::listen_voice_template()
{
    if (downloading_ || closed_) {
        return;
    }
    std::string template_name = voice_.language().value_or(QString()).toStdString() + "_"
        + voice_.voice().value_or(QString()).toStdString();
    runner_.start([this, template_name] { return listen(template_name); });
}

void VoiceTemplates::set_downloading(bool value)
{
    downloading_ = value;
    Q_EMIT downloadingChanged(value);
}

QCoro::Task<> VoiceTemplates::listen(std::string template_name)
{
    std::exception_ptr failure;
    try {
        std::filesystem::create_directories(cache_folder_);
        const std::filesystem::path file = cached_file(template_name);
        if (!std::filesystem::exists(file)) {
            set_downloading(true);
            try {
                auto downloading = flow_call(runner_, printers_, closed_,
                    [this, template_name, file, token = token_()] { download(template_name, file, token); });
                co_await downloading;
            } catch (...) {
                set_downloading(false);
                throw;
            }
            set_downloading(false);
        }
        play(file);
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_return;
    }
    printers_.set_error_printer(printers_.printer<&PagePrinters::show_settings_info>());
    printers_.guarded([&] {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            SPDLOG_LOGGER_WARN(
                get_logger("application"), "Voice template {}: {}", template_name, error.what());
            throw FirebaseException("Can't play " + escaped_markup(template_name) + " voice template");
        }
    });
}

void VoiceTemplates::download(const std::string& template_name, const std::filesystem::path& file,
    const std::optional<std::string>& token) const
{
    http::RequestOptions options;
    options.params = {{"file_name", template_name}};
    options.auth = auth::TokenAuth(token.value_or(std::string()));
    options.largest_reply_bytes = largest_template_bytes;
    const http::Response reply = session_.get(service_url_ + "/download_file", options);
    if (reply.status < 200 || reply.status > 299) {
        throw std::runtime_error("status " + std::to_string(reply.status));
    }
    if (!is_wave_file(reply.body)) {
        throw std::runtime_error("the reply is not a WAVE file");
    }
    SPDLOG_LOGGER_INFO(get_logger("application"), "Voice template {} downloaded", template_name);
    // Written beside the target and renamed at commit: a broken write leaves
    // no half file that would be played from then on.
    QSaveFile saved(qt_path(file));
    if (!saved.open(QIODevice::WriteOnly)
        || saved.write(reply.body.data(), static_cast<qint64>(reply.body.size()))
            != static_cast<qint64>(reply.body.size())
        || !saved.commit()) {
        throw std::runtime_error("cannot write " + file.string() + ": " + saved.errorString().toStdString());
    }
}

void VoiceTemplates::play(const std::filesystem::path& file)
{
    if (player_failed_) {
        // The media back end does not recover from a failed file: start afresh.
        player_.reset();
        audio_output_.reset();
        player_failed_ = false;
    }
    // A media player rather than a sound effect: the effect cuts the last
    // ~100 ms of a short sample and reports nothing without a sound server.
    if (!player_) {
        audio_output_ = std::make_unique<QAudioOutput>();
        player_ = std::make_unique<QMediaPlayer>();
        player_->setAudioOutput(audio_output_.get());
        connect(player_.get(), &QMediaPlayer::errorOccurred, this, [this] { forget_unplayable(); });
    }
    playing_ = file;
    // Clearing the source first drops the error of an earlier file, and makes
    // the player read a file of the same name that was downloaded again.
    player_->setSource(QUrl());
    player_->setSource(QUrl::fromLocalFile(qt_path(file)));
    player_->play();
}

void VoiceTemplates::forget_unplayable()
{
    try {
        if (!playing_) {
            return;
        }
        SPDLOG_LOGGER_WARN(get_logger("application"), "Cannot play {}: {}; it is downloaded again next time",
            playing_->string(), player_->errorString().toStdString());
        player_failed_ = true;
        std::error_code ignored;
        std::filesystem::remove(*playing_, ignored);
        playing_.reset();
    } catch (...) {
        // Only the clean-up of one cached file is lost.
    }
}

void VoiceTemplates::stop_listen_voice_template()
{
    if (player_) {
        player_->stop();
    }
}

} // namespace talvero::application
