#pragma once

#include <QString>
#include <functional>

class QFileSystemModel;
class QTreeView;

// Turns a tree view into a folder chooser (folders only, name column only)
// and calls `aoMudar` with the path whenever the current folder changes.
// The model belongs to the tree's parent window.
QFileSystemModel *PrepararArvorePastas(QTreeView *arvore, const std::function<void(const QString &)> &aoMudar);

// Makes the folder current in a tree prepared above, when the model knows it,
// and answers the folder in the program's form (clean path, '/' separators).
QString SelecionarPastaNaArvore(QTreeView *arvore, QFileSystemModel *pastas, const QString &pasta);
