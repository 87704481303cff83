/*
 * Shows each base::Message as a modal QMessageBox and maps the button pressed back to a
 * base::Answer. The box is parented to the active modal widget, or else to the active window, so
 * it stays above whatever raised it. System messages are application-modal and beep once the box
 * has closed.
 */
#include "ui/widgets/DesktopNotifier.h"

#include <QApplication>
#include <QMessageBox>

namespace {

// None, and any value not listed in the switch, give a box without an icon.
QMessageBox::Icon toIcon(base::Icon icon)
{
    switch (icon) {
    case base::Icon::Information: return QMessageBox::Information;
    case base::Icon::Warning: return QMessageBox::Warning;
    case base::Icon::Error: return QMessageBox::Critical;
    case base::Icon::Question: return QMessageBox::Question;
    case base::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

base::Answer DesktopNotifier::show(const base::Message &message)
{
    QWidget *parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();

    // The system's texts break lines with a lone carriage return too.
    QString texto = message.text;
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QMessageBox box(toIcon(message.icon), message.caption, texto, QMessageBox::NoButton, parent);
    // Texts carry values typed or imported: never let them render as markup.
    box.setTextFormat(Qt::PlainText);
    // Escape is bound to No or Cancel, so the keyboard way out gives the same answer as that
    // button; an Ok box gets no escape button.
    switch (message.buttons) {
    case base::Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case base::Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        if (message.defaultNo)
            box.setDefaultButton(QMessageBox::No);
        break;
    case base::Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case base::Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    if (message.system)
        box.setWindowModality(Qt::ApplicationModal);

    const int pressed = box.exec();
    if (message.system)
        QApplication::beep();

    switch (pressed) {
    case QMessageBox::Yes: return base::Answer::Yes;
    case QMessageBox::No: return base::Answer::No;
    case QMessageBox::Cancel: return base::Answer::Cancel;
    default: break;
    }
    // A box closed without a button counts as its way out.
    if (pressed != QMessageBox::Ok && message.buttons == base::Buttons::YesNo)
        return base::Answer::No;
    if (pressed != QMessageBox::Ok && message.buttons != base::Buttons::Ok)
        return base::Answer::Cancel;
    return base::Answer::Ok;
}
