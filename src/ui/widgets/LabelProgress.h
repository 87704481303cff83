#pragma once

#include "core/base/Notifier.h"

class QLabel;

// Shows the text of long start-up work (schema upgrades) in a big label of
// the main window; the label is visible only while there is text.
class LabelProgress : public base::Progress {
public:
    explicit LabelProgress(QLabel *label) : m_label(label) {}
    void setText(const QString &text) override;

private:
    QLabel *m_label;
};
