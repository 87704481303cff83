#pragma once

class QCoreApplication;
class QLineEdit;
class QAbstractButton;

// The keyboard in every window: Enter on a focused push button presses it,
// and the focused button is drawn as the default one, so it is seen. Installed
// once on the application; windows made later are covered too.
void InstalarTeclado(QCoreApplication &app);

// Enter in a file-path field starts what the window's main button starts.
void EnterInicia(QLineEdit *campo, QAbstractButton *botao);
