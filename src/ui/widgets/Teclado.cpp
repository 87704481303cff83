/*
 * Gives push buttons Enter behaviour through one application-wide event filter. A focused button
 * becomes the default while it has focus, and Enter or Return clicks it. EnterInicia lets a line
 * edit's Enter click a given button.
 */
#include "ui/widgets/Teclado.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

class FiltroTeclado : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override
    {
        const QEvent::Type tipo = evento->type();
        if (tipo != QEvent::KeyPress && tipo != QEvent::FocusIn && tipo != QEvent::FocusOut)
            return false;
        auto *botao = qobject_cast<QPushButton *>(alvo);
        if (!botao)
            return false;
        switch (tipo) {
        case QEvent::FocusIn:
            // The earlier default state is saved so that FocusOut can restore it; a button that
            // was already the default stays so.
            m_padraoAntes = botao->isDefault();
            botao->setDefault(true);
            return false;
        case QEvent::FocusOut:
            botao->setDefault(m_padraoAntes);
            m_padraoAntes = false;
            return false;
        default: break;
        }
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter) && botao->isEnabled() && botao->hasFocus()) {
            botao->animateClick();
            // Returning true consumes the key, so it is not delivered any further.
            return true;
        }
        return false;
    }

private:
    bool m_padraoAntes = false;
};

}  // namespace

void InstalarTeclado(QCoreApplication &app)
{
    static FiltroTeclado *filtro = nullptr;
    // The filter is installed only once, however many times this is called.
    if (filtro)
        return;
    filtro = new FiltroTeclado(&app);
    app.installEventFilter(filtro);
}

void EnterInicia(QLineEdit *campo, QAbstractButton *botao)
{
    QObject::connect(campo, &QLineEdit::returnPressed, botao, [botao] {
        if (botao->isEnabled())
            botao->click();
    });
}
