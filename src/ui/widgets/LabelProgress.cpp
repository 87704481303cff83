#include "ui/widgets/LabelProgress.h"

#include <QCoreApplication>
#include <QLabel>

void LabelProgress::setText(const QString &text)
{
    QFont font = m_label->font();
    font.setPointSize(20);
    m_label->setFont(font);
    m_label->setText(text);
    m_label->setVisible(!text.isEmpty());
    // Nothing else runs during start-up: let the label paint now.
    QCoreApplication::processEvents();
}
