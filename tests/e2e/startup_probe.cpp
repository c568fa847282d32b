// The program's start-up with two settings taken from the environment, for
// the tests: TALVERO_PROBE_ROOT_PAGE (the root page's URL) and
// TALVERO_PROBE_UPDATE_LIBRARY (when set, the update check runs, as in the
// installed build, with that library).
#include "application/startup.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    talvero::application::StartupOptions options;
    if (const QString page = qEnvironmentVariable("TALVERO_PROBE_ROOT_PAGE"); !page.isEmpty()) {
        options.root_page = QUrl(page);
    }
    if (const QString library = qEnvironmentVariable("TALVERO_PROBE_UPDATE_LIBRARY"); !library.isEmpty()) {
        options.update_check = [library] {
            talvero::client::UpdateCheckSettings settings = talvero::client::UpdateCheckSettings::of_build();
            settings.enabled = true;
            settings.library = library.toStdString();
            return settings;
        };
    }
    return talvero::application::start_program(argc, argv, options);
}
