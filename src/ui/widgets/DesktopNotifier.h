#pragma once

#include "core/base/Notifier.h"

// The operator's message boxes. System messages block the whole application
// and end with a beep, as the program's message functions always did.
class DesktopNotifier : public app::Notifier {
public:
    app::Answer show(const app::Message &message) override;
};
