#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAudioOutput;
class QMediaPlayer;

namespace talvero::http {
class Session;
}

namespace talvero::platform {
class TaskRunner;
}

namespace talvero::application {

class PagePrinters;
class VoiceSettings;

// Plays the sample of the current language and voice: downloaded once from
// the service with the bearer token, kept in the per-user cache folder and
// played from there on every later request. The download runs on the
// runner's pool; a request while it runs does nothing.
class VoiceTemplates final : public QObject {
    Q_OBJECT

public:
    struct Collaborators {
        platform::TaskRunner& runner;
        http::Session& session;
        std::function<std::optional<std::string>()> token; // the current id token
        const VoiceSettings& voice;
        PagePrinters& printers;
        std::string service_url; // scheme and host, "https://host"
        std::filesystem::path cache_folder;
    };

    explicit VoiceTemplates(Collaborators collaborators);
    VoiceTemplates(const VoiceTemplates&) = delete;
    VoiceTemplates& operator=(const VoiceTemplates&) = delete;
    VoiceTemplates(VoiceTemplates&&) = delete;
    VoiceTemplates& operator=(VoiceTemplates&&) = delete;
    ~VoiceTemplates() override;

    // The per-user cache folder of the program.
    [[nodiscard]] static std::filesystem::path default_cache_folder();

    void listen_voice_template();
    void stop_listen_voice_template();
    // The program closes: a download's late result is dropped.
    void close() noexcept { closed_ = true; }
    [[nodiscard]] bool downloading() const noexcept { return downloading_; }

    // The cached file of a template name: the whole name, with every
    // character that could leave the folder percent-encoded.
    [[nodiscard]] std::filesystem::path cached_file(const std::string& template_name) const;
    [[nodiscard]] const QMediaPlayer* player() const noexcept { return player_.get(); }

Q_SIGNALS:
    void downloadingChanged(bool downloading);

private:
    QCoro::Task<> listen(std::string template_name);
    void set_downloading(bool value);
    // The player reports a file it cannot play later, through its error.
    void play(const std::filesystem::path& file);
    // On the pool: reads nothing but the constant collaborators.
    void download(const std::string& template_name, const std::filesystem::path& file,
        const std::optional<std::string>& token) const;
    void forget_unplayable();

    platform::TaskRunner& runner_;
    http::Session& session_;
    std::function<std::optional<std::string>()> token_;
    const VoiceSettings& voice_;
    PagePrinters& printers_;
    std::string service_url_;
    std::filesystem::path cache_folder_;
    std::unique_ptr<QAudioOutput> audio_output_;
    std::unique_ptr<QMediaPlayer> player_;
    std::optional<std::filesystem::path> playing_;
    bool player_failed_ = false;
    bool downloading_ = false;
    bool closed_ = false;
};

} // namespace talvero::application
