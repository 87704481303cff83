#pragma once

#include "core/base/Notifier.h"

#include <functional>

class QLabel;
class QProgressBar;

// The progress of long work in a window: the position moves a gauge (in
// tenths of a percent, so any total fits), the text goes to a status label
// shown only while it has text, and `parar` (a Cancel button, say) can ask
// the work to stop. The core throttles its calls, so each one may repaint.
class ProgressoJanela : public base::Progress {
public:
    explicit ProgressoJanela(QProgressBar *gauge, QLabel *status = nullptr, std::function<bool()> parar = {});
    ~ProgressoJanela() override;

    void setTotal(qint64 total) override;
    void setPosition(qint64 position) override;
    void setText(const QString &text) override;
    bool stopRequested() override;

    // Back to an empty gauge and a hidden label.
    void zerar();
    // The gauge full: the work is over.
    void completar();

private:
    QProgressBar *m_gauge;
    QLabel *m_status;
    std::function<bool()> m_parar;
    qint64 m_total = 0;
};
