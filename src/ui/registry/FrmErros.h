#pragma once

#include <QDialog>
#include <QStringList>
#include <memory>

namespace Ui {
class TFrmErros;
}

// The list of what keeps a record from being saved, shown modally without a
// caption until "Retornar".
class TFrmErros : public QDialog {
    Q_OBJECT

public:
    explicit TFrmErros(const QStringList &linhas, QWidget *parent = nullptr);
    ~TFrmErros() override;

    // Shows the lines and waits for "Retornar".
    static void Mostrar(const QStringList &linhas, QWidget *parent = nullptr);
    // The lines of the last window shown, for whoever checks what was said.
    static QStringList ultimasLinhas() { return s_ultimas; }

    QStringList linhas() const;

private:
    std::unique_ptr<Ui::TFrmErros> ui;
    static inline QStringList s_ultimas;
};
