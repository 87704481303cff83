#pragma once

#include <QString>
#include <QVector>

namespace app {

// One item of the main menu MainAD as the window defines it. Access rights
// find items by name and tag, so both are part of the program, not decoration.
struct ItemMenu {
    QString nome;    // component name, also the QAction's objectName
    QString titulo;  // caption; "-" for a separator
    QString dica;    // hint (status bar and tool tip)
    int tag = 0;     // non-zero: never unlocked by the right "TUDO"
    bool habilitado = true;
    bool visivel = true;
    QString pai;  // submenu holding the item; empty on the menu bar
    bool submenu = false;
    // False while the item's window is not part of the program yet: the item
    // stays disabled, whatever the rights, and shows kDicaIndisponivel
    // instead of its hint.
    bool disponivel = true;

    bool separador() const { return titulo == QLatin1String("-"); }
};

// The hint of an item whose window is not part of the program yet.
inline const QString kDicaIndisponivel = QStringLiteral("Ainda não disponível nesta versão do Quiral.");

// The main menu in display order; a submenu precedes its items.
const QVector<ItemMenu> &ItensMenuPrincipal();

// The item of that name, or nullptr.
const ItemMenu *ItemMenuPorNome(const QString &nome);

}  // namespace app
