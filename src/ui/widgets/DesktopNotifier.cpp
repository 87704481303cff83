#include "ui/widgets/DesktopNotifier.h"

#include <QApplication>
#include <QMessageBox>

namespace {

QMessageBox::Icon toIcon(app::Icon icon)
{
    switch (icon) {
    case app::Icon::Information: return QMessageBox::Information;
    case app::Icon::Warning: return QMessageBox::Warning;
    case app::Icon::Error: return QMessageBox::Critical;
    case app::Icon::Question: return QMessageBox::Question;
    case app::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

app::Answer DesktopNotifier::show(const app::Message &message)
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
    switch (message.buttons) {
    case app::Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case app::Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        if (message.defaultNo)
            box.setDefaultButton(QMessageBox::No);
        break;
    case app::Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case app::Buttons::YesNoCancel:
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
    case QMessageBox::Yes: return app::Answer::Yes;
    case QMessageBox::No: return app::Answer::No;
    case QMessageBox::Cancel: return app::Answer::Cancel;
    default: break;
    }
    // A box closed without a button counts as its way out.
    if (pressed != QMessageBox::Ok && message.buttons == app::Buttons::YesNo)
        return app::Answer::No;
    if (pressed != QMessageBox::Ok && message.buttons != app::Buttons::Ok)
        return app::Answer::Cancel;
    return app::Answer::Ok;
}
