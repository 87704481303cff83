#pragma once

#include "core/base/Notifier.h"

// The operator's message boxes. System messages block the whole application
// and end with a beep, as the program's message functions always did.
class DesktopNotifier : public base::Notifier {
public:
    base::Answer show(const base::Message &message) override;
};
