#pragma once

#include "client/analytics_listener.h"

namespace talvero::application {

class TalveroApplication;

// What the analytics listener reads from the backend: the streaming
// client's id token and the conversion settings of the moment.
[[nodiscard]] client::AnalyticsSources analytics_sources(TalveroApplication& backend);

// Connects the backend's sign-in, sign-up, start and stop signals to the
// listener; each event begins inside the signal's emission.
void connect_analytics(TalveroApplication& backend, client::AnalyticsListener& listener);

} // namespace talvero::application
