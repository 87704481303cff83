#pragma once

#include "ui/app/FrmSenha.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>

// Helpers for driving our windows offscreen.

// Runs `step` on the modal window once it is up; our dialogs are driven this way.
// Gives up after a few seconds, so a window that never opens cannot leak the
// step into a later test.
inline void quandoModal(std::function<void(QWidget *)> step, int tentativas = 300)
{
    QTimer::singleShot(10, [step, tentativas] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            if (tentativas > 0)
                quandoModal(step, tentativas - 1);
            return;
        }
        step(modal);
    });
}

// The same, waiting for a modal window of type T (other windows may come first).
template <typename T> void quandoJanela(std::function<void(T *)> step, int tentativas = 1000)
{
    QTimer::singleShot(10, [step, tentativas] {
        T *janela = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!janela) {
            if (tentativas > 0)
                quandoJanela<T>(step, tentativas - 1);
            return;
        }
        step(janela);
    });
}

template <typename T> T *filho(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qFatal("widget %s not found", name);
    return c;
}

// Answers the login window the way an operator does: name, Enter, password,
// Enter. A login that does not pass is cancelled, so the start-up under test
// ends instead of waiting forever.
inline void entrar(const QString &usuario, const QString &senha)
{
    quandoJanela<TFrmSenha>([usuario, senha](TFrmSenha *login) {
        QLineEdit *nome = filho<QLineEdit>(login, "USERNAME");
        QLineEdit *campoSenha = filho<QLineEdit>(login, "PASSWORD");
        QTest::keyClicks(nome, usuario);
        QTest::keyClick(nome, Qt::Key_Return);
        QTest::keyClicks(campoSenha, senha);
        QTest::keyClick(campoSenha, Qt::Key_Return);
        if (login->isVisible())
            login->close();
    });
}
