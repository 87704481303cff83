/*
 * Maps the core's progress calls onto an optional gauge and an optional status label. Each call
 * also runs pending events, so the window repaints and its Cancel can be clicked.
 */
#include "ui/widgets/ProgressoJanela.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>

namespace {

constexpr int kEscalaGauge = 1000;

}  // namespace

ProgressoJanela::ProgressoJanela(QProgressBar *gauge, QLabel *status, std::function<bool()> parar)
    : m_gauge(gauge), m_status(status), m_parar(std::move(parar))
{
    if (m_gauge)
        m_gauge->setRange(0, kEscalaGauge);
}

ProgressoJanela::~ProgressoJanela() = default;

void ProgressoJanela::setTotal(qint64 total)
{
    // Negative totals become 0, which setPosition then treats as no total and leaves the gauge
    // unmoved.
    m_total = std::max<qint64>(total, 0);
    if (m_gauge)
        m_gauge->setValue(0);
    QCoreApplication::processEvents();
}

void ProgressoJanela::setPosition(qint64 position)
{
    if (m_gauge && m_total > 0) {
        const qint64 p = std::clamp<qint64>(position, 0, m_total);
        // Example: position 250 of total 1000 clamps to 250 and shows 250 * 1000 / 1000 = 250. The
        // product is taken in qint64 before the division.
        m_gauge->setValue(int(p * kEscalaGauge / m_total));
    }
    QCoreApplication::processEvents();
}

void ProgressoJanela::setText(const QString &text)
{
    if (m_status) {
        m_status->setText(text);
        m_status->setVisible(!text.isEmpty());
    }
    QCoreApplication::processEvents();
}

bool ProgressoJanela::stopRequested() { return base::Progress::stopRequested() || (m_parar && m_parar()); }

void ProgressoJanela::zerar()
{
    m_total = 0;
    if (m_gauge)
        m_gauge->setValue(0);
    if (m_status)
        m_status->hide();
}

void ProgressoJanela::completar()
{
    if (m_gauge)
        m_gauge->setValue(m_gauge->maximum());
}
