#pragma once

#include <QStringView>

namespace platform {

enum class NetworkLanguage { english, german };

// The language of the network layer's failure texts: the interface's language, which the
// application sets whenever it chooses one ("de" gives German, anything else English). English
// until then. Process-wide; main thread.
void setNetworkLanguage(QStringView languageCode);
NetworkLanguage networkLanguage();

} // namespace platform
