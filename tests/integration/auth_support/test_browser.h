#pragma once

#include <QObject>
#include <QProcess>
#include <QUrl>

#include <memory>
#include <string>
#include <vector>

namespace talvero::test {

// The browser that Qt opens while it exists: the URL handler for "http"
// starts the tests' browser program on each URL. Lives on the GUI thread.
class TestBrowser : public QObject {
    Q_OBJECT
public:
    enum class Mode { follow, preconnect, forge_state, deny, close };

    explicit TestBrowser(Mode mode);
    ~TestBrowser() override;
    TestBrowser(const TestBrowser&) = delete;
    TestBrowser& operator=(const TestBrowser&) = delete;
    TestBrowser(TestBrowser&&) = delete;
    TestBrowser& operator=(TestBrowser&&) = delete;

    void set_mode(Mode mode) { mode_ = mode; }
    // Every URL opened so far.
    [[nodiscard]] const std::vector<std::string>& opened() const noexcept { return opened_; }
    // The status and text of the last page shown, once the browsers ended.
    [[nodiscard]] std::string last_page();

public Q_SLOTS:
    void open(const QUrl& url);

private:
    Mode mode_;
    std::vector<std::string> opened_;
    std::vector<std::unique_ptr<QProcess>> browsers_;
    QString page_file_;
};

} // namespace talvero::test
